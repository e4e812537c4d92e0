#pragma once

// The chrome of one editor as a layer of positioned controls: what EditorScreenState::chrome
// returns. It reads the editor's state at every rebuild of the editor (and at every frame
// of the rail's animation) and places its entries again; at a pen-down or pen-up it brings
// up to date only what shows the contact. It keeps no state of its own beyond the widgets
// of its entries and what they were last made or placed for.

#include "editor/ChromeLayer.h"
#include "editor/PenDock.h"
#include "editor/Tool.h"
#include "model/LineStyle.h"

#include "corvelle_ui/context/SeriesMedia.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QVariantAnimation;

namespace notes {

class EditorScreenState;

// The media an editor lays itself out for: the nearest carried media with the editor's own
// size.
series::SeriesMedia editorMedia(const QWidget* editor);

// The values the chrome derives once per build.
struct ChromeMetrics {
    QSizeF size;
    QMarginsF safe;   // deviceSafeInsets
    QMarginsF panel;  // sidePanelInsets
    bool wide = false;
    bool tablet = false;
    bool phone = false;
    bool leftHand = false;
    double railWidth = 0;
    bool railOpen = false;
    bool railMoving = false;
    double transcriptWidth = 0;

    static ChromeMetrics of(const EditorScreenState& editor, const series::SeriesMedia& media,
                            std::optional<double> railWidth);
    // Offsets measured inward from the rail-side and far-side screen edges.
    double safeRail() const { return leftHand ? safe.right() : safe.left(); }
    double safeFar() const { return leftHand ? safe.left() : safe.right(); }
    double panelRail() const { return leftHand ? panel.right() : panel.left(); }
    // The x of a box `width` wide whose rail-side edge lies `offset` in from that edge.
    double railSideX(double offset, double width) const {
        return leftHand ? size.width() - offset - width : offset;
    }
};

// Where the pen dock may lay itself out (insets of the screen), the rail-side room of a
// fully open rail, whether the rail moves, and what the dock keeps clear of (in the
// chrome's coordinates). `splitOffered`: the pane has a split callback.
PenDockPlacement penDockPlacement(const EditorScreenState& editor, const ChromeMetrics& m, double headerWidth,
                                  bool splitOffered);

// The zoom capsule's top for the current state (dockRect: the laid-out pen dock, if any).
double zoomCapsuleTop(const EditorScreenState& editor, const ChromeMetrics& m, std::optional<QRectF> dockRect);

class EditorChromeLayer : public ChromeLayer {
    Q_OBJECT
public:
    EditorChromeLayer(EditorScreenState* editor, QWidget* parent, const series::SeriesMedia& media,
                      std::optional<double> railWidth);
    ~EditorChromeLayer() override;

    // The rail width to lay out for (none: the editor's resting or dragged width).
    void setRailWidth(std::optional<double> railWidth);
    // Places every entry again from the editor's state.
    void refresh();
    // Brings up to date only what shows a contact: the header's switched actions (a
    // pen-down or pen-up, see EditorScreenState::contactUpdated). The pen dock, the line
    // drawing panel, the footer and the page rail depend on no contact and are left as
    // they are.
    void refreshContact();

    // The entry with that key ("editor-header", "editor-footer", ...), or null.
    QWidget* entry(const QString& key) const { return entries_.value(key); }
    QStringList keys() const;
    const ChromeMetrics& metrics() const { return metrics_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make(const QString& key);
    // Makes an entry that waited to be shown, stacked where it would lie had it been made
    // with the others.
    QWidget* makeLate(const QString& key);
    void place(const QString& key, bool shown, const QRectF& rect);
    void clearEntries();
    void layoutHeader(QWidget* row);
    // The phone's action bar in the header row: kept while it would show the same buttons
    // at the same width (only the actions that come and go are switched), else made again.
    QWidget* phoneBar(QWidget* row);
    // What the phone's action bar shows: the editor's headerLook and the bar's width.
    QString phoneBarLook() const;
    // The tablet action bar at the top right, refreshed only while the editor's bar is this
    // chrome's (a fresh chrome made it).
    void placeTabletBar();
    // The pen dock, laid out over the whole screen by itself.
    void placePenDock();

    // What the pen dock and the line drawing panel show of the editor's tools, as they were
    // last placed for: a pen-down or pen-up places them again only if it changed since.
    struct ToolsLook {
        PenKind penKind = PenKind::ballpoint;
        quint32 penColor = 0;
        double penWidth = 0;
        LineStyle linePattern;
        Tool tool = Tool::pen;
        bool laserOn = false;
        quint32 laserColor = 0;
        const void* editedText = nullptr;
        double panelOffset = 0;
        bool operator==(const ToolsLook&) const = default;
    };
    ToolsLook toolsLook() const;

    QPointer<EditorScreenState> editor_;
    series::SeriesMedia media_;
    std::optional<double> railWidth_;
    ChromeMetrics metrics_;
    QHash<QString, QPointer<QWidget>> entries_;
    QStringList order_;
    // The entries of the current mode, in the order they stack.
    QStringList modeKeys_;
    std::optional<bool> readingBuilt_;
    QVariantAnimation* zoomMotion_ = nullptr;
    double zoomTop_ = -60;
    double zoomTarget_ = -60;
    bool refreshing_ = false;
    // What the phone's action bar showed when it was made (phoneBarLook).
    QString phoneLook_;
    // What the pen dock and the line drawing panel were last placed for.
    std::optional<ToolsLook> placedTools_;
};

}  // namespace notes
