/*
 * Straightens a photographed sheet: the photo is decoded within a pixel bound and made 32-bit, and
 * its corners are checked as fractions, then scaled to pixels. The mapping runs backwards, from
 * each output pixel through one perspective map to a sampled point in the photo, so the output has
 * no holes. Brightening and JPEG encoding then work on the finished output. Rows are read and
 * written as QRgb, so the 32-bit conversion has to come first.
 */
#include "documents/DocumentRectify.h"

#include "documents/BoundedImageDecoder.h"
#include "documents/DocumentErrors.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

namespace notes {

namespace {

struct Corner {
    double x = 0;
    double y = 0;
};

std::array<Corner, 4> readCorners(const QList<QList<double>>& corners) {
    if (corners.size() != 4)
        failFormat("四隅を確認してください");
    std::array<Corner, 4> read;
    for (int i = 0; i < 4; ++i) {
        const QList<double>& corner = corners[i];
        if (corner.size() != 2)
            failFormat("四隅を確認してください");
        // Finiteness is tested by itself because NaN would pass both range comparisons.
        for (double value : corner)
            if (!std::isfinite(value) || value < 0 || value > 1)
                failFormat("四隅を確認してください");
        read[i] = Corner{corner[0], corner[1]};
    }
    return read;
}

// With y downwards the corners must turn clockwise at every corner, by a clear margin.
void checkClockwiseConvex(const std::array<Corner, 4>& c) {
    for (int i = 0; i < 4; ++i) {
        const Corner& p = c[i];
        const Corner& a = c[(i + 1) % 4];
        const Corner& b = c[(i + 2) % 4];
        // The cross product of two successive edges, in fractions of the photo, so the margin does
        // not depend on resolution. The full frame gives 1 at each corner, its reverse order -1;
        // crossed edges give mixed signs.
        const double turn = (a.x - p.x) * (b.y - a.y) - (a.y - p.y) * (b.x - a.x);
        if (turn < 0.0001)
            failFormat("四隅が交差しています");
    }
}

// A 32-bit RGB image in place, keeping alpha where there is some.
void toRgb32(QImage& image) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        return;
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// At least 2, because rectifyDocument divides by width - 1 and height - 1.
int roundedSide(double length) { return std::max(2, int(std::round(length))); }

// The coefficients of the perspective map of the unit square onto the quadrilateral
// P0 (0, 0), P1 (1, 0), P2 (1, 1), P3 (0, 1).
struct Perspective {
    // A point (u, v) maps to x = (a*u + b*v + x0) / (g*u + h*v + 1), and to y likewise with d, e
    // and y0.
    double a, b, d, e, g, h, x0, y0;
};

Perspective perspectiveOf(const std::array<Corner, 4>& p) {
    const double sx = p[0].x - p[1].x + p[2].x - p[3].x;
    const double sy = p[0].y - p[1].y + p[2].y - p[3].y;
    const double dx1 = p[1].x - p[2].x;
    const double dx2 = p[3].x - p[2].x;
    const double dy1 = p[1].y - p[2].y;
    const double dy2 = p[3].y - p[2].y;
    // Requiring (1, 1) to land on P2 gives two linear equations in g and h, solved here by
    // Cramer's rule. A parallelogram has sx = sy = 0, so g = h = 0 and the map is affine. Corners
    // that passed the convexity check can still fail here: in a photo one pixel wide each x is 0,
    // and so is den.
    const double den = dx1 * dy2 - dx2 * dy1;
    if (std::abs(den) < 0.001)
        failFormat("四隅を広げてください");
    const double g = (sx * dy2 - dx2 * sy) / den;
    const double h = (dx1 * sy - sx * dy1) / den;
    return Perspective{p[1].x - p[0].x + g * p[1].x, p[3].x - p[0].x + h * p[3].x,
                       p[1].y - p[0].y + g * p[1].y, p[3].y - p[0].y + h * p[3].y,
                       g, h, p[0].x, p[0].y};
}

// The source's pixels as the sampler reads them: 32-bit RGB rows.
struct SourcePixels {
    // Borrowed from the image, which must stay alive and unmodified while this is in use.
    const uchar* bits;
    qsizetype stride;
    int maxX;
    int maxY;

    explicit SourcePixels(const QImage& image)
        : bits(image.constBits()), stride(image.bytesPerLine()), maxX(image.width() - 1), maxY(image.height() - 1) {}

    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(bits + y * stride); }
};

// The bilinear sample at (x, y), the point clamped into the image.
inline QRgb bilinear(const SourcePixels& source, double x, double y) {
    const int maxX = source.maxX;
    const int maxY = source.maxY;
    x = std::clamp(x, 0.0, double(maxX));
    y = std::clamp(y, 0.0, double(maxY));
    const int x0 = int(x);
    const int y0 = int(y);
    // On the last column or row the neighbour is the pixel itself, so no read goes past the image.
    const int x1 = std::min(x0 + 1, maxX);
    const int y1 = std::min(y0 + 1, maxY);
    const double fx = x - x0;
    const double fy = y - y0;
    const QRgb* top = source.row(y0);
    const QRgb* bottom = source.row(y1);
    const QRgb p00 = top[x0], p10 = top[x1], p01 = bottom[x0], p11 = bottom[x1];
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    QRgb mixed = 0;
    // Mixes the four bytes of the pixel separately, alpha included. With fx = 0.25 and fy = 0,
    // values 100 and 200 give 75 + 50 = 125. Adding 0.5 rounds to nearest.
    for (int shift = 0; shift < 32; shift += 8) {
        const double value = ((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 +
                             ((p01 >> shift) & 0xFF) * w01 + ((p11 >> shift) & 0xFF) * w11;
        mixed |= QRgb(std::min(255, int(value + 0.5))) << shift;
    }
    return mixed;
}

// The writer fills the returned array through the buffer; an encoding failure is reported with the
// same sentence as an unreadable photo.
QByteArray baselineJpeg(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setOptimizedWrite(false);
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image))
        failFormat("画像を読み込めません");
    return out;
}

}  // namespace

