#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <span>

namespace notes {

// The smoothing curve of a stroke. Every interior point becomes the control point of a
// quadratic piece that runs from the midpoint before it to the midpoint after it; sharp
// corners (a turn of more than about 81 degrees) stay sharp. Each piece is sampled
// finely enough that its chords stay within 0.08 units of the curve.

// Whether interior point i (1 <= i <= size - 2) is a corner: the steps before and after
// it are both longer than 0.001 units and the cosine of the turn between them is below 0.15.
bool isStrokeCorner(std::span<const QPointF> points, qsizetype i);

// The number of samples of the quadratic piece from `start` through `control` to `end`:
// ceil(sqrt(|start - 2 control + end| / 0.32)) within 1..128.
int quadraticSampleCount(QPointF start, QPointF control, QPointF end);

// The value of a quadratic piece at u (points, values and nib vectors alike).
inline double quadraticAt(double start, double control, double end, double u) {
    const double w = 1.0 - u;
    return start * (w * w) + control * (2.0 * u * w) + end * (u * u);
}
inline QPointF quadraticAt(QPointF start, QPointF control, QPointF end, double u) {
    return {quadraticAt(start.x(), control.x(), end.x(), u), quadraticAt(start.y(), control.y(), end.y(), u)};
}

// The k-th value when the list has more than k entries, else 1; the k-th nib, else (0, 0).
inline double valueAt(std::span<const double> values, qsizetype k) {
    return k < qsizetype(values.size()) ? values[size_t(k)] : 1.0;
}
inline QPointF nibAt(std::span<const QPointF> nibs, qsizetype k) {
    return k < qsizetype(nibs.size()) ? nibs[size_t(k)] : QPointF();
}

// The smoothed polyline of a finished stroke with one value per output point.
struct CurvedStroke {
    QList<QPointF> points;
    QList<double> values;
};

// The smoothed polyline, the value of each point (the pressure, or one coordinate of the
// nibs) carried along the pieces. Fewer than three points are returned unchanged.
CurvedStroke curvedStroke(std::span<const QPointF> points, std::span<const double> values);

// The same curve as one path of quadratic segments (corners as lines, a final line to
// the last point). Empty for no points.
QPainterPath strokeCurvePath(std::span<const QPointF> points);

// strokeCurvePath for the stroke being written: keeps the path of the pieces built so
// far and appends only the pieces of new points. Anything but an append of points
// (points removed or moved, another first point, the same list again) rebuilds it.
class LiveStrokePath {
public:
    // The path of the given points, a fresh copy each call.
    QPainterPath build(std::span<const QPointF> points);

private:
    QPainterPath prefixPath_;
    qsizetype processed_ = 0;
    qsizetype builtCount_ = 0;
    QPointF builtFirst_;
    QPointF builtLast_;
    QPointF builtSecondLast_;
};

}  // namespace notes
