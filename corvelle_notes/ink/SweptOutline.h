#pragma once

#include <QPainterPath>
#include <QPointF>
#include <span>

namespace notes {

// The outline of a tip swept along a polyline: the shape a pen of that tip leaves when
// its centre runs through the points, its size following a radius per point. It equals
// the union of the tip at every point and the band of every segment between the tip's
// edges facing the segment's normal, but is built as ONE contour per run of points (the
// bands' outer edges, with the tip's rim around the outside of each turn and a pivot
// through the point on the inside) plus the whole tip at both ends. Its cost therefore
// follows the number of points, not the size the stroke is painted at: the rasteriser
// fills a few hundred edges instead of a contour per point whose corners grow with the
// resolution.
//
// Why the one contour is the union: with the non-zero rule, its winding number is the sum
// of those of the bands and of the pie slices of the tip at the outer side of each turn
// (their shared edges cancel), all clockwise on the page, so it covers exactly their
// union. The rest of the tip at a turn lies inside the two bands unless a segment is
// shorter than the turn reaches back; there the whole tip is added too.

// A convex tip symmetric about its centre, scaled by a radius.
struct SweptTip {
    // The point of the rim (relative to the centre) whose outward normal is the unit
    // vector `normal`, for the radius; support(-n) = -support(n).
    QPointF (*support)(QPointF normal, double radius) = nullptr;
    // The whole tip at `center` as a clockwise contour within `tolerance` of the rim.
    void (*addTip)(QPainterPath& path, QPointF center, double radius, double tolerance) = nullptr;
    // The largest radius of curvature of the rim and its farthest reach from the centre,
    // per unit of radius (1 and 1 for a circle).
    double curvature = 1.0;
    double reach = 1.0;
};

// The round tip: a circle of the radius.
const SweptTip& roundSweptTip();

// Adds the swept outline of the points (one radius per point; missing radii count as the
// last given one, none as 0) to `path`, whose fill rule must be non-zero. Consecutive
// points closer than `minimumStep` count as one (the later one adds its whole tip when
// it is larger); a point that is not finite splits the points into runs. A run of a
// single point adds nothing: callers decide how a lone point looks. Rims are polygons
// within `tolerance` of the true curve. Returns the number of runs outlined.
// Without `startTip` the first run leaves out the whole tip at its first point: the points
// go on from a part of the stroke painted already, whose own tip lies there.
int addSweptOutline(QPainterPath& path, std::span<const QPointF> points, std::span<const double> radii,
                     const SweptTip& tip, double minimumStep, double tolerance, bool startTip = true);

}  // namespace notes
