#pragma once

#include <QPainterPath>
#include <QPointF>
#include <optional>
#include <span>

class QColor;
class QPainter;

namespace notes {

// The permanent marker: a chisel nib held at 45 degrees. Its band is widest running up
// to the right (1.5 times the width) and narrowest running down to the right (0.55
// times); it starts half a width before the first point (a square start) unless it
// continues an already painted piece (`initialDirection`), and ends flat at the last
// point. Wedges fill the turns between segments. A single point is a square of side
// width x penWidthFactor(PenKind::permanent, its pressure, 0), the band running to the right.
// Every contour runs clockwise on the page, so the non-zero fill of the path is the
// union of its parts.
// The join circles are polygons within `tolerance` of the true circle.
QPainterPath permanentMarkerOutline(std::span<const QPointF> points, std::span<const double> pressures,
                                    std::optional<double> initialDirection, double width, double tolerance = 0.025);

// The soft halo under a committed permanent-marker stroke: the outline in the colour at a
// fifth of its alpha, blurred with sigma clamp(0.045 width, 0.18, 0.65).
//
// QPainter has no blur mask, so the outline is filled into an offscreen image in device
// pixels over its bounds (plus three sigma), blurred there with a separable Gaussian of
// the device sigma, and drawn back; the sigma is at most 0.65 units, so the image is
// little larger than the stroke.
void paintPermanentHalo(QPainter& canvas, const QPainterPath& outline, const QColor& color, double width);

}  // namespace notes
