/*
 * Decides which points clip polygons let through and finds what remains of rectangles and
 * polylines after cutting. Point tests count how a polygon winds around the point, while
 * clippedBounds applies the same non-zero rule to a whole rectangle, one horizontal slab at a
 * time. Clips given in fractions of a box are scaled on the way, so the stored corners stay
 * untouched. clipShapeToPage works on its own, with a plain rectangle and no clips.
 */
#include "model/GeometryClip.h"

#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {

namespace json = boost::json;

GeometryClip::GeometryClip(QList<QPointF> points, bool exclude)
    : points_(std::move(points)), exclude_(exclude) {}

QList<QPointF> GeometryClip::polygon(std::optional<QSizeF> size) const {
    if (!size)
        return points_;
    QList<QPointF> scaled;
    scaled.reserve(points_.size());
    for (const QPointF& p : points_)
        scaled.append(QPointF(p.x() * size->width(), p.y() * size->height()));
    return scaled;
}

namespace {

// Winding number of a closed polygon around a point (crossings of the horizontal ray
// to the right, counted with their direction).
int windingNumber(const QList<QPointF>& polygon, QPointF point, std::optional<QSizeF> size) {
    const qsizetype n = polygon.size();
    // Fewer than three corners enclose nothing, so a keep clip of this kind lets no point through
    // and an exclude clip stops none.
    if (n < 3)
        return 0;
    const double sx = size ? size->width() : 1.0;
    const double sy = size ? size->height() : 1.0;
    int winding = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a0 = polygon[i];
        const QPointF& b0 = polygon[(i + 1) % n];
        const double ax = a0.x() * sx;
        const double ay = a0.y() * sy;
        const double bx = b0.x() * sx;
        const double by = b0.y() * sy;
        // Positive when the point lies left of an edge with rising y, negative when left of a
        // falling one. For the edge (10, 0) to (10, 10) and the point (5, 5) it is 0 * 5 - (-5) *
        // 10 = 50, so the winding goes up by one.
        const double cross = (bx - ax) * (point.y() - ay) - (point.x() - ax) * (by - ay);
        // An edge includes its end with the smaller y but not the other, so a ray through a corner
        // does not count one passage twice, and horizontal edges never count.
        if (ay <= point.y()) {
            if (by > point.y() && cross > 0)
                ++winding;
        } else if (by <= point.y() && cross < 0) {
            --winding;
        }
    }
    return winding;
}

}  // namespace

bool GeometryClip::contains(QPointF point, std::optional<QSizeF> size) const {
    return windingNumber(points_, point, size) != 0;
}

json::object GeometryClip::toJson() const {
    return toJson(json::storage_ptr());
}

json::object GeometryClip::toJson(const json::storage_ptr& storage) const {
    json::object object(storage);
    object.reserve(2);
    object.emplace("exclude", exclude_);
    json::array points(storage);
    points.reserve(std::size_t(points_.size()));
    for (const QPointF& p : points_)
        points.emplace_back(jsonfield::pointArray(p, storage));
    object.emplace("points", std::move(points));
    return object;
}

GeometryClip GeometryClip::fromJson(const json::object& object) {
    QList<QPointF> points;
    if (const json::array* array = jsonfield::optionalArray(object, "points")) {
        points.reserve(qsizetype(array->size()));
        for (const json::value& element : *array)
            points.append(jsonfield::toPoint(element, "points"));
    }
    return GeometryClip(std::move(points), jsonfield::isTrue(object, "exclude"));
}

bool operator==(const GeometryClip& a, const GeometryClip& b) {
    if (a.exclude_ != b.exclude_ || a.points_.size() != b.points_.size())
        return false;
    for (qsizetype i = 0; i < a.points_.size(); ++i) {
        // Compared exactly, since QPointF's own == is approximate: a tiny move of a corner would
        // pass as no change and Ink::setClips would drop it.
        if (a.points_[i].x() != b.points_[i].x() || a.points_[i].y() != b.points_[i].y())
            return false;
    }
    return true;
}

bool allowedByClips(QPointF point, const QList<GeometryClip>& clips, std::optional<QSizeF> size) {
    for (const GeometryClip& clip : clips) {
        if (!clip.allows(point, size))
            return false;
    }
    return true;
}

namespace {

struct Edge {
    double x0, y0, x1, y1;  // y0 < y1
    int polygon;
    int direction;  // +1 or -1: how crossing it changes the polygon's winding

