/*
 * Turns the raw points of a stroke into a smooth curve, either as a sampled polyline with values
 * or as a painter path. Both forms walk the interior points in order and share the same corner
 * test and midpoints, so they follow the same curve. The live variant keeps the finished pieces
 * between calls and adds the closing line only to the copy it returns.
 */
#include "ink/StrokeCurve.h"

#include "ink/PointMath.h"

#include <algorithm>
#include <cmath>

namespace notes {

bool isStrokeCorner(std::span<const QPointF> points, qsizetype i) {
    const QPointF a = points[size_t(i)] - points[size_t(i - 1)];
    const QPointF b = points[size_t(i + 1)] - points[size_t(i)];
    const double la = pointLength(a);
    const double lb = pointLength(b);
    // The length tests come first, so repeated points never cause a division by zero and never
    // count as corners. A right angle has cosine 0 and is a corner; a 45 degree turn has 0.71 and
    // is smoothed.
    return la > 0.001 && lb > 0.001 && pointDot(a, b) / (la * lb) < 0.15;
}

int quadraticSampleCount(QPointF start, QPointF control, QPointF end) {
    // A quadratic split into n equal steps strays from its chords by at most bend / (4 n^2), which
    // gives the 0.32 for a tolerance of 0.08. For (0,0), (5,0), (5,5) the bend is 7.07 and the
    // count 5.
    const double bend = pointLength(start - control * 2.0 + end);
    const double count = std::ceil(std::sqrt(bend / 0.32));
    if (!(count >= 1.0))  // also not a number
        return 1;
    // The cap is applied before the conversion, since a huge or infinite count would not fit an
    // int.
    return count >= 128.0 ? 128 : int(count);
}

CurvedStroke curvedStroke(std::span<const QPointF> points, std::span<const double> values) {
    CurvedStroke out;
    const qsizetype n = qsizetype(points.size());
    if (n < 3) {
        out.points = QList<QPointF>(points.begin(), points.end());
        out.values = QList<double>(values.begin(), values.end());
        return out;
    }
    out.points.reserve(n * 2);
    out.values.reserve(n * 2);
    out.points.append(points[0]);
    out.values.append(valueAt(values, 0));
    QPointF start = points[0];
    double startValue = valueAt(values, 0);
    for (qsizetype i = 1; i <= n - 2; ++i) {
        const QPointF control = points[size_t(i)];
        const double controlValue = valueAt(values, i);
        if (isStrokeCorner(points, i)) {
            out.points.append(control);
            out.values.append(controlValue);
            start = control;
            startValue = controlValue;
            continue;
        }
        // Ending at the midpoint makes neighbouring pieces share a tangent. With (0,0), (10,0),
        // (20,10) the piece ends at (15,5), heading straight for the last point.
        const QPointF end = (control + points[size_t(i + 1)]) / 2.0;
        const double endValue = (controlValue + valueAt(values, i + 1)) / 2.0;
        const int count = quadraticSampleCount(start, control, end);
        // Starts at 1 because the piece's start is already in the output.
        for (int j = 1; j <= count; ++j) {
            const double u = double(j) / count;
            out.points.append(quadraticAt(start, control, end, u));
            out.values.append(quadraticAt(startValue, controlValue, endValue, u));
        }
        start = end;
        startValue = endValue;
    }
    out.points.append(points[size_t(n - 1)]);
    out.values.append(valueAt(values, n - 1));
    return out;
}

namespace {

// The piece of interior point i as strokeCurvePath draws it.
void appendPathPiece(QPainterPath& path, std::span<const QPointF> points, qsizetype i) {
    const QPointF control = points[size_t(i)];
    // quadTo begins at the path's current position, so pieces must be appended in ascending order
    // of i.
    if (isStrokeCorner(points, i))
        path.lineTo(control);
    else
        path.quadTo(control, (control + points[size_t(i + 1)]) / 2.0);
}

}  // namespace

QPainterPath strokeCurvePath(std::span<const QPointF> points) {
    QPainterPath path;
    const qsizetype n = qsizetype(points.size());
    if (n == 0)
        return path;
    path.moveTo(points[0]);
    for (qsizetype i = 1; i <= n - 2; ++i)
        appendPathPiece(path, points, i);
    if (n >= 2)
        path.lineTo(points[size_t(n - 1)]);
    return path;
}

QPainterPath LiveStrokePath::build(std::span<const QPointF> points) {
    const qsizetype n = qsizetype(points.size());
    if (n < 2)
        return strokeCurvePath(points);
    // The count checks come before the indexing and keep both look-ups within the list.
    const bool rebuild = n <= builtCount_ || builtCount_ < 2 || !samePoint(points[0], builtFirst_) ||
                         !samePoint(points[size_t(builtCount_ - 1)], builtLast_) ||
                         !samePoint(points[size_t(builtCount_ - 2)], builtSecondLast_);
    if (rebuild) {
        prefixPath_ = QPainterPath();
        prefixPath_.moveTo(points[0]);
        processed_ = 0;
    }
    // Stops at n - 2 because a piece needs the point after it. After 5 points, pieces 1 to 3 are
    // built; a call with 7 adds 4 and 5.
    for (qsizetype i = processed_ + 1; i <= n - 2; ++i) {
        appendPathPiece(prefixPath_, points, i);
        processed_ = i;
    }
    builtCount_ = n;
    builtFirst_ = points[0];
    builtLast_ = points[size_t(n - 1)];
    builtSecondLast_ = points[size_t(n - 2)];
    // The closing line goes on a copy, since the next point replaces it with a curve piece or a
    // corner.
    QPainterPath path = prefixPath_;
    path.lineTo(points[size_t(n - 1)]);
    return path;
}

}  // namespace notes
