#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <functional>

namespace ink_testing {

// A white sheet of the given logical size and pixel ratio, painted by `paint`.
inline QImage paintOnSheet(QSize size, const std::function<void(QPainter&)>& paint, double pixelRatio = 1) {
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The pixels (in image pixels) that are not white.
inline QRect inkedPixels(const QImage& image, int threshold = 250) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < threshold || qGreen(p) < threshold || qBlue(p) < threshold)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The number of pixels whose channels differ by more than the tolerance, and the
// largest difference.
struct PixelDifference {
    qsizetype count = 0;
    int largest = 0;
};

inline PixelDifference pixelDifference(const QImage& a, const QImage& b, int tolerance = 0) {
    PixelDifference d;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int off = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            d.largest = std::max(d.largest, off);
            if (off > tolerance)
                ++d.count;
        }
    }
    return d;
}

// The image shrunk by averaging blocks of block x block pixels: grain and antialiasing
// wash out, the tone of each area stays.
inline QImage blockAverage(const QImage& image, int block) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.width() / block, source.height() / block, QImage::Format_ARGB32);
    for (int by = 0; by < out.height(); ++by) {
        for (int bx = 0; bx < out.width(); ++bx) {
            int sum[4] = {0, 0, 0, 0};
            for (int y = by * block; y < (by + 1) * block; ++y) {
                for (int x = bx * block; x < (bx + 1) * block; ++x) {
                    const QRgb p = source.pixel(x, y);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    sum[3] += qAlpha(p);
                }
            }
            const int n = block * block;
            out.setPixel(bx, by, qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n));
        }
    }
    return out;
}

}  // namespace ink_testing
