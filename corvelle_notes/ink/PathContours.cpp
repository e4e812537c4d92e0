/*
 * Measures how finely curves must be cut for a canvas and appends the resulting closed polygons to
 * a path. The tolerance from outlineTolerance is meant for addEllipsePolygon, so a larger zoom
 * gives a smaller tolerance and more corners.
 */
#include "ink/PathContours.h"

#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace notes {

double outlineTolerance(const QPainter& canvas) {
    const double scale = std::sqrt(std::abs(canvas.deviceTransform().determinant()));
    const QPaintDevice* device = canvas.device();
    const bool recording = device != nullptr && device->devType() == QInternal::Picture;
    const double pixels = recording ? 0.025 : 0.1;
    if (!(scale > 0) || !std::isfinite(scale))
        return pixels;
    // Converts device pixels to page units: 0.1 pixel at scale 4 is 0.025.
    return pixels / scale;
}

std::optional<QSize> rasterDevicePixels(const QPainter& canvas) {
    const QPaintDevice* device = canvas.device();
    if (!device)
        return std::nullopt;
    switch (device->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
        return QSize(device->width(), device->height());
    case QInternal::Widget:
        return (QSizeF(device->width(), device->height()) * device->devicePixelRatioF()).toSize();
    default:
        return std::nullopt;
    }
}

void addEllipsePolygon(QPainterPath& path, QPointF center, QPointF a, QPointF b, double tolerance) {
    // Corners for the longer semi-axis: each chord departs from the arc by at most
    // radius x (1 - cos(pi / n)).
    const double radius = std::max(std::hypot(a.x(), a.y()), std::hypot(b.x(), b.y()));
    int corners = 8;
    if (radius > 0 && tolerance > 0 && std::isfinite(radius)) {
        // Radius 10 with tolerance 0.1 gives 0.99, a half-step of about 0.1415 and 23 corners. The
        // clamp keeps acos defined when the tolerance exceeds the diameter; a tolerance lost to
        // rounding gives step 0 and the maximum of 256.
        const double ratio = std::clamp(1.0 - tolerance / radius, -1.0, 1.0);
        const double step = std::acos(ratio);
        corners = step > 0 ? int(std::ceil(std::numbers::pi / step)) : 256;
        corners = std::clamp(corners, 8, 256);
    }
    path.moveTo(center + a);
    for (int k = 1; k < corners; ++k) {
        const double t = 2 * std::numbers::pi * k / corners;
        path.lineTo(center + a * std::cos(t) + b * std::sin(t));
    }
    path.closeSubpath();
}

void addClockwisePolygon(QPainterPath& path, const QPolygonF& polygon) {
    const qsizetype n = polygon.size();
    if (n == 0)
        return;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        // Shoelace term: the corners (0,0), (1,0), (1,1), (0,1) sum to 2 and keep their order. A
        // polygon without area sums to 0 and is not reversed either.
        sum += a.x() * b.y() - b.x() * a.y();
    }
    const bool reverse = sum < 0;
    path.moveTo(polygon[reverse ? n - 1 : 0]);
    for (qsizetype i = 1; i < n; ++i)
        path.lineTo(polygon[reverse ? n - 1 - i : i]);
    path.closeSubpath();
}

}  // namespace notes
