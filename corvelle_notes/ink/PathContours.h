#pragma once

#include <QPainterPath>
#include <QSize>
#include <QPointF>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <optional>

class QPainter;

namespace notes {

// Contours of the stroke outlines. The pen outlines are unions of many overlapping
// contours filled with the non-zero rule; that union has no holes only when every
// contour runs the same way, clockwise on the page (a positive shoelace sum with the
// y axis pointing down).
//
// Round parts are added as polygons with as many corners as keep them within a
// tolerance of the true curve: the rasteriser fills a path of many small overlapping
// curved contours far more slowly than the same path flattened to fit the device.

// How far (page units) an outline may stray from its curves on this canvas: a tenth of
// a device pixel, and finer on a recording that may be replayed enlarged.
double outlineTolerance(const QPainter& canvas);

// The size in device pixels of the canvas's raster device (an image, a pixmap or a widget,
// which measures itself in logical pixels), whose pixels are all a paint can touch; none
// for any other device.
std::optional<QSize> rasterDevicePixels(const QPainter& canvas);

// The ellipse through center + a, center + b, center - a, center - b, in that order (a
// to b is clockwise on the page when b is a turned by +90 degrees), as a polygon whose
// edges stay within the tolerance of the ellipse.
void addEllipsePolygon(QPainterPath& path, QPointF center, QPointF a, QPointF b, double tolerance);

// A circle running clockwise on the page, as a polygon within the tolerance.
inline void addCirclePolygon(QPainterPath& path, QPointF center, double radius, double tolerance) {
    addEllipsePolygon(path, center, QPointF(radius, 0), QPointF(0, radius), tolerance);
}

// The closed polygon, reversed when needed so that it runs clockwise on the page.
void addClockwisePolygon(QPainterPath& path, const QPolygonF& polygon);
template <size_t N>
void addClockwisePolygon(QPainterPath& path, std::array<QPointF, N> polygon) {
    double sum = 0;
    for (size_t i = 0; i < N; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % N];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    if (sum < 0)
        std::reverse(polygon.begin(), polygon.end());
    path.moveTo(polygon[0]);
    for (size_t i = 1; i < N; ++i)
        path.lineTo(polygon[i]);
    path.closeSubpath();
}

}  // namespace notes
