/*
 * Replaces a hand-drawn stroke by the first clean shape that fits it. A straight line is tried
 * first, then an arrow on the simplified path, then a triangle or quadrilateral from the convex
 * hull, and last an ellipse along the stroke's main axes. Each stage returns nothing when its
 * tests fail, which passes the points to the next. Most limits are fractions of the stroke's own
 * size, with a few fixed minimums for small strokes.
 */
#include "ink/ShapeTidy.h"

#include "ink/InkHitTest.h"
#include "ink/InkToolMath.h"
#include "ink/PointMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace notes {

namespace {

double pathLength(const QList<QPointF>& points) {
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += pointLength(points[i] - points[i - 1]);
    return length;
}

// Twice the signed area of the triangle a, b, p. The sign tells on which side of the line from a
// to b the point lies, and zero means all three are in line.
double cross(QPointF a, QPointF b, QPointF p) {
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

// Monotone chain over the points in the given order; the chain's final point is
// dropped.
QList<QPointF> hullChain(const std::vector<QPointF>& sorted, bool reverse) {
    QList<QPointF> chain;
    const std::size_t n = sorted.size();
    for (std::size_t k = 0; k < n; ++k) {
        const QPointF p = sorted[reverse ? n - 1 - k : k];
        // Zero is popped along with wrong turns, so points in the middle of a straight edge do not
        // stay as corners.
        while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.last(), p) <= 0)
            chain.removeLast();
        chain.append(p);
    }
    // That point is also the first of the opposite chain, and keeping it would put the corner in
    // the hull twice.
    if (!chain.isEmpty())
        chain.removeLast();
    return chain;
}

