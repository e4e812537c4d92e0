#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>
#include <optional>

namespace notes {

// An offscreen layer in device pixels for the few effects that QPainter cannot draw
// directly: a group drawn at full strength and composited once with an opacity (the
// translucent highlighter), and a blurred copy (the permanent marker's halo).
//
// The layer covers the given rectangle of the canvas's current coordinates, mapped to
// device pixels and cut to the canvas's clip and device; its painter draws in the same
// coordinates as the canvas. On a picture recording, which may be replayed enlarged, the
// layer has twice the resolution. A layer that would exceed 16 million pixels is
// rendered at a lower resolution and scaled up when drawn.
class RasterLayer {
public:
    RasterLayer(QPainter& canvas, const QRectF& bounds);
    RasterLayer(const RasterLayer&) = delete;
    RasterLayer& operator=(const RasterLayer&) = delete;

    // Nothing of the rectangle is visible; nothing needs drawing.
    bool isEmpty() const { return deviceRect_.isEmpty(); }
    // Image pixels per unit of the canvas's coordinates.
    double pixelScale() const { return pixelScale_; }
    // The painter of the layer (antialiased), in the canvas's coordinates.
    QPainter& painter();
    // Blurs what was drawn with a Gaussian of the given sigma in canvas units.
    void blur(double sigma);
    // Draws the layer onto the canvas with the given opacity (times the canvas's own).
    void drawOnto(QPainter& canvas, double opacity);

private:
    void endPainting();

    QTransform toDevice_;
    QRect deviceRect_;
    double resolution_ = 1.0;  // image pixels per device pixel
    double pixelScale_ = 1.0;
    QImage image_;
    std::optional<QPainter> painter_;
};

// Gaussian blur of a premultiplied ARGB image in place, sigma in pixels.
void gaussianBlur(QImage& image, double sigma);

}  // namespace notes
