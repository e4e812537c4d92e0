#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace notes {

// The soft shadow under a page: one rectangular box shadow around the page's area
// (colour 0x200E2033, offset (0, 2), blur radius 9, spread 0.4), drawn beneath the page
// content so that it shows around the page's edges. Only the shadow is drawn. The view
// that lays it over a page carries the key kKey.
//
// The blurred rectangle is rendered once per box size and pixel scale and kept.
class PaperShadow {
public:
    static constexpr const char* kKey = "paper-edge-shadow";
    static constexpr unsigned kColor = 0x200E2033;
    static constexpr double kOffsetY = 2;
    static constexpr double kBlurRadius = 9;
    static constexpr double kSpread = 0.4;

    // The Gaussian sigma of the blur radius.
    static double blurSigma();
    // The area the shadow can touch for a box of the given rectangle.
    static QRectF paintBounds(const QRectF& box);

    // Draws the shadow of the box, in the canvas's current coordinates.
    void paint(QPainter& canvas, const QRectF& box);

private:
    QImage image_;
    QSizeF imageBox_;
    double imageScale_ = 0;
};

}  // namespace notes
