#pragma once

#include <QList>
#include <QPointF>
#include <optional>

namespace notes {

// Hold to shape: the tidy geometric shape that a stroke's points make, or none.
// Callers tell the kinds apart by the number of points:
//   2  a straight line (the stroke's first and last point);
//   5  an arrow (tail, tip, barb, tip, barb) or a quadrilateral (four corners and the
//      first again; an exact rectangle or square when close to one);
//   4  a triangle (three corners and the first again);
//   97 an ellipse or circle (angles 0 .. 360 degrees in 96 steps).
// Coordinates in logical pixels; the thresholds assume them.
std::optional<QList<QPointF>> tidyShape(const QList<QPointF>& points);

// The arrow (drawn shaft first, then the head with its two barbs on opposite sides) or
// closed triangle or quadrilateral that the points make, or none.
std::optional<QList<QPointF>> tidyPolygonOrArrow(const QList<QPointF>& points);

// Douglas-Peucker simplification: the first and last points always remain, and no
// removed point lies farther than the tolerance from the simplified line.
QList<QPointF> simplifyWritingPath(const QList<QPointF>& points, double tolerance);

}  // namespace notes
