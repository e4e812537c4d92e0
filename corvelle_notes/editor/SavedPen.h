#pragma once

#include "editor/Tool.h"

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <optional>
#include <vector>

namespace notes {

// One pen of the pen dock as the preferences keep it: {"id", "kind", "color", "width",
// "pattern", "sensitivity"}.
struct SavedPen {
    static constexpr quint32 kDefaultColor = 0xFF243C37;

    QString id;
    QString kind;
    quint32 color = kDefaultColor;
    double width = 3;
    QString pattern = QStringLiteral("solid");
    double sensitivity = 1;

    // The nine pen kinds, in the dock's order.
    static const QStringList& kinds();
    // The name shown for a pen kind ("ペン", "ボールペン", ...); empty for anything else.
    static QString label(const QString& kind);
    // The editor tool a pen of the kind selects: marker, cover, else pen.
    static Tool toolFor(const QString& kind);
    // The nine default pens, one per kind in kind order, each with its kind as id.
    static QList<SavedPen> defaults();
    // A built-in tool entry of the dock ("@eraser-stroke", "@eraser-partial", "@laser")
    // with the default values.
    static SavedPen builtIn(const QString& kind);
    // Whether the id names one of the dock's built-in tools (it begins with "@").
    static bool isBuiltInId(const QString& id) { return id.startsWith(u'@'); }

    // The pen a stored map describes, or none when its "id" is not text or its "kind" is
    // not a pen kind. Values of the wrong kind take their defaults, numbers are clamped.
    static std::optional<SavedPen> read(const boost::json::object& map);
    boost::json::object toJson() const;

    // 100 for markers and covers, 20 for every other kind.
    double maxWidth() const;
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
