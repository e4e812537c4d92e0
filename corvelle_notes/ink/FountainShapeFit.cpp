/*
 * Carries a hand-drawn stroke's pressures and nib offsets onto another line by matching relative
 * arc length. Both functions build running length tables, then step through stroke and target
 * together, interpolating between neighbouring points. fitFountainProfile chooses its own sample
 * positions and so returns new points with their pressures, while fitFountainPigment gives one nib
 * per point it is handed.
 */
#include "ink/FountainShapeFit.h"

#include "ink/PointMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {

namespace {

// Entry i is the distance travelled from the first point to point i, so the list starts at 0 and
// never decreases for finite points. Callers read back() as the total and must therefore pass at
// least one point.
std::vector<double> arcLengths(const QList<QPointF>& points) {
    std::vector<double> lengths(std::size_t(points.size()), 0.0);
    for (qsizetype i = 1; i < points.size(); ++i)
        lengths[std::size_t(i)] = lengths[std::size_t(i - 1)] + pointLength(points[i] - points[i - 1]);
    return lengths;
}

// Twice the signed area of the closed polygon.
double area(const QList<QPointF>& points) {
    double sum = 0;
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % n];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum;
}

// A closed shape starting at the corner nearest `start` and running like `stroke`.
QList<QPointF> alignedClosedShape(const QList<QPointF>& shape, const QList<QPointF>& stroke) {
    // Drops the last point, which repeats the first in a closed shape; it is added again after the
    // turning.
    QList<QPointF> corners = shape.mid(0, shape.size() - 1);
    const qsizetype n = corners.size();
    qsizetype start = 0;
    double nearest = pointLength(corners[0] - stroke.first());
    for (qsizetype i = 1; i < n; ++i) {
        const double d = pointLength(corners[i] - stroke.first());
        if (d < nearest) {
            nearest = d;
            start = i;
        }
    }
    // Areas of opposite sign mean opposite directions, so the corners are walked backwards; a zero
    // area keeps the shape's own direction.
    const qsizetype dir = area(stroke) * area(corners) >= 0 ? 1 : -1;
    QList<QPointF> turned;
    turned.reserve(n + 1);
    for (qsizetype i = 0; i < n; ++i)
        turned.append(corners[((start + dir * i) % n + n) % n]);
    turned.append(turned.first());
    return turned;
}

}  // namespace

FountainProfile fitFountainProfile(const QList<QPointF>& strokePoints, const QList<double>& pressures,
                                   const QList<QPointF>& shape) {
    if (strokePoints.isEmpty() || shape.size() < 2)
        return {shape, QList<double>(shape.size(), 1.0)};
    // A pressure list shorter than the stroke repeats its last value; an empty one counts as 1.0.
    auto pressureAt = [&](qsizetype j) {
        return pressures.isEmpty() ? 1.0 : pressures[std::min(j, pressures.size() - 1)];
    };

    QList<QPointF> t = shape;
    if (pointLength(shape.first() - shape.last()) < 0.001 && t.size() >= 4)
        t = alignedClosedShape(shape, strokePoints);

    const std::vector<double> a = arcLengths(strokePoints);
    const std::vector<double> c = arcLengths(t);
    const double strokeLength = a.back();
    const double shapeLength = c.back();
    const qsizetype q = strokePoints.size();

    std::vector<double> positions{0.0, 1.0};
    if (shapeLength > 0) {
        for (double length : c)
            positions.push_back(length / shapeLength);
    }
    if (strokeLength > 0) {
        // Rounds up, so there are at most 1024 blocks: 3000 points give blocks of 3.
        const qsizetype block = std::max<qsizetype>(1, (q + 1023) / 1024);
        for (qsizetype from = 0; from < q; from += block) {
            const qsizetype to = std::min(q, from + block);
            qsizetype least = from;
            qsizetype greatest = from;
            for (qsizetype j = from + 1; j < to; ++j) {
                if (pressureAt(j) < pressureAt(least))
                    least = j;
                if (pressureAt(j) > pressureAt(greatest))
                    greatest = j;
            }
            positions.push_back(a[std::size_t(least)] / strokeLength);
            positions.push_back(a[std::size_t(greatest)] / strokeLength);
        }
    }
    // The indices i and k below only move forward, so the positions must ascend; exact repeats
    // would give doubled points.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    FountainProfile profile;
    profile.points.reserve(qsizetype(positions.size()));
    profile.pressures.reserve(qsizetype(positions.size()));
    const qsizetype tn = t.size();
    qsizetype i = 0;
    qsizetype k = 0;
    for (double position : positions) {
        const double f = position * shapeLength;
        // Stops at the last segment, so i + 1 stays valid and position 1 lands on the final point
        // with l = 1. The <= steps past segments of no length.
        while (i + 1 < tn - 1 && c[std::size_t(i + 1)] <= f)
            ++i;
        const double segment = c[std::size_t(i + 1)] - c[std::size_t(i)];
        const double l = segment > 0 ? std::clamp((f - c[std::size_t(i)]) / segment, 0.0, 1.0) : 0.0;
        profile.points.append(t[i] + (t[i + 1] - t[i]) * l);

        const double g = position * strokeLength;
        while (k + 1 < q - 1 && a[std::size_t(k + 1)] <= g)
            ++k;
        const qsizetype j = std::min(k + 1, q - 1);
        const double span = a[std::size_t(j)] - a[std::size_t(k)];
        // The fallback of 1.0 takes the pressure at j: a stroke whose points all coincide gives
        // its last point's pressure everywhere.
        const double m = a[std::size_t(j)] > a[std::size_t(k)] ? std::clamp((g - a[std::size_t(k)]) / span, 0.0, 1.0) : 1.0;
        profile.pressures.append(pressureAt(k) + (pressureAt(j) - pressureAt(k)) * m);
    }
    return profile;
}

QList<QPointF> fitFountainPigment(const QList<QPointF>& strokePoints, const QList<QPointF>& nibs,
                                  const QList<QPointF>& newPoints) {
    if (nibs.isEmpty() || strokePoints.isEmpty() || newPoints.isEmpty())
        return {};
    auto nibAt = [&](qsizetype x) { return nibs[std::min(x, nibs.size() - 1)]; };
    const std::vector<double> a = arcLengths(strokePoints);
    const std::vector<double> c = arcLengths(newPoints);
    const double strokeLength = a.back();
    const double newLength = c.back();
    const qsizetype q = strokePoints.size();

    QList<QPointF> result;
    result.reserve(newPoints.size());
    qsizetype k = 0;
    for (double length : c) {
        const double at = newLength != 0 ? length / newLength * strokeLength : 0.0;
        while (k + 1 < q - 1 && a[std::size_t(k + 1)] <= at)
            ++k;
        const qsizetype j = std::min(k + 1, q - 1);
        const double l = a[std::size_t(j)] > a[std::size_t(k)]
                             ? std::clamp((at - a[std::size_t(k)]) / (a[std::size_t(j)] - a[std::size_t(k)]), 0.0, 1.0)
                             : 0.0;
        result.append(nibAt(k) + (nibAt(j) - nibAt(k)) * l);
    }
    return result;
}

}  // namespace notes
