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

    // The pen a stored map describes, or none when its "id" is not text or its "kind" is
    // not a pen kind. Values of the wrong kind take their defaults, numbers are clamped.
    static std::optional<SavedPen> read(const boost::json::object& map);
    boost::json::object toJson() const;

    // 100 for markers and covers, 20 for every other kind.
    double maxWidth() const;
    // The editor tool a pen of this kind writes with: marker, cover or pen.
    Tool tool() const;

    bool operator==(const SavedPen&) const = default;
};

// The stored pens that read, in their stored order.
QList<SavedPen> readSavedPens(const std::vector<boost::json::object>& stored);
// The first readable stored pen with this id.
std::optional<SavedPen> findSavedPen(const std::vector<boost::json::object>& stored, const QString& id);

}  // namespace notes
