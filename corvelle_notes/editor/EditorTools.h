#pragma once

// The editor's tools component: the chosen tool and pen (kind, colour, width, sensitivity),
// the eraser's mode, the pen in use when a pen tool was last left, whether the notebook is
// open for editing, and the laser pointer's state.
//
// The questions below say what a tool does (writes ink, erases, selects, pans, ...): the
// rest of the editor asks them instead of comparing tools, so that only the contact factory
// and this component turn a tool into behaviour. Each is asked of the chosen tool, or of any
// tool through its static form.
//
// The laser lives as long as the editor, is never written to the preferences and is not
// handed to another pane's editor; choosing any tool switches it off and drops every trail.

#include "editor/LaserTrail.h"
#include "editor/PenKind.h"
#include "editor/Tool.h"
#include "model/LineStyle.h"

#include <QString>

#include <functional>
#include <optional>

namespace notes {

struct SavedPen;

// The pen in use when the user last left a pen tool.
struct LastPen {
    quint32 color = 0;
    LineStyle linePattern;
    double sensitivity = 1.0;
    PenKind kind = PenKind::ballpoint;
    Tool tool = Tool::pen;
    double width = 0;
    bool operator==(const LastPen&) const = default;
};

class EditorTools {
public:
    static constexpr quint32 kLaserColor = 0xFFFF1744;
    static constexpr double kLaserWidth = 4.0;
    static constexpr double kMinLaserWidth = 1.0;
    static constexpr double kMaxLaserWidth = 20.0;

    // The chosen tool and pen.
    Tool tool() const { return tool_; }
    void setTool(Tool tool) { tool_ = tool; }
    PenKind penKind() const { return penKind_; }
    void setPenKind(PenKind kind) { penKind_ = kind; }
    quint32 penColor() const { return penColor_; }
    void setPenColor(quint32 color) { penColor_ = color; }
    double penWidth() const { return penWidth_; }
    void setPenWidth(double width) { penWidth_ = width; }
    EraserMode eraserMode() const { return eraserMode_; }
    void setEraserMode(EraserMode mode) { eraserMode_ = mode; }
    double penSensitivity() const { return penSensitivity_; }
    void setPenSensitivity(double sensitivity) { penSensitivity_ = sensitivity; }
    // The pen in use when a pen tool was last left; none before the first time.
    const std::optional<LastPen>& lastPen() const { return lastPen_; }
    void setLastPen(std::optional<LastPen> pen) { lastPen_ = std::move(pen); }
    // Whether the notebook is open for editing (false in reading mode).
    bool editing() const { return editing_; }
    void setEditing(bool editing) { editing_ = editing; }

    // While a pen tool is chosen (and the laser is off), keeps the chosen pen with its line
    // pattern as the last pen; otherwise leaves the last pen as it is.
    void rememberPen();
    // Writes with the dock's pen (its kind, where it has one, colour, width, pattern and
    // sensitivity); the tool stays as it is.
    void usePen(const SavedPen& pen);
    // Writes with the pen kept when a pen tool was last left; the tool stays as it is.
    void useLastPen(const LastPen& pen);

    // What the tool does.
    // A pen tool: the pen, the marker or the cover (a freehand stroke), with the laser off.
    bool isPenTool() const { return !laserOn_ && writesFreehand(); }
    // Writes a freehand stroke: the pen, the marker or the cover (the laser aside).
    static bool writesFreehand(Tool tool);
    bool writesFreehand() const { return writesFreehand(tool_); }
    // Writes a stroke of ink: a freehand stroke or a straight line.
    static bool writesInk(Tool tool);
    bool writesInk() const { return writesInk(tool_); }
    // Draws straight lines.
    static bool drawsStraightLines(Tool tool);
    bool drawsStraightLines() const { return drawsStraightLines(tool_); }
    // Writes the marker's translucent strokes.
    static bool highlights(Tool tool);
    bool highlights() const { return highlights(tool_); }
    // Writes the cover's strokes in the page's colour.
    static bool covers(Tool tool);
    bool covers() const { return covers(tool_); }
    // Writes broad strokes: the marker and the cover.
    static bool writesBroad(Tool tool);
    bool writesBroad() const { return writesBroad(tool_); }
    // Erases ink.
    static bool erases(Tool tool);
    bool erases() const { return erases(tool_); }
    // Selects with the lasso.
    static bool selects(Tool tool);
    bool selects() const { return selects(tool_); }
    // Pans the page (the hand), and takes up the objects it lands on.
    static bool pans(Tool tool);
    bool pans() const { return pans(tool_); }
    // Selects or pans: the tools that leave the dock's pen where it is.
    static bool selectsOrPans(Tool tool);
    bool selectsOrPans() const { return selectsOrPans(tool_); }
    // Lets the page's objects be edited: the hand, the text and the sticky-note tools.
    static bool editsObjects(Tool tool);
    bool editsObjects() const { return editsObjects(tool_); }
    // Places sticky notes (rather than text boxes) on a tap.
    static bool placesStickyNotes(Tool tool);
    bool placesStickyNotes() const { return placesStickyNotes(tool_); }
    // Shows the pen dock: a tool that writes ink, or the eraser.
    static bool showsPenDock(Tool tool);
    bool showsPenDock() const { return showsPenDock(tool_); }
    // Whether the tool given is the chosen one.
    bool isChosen(Tool tool) const;
    // The footer toolbar's tool cell that marks the chosen tool: the pen (for every pen and
    // the eraser), the text, the select and the hand cell, in that order; none for the
    // tools chosen from elsewhere (straight line, sticky note, fill).
    static std::optional<int> toolbarCell(Tool tool);
    std::optional<int> toolbarCell() const { return toolbarCell(tool_); }

    bool laserOn() const { return laserOn_; }
    quint32 laserColor() const { return look_.color; }
    double laserWidth() const { return look_.width; }
    double laserSensitivity() const { return look_.sensitivity; }
    const LaserLook& laserLook() const { return look_; }

    // Switching the laser off drops every trail of the trail node.
    void setLaserOn(bool on);
    void setLaser(quint32 color, double width, double sensitivity);

    // The trail node the laser's contacts feed (the canvas owns it); none without a canvas.
    void setTrailSource(std::function<LaserTrail*()> source) { trailSource_ = std::move(source); }
    LaserTrail* trail() const;

    // The pen's line pattern: how the strokes it writes lay out their line.
    const LineStyle& linePattern() const { return linePattern_; }
    void setLinePattern(const LineStyle& pattern) { linePattern_ = pattern; }

private:
    Tool tool_ = Tool::pen;
    PenKind penKind_ = PenKind::ballpoint;
    quint32 penColor_ = 0xFF243C37;
    double penWidth_ = 3.0;
    EraserMode eraserMode_ = EraserMode::stroke;
    double penSensitivity_ = 1.0;
    std::optional<LastPen> lastPen_;
    bool editing_ = true;
    bool laserOn_ = false;
    LaserLook look_;
    std::function<LaserTrail*()> trailSource_;

    LineStyle linePattern_;
};

}  // namespace notes
