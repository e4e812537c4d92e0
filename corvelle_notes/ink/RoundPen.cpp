/*
 * Gives the outline of pens with a round tip whose radius varies along the stroke. roundPenPath
 * finds a direction and a radius for each point, using roundPenRadius for the pen's own rule, and
 * hands the radii to addSweptOutline. A lone point becomes a circle.
 */
#include "ink/RoundPen.h"

#include "ink/PathContours.h"
#include "ink/PenStroke.h"
#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"
#include "ink/SweptOutline.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace notes {

double roundPenRadius(PenKind kind, double width, double pressure, double angle) {
    const double p = clampedPressure(pressure);
    switch (kind) {
    case PenKind::pen:
    case PenKind::ballpoint:
    case PenKind::brush:
    case PenKind::permanent:
        return width * penWidthFactor(kind, p, angle) / 2;
    case PenKind::fountain:
        // The width depends on direction: at width 10 and pressure 1 the radius runs from 3.1
        // along pi/6 to 4.6 across it.
        return width * p * (0.3 * sinAbs(angle - std::numbers::pi / 6) + 0.62) / 2;
    case PenKind::fineliner:
        return width * p * 0.65 / 2;
    case PenKind::felt:
        return width * p * 1.6 / 2;
    case PenKind::calligraphy:
        // A stronger contrast than the fountain pen's: at width 10 and pressure 1 the radius runs
        // from 1.75 along pi/4 to 9.75 across it.
        return width * p * (1.6 * sinAbs(angle - std::numbers::pi / 4) + 0.35) / 2;
    default:
        return width * p / 2;
    }
}

namespace {

double angleOf(QPointF v) { return std::atan2(v.y(), v.x()); }

}  // namespace

QPainterPath roundPenPath(std::span<const QPointF> points, std::span<const double> pressures, double width,
                          PenKind kind, std::optional<double> initialDirection, double tolerance,
                          bool startTip) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const size_t n = points.size();
    if (n == 0)
        return path;
    // A point takes the direction of the segment that arrives at it. The first point has none, so
    // it uses the direction handed over from the painted piece, else that of the first segment,
    // else 0. A repeated point has a zero difference, for which atan2 gives 0.
    const auto radius = [&](size_t i) {
        double angle;
        if (i >= 1)
            angle = angleOf(points[i] - points[i - 1]);
        else if (initialDirection)
            angle = *initialDirection;
        else
            angle = n >= 2 ? angleOf(points[1] - points[0]) : 0.0;
        return roundPenRadius(kind, width, valueAt(pressures, qsizetype(i)), angle);
    };
    if (n == 1) {
        addCirclePolygon(path, points[0], radius(0), tolerance);
        return path;
    }
    std::vector<double> radii(n);
    // The sweep needs one radius for each point, in the same order as the points.
    for (size_t i = 0; i < n; ++i)
        radii[i] = radius(i);
    addSweptOutline(path, points, radii, roundSweptTip(), 0.001, tolerance, startTip);
    return path;
}

}  // namespace notes
