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

}  // namespace ink_testing
