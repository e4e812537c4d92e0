/*
 * Renders an effect into an image of its own and composites it onto a canvas pixel for pixel where
 * it can. The constructor fixes the visible device rectangle, the resolution and the image;
 * painter() then draws in canvas coordinates, blur() works on the finished pixels and drawOnto()
 * puts them back. An empty deviceRect_ is the one sign that there is nothing to draw, and callers
 * test it before asking for the painter. The blur runs in two passes, along rows and then down
 * columns, and skips the empty margins.
 */
#include "ink/RasterLayer.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace notes {

namespace {

// At four bytes a pixel this bounds the image to about 64 MiB.
constexpr double kMaxLayerPixels = 16.0 * 1024 * 1024;

// Cuts the mapped bounds to what can show, in device pixels. A recorded picture is not cut to a
// device size. The result is empty when nothing is left or a value is not finite, and the limits
// on size and position keep the later conversion to int in range.
QRect visibleDeviceRect(QPainter& canvas, const QTransform& toDevice, const QRectF& bounds) {
    QRectF rect = toDevice.mapRect(bounds);
    if (canvas.hasClipping())
        rect &= toDevice.mapRect(canvas.clipBoundingRect());
    const QPaintDevice* device = canvas.device();
    if (device != nullptr && device->devType() != QInternal::Picture && device->width() > 0) {
        // Loose device bounds: some devices count logical, some device pixels.
        const double ratio = std::max(1.0, device->devicePixelRatioF());
        rect &= QRectF(0, 0, device->width() * ratio, device->height() * ratio);
    }
    if (!(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.width() + rect.height() + rect.x() + rect.y()))
        return {};
    // Beyond any real device; such a stroke is not drawn.
    if (std::abs(rect.x()) > 1e9 || std::abs(rect.y()) > 1e9 || rect.width() > 1e9 || rect.height() > 1e9)
        return {};
    // Rounds outward to whole pixels, so partly covered edge pixels stay in the layer.
    return rect.toAlignedRect();
}

}  // namespace

// Each early return leaves deviceRect_ empty, so isEmpty() reports a mapping that cannot be
// inverted, a hidden rectangle and a failed allocation alike.
RasterLayer::RasterLayer(QPainter& canvas, const QRectF& bounds) : toDevice_(canvas.deviceTransform()) {
    if (!toDevice_.isInvertible())
        return;
    deviceRect_ = visibleDeviceRect(canvas, toDevice_, bounds);
    if (deviceRect_.isEmpty())
        return;
    // A recorded picture may be replayed enlarged: twice as fine there.
    const QPaintDevice* device = canvas.device();
    if (device != nullptr && device->devType() == QInternal::Picture)
        resolution_ = 2.0;
    const double pixels = double(deviceRect_.width()) * double(deviceRect_.height()) * resolution_ * resolution_;
    // The square root shares the reduction between both axes: 8192 x 4096 device pixels at
    // resolution 1 are twice the limit, so the resolution becomes about 0.707 and the image 5793 x
    // 2897.
    if (pixels > kMaxLayerPixels)
        resolution_ *= std::sqrt(kMaxLayerPixels / pixels);
    const QSize size(std::max(1, int(std::ceil(deviceRect_.width() * resolution_))),
                     std::max(1, int(std::ceil(deviceRect_.height() * resolution_))));
    image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image_.isNull()) {
        deviceRect_ = {};
        return;
    }
    // A new QImage holds undefined pixels, and the blur and the compositing read all of them.
    image_.fill(Qt::transparent);
    // The determinant is the factor by which areas grow, so its root is the scale of a length: a
    // canvas enlarged twice has determinant 4 and scale 2. With unequal axes this is their
    // geometric mean.
    pixelScale_ = std::sqrt(std::abs(toDevice_.determinant())) * resolution_;
}

// The painter is made on first use and again if drawing resumes after a blur. The layer must not
// be empty, since image_ is then null and cannot be painted on.
QPainter& RasterLayer::painter() {
    if (!painter_) {
        painter_.emplace(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, true);
        // Read from left to right: canvas units to device pixels, the layer's corner to the
        // origin, then device pixels to image pixels.
        painter_->setTransform(toDevice_ * QTransform::fromTranslate(-deviceRect_.x(), -deviceRect_.y()) *
                               QTransform::fromScale(resolution_, resolution_));
    }
    return *painter_;
}