QByteArray rectifyDocument(const DocumentRectifyMessage& message) {
    // The header is read first: a photo above the bound costs no pixel memory.
    QImage source = decodeBoundedImage(message.bytes, kRectifyMaxSourcePixels);
    if (source.isNull())
        failFormat("画像を読み込めません");
    toRgb32(source);

    const std::array<Corner, 4> corners = readCorners(message.corners);
    checkClockwiseConvex(corners);

    std::array<Corner, 4> p;
    // Scaling by size - 1 puts fraction 1 on the last pixel: 3999 in a photo 4000 wide.
    for (int i = 0; i < 4; ++i)
        p[i] = Corner{corners[i].x * (source.width() - 1), corners[i].y * (source.height() - 1)};
    const auto distance = [](const Corner& a, const Corner& b) { return std::hypot(b.x - a.x, b.y - a.y); };
    const double measuredWidth = std::max(distance(p[0], p[1]), distance(p[3], p[2]));
    const double measuredHeight = std::max(distance(p[0], p[3]), distance(p[1], p[2]));
    // Shrinks only, with one factor for both sides to keep the proportions: 3000 x 4000 gives 0.6,
    // hence 1800 x 2400.
    const double scale = std::min(1.0, kRectifiedMaxSide / std::max(measuredWidth, measuredHeight));
    const int width = roundedSide(measuredWidth * scale);
    const int height = roundedSide(measuredHeight * scale);
    const Perspective m = perspectiveOf(p);

    QImage output(width, height, source.format());
    if (output.isNull())
        failFormat("画像を読み込めません");
    const SourcePixels pixels(source);
    for (int j = 0; j < height; ++j) {
        // Runs from 0 to 1 inclusive, so the outermost output pixels fall exactly on the sheet's
        // edges; a height of 5 gives 0, 0.25, 0.5, 0.75, 1.
        const double v = double(j) / (height - 1);
        auto* row = reinterpret_cast<QRgb*>(output.scanLine(j));
        for (int k = 0; k < width; ++k) {
            const double u = double(k) / (width - 1);
            // The shared perspective divisor; it stays positive over the whole unit square because
            // the quadrilateral is convex.
            const double q = m.g * u + m.h * v + 1;
            row[k] = bilinear(pixels, (m.a * u + m.b * v + m.x0) / q, (m.d * u + m.e * v + m.y0) / q);
        }
    }
    source = QImage();  // the source goes before the enhancement and the encoder work

    if (message.enhance)
        enhanceDocument(output);
    return baselineJpeg(output);
}

// The message is moved into the job, which holds it until the worker has run, so the caller need
// not keep it alive.
QFuture<QByteArray> rectifyDocumentJob(DocumentRectifyMessage message) {
    return QtConcurrent::run([](const DocumentRectifyMessage& m) { return rectifyDocument(m); }, std::move(message));
}

void enhanceDocument(QImage& image) {
    if (image.isNull())
        return;
    toRgb32(image);
    const int width = image.width();
    const int height = image.height();
    // Aims at roughly 100,000 samples whatever the size: 1800 x 2400 gives floor(6.57) = 6, so 300
    // x 400 = 120,000 samples. Small images are read in full.
    const int step = std::max(1, int(std::floor(std::sqrt(double(width) * height / 100'000.0))));

    std::array<qint64, 256> histogram{};
    qint64 samples = 0;
    for (int j = 0; j < height; j += step) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(j));
        for (int k = 0; k < width; k += step) {
            const QRgb pixel = row[k];
            const double luma = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
            ++histogram[std::clamp(int(std::round(luma)), 0, 255)];
            ++samples;
        }
    }
    // The lowest level at or below which the given share of samples lies; for 0.01 of 120,000
    // samples, the level of the 1,200th darkest.
    const auto firstLevelReaching = [&](double share) {
        qint64 cumulative = 0;
        for (int level = 0; level < 256; ++level) {
            cumulative += histogram[level];
            if (double(cumulative) >= share * double(samples))
                return level;
        }
        return 255;
    };
    // The cap keeps a page with hardly any dark samples from having its light tones pulled to
    // black.
    const int low = std::min(firstLevelReaching(0.01), 35);
    const int high = firstLevelReaching(0.92);
    if (high < 60)
        return;  // a dark scene stays as it is
    // Aims to bring level high to 245: low 20 and high 200 give 245 / 180 = 1.36. A narrow span is
    // not stretched fully: low 20 and high 120 give 1.69, limited to 1.65, so 120 becomes 165.
    const double gain = std::clamp(245.0 / std::max(high - low, 145), 1.0, 1.65);

    // One table serves all three colour channels. With low 20 and gain 1.5, 10 becomes 0, 100
    // becomes 120 and 220 stops at 255.
    std::array<uchar, 256> curve;
    for (int value = 0; value < 256; ++value)
        curve[value] = uchar(std::clamp((value - low) * gain, 0.0, 255.0));
    for (int j = 0; j < height; ++j) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(j));
        for (int k = 0; k < width; ++k) {
            const QRgb pixel = row[k];
            row[k] = qRgba(curve[qRed(pixel)], curve[qGreen(pixel)], curve[qBlue(pixel)], qAlpha(pixel));
        }
    }
}

}  // namespace notes