// Sorting by x, then y, lets one forward and one backward chain close the hull between its
// leftmost and rightmost points.
QList<QPointF> convexHull(const QList<QPointF>& points) {
    std::vector<QPointF> sorted(points.begin(), points.end());
    std::sort(sorted.begin(), sorted.end(), [](QPointF a, QPointF b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    QList<QPointF> hull = hullChain(sorted, false);
    hull.append(hullChain(sorted, true));
    return hull;
}

// Removes, one at a time, the corner lying nearest to the line between its neighbours,
// while that distance is at most `limit` and at least four corners remain.
void reduceCorners(QList<QPointF>& hull, double limit) {
    // The distances are measured afresh after each removal, because the neighbours of the removed
    // corner now span a new line. A four-cornered hull with one corner within the limit ends as a
    // triangle.
    while (hull.size() >= 4) {
        const qsizetype n = hull.size();
        qsizetype best = 0;
        double bestDistance = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double d = distanceToSegment(hull[i], hull[(i + n - 1) % n], hull[(i + 1) % n]);
            if (i == 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        if (bestDistance > limit)
            return;
        hull.removeAt(best);
    }
}

// Expects the simplified path to begin with the shaft, so its first two points are tail and tip.
// The drawn head only has to prove that this is an arrow; the returned barbs are built anew from
// the shaft.
std::optional<QList<QPointF>> arrowOf(const QList<QPointF>& s, double longer) {
    if (s.size() < 4 || s.size() > 7)
        return std::nullopt;
    const QPointF tail = s[0];
    const QPointF tip = s[1];
    const double shaft = pointLength(tip - tail);
    if (!(shaft > 0.65 * longer))
        return std::nullopt;
    QList<QPointF> head;
    for (qsizetype i = 2; i < s.size(); ++i) {
        const double d = pointLength(s[i] - tip);
        // Returns to the tip are too close to count and stray ends too far. With a shaft of 100,
        // points more than 8 and less than 45 from the tip belong to the head.
        if (d > 0.08 * shaft && d < 0.45 * shaft)
            head.append(s[i]);
    }
    if (head.size() < 2)
        return std::nullopt;
    const QPointF u = (tip - tail) / shaft;
    // The sign of this cross product tells on which side of the shaft a head point lies, so a
    // negative product below means that the first and last are on opposite sides.
    auto side = [&](QPointF h) { return (h - tip).y() * u.x() - (h - tip).x() * u.y(); };
    if (!(side(head.first()) * side(head.last()) < 0))
        return std::nullopt;
    for (const QPointF& h : head) {
        // Head points must lie behind the tip, looking along the shaft.
        if (!(pointDot(h - tip, u) < -0.04 * shaft))
            return std::nullopt;
    }
    const double barb = 0.23 * shaft;
    const QPointF n(-u.y(), u.x());
    // For a shaft of 100 each barb ends 23 back from the tip and 13.8 to the side. The tip comes
    // twice so that the arrow is one continuous line.
    return QList<QPointF>{tail, tip, tip - u * barb + n * (0.6 * barb), tip, tip - u * barb - n * (0.6 * barb)};
}

// The exact rectangle (or square) that four hull corners are close to, or none.
std::optional<QList<QPointF>> rectangleOf(const QList<QPointF>& corners) {
    QPointF e[4];
    double h[4];
    for (int k = 0; k < 4; ++k) {
        e[k] = corners[(k + 1) % 4] - corners[k];
        h[k] = pointLength(e[k]);
    }
    for (int k = 0; k < 4; ++k) {
        // The quotient is the cosine between adjacent edges; 0.24 allows about 14 degrees either
        // side of a right angle.
        if (!(std::abs(pointDot(e[k], e[(k + 1) % 4])) / (h[k] * h[(k + 1) % 4]) < 0.24))
            return std::nullopt;
    }
    if (!(std::abs(h[0] - h[2]) / std::max(h[0], h[2]) < 0.2) || !(std::abs(h[1] - h[3]) / std::max(h[1], h[3]) < 0.2))
        return std::nullopt;
    // Opposite edges run in opposite directions round the hull, so subtracting their unit vectors
    // averages the two directions.
    QPointF d = e[0] / h[0] - e[2] / h[2];
    d /= pointLength(d);
    QPointF n(-d.y(), d.x());
    // The normal has to follow the second edge, so that the new corners come in the same order as
    // the hull's, whichever way it turns.
    if (pointDot(n, e[1]) < 0)
        n = -n;
    double w = (h[0] + h[2]) / 2;
    double v = (h[1] + h[3]) / 2;
    // Nearly equal sides become a square: 100 and 90 differ by a tenth, so both become 95.
    if (std::abs(w - v) / std::max(w, v) < 0.12)
        w = v = (w + v) / 2;
    const QPointF c = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
    return QList<QPointF>{c - d * (w / 2) - n * (v / 2), c + d * (w / 2) - n * (v / 2),
                          c + d * (w / 2) + n * (v / 2), c - d * (w / 2) + n * (v / 2)};
}

std::optional<QList<QPointF>> polygonOf(const QList<QPointF>& points, const PointBox& box) {
    const double longer = box.longer();
    // The stroke must nearly close, with its ends within 18 percent of the longer side. The
    // negated comparisons also turn away values that are not a number.
    if (!(pointLength(points.last() - points.first()) <= 0.18 * longer) || !(box.shorter() >= 20))
        return std::nullopt;
    QList<QPointF> hull = convexHull(points);
    reduceCorners(hull, 0.065 * longer);
    const qsizetype n = hull.size();
    if (n != 3 && n != 4)
        return std::nullopt;

    // How closely the stroke follows the hull's edges.
    double perimeter = 0;
    for (qsizetype k = 0; k < n; ++k)
        perimeter += pointLength(hull[(k + 1) % n] - hull[k]);
    auto edgeDistance = [&](QPointF p) {
        double nearest = distanceToSegment(p, hull[0], hull[1 % n]);
        for (qsizetype k = 1; k < n; ++k)
            nearest = std::min(nearest, distanceToSegment(p, hull[k], hull[(k + 1) % n]));
        return nearest;
    };
    double total = 0;
    qsizetype samples = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF d = points[i] - a;
        // Sampling between the points as well catches long segments that cut across the shape
        // while both their ends lie on an edge.
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            total += edgeDistance(a + d * f);
            ++samples;
        }
    }
    const double meanDistance = samples > 0 ? total / samples : 0;
    const double length = pathLength(points);
    // The length test rejects strokes that go round more than once or leave much of an edge
    // undrawn. For a perimeter of 400 it accepts 340 to 500.
    if (!(meanDistance <= 0.035 * longer) || length > 1.25 * perimeter || length < 0.85 * perimeter)
        return std::nullopt;

    QList<QPointF> corners = hull;
    if (n == 4) {
        if (std::optional<QList<QPointF>> rectangle = rectangleOf(hull))
            corners = std::move(*rectangle);
    }
    corners.append(corners.first());
    return corners;
}

std::optional<QList<QPointF>> ellipseOf(const QList<QPointF>& points, double chord) {
    const PointBox box = pointBox(points);
    if (!(box.shorter() >= 20) || !(chord <= 0.22 * box.longer()))
        return std::nullopt;
    const double count = double(points.size());
    QPointF mean;
    for (const QPointF& p : points)
        mean += p;
    mean /= count;
    double sxy = 0, sxx = 0, syy = 0;
    for (const QPointF& p : points) {
        const QPointF d = p - mean;
        sxy += d.x() * d.y();
        sxx += d.x() * d.x();
        syy += d.y() * d.y();
    }
    // The direction in which the points spread most, from their second moments. For a near circle
    // it is arbitrary, which does no harm once both radii are made equal.
    const double phi = std::atan2(2 * sxy, sxx - syy) / 2;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    QList<QPointF> local;
    local.reserve(points.size());
    for (const QPointF& p : points) {
        const QPointF d = p - mean;
        local.append(QPointF(d.x() * c + d.y() * s, -d.x() * s + d.y() * c));
    }
    const PointBox frame = pointBox(local);
    double rx = frame.width() / 2;
    double ry = frame.height() / 2;
    // The centre comes from the extent, not from the mean, because the mean is pulled towards
    // parts where the points lie denser.
    const QPointF k((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    if (!(rx >= 10) || !(ry >= 10))
        return std::nullopt;

    double deviation = 0;
    bool sectors[12] = {};
    for (const QPointF& q : local) {
        const double e = (q.x() - k.x()) / rx;
        const double f = (q.y() - k.y()) / ry;
        // Scaled by the radii, a point on the ellipse has distance 1 from the centre; the
        // difference from 1 is the relative error.
        deviation += std::abs(std::sqrt(e * e + f * f) - 1);
        // Each sector spans 30 degrees. An angle of exactly pi would give 12, which the remainder
        // wraps to 0.
        const int sector = int(std::floor((std::atan2(f, e) + std::numbers::pi) / (2 * std::numbers::pi) * 12)) % 12;
        sectors[sector] = true;
    }
    const int filled = int(std::count(std::begin(sectors), std::end(sectors), true));
    // One empty sector is allowed for a small gap where the stroke does not quite close.
    if (!(deviation / count <= 0.14) || filled < 11)
        return std::nullopt;

    if (std::abs(rx - ry) / std::max(rx, ry) < 0.14)
        rx = ry = (rx + ry) / 2;
    QList<QPointF> result;
    result.reserve(97);
    for (int i = 0; i <= 96; ++i) {
        const double a = i * 2 * std::numbers::pi / 96;
        const QPointF l(k.x() + rx * std::cos(a), k.y() + ry * std::sin(a));
        // Turns the point back by the angle removed above and adds the mean, which was the origin
        // of the local frame.
        result.append(mean + QPointF(l.x() * c - l.y() * s, l.x() * s + l.y() * c));
    }
    return result;
}

}  // namespace

std::optional<QList<QPointF>> tidyShape(const QList<QPointF>& points) {
    if (points.size() < 5)
        return std::nullopt;
    const QPointF first = points.first();
    const QPointF last = points.last();
    const double chord = pointLength(last - first);
    const double length = pathLength(points);

    // The length limit keeps out strokes that double back along the same line and would pass the
    // distance test. A chord of 200 allows a deviation of 11; one of 60 gives 3.3, which is raised
    // to 5.
    if (chord > 20 && length < 1.22 * chord) {
        const double limit = std::max(0.055 * chord, 5.0);
        const bool straight = std::all_of(points.begin(), points.end(), [&](const QPointF& p) {
            return distanceToSegment(p, first, last) < limit;
        });
        if (straight)
            return QList<QPointF>{first, last};
    }
    if (std::optional<QList<QPointF>> shape = tidyPolygonOrArrow(points))
        return shape;
    return ellipseOf(points, chord);
}

std::optional<QList<QPointF>> tidyPolygonOrArrow(const QList<QPointF>& points) {
    if (points.size() < 5)
        return std::nullopt;
    const PointBox box = pointBox(points);
    const double longer = box.longer();
    if (!(longer >= 25))
        return std::nullopt;
    // A stroke 200 across is simplified with a tolerance of 7; the floor of 3 applies to small
    // ones.
    const QList<QPointF> simplified = simplifyWritingPath(points, std::max(0.035 * longer, 3.0));
    if (std::optional<QList<QPointF>> arrow = arrowOf(simplified, longer))
        return arrow;
    // The polygon test gets the full points, since it measures how closely the real stroke follows
    // the edges.
    return polygonOf(points, box);
}

QList<QPointF> simplifyWritingPath(const QList<QPointF>& points, double tolerance) {
    const qsizetype n = points.size();
    if (n < 3)
        return points;
    // The recursive splitting done with a stack of ranges: each range keeps its farthest
    // interior point (the first on ties) when that lies beyond the tolerance, and splits
    // there.
    std::vector<bool> keep(std::size_t(n), false);
    keep[0] = keep[std::size_t(n - 1)] = true;
    std::vector<std::pair<qsizetype, qsizetype>> ranges{{0, n - 1}};
    while (!ranges.empty()) {
        const auto [start, end] = ranges.back();
        ranges.pop_back();
        // Such a range has no interior point, so there is nothing to keep or split.
        if (end - start < 2)
            continue;
        qsizetype farthest = -1;
        double farthestDistance = 0;
        for (qsizetype i = start + 1; i < end; ++i) {
            const double d = distanceToSegment(points[i], points[start], points[end]);
            if (farthest < 0 || d > farthestDistance) {
                farthest = i;
                farthestDistance = d;
            }
        }
        if (farthestDistance <= tolerance)
            continue;
        keep[std::size_t(farthest)] = true;
        // The order in which ranges are handled does not matter: points are only marked here and
        // gathered in index order at the end.
        ranges.emplace_back(start, farthest);
        ranges.emplace_back(farthest, end);
    }
    QList<QPointF> result;
    for (qsizetype i = 0; i < n; ++i) {
        if (keep[std::size_t(i)])
            result.append(points[i]);
    }
    return result;
}

}  // namespace notes
