#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace boost::json {
class object;
class storage_ptr;
}  // namespace boost::json

namespace notes {

// A clip polygon of a stroke or page object: a keep clip (exclude false) lets through
// only what lies inside the polygon, an exclude clip only what lies outside it. A point
// must pass every clip of a list. A stroke's clips hold page coordinates; a page
// object's clips hold fractions of its box, which the operations scale by the box size
// when one is given. Records never change: code that changes a clip makes a new one.
class GeometryClip {
public:
    GeometryClip() = default;
    GeometryClip(QList<QPointF> points, bool exclude);

    const QList<QPointF>& points() const { return points_; }
    bool exclude() const { return exclude_; }

    // A new clip with other corners and the same flag.
    GeometryClip withPoints(QList<QPointF> points) const { return {std::move(points), exclude_}; }

    // The corners, each multiplied by the size when one is given.
    QList<QPointF> polygon(std::optional<QSizeF> size = std::nullopt) const;
    // Fill containment of the closed polygon under the non-zero rule.
    bool contains(QPointF point, std::optional<QSizeF> size = std::nullopt) const;
    // True when the point passes this clip: containment differs from `exclude`.
    bool allows(QPointF point, std::optional<QSizeF> size = std::nullopt) const {
        return contains(point, size) != exclude_;
    }

    // {"exclude": bool, "points": [[x, y], ...]} in this order.
    boost::json::object toJson() const;
    boost::json::object toJson(const boost::json::storage_ptr& storage) const;
    // "points" absent or null is an empty polygon, otherwise an array of [x, y] numbers;
    // "exclude" is true only for the literal true. Fails with a FormatError otherwise.
    static GeometryClip fromJson(const boost::json::object& object);

    friend bool operator==(const GeometryClip& a, const GeometryClip& b);

private:
    QList<QPointF> points_;
    bool exclude_ = false;
};

// True when the point passes every clip of the list.
bool allowedByClips(QPointF point, const QList<GeometryClip>& clips,
                    std::optional<QSizeF> size = std::nullopt);

// The bounding rectangle of what remains of `rect` after the clips (each scaled by the
// size when one is given): inside every keep clip and outside every exclude clip, under
// the non-zero rule. The rectangle itself when the list is empty; the zero rectangle at
// the origin when nothing remains.
QRectF clippedBounds(const QRectF& rect, const QList<GeometryClip>& clips,
                     std::optional<QSizeF> size = std::nullopt);

// Cuts a polyline into the runs that lie on the page rectangle, in coordinates relative
// to the page's top-left corner. With `values` (one per input point) and `runValues`,
// one list of values per run is appended to `runValues`, interpolated at the cuts.
QList<QList<QPointF>> clipShapeToPage(const QList<QPointF>& points, const QRectF& pageRect,
                                      QList<QList<double>>* runValues = nullptr,
                                      const QList<double>* values = nullptr);

}  // namespace notes
