#pragma once

#include <QList>
#include <QPointF>

namespace notes {

// A tidied fountain-pen shape keeps the swelling and the pigment of the hand-written
// stroke: its pressures and nib offsets are carried along the arc length from the
// stroke onto the shape.

struct FountainProfile {
    QList<QPointF> points;
    QList<double> pressures;  // one per point
};

// The shape's points resampled at its corners and at the stroke's pressure extremes
// (the least and greatest pressure of each block of ceil(count / 1024) stroke points),
// each with the stroke's pressure at the same relative arc length. A closed shape is
// turned to start at the corner nearest the pen-down point and to run in the stroke's
// direction. Without stroke points, or with a shape of fewer than two points, the shape
// itself with every pressure 1.0.
FountainProfile fitFountainProfile(const QList<QPointF>& strokePoints, const QList<double>& pressures,
                                   const QList<QPointF>& shape);

// One nib offset per point of the new stroke, taken from the stroke's nibs at the same
// relative arc length. Empty when there are no nibs, stroke points or new points.
QList<QPointF> fitFountainPigment(const QList<QPointF>& strokePoints, const QList<QPointF>& nibs,
                                  const QList<QPointF>& newPoints);

}  // namespace notes
