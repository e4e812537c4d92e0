/*
 * Renders a blurred rectangle into an image and draws that image over the shadow's bounds. The
 * blur of a rectangle is the product of a horizontal and a vertical profile, so two
 * one-dimensional arrays are enough to fill every pixel. The image is rebuilt when the box size or
 * the pixel scale changes; a box that merely moves reuses it.
 */
#include "ink/PaperShadow.h"

#include <QColor>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {
namespace {

// Share of a unit Gaussian of sigma `s` centred at x that falls inside [lo, hi].
double coverage(double x, double lo, double hi, double s) {
    const double k = 1.0 / (s * std::sqrt(2.0));
    return 0.5 * (std::erf((hi - x) * k) - std::erf((lo - x) * k));
}

// Largest edge of the shadow image in pixels; bigger boxes are rendered coarser and
// scaled up, which a blur this soft does not show.
constexpr double kMaxImageEdge = 4096;

}  // namespace

double PaperShadow::blurSigma() { return kBlurRadius * 0.57735 + 0.5; }

QRectF PaperShadow::paintBounds(const QRectF& box) {
    // Past three sigmas the blur has practically faded out. Sigma is about 5.7 here, so the reach
    // is about 17.5 on each side.
    const double reach = kSpread + 3 * blurSigma();
    return box.adjusted(-reach, -reach, reach, reach).translated(0, kOffsetY);
}

void PaperShadow::paint(QPainter& canvas, const QRectF& box) {
    if (!(box.width() > 0) || !(box.height() > 0) || !std::isfinite(box.width()) || !std::isfinite(box.height())) {
        return;
    }
    const QRectF bounds = paintBounds(box);
    const QTransform& t = canvas.combinedTransform();
    // The root of the determinant is the average scale of both axes and is unaffected by rotation.
    // A degenerate transform falls back to 1.
    double scale = std::sqrt(std::abs(t.determinant()));
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // Bounds 2000 wide at scale 3 would need 6000 pixels; the scale drops to 2.048.
    scale = std::min(scale, kMaxImageEdge / std::max(bounds.width(), bounds.height()));

    if (image_.isNull() || imageBox_ != box.size() || imageScale_ != scale) {
        const int w = std::max(1, static_cast<int>(std::ceil(bounds.width() * scale)));
        const int h = std::max(1, static_cast<int>(std::ceil(bounds.height() * scale)));
        // The shadow rectangle relative to the image's top-left corner, in image pixels.
        const double reach = kSpread + 3 * blurSigma();
        const double lo = (reach - kSpread) * scale;
        const double sigma = blurSigma() * scale;
        const double hiX = lo + (box.width() + 2 * kSpread) * scale;
        const double hiY = lo + (box.height() + 2 * kSpread) * scale;
        std::vector<double> fx(static_cast<size_t>(w)), fy(static_cast<size_t>(h));
        for (int x = 0; x < w; ++x) fx[static_cast<size_t>(x)] = coverage(x + 0.5, lo, hiX, sigma);
        for (int y = 0; y < h; ++y) fy[static_cast<size_t>(y)] = coverage(y + 0.5, lo, hiY, sigma);

        const QColor color = QColor::fromRgba(kColor);
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // On a straight edge about half of the alpha 32 remains, 16; at a corner 0.5 x 0.5
                // leaves 8.
                const int alpha = static_cast<int>(std::lround(color.alpha() * fx[static_cast<size_t>(x)] *
                                                               fy[static_cast<size_t>(y)]));
                line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), std::clamp(alpha, 0, 255)));
            }
        }
        image_ = std::move(image);
        imageBox_ = box.size();
        imageScale_ = scale;
    }
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into the exact bounds absorbs the rounding up of the image size.
    canvas.drawImage(bounds, image_);
    canvas.restore();
}

}  // namespace notes