    // Returns the stored x at and beyond the ends, so edges meeting in a corner agree on it
    // without rounding.
    double xAt(double y) const {
        if (y <= y0)
            return x0;
        if (y >= y1)
            return x1;
        return x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    }
};

// Above this many edges the crossings of edges are not added as slab borders: the
// bounds are then computed on the slabs between corners only, which is exact for
// polygons whose edges do not cross inside a slab and close otherwise.
constexpr std::size_t kMaxEdgesForCrossings = 1500;

}  // namespace

// Sweeps horizontal slabs bordered by the y values of corners and edge crossings. Inside a slab
// the edges keep their left-to-right order, so counting windings along its middle line tells which
// spans remain. A rectangle from (0, 0) to (10, 10) with an exclude clip from (0, 0) to (4, 10)
// gives one slab with crossings at 0, 0, 4 and 10, of which only 4 to 10 remains.
QRectF clippedBounds(const QRectF& rect, const QList<GeometryClip>& clips, std::optional<QSizeF> size) {
    if (clips.isEmpty())
        return rect;

    // Polygon 0 is the rectangle; then one per clip.
    std::vector<QList<QPointF>> polygons;
    polygons.reserve(std::size_t(clips.size()) + 1);
    const QRectF r = rect.normalized();
    polygons.push_back({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    // Kept in step with polygons; entry 0 only fills the rectangle's place and is not read.
    std::vector<bool> excludes{false};
    for (const GeometryClip& clip : clips) {
        polygons.push_back(clip.polygon(size));
        excludes.push_back(clip.exclude());
    }

    std::vector<Edge> edges;
    std::vector<double> ys;
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const QList<QPointF>& poly = polygons[p];
        const qsizetype n = poly.size();
        if (n < 3)
            continue;  // no inside at all
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = poly[i];
            const QPointF b = poly[(i + 1) % n];
            // NaN has no order and would break the sort of the slab borders, so one non-finite
            // corner ends the work with the zero rectangle.
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
                !std::isfinite(b.y()))
                return QRectF();
            ys.push_back(a.y());
            if (a.y() == b.y())
                continue;  // horizontal edges never cross a slab's middle line
            if (a.y() < b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y(), int(p), 1});
            else
                edges.push_back({b.x(), b.y(), a.x(), a.y(), int(p), -1});
        }
    }

    if (edges.size() <= kMaxEdgesForCrossings) {
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (std::size_t j = i + 1; j < edges.size(); ++j) {
                const Edge& e = edges[i];
                const Edge& f = edges[j];
                const double low = std::max(e.y0, f.y0);
                const double high = std::min(e.y1, f.y1);
                if (low >= high)
                    continue;
                const double dLow = e.xAt(low) - f.xAt(low);
                const double dHigh = e.xAt(high) - f.xAt(high);
                // Opposite signs mean the edges swap sides within their shared y range. With dLow
                // -2 and dHigh 6, t is 0.25, so a range from 0 to 8 gets a border at 2. A
                // difference of zero needs none, as the range ends are corner heights already.
                if ((dLow < 0 && dHigh > 0) || (dLow > 0 && dHigh < 0)) {
                    const double t = dLow / (dLow - dHigh);
                    ys.push_back(low + (high - low) * t);
                }
            }
        }
    }

    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    const int polygonCount = int(polygons.size());
    int keepCount = 0;
    // Keep clips with fewer than three corners count here although they have no edges; keepsInside
    // then cannot reach keepCount and nothing remains.
    for (int p = 1; p < polygonCount; ++p)
        keepCount += excludes[std::size_t(p)] ? 0 : 1;

    bool found = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int> winding(std::size_t(polygonCount), 0);
    struct Crossing {
        double xMiddle, xTop, xBottom;
        int polygon;
        int direction;
    };
    std::vector<Crossing> crossings;
    for (std::size_t s = 0; s + 1 < ys.size(); ++s) {
        const double ya = ys[s];
        const double yb = ys[s + 1];
        const double ym = (ya + yb) / 2;
        // Fails when ya and yb are so close that their rounded middle equals one of them.
        if (!(ym > ya && ym < yb))
            continue;
        crossings.clear();
        for (const Edge& e : edges) {
            // Corner heights are slab borders, so an edge spans a slab completely or not at all.
            if (e.y0 <= ya && e.y1 >= yb)
                crossings.push_back({e.xAt(ym), e.xAt(ya), e.xAt(yb), e.polygon, e.direction});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.xMiddle < b.xMiddle; });
        std::fill(winding.begin(), winding.end(), 0);
        // Left of every crossing all windings are 0: outside the rectangle and every keep
        // clip, outside every exclude clip.
        bool inRect = false;
        int keepsInside = 0;
        int excludesInside = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            const Crossing& c = crossings[k];
            const std::size_t p = std::size_t(c.polygon);
            const bool wasInside = winding[p] != 0;
            winding[p] += c.direction;
            const bool isInside = winding[p] != 0;
            // Only a change between zero and non-zero moves the counts: a polygon winding twice
            // goes 0, 1, 2 and is entered once.
            if (wasInside != isInside) {
                if (p == 0)
                    inRect = isInside;
                else if (excludes[p])
                    excludesInside += isInside ? 1 : -1;
                else
                    keepsInside += isInside ? 1 : -1;
            }
            if (!inRect || keepsInside != keepCount || excludesInside != 0)
                continue;
            const Crossing& next = crossings[k + 1];
            // Coinciding edges leave a span of no width, such as the one between the two crossings
            // at 0 in the example above; counting it would stretch the bounds.
            if (!(next.xMiddle > c.xMiddle))
                continue;
            const double l = std::min(c.xTop, c.xBottom);
            const double rgt = std::max(next.xTop, next.xBottom);
            // The first span sets the bounds outright, as taking the minimum with the initial
            // zeros could pull them to the origin.
            if (!found) {
                left = l;
                right = rgt;
                top = ya;
                bottom = yb;
                found = true;
            } else {
                left = std::min(left, l);
                right = std::max(right, rgt);
                top = std::min(top, ya);
                bottom = std::max(bottom, yb);
            }
        }
    }
    if (!found)
        return QRectF();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Treats each segment as p0 + d * t, narrows t from 0..1 to the part on the page and joins parts