// The painter has to let go of the image before its pixels are changed directly or drawn
// elsewhere.
void RasterLayer::endPainting() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void RasterLayer::blur(double sigma) {
    endPainting();
    if (!isEmpty())
        gaussianBlur(image_, sigma * pixelScale_);
}

void RasterLayer::drawOnto(QPainter& canvas, double opacity) {
    endPainting();
    if (isEmpty())
        return;
    canvas.save();
    // Undo the canvas's mapping so that one unit is one device pixel.
    canvas.setWorldTransform(toDevice_.inverted() * canvas.worldTransform());
    canvas.setOpacity(canvas.opacity() * opacity);
    // At resolution 1 the image falls exactly on device pixels and needs no smoothing.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, resolution_ != 1.0);
    canvas.drawImage(QRectF(deviceRect_), image_);
    canvas.restore();
}

namespace {

// The columns of a row that hold anything, as [first, last]; first > last when none.
std::pair<int, int> usedColumns(const QRgb* row, int width) {
    // In an empty row first reaches width while last stays at width - 1, which gives the reversed
    // pair.
    int first = 0;
    while (first < width && row[first] == 0)
        ++first;
    int last = width - 1;
    while (last >= first && row[last] == 0)
        --last;
    return {first, last};
}

// Turns 16-bit fixed-point sums back into a pixel, with 32768 added to round to nearest. Colour is
// held to at most alpha, as premultiplied pixels require, and the cap at 255 absorbs weights whose
// rounded sum slightly exceeds 65536.
QRgb weighted(const std::uint32_t sum[4]) {
    const auto channel = [](std::uint32_t v) { return std::min<std::uint32_t>((v + 32768) >> 16, 255); };
    const std::uint32_t a = channel(sum[0]);
    return qRgba(int(std::min(channel(sum[1]), a)), int(std::min(channel(sum[2]), a)), int(std::min(channel(sum[3]), a)),
                 int(a));
}

}  // namespace

void gaussianBlur(QImage& image, double sigma) {
    if (!(sigma >= 0.1) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Beyond three sigma the weights are negligible. A sigma of 0.45 gives a radius of 2 and five
    // weights; the cap of 200 bounds the work per pixel.
    const int radius = std::min(int(std::ceil(3 * sigma)), 200);
    // Weights in 16-bit fixed point, summing to 1.
    std::vector<double> exact(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += exact[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<std::uint32_t> kernel(exact.size());
    for (size_t i = 0; i < exact.size(); ++i)
        kernel[i] = std::uint32_t(std::lround(exact[i] / total * 65536));

    const int w = image.width();
    const int h = image.height();
    const auto add = [](std::uint32_t sum[4], QRgb p, std::uint32_t k) {
        sum[0] += qAlpha(p) * k;
        sum[1] += qRed(p) * k;
        sum[2] += qGreen(p) * k;
        sum[3] += qBlue(p) * k;
    };

    // Along the rows, only around the pixels that hold anything.
    QImage across(w, h, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(across.scanLine(y));
        std::fill(out, out + w, 0u);
        const auto [first, last] = usedColumns(in, w);
        if (first > last) {
            // This reversed span is neutral in the min and max of the second pass, so empty rows
            // do not widen the range of columns.
            spans[size_t(y)] = {w, -1};
            continue;
        }
        const int from = std::max(0, first - radius);
        const int to = std::min(w - 1, last + radius);
        spans[size_t(y)] = {from, to};
        for (int x = from; x <= to; ++x) {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            // Pixels outside first..last are zero and can be left out of the sum. The weights are
            // not rescaled at the border, so the image fades there as if surrounded by
            // transparency.
            for (int j = std::max(first, x - radius); j <= std::min(last, x + radius); ++j)
                add(sum, in[j], kernel[size_t(j - x + radius)]);
            out[x] = weighted(sum);
        }
    }
    // Down the columns, row by row over the columns the neighbouring rows use.
    for (int y = 0; y < h; ++y) {
        // The second pass reads only `across`, so the source image can be overwritten row by row.
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(out, out + w, 0u);
        int from = w;
        int to = -1;
        for (int j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j) {
            from = std::min(from, spans[size_t(j)].first);
            to = std::max(to, spans[size_t(j)].second);
        }
        for (int x = from; x <= to; ++x) {
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j)
                add(sum, reinterpret_cast<const QRgb*>(across.constScanLine(j))[x], kernel[size_t(j - y + radius)]);
            out[x] = weighted(sum);
        }
    }
}

}  // namespace notes
