/*
 * Turns points and pressures into one filled outline. Each point first gets a tip radius from its
 * pressure, the start taper and a light lift; an ellipse of that radius is then swept along the
 * points, and the resulting path is filled once. Radii and points share their indices.
 */
#include "ink/BrushStroke.h"

#include "ink/PathContours.h"
#include "ink/PenStroke.h"
#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"
#include "ink/SweptOutline.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {

namespace {

// The tip's axes: long towards the upper right on the page, short towards the lower right.
const QPointF kLongAxis(0.7071067811865476, -0.7071067811865476);
const QPointF kShortAxis(0.7071067811865476, 0.7071067811865476);
constexpr double kShortRatio = 0.56;
constexpr double kShortRatioSquared = 0.3136;

// The point of the contact ellipse of radius r whose outward normal is n.
QPointF support(QPointF n, double r) {
    const double alpha = pointDot(kLongAxis, n);
    const double beta = pointDot(kShortAxis, n);
    const double norm = std::sqrt(alpha * alpha + kShortRatioSquared * beta * beta);
    if (!(norm > 0))
        return {};
    // The length of n cancels out, so it need not be a unit vector. With n along the long axis the
    // result is r along it; along the short axis norm is 0.56 and the result is 0.3136 / 0.56 =
    // 0.56 r.
    return (kLongAxis * alpha + kShortAxis * (kShortRatioSquared * beta)) * (r / norm);
}

void addBrushTip(QPainterPath& path, QPointF center, double radius, double tolerance) {
    addEllipsePolygon(path, center, kLongAxis * radius, kShortAxis * (kShortRatio * radius), tolerance);
}

// The contact ellipse as a swept tip: its flattest rim (at the ends of the short axis)
// curves with radius r / 0.56.
const SweptTip& brushSweptTip() {
    static const SweptTip tip{.support = support, .addTip = addBrushTip, .curvature = 1.0 / kShortRatio, .reach = 1.0};
    return tip;
}

}  // namespace

double brushPressureWidth(double pressure) {
    return 0.9 * std::pow(clampedPressure(pressure), 1.65) + 0.1;
}

QList<double> brushTipRadii(std::span<const QPointF> points, std::span<const double> pressures, double width,
                            bool endCap, bool startTaper) {
    const size_t n = points.size();
    QList<double> radius;
    if (n == 0)
        return radius;
    std::vector<double> arc(n, 0.0);
    for (size_t i = 1; i < n; ++i)
        arc[i] = arc[i - 1] + pointLength(points[i] - points[i - 1]);
    const double total = arc[n - 1];
    // Read from the clamped pressure of the last point, and only at a real end, so a stroke still
    // being written gets no tail.
    const bool lightLift = endCap && clampedPressure(valueAt(pressures, qsizetype(n - 1))) < 0.55;
    const double taperLength = 0.85 * width;
    radius.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
        double c = 1.0;
        // A stroke with almost no travel skips taper and tail, so a tap leaves a full dot.
        if (total > 0.001 && startTaper && taperLength > 0) {
            const double f = std::clamp(arc[i] / taperLength, 0.0, 1.0);
            // Grows fast, then levels off: at width 10 the taper is 8.5 long, and after 4.25 of
            // travel c is 0.26 + 0.74 x 0.75 = 0.815.
            c = 0.26 + 0.74 * (1 - (1 - f) * (1 - f));
        }
        if (i == n - 1 && lightLift && total > 0.001)
            c *= 0.12;
        radius.append(brushPressureWidth(valueAt(pressures, qsizetype(i))) * width * c / 2);
    }
    return radius;
}

QPainterPath brushStrokePath(std::span<const QPointF> points, std::span<const double> pressures, double width,
                             bool endCap, bool startTaper, double tolerance) {
    QPainterPath path;
    // Ellipses and bands overlap; an odd-even fill would leave holes where they do.
    path.setFillRule(Qt::WindingFill);
    const size_t n = points.size();
    if (n == 0)
        return path;
    const QList<double> radius = brushTipRadii(points, pressures, width, endCap, startTaper);
    if (addSweptOutline(path, points, radius, brushSweptTip(), 0.0001, tolerance) == 0) {
        // No segment long enough for a band: the tip at every point.
        for (size_t i = 0; i < n; ++i)
            addBrushTip(path, points[i], radius[qsizetype(i)], tolerance);
    }
    return path;
}

void paintBrushStroke(QPainter& canvas, std::span<const QPointF> points, const QColor& color, bool endCap,
                      std::span<const double> pressures, bool startTaper, double width) {
    // Written as !(width > 0) so that a NaN width is turned away as well.
    if (points.empty() || !(width > 0) || color.alpha() <= 0)
        return;
    fillStrokePath(canvas, brushStrokePath(points, pressures, width, endCap, startTaper, outlineTolerance(canvas)),
                   color);
}

}  // namespace notes