// that follow on from each other. Fewer than two points give no run; a point repeated on the page
// gives a run of two equal points.
QList<QList<QPointF>> clipShapeToPage(const QList<QPointF>& points, const QRectF& pageRect,
                                      QList<QList<double>>* runValues, const QList<double>* values) {
    QList<QList<QPointF>> runs;
    const bool withValues = runValues != nullptr && values != nullptr;
    bool hasCurrent = false;
    const double left = pageRect.left();
    const double top = pageRect.top();
    const double right = pageRect.right();
    const double bottom = pageRect.bottom();
    // A value missing at the segment's end repeats the one at its start; if that is missing too, 0
    // is used.
    auto valueAt = [&](qsizetype i, double t) {
        const double a = i - 1 < values->size() ? values->at(i - 1) : 0.0;
        const double b = i < values->size() ? values->at(i) : a;
        return a + (b - a) * t;
    };
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF p0 = points[i - 1];
        const QPointF d = points[i] - p0;
        double t0 = 0;
        double t1 = 1;
        bool outside = false;
        auto limit = [&](double start, double delta, double low, double high) {
            // Nearly parallel to these two borders, so start alone decides and the division by
            // delta is avoided.
            if (std::abs(delta) < 1e-9) {
                if (start < low || start > high)
                    outside = true;
                return;
            }
            const double ta = (low - start) / delta;
            const double tb = (high - start) / delta;
            // From -5 with a delta of 20 on a page from 0 to 10, ta is 0.25 and tb 0.75. A
            // negative delta swaps their order, hence min and max.
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
        };
        limit(p0.x(), d.x(), left, right);
        limit(p0.y(), d.y(), top, bottom);
        if (outside || t1 <= t0) {
            hasCurrent = false;
            continue;
        }
        const QPointF a = p0 + d * t0 - QPointF(left, top);
        const QPointF b = p0 + d * t1 - QPointF(left, top);
        if (hasCurrent && std::hypot(runs.last().last().x() - a.x(), runs.last().last().y() - a.y()) <= 0.001) {
            runs.last().append(b);
        } else {
            runs.append(QList<QPointF>{a, b});
            hasCurrent = true;
            // Only a new run gets a start value; each segment then adds its end value below, so a
            // run has as many values as points.
            if (withValues)
                runValues->append(QList<double>{valueAt(i, t0)});
        }
        if (withValues)
            runValues->last().append(valueAt(i, t1));
        if (t1 < 1)
            hasCurrent = false;
    }
    return runs;
}

}  // namespace notes
