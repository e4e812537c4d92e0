#pragma once

#include "model/PenKind.h"

#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <span>

namespace notes {

// The round-tipped pens: pen, ballpoint, a fountain pen without ink load, fineliner,
// felt, calligraphy and any pen the painter does not know.

// The radius of a round-tipped pen at a point (width pressure and direction as above):
// pen, ballpoint, brush, permanent width x penWidthFactor / 2; fountain a nib cut at 30
// degrees; fineliner 0.65 and felt 1.6 times the round tip; calligraphy a broad nib at
// 45 degrees; any other width x p / 2.
double roundPenRadius(PenKind kind, double width, double pressure, double angle);

// The outline of a stroke drawn with a round tip: for a single point a circle; otherwise
// the union of the band of every segment of length 0.001 or more between its end circles
// and both circles, built as one swept outline (see SweptOutline.h). All contours run
// clockwise on the page, so the non-zero fill is that union.
// `initialDirection` is the direction of travel before the first point, when the points
// continue an already painted part of the stroke; without `startTip` the outline of two or
// more points leaves out the circle at the first point, which that part painted already.
// Circles are polygons within `tolerance` of the true circle (see outlineTolerance).
QPainterPath roundPenPath(std::span<const QPointF> points, std::span<const double> pressures, double width,
                          PenKind kind, std::optional<double> initialDirection = std::nullopt,
                          double tolerance = 0.025, bool startTip = true);

}  // namespace notes
