/*
 * Joins up a stroke that nearly closes on itself. findLoopClosure only measures: it rejects the
 * stroke or returns the trimmed range and the bridging curve. closedLists then applies that result
 * to points, pressures and nibs alike, so they stay parallel. Both closeHandwrittenLoop overloads
 * run these two steps in this order and leave their lists untouched when no closure is found.
 */
#include "ink/HandwrittenLoop.h"

#include "ink/PointMath.h"
#include "model/Ink.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The unit vector of v, or zero when v is too short to have a direction.
QPointF unitOrZero(QPointF v) {
    const double l = pointLength(v);
    return l < 0.001 ? QPointF() : v / l;
}

}  // namespace

QPointF LoopClosure::bridgePoint(int l) const {
    // This also returns before parameter could divide by zero while count is still 0.
    if (l >= count)
        return to;
    const double u = parameter(l);
    const double v = 1.0 - u;
    return from * (v * v * v) + control1 * (3 * v * v * u) + control2 * (3 * v * u * u) + to * (u * u * u);
}

std::optional<LoopClosure> findLoopClosure(std::span<const QPointF> p, double s) {
    const qsizetype n = qsizetype(p.size());
    if (n < 16 || !(s > 0))
        return std::nullopt;

    double minX = p[0].x(), maxX = p[0].x(), minY = p[0].y(), maxY = p[0].y();
    double pathLength = 0;
    // Shoelace sum, started with the edge from the last point back to the first. Its sign follows
    // the drawing direction, hence the absolute value below; a 100 x 100 square gives 20000 and
    // needs 9000.
    double twiceArea = p[n - 1].x() * p[0].y() - p[0].x() * p[n - 1].y();
    for (qsizetype k = 1; k < n; ++k) {
        minX = std::min(minX, p[k].x());
        maxX = std::max(maxX, p[k].x());
        minY = std::min(minY, p[k].y());
        maxY = std::max(maxY, p[k].y());
        pathLength += pointLength(p[k] - p[k - 1]);
        twiceArea += p[k - 1].x() * p[k].y() - p[k].x() * p[k - 1].y();
    }
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double shortest = std::min(width, height);
    const double longest = std::max(width, height);
    // Multiplying by s turns lengths into screen pixels, and areas take s twice. Negating the
    // whole condition also rejects NaN coordinates that reach these sums.
    if (!(shortest * s >= 40 && width * height * s * s >= 2500 && pathLength * s >= 180 &&
          pathLength >= 2.3 * longest && std::abs(twiceArea) >= 0.9 * width * height))
        return std::nullopt;

    const double gap = pointLength(p[n - 1] - p[0]);
    if (!(gap <= std::min(60 / s, 0.15 * longest)))
        return std::nullopt;

    // At scale 1 a gap of 20 trims 7 from each end, a gap of 0 trims 5, and gaps above about 51
    // trim 18.
    const double trim = std::min(18 / s, std::max(5 / s, 0.35 * gap));
    qsizetype k = 0;
    double walked = 0;
    // The bounds of both trimming loops leave at least three points, j >= k + 2, so the neighbours
    // read for the tangents exist.
    while (k + 2 < n - 1 && walked < trim) {
        walked += pointLength(p[k + 1] - p[k]);
        ++k;
    }
    qsizetype j = n - 1;
    walked = 0;
    while (j - 2 > k && walked < trim) {
        walked += pointLength(p[j] - p[j - 1]);
        --j;
    }

    LoopClosure closure;
    closure.start = k;
    closure.end = j;
    closure.from = p[j];
    closure.to = p[k];
    const double d = pointLength(closure.to - closure.from);
    const QPointF endTangent = unitOrZero(p[j] - p[j - 1]);
    const QPointF startTangent = unitOrZero(p[k + 1] - p[k]);
    // A tangent of zero length puts the control point on the end itself, and the curve still
    // joins.
    closure.control1 = closure.from + endTangent * d * 0.35;
    closure.control2 = closure.to - startTangent * d * 0.35;
    // About one sample per two screen pixels: a bridge of 40 pixels gets 20.
    closure.count = int(std::clamp(std::ceil(d * s / 2), 6.0, 96.0));
    return closure;
}

namespace {

// The lists of a closed loop: the kept run of each list followed by the bridge; a list
// without one entry per point becomes empty.
struct ClosedLists {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
};

ClosedLists closedLists(const LoopClosure& closure, const QList<QPointF>& points, const QList<double>& pressures,
                        const QList<QPointF>& nibs) {
    const qsizetype n = points.size();
    const qsizetype k = closure.start;
    const qsizetype j = closure.end;
    const qsizetype kept = j - k + 1;
    ClosedLists out;
    out.points.reserve(kept + closure.count);
    out.points.append(points.sliced(k, kept));
    // Starts at 1 because sample 0 would repeat the last kept point. Keeping 3 to 95 with a count
    // of 20 gives 93 + 20 = 113 points.
    for (int l = 1; l <= closure.count; ++l)
        out.points.append(closure.bridgePoint(l));
    if (pressures.size() == n) {
        out.pressures.reserve(kept + closure.count);
        out.pressures.append(pressures.sliced(k, kept));
        for (int l = 1; l <= closure.count; ++l) {
            // The same parameter as the bridge point's, so entry l belongs to point l.
            const double u = closure.parameter(l);
            out.pressures.append(pressures[j] * (1 - u) + pressures[k] * u);
        }
    }
    if (nibs.size() == n) {
        out.nibs.reserve(kept + closure.count);
        out.nibs.append(nibs.sliced(k, kept));
        for (int l = 1; l <= closure.count; ++l) {
            const double u = closure.parameter(l);
            out.nibs.append(nibs[j] * (1 - u) + nibs[k] * u);
        }
    }
    return out;
}

}  // namespace

bool closeHandwrittenLoop(QList<QPointF>& points, QList<double>& pressures, QList<QPointF>& nibs,
                          double screenScale) {
    const auto closure = findLoopClosure(points, screenScale);
    if (!closure)
        return false;
    ClosedLists closed = closedLists(*closure, points, pressures, nibs);
    points = std::move(closed.points);
    pressures = std::move(closed.pressures);
    nibs = std::move(closed.nibs);
    return true;
}

bool closeHandwrittenLoop(Ink& ink, double screenScale) {
    const auto closure = findLoopClosure(ink.points.items(), screenScale);
    if (!closure)
        return false;
    // Built in full before the first clear, since the bridge is blended from the old values.
    const ClosedLists closed = closedLists(*closure, ink.points.items(), ink.pressures.items(), ink.nibs.items());
    ink.points.clear();
    ink.points.addAll(closed.points);
    ink.pressures.clear();
    ink.pressures.addAll(closed.pressures);
    ink.nibs.clear();
    ink.nibs.addAll(closed.nibs);
    return true;
}

}  // namespace notes
