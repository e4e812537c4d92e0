/*
 * Answers whether a lasso, sweep or point touches a stroke or page object. The stroke tests go
 * from cheap to exact: the cached sample bounds grown by the reach, then single segments or
 * points, with the clips deciding whether a geometric hit counts. The text test instead turns the
 * polyline into the object's own frame and checks samples along it against an upright box.
 * `distanceToSegment` is the shared measure of the stroke tests.
 */
#include "ink/InkHitTest.h"

#include "ink/InkRenderBounds.h"
#include "ink/InkToolMath.h"
#include "ink/PointMath.h"
#include "model/Ink.h"
#include "model/NoteText.h"

#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace notes {

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double lengthSquared = pointDot(d, d);
    QPointF nearest = a;
    if (lengthSquared != 0) {
        // Clamping keeps the nearest point on the segment: for a (0,0), b (10,0) and p (13,4), t
        // is 1.3, becomes 1, and the distance is 5.
        const double t = std::clamp(pointDot(p - a, d) / lengthSquared, 0.0, 1.0);
        nearest = a + d * t;
    }
    return pointLength(p - nearest);
}

namespace {

struct Box {
    double left, top, right, bottom;
};

Box boxOf(const QRectF& r, double grow) {
    return {r.left() - grow, r.top() - grow, r.right() + grow, r.bottom() + grow};
}

// Boxes that only share an edge do not overlap.
bool overlaps(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Reads the first point unconditionally, so the polyline must not be empty.
Box polylineBox(const QList<QPointF>& polyline, double grow) {
    Box box{polyline[0].x(), polyline[0].y(), polyline[0].x(), polyline[0].y()};
    for (const QPointF& p : polyline) {
        box.left = std::min(box.left, p.x());
        box.right = std::max(box.right, p.x());
        box.top = std::min(box.top, p.y());
        box.bottom = std::max(box.bottom, p.y());
    }
    box.left -= grow;
    box.top -= grow;
    box.right += grow;
    box.bottom += grow;
    return box;
}

// Whether the stroke segment a-b and the polyline segment p-q meet within tol at a point
// the stroke's clips let through.
bool segmentsTouch(QPointF a, QPointF b, QPointF p, QPointF q, double tol, const QList<GeometryClip>& clips) {
    if (std::max(a.x(), b.x()) < std::min(p.x(), q.x()) - tol ||
        std::min(a.x(), b.x()) > std::max(p.x(), q.x()) + tol ||
        std::max(a.y(), b.y()) < std::min(p.y(), q.y()) - tol ||
        std::min(a.y(), b.y()) > std::max(p.y(), q.y()) + tol)
        return false;

    const QPointF s = b - a;
    const QPointF r = q - p;
    const double u = s.x() * r.y() - s.y() * r.x();
    // Parallel segments and segments without length have a cross product near zero and no single
    // crossing to solve for; the end point tests below handle them. For a-b from (0,0) to (10,0)
    // and p-q from (5,-5) to (5,5), u is 100 and t and w are both 0.5, a crossing at (5,0).
    if (std::abs(u) > 1e-10) {
        const QPointF pa = p - a;
        const double t = (pa.x() * r.y() - pa.y() * r.x()) / u;
        const double w = (pa.x() * s.y() - pa.y() * s.x()) / u;
        if (t >= 0 && t <= 1 && w >= 0 && w <= 1 && allowedByClips(a + s * t, clips))
            return true;
    }

    // Segments that do not cross are closest at an end point of one of them, so four distances
    // suffice. A crossing hidden by a clip also falls through to here, as a visible end point may
    // still be in reach.
    if (distanceToSegment(a, p, q) < tol && allowedByClips(a, clips))
        return true;
    if (distanceToSegment(b, p, q) < tol && allowedByClips(b, clips))
        return true;
    if (distanceToSegment(p, a, b) < tol && allowedByClips(p, clips))
        return true;
    if (distanceToSegment(q, a, b) < tol && allowedByClips(q, clips))
        return true;
    return false;
}

}  // namespace

bool lassoTouchesInk(const QList<QPointF>& polyline, const InkPtr& stroke) {
    if (polyline.size() < 2 || !stroke || stroke->points.isEmpty())
        return false;
    const Ink& ink = *stroke;
    const double tol = ink.width() / 2 + 4;
    const QRectF bounds = inkSampleBounds(stroke);
    // The extra 0.01 lets boxes that merely share an edge through to the exact tests.
    if (!overlaps(boxOf(bounds, tol), polylineBox(polyline, 0.01)))
        return false;

    const QList<QPointF>& points = ink.points.items();
    for (qsizetype k = 1; k < polyline.size(); ++k) {
        const QPointF p = polyline[k - 1];
        const QPointF q = polyline[k];
        // Every pair with this polyline segment fails the pair's box test when the whole
        // stroke box does; the answer does not depend on the order of the pairs.
        if (bounds.right() < std::min(p.x(), q.x()) - tol || bounds.left() > std::max(p.x(), q.x()) + tol ||
            bounds.bottom() < std::min(p.y(), q.y()) - tol || bounds.top() > std::max(p.y(), q.y()) + tol)
            continue;
        // The first point is tested as a segment without length, which is the only test a stroke
        // of one point gets.
        if (segmentsTouch(points[0], points[0], p, q, tol, ink.clips()))
            return true;
        for (qsizetype i = 1; i < points.size(); ++i) {
            if (segmentsTouch(points[i - 1], points[i], p, q, tol, ink.clips()))
                return true;
        }
    }
    return false;
}

bool lassoTouchesText(const QList<QPointF>& polyline, const NoteText& object) {
    if (polyline.size() < 2)
        return false;
    const QPointF centre(object.x + object.width / 2, object.y + object.height / 2);
    const double cosA = std::cos(object.angle);
    const double sinA = std::sin(object.angle);
    // Turns a page point back by the object's angle around its centre. At a quarter turn, a point
    // 10 below the centre on the page becomes (10, 0).
    auto local = [&](QPointF p) {
        const QPointF d = p - centre;
        return QPointF(d.x() * cosA + d.y() * sinA, -d.x() * sinA + d.y() * cosA);
    };
    const double left = -object.width / 2 - 3;
    const double right = object.width / 2 + 3;
    const double top = -object.height / 2 - 3;
    const double bottom = object.height / 2 + 3;
    const QPointF half(object.width / 2, object.height / 2);
    const QSizeF size(object.width, object.height);

    for (qsizetype k = 1; k < polyline.size(); ++k) {
        const QPointF a = local(polyline[k - 1]);
        const QPointF b = local(polyline[k]);
        const int n = resampleSteps(pointLength(b - a), 3, 5000);
        for (int i = 0; i <= n; ++i) {
            const QPointF s = a + (b - a) * (double(i) / n);
            // Left and top edges belong to the box, right and bottom do not: a width of 100
            // accepts x from -53 up to, but not including, 53. The clips are measured from the
            // box's top left corner, hence the shift by `half`.
            if (s.x() >= left && s.x() < right && s.y() >= top && s.y() < bottom &&
                allowedByClips(s + half, object.clips, size))
                return true;
        }
    }
    return false;
}

bool strokeNear(const InkPtr& stroke, QPointF point, double tolerance) {
    if (!stroke || stroke->points.isEmpty())
        return false;
    const Ink& ink = *stroke;
    const double reach = tolerance + ink.width() / 2;
    const QRectF bounds = inkSampleBounds(stroke);
    if (point.x() < bounds.left() - reach || point.x() > bounds.right() + reach ||
        point.y() < bounds.top() - reach || point.y() > bounds.bottom() + reach)
        return false;
    // The clips are asked about the tested point itself, not the nearest place on the stroke, so
    // one check covers both loops.
    if (!allowedByClips(point, ink.clips()))
        return false;
    const QList<QPointF>& points = ink.points.items();
    // Testing the samples first also covers a stroke of one point, for which the segment loop has
    // nothing to do.
    for (const QPointF& p : points) {
        if (pointLength(p - point) <= reach)
            return true;
    }
    for (qsizetype i = 1; i < points.size(); ++i) {
        // A segment without length adds nothing to the point test above.
        if (distanceToSegment(point, points[i - 1], points[i]) <= reach)
            return true;
    }
    return false;
}

}  // namespace notes
