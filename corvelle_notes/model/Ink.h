#pragma once

#include "model/GeometryClip.h"
#include "model/NoteLayer.h"
#include "model/RevisionList.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <memory>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// The named values of a new stroke, with their defaults:
//   Ink(points, color, width, {.z = page.nextZ(), .penStyle = "pen", .smooth = true})
// (designated members in this order).
struct InkOptions {
    qint64 z = 0;
    QString layerId = QStringLiteral("base");
    QString penStyle = QStringLiteral("ballpoint");
    bool smooth = false;
    QString linePattern = QStringLiteral("solid");
    QList<double> pressures{};
    QList<QPointF> nibs{};
    bool marker = false;
    bool cover = false;
    bool revealed = false;
    std::optional<QString> stickyId{};
    QList<GeometryClip> clips{};
    std::optional<QString> audioId{};
    std::optional<qint64> audioMs{};
    std::optional<QString> commentId{};
    std::optional<QString> liveId{};
};

// One stroke: samples, colour, width, pen kind and its links. Points, pressures and nibs
// are RevisionLists made once by the constructor; every real change through them (and
// changing smooth or revealed) raises geometryRevision, which the render caches compare.
// The look (colour, width, pen style, pattern, marker, cover, audio link) never changes
// after construction: changing it means building a new stroke, usually from a changed
// JSON form. Strokes are shared objects (InkPtr) compared by identity.
class Ink final : public NoteLayer {
public:
    Ink(QList<QPointF> points, quint32 color, double width, InkOptions options = {});
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

    RevisionList<QPointF> points;
    RevisionList<double> pressures;
    RevisionList<QPointF> nibs;

    quint32 color() const { return color_; }  // ARGB, alpha in the top byte
    double width() const { return width_; }
    const QString& penStyle() const { return penStyle_; }
    const QString& linePattern() const { return linePattern_; }
    bool marker() const { return marker_; }
    bool cover() const { return cover_; }
    const std::optional<QString>& audioId() const { return audioId_; }
    std::optional<qint64> audioMs() const { return audioMs_; }
    const std::optional<QString>& liveId() const { return liveId_; }

    bool smooth() const { return smooth_; }
    void setSmooth(bool smooth);
    // A cover stroke the user tapped open; never stored.
    bool revealed() const { return revealed_; }
    void setRevealed(bool revealed);

    // The stroke's name in comment targets ("ink:" + id); assignable, no revision change.
    std::optional<QString> commentId;
    // Clip polygons in page coordinates; assign a new list to change them.
    QList<GeometryClip> clips;

    // Change counter of the geometry; never stored, 0 for a new or newly read stroke.
    qint64 geometryRevision() const { return geometryRevision_; }

    // A marker stroke, or a "permanent" stroke whose alpha is below 255, is multiplied
    // onto the paper with paperBlendOpacity (0.28 for markers, else alpha / 255).
    bool blendsWithPaper() const;
    double paperBlendOpacity() const;

    // The stored form, keys in the file's order.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // Reads the stored form; a missing "p", "c" or "w" or a value of the wrong type fails
    // with a FormatError.
    static std::shared_ptr<Ink> fromJson(const boost::json::object& object);

private:
    quint32 color_;
    double width_;
    QString penStyle_;
    QString linePattern_;
    bool smooth_;
    bool marker_;
    bool cover_;
    bool revealed_;
    std::optional<QString> audioId_;
    std::optional<qint64> audioMs_;
    std::optional<QString> liveId_;
    qint64 geometryRevision_ = 0;
};

using InkPtr = std::shared_ptr<Ink>;

}  // namespace notes
