#pragma once

#include "editor/PenKind.h"
#include "editor/Tool.h"
#include "model/LineStyle.h"

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <optional>
#include <vector>

namespace notes {

// What an entry of the pen dock is: a pen of one of the nine kinds the editor writes with
// (in the dock's order, as `PenKind` has them), one of the two erasers or the laser
// pointer. Only pens are stored; their names ("pen", "ballpoint", ...) and those of the
// built-in entries ("eraser-stroke", "eraser-partial", "laser") exist only where the dock
// is read and written.
enum class DockEntryKind { pen, ballpoint, fountain, brush, pencil, crayon, permanent, marker, cover, eraserStroke, eraserPartial, laser };

// The pen kind of a pen entry; none for the erasers and the laser.
std::optional<PenKind> dockPenKind(DockEntryKind kind);
// The entry of a pen kind the editor writes with; none for a kind it only paints.
std::optional<DockEntryKind> dockEntryOf(PenKind kind);
// The eraser an eraser entry chooses; none for every other entry.
std::optional<EraserMode> dockEraserMode(DockEntryKind kind);
// The eraser entry of a mode.
DockEntryKind dockEraserEntry(EraserMode mode);
// The stored name of an entry kind.
QString dockEntryName(DockEntryKind kind);
// The entry kind of a stored name; none for a name of none of them.
std::optional<DockEntryKind> dockEntryKindOf(QStringView name);

// The wave a spacing slider chooses: the spacing kept to tenths, within 8..100 (24 for a
// spacing that is no finite number).
LineStyle waveLineStyle(double spacing);

// One pen of the pen dock as the preferences keep it: {"id", "kind", "color", "width",
// "pattern", "sensitivity"}. The pattern is kept as it was stored; every decision reads its
// `lineStyle()`.
struct SavedPen {
    static constexpr quint32 kDefaultColor = 0xFF243C37;

    QString id{};
    DockEntryKind kind = DockEntryKind::pen;
    quint32 color = kDefaultColor;
    double width = 3;
    QString pattern = QStringLiteral("solid");
    double sensitivity = 1;

    // The nine pen kinds, in the dock's order.
    static const QList<DockEntryKind>& kinds();
    // The name shown for a pen kind ("ペン", "ボールペン", ...); empty for the built-in entries.
    static QString label(DockEntryKind kind);
    // The editor tool a pen of the kind selects: marker, cover, else pen.
    static Tool toolFor(DockEntryKind kind);
    // The nine default pens, one per kind in kind order, each with its kind's name as id.
    static QList<SavedPen> defaults();
    // A built-in tool entry of the dock (ids "@eraser-stroke", "@eraser-partial", "@laser")
    // with the default values.
    static SavedPen builtIn(DockEntryKind kind);
    // Whether the id names one of the dock's built-in tools (it begins with "@").
    static bool isBuiltInId(const QString& id) { return id.startsWith(u'@'); }

    // The pen a stored map describes, or none when its "id" is not text or its "kind" is
    // not a pen kind. Values of the wrong kind take their defaults, numbers are clamped.
    static std::optional<SavedPen> read(const boost::json::object& map);
    boost::json::object toJson() const;

    // 100 for markers and covers, 20 for every other kind.
    double maxWidth() const;
    // The pen kind this pen writes with; none for the erasers and the laser.
    std::optional<PenKind> penKind() const { return dockPenKind(kind); }
    // How the pen's stored pattern lays out its line.
    LineStyle lineStyle() const { return lineStyleOf(pattern); }
    // Draws the pen's line in `style`: the stored pattern stays as it was written while its
    // style is `style` already.
    void setLineStyle(const LineStyle& style) {
        if (lineStyle() != style)
            pattern = lineStyleName(style);
    }
    // The editor tool a pen of this kind writes with: marker, cover or pen.
    Tool tool() const { return toolFor(kind); }
    // Takes the red, green and blue of `rgb` and keeps this pen's opacity.
    void setHue(quint32 rgb) { color = (color & 0xFF000000u) | (rgb & 0x00FFFFFFu); }

    bool operator==(const SavedPen&) const = default;
};

// The stored pens that read, in their stored order.
QList<SavedPen> readSavedPens(const std::vector<boost::json::object>& stored);
// The pen list of a dock: the stored pens that read, or the nine defaults when none does.
QList<SavedPen> dockPenList(const std::vector<boost::json::object>& stored);
// The dock's entries in display order: the pens, then the whole-stroke eraser, the partial
// eraser and the laser, ordered by the user's stored order of ids. Ids the order lacks
// follow it: a built-in tool at the end, a pen before the first built-in tool.
QList<SavedPen> dockPens(const QList<SavedPen>& pens, const QStringList& toolOrder);
// The first readable stored pen with this id.
std::optional<SavedPen> findSavedPen(const std::vector<boost::json::object>& stored, const QString& id);

}  // namespace notes
