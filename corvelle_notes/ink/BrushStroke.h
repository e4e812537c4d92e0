#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <span>

class QColor;
class QPainter;

namespace notes {

// The brush pen: a soft elliptic tip at a fixed slant (long axis towards the upper
// right, short axis 0.56 of it) whose contact grows steeply with pressure. The stroke is
// the union of the tip's contact ellipse at every point and the bands joining
// neighbouring ellipses at the points where their edges face the segment's normal. From
// its real start the tip grows from 26 % to full size over 0.85 widths of travel; lifted
// lightly (last pressure below 0.55) at its real end, it ends in a fine tail.

// How the brush's width follows pressure: with p the pressure clamped to 0.2..2.5, the
// width factor is 0.9 p^1.65 + 0.1, so a pressure of 1 gives the full width.
double brushPressureWidth(double pressure);

// The radius of the tip at every point: brushPressureWidth(pressure) x width / 2 times
// the start taper and, at a light lift, 0.12 at the last point.
QList<double> brushTipRadii(std::span<const QPointF> points, std::span<const double> pressures, double width,
                            bool endCap, bool startTaper);

// The outline of a brush stroke (non-zero fill; every contour clockwise on the page),
// built as one swept outline of the ellipse (see SweptOutline.h). When every segment is
// shorter than 0.0001 the outline is the ellipse at every point.
// `endCap`: the last point is the real end; `startTaper`: the first point is the real
// start. The ellipses are polygons within `tolerance` of the true ellipse.
QPainterPath brushStrokePath(std::span<const QPointF> points, std::span<const double> pressures, double width,
                             bool endCap, bool startTaper, double tolerance = 0.025);

// Fills brushStrokePath in the colour; nothing for no points, a width that is not
// positive or a colour without alpha.
void paintBrushStroke(QPainter& canvas, std::span<const QPointF> points, const QColor& color, bool endCap,
                      std::span<const double> pressures, bool startTaper, double width);

}  // namespace notes
