#include "documents/PageImagePng.h"

#include "model/FormatError.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <functional>
#include <span>
#include <vector>

using namespace notes;

namespace {

// The image data of a PNG inflated by zlib, which checks the stream's Adler-32 sum; empty
// when zlib refuses it.
QByteArray inflatedImageData(const QByteArray& png) {
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            stream += png.mid(at + 8, length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out(64 * 1024, Qt::Uninitialized);
    QByteArray result;
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        result.append(out.constData(), out.size() - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? result : QByteArray();
}

struct Case {
    const char* name;
    QSize size;
    std::function<QRgb(int x, int y)> pixel;
};

}  // namespace

// A page image survives its encoding pixel for pixel, and zlib accepts the stream and its
// checksum: paper, ink of every colour, runs just around the longest match (258 bytes),
// rows wider than the deflate window, noise that fills several blocks, a single row and a
// single column.
TEST(PageImagePng, PageImagesEncodeLosslesslyIntoStreamsZlibAccepts) {
    QRandomGenerator random(7);
    QList<QRgb> noise(300 * 300);
    for (QRgb& value : noise)
        value = 0xFF000000u | random.generate();
    const Case cases[] = {
        {"written paper", QSize(333, 217),
         [](int x, int y) {
             if ((x * 7 + y * 3) % 11 == 0)
                 return qRgb(x % 256, (y * 5) % 256, (x * y) % 256);
             return y > 108 ? qRgb(255 - y % 64, 250, 240) : qRgb(255, 255, 255);
         }},
        {"runs around 258 bytes", QSize(260, 6),
         [](int x, int y) { return x < 84 + y || (y % 2 == 0 && x == 200) ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }},
        {"wider than the window", QSize(12000, 3),
         [](int x, int y) { return x % 997 == y ? qRgb(20, 40, 200) : qRgb(255, 255, 255); }},
        {"noise over several blocks", QSize(300, 300), [&noise](int x, int y) { return noise[y * 300 + x]; }},
        {"one row", QSize(5, 1), [](int x, int) { return qRgb(x * 50, 255, 0); }},
        {"one column", QSize(1, 4), [](int, int y) { return qRgb(0, y * 60, 255); }},
        {"blank", QSize(64, 64), [](int, int) { return qRgb(255, 255, 255); }},
    };
    for (const Case& c : cases) {
        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                image.setPixel(x, y, c.pixel(x, y));
        const QByteArray png = encodePageImage(image);
        const QByteArray data = inflatedImageData(png);
        EXPECT_EQ(data.size(), qsizetype(c.size.height()) * (1 + 3 * qsizetype(c.size.width()))) << c.name;
        const QImage decoded = QImage::fromData(png, "PNG");
        ASSERT_FALSE(decoded.isNull()) << c.name;
        EXPECT_FALSE(decoded.hasAlphaChannel()) << c.name;
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32))
            << c.name;
    }
    EXPECT_THROW(encodePageImage(QImage()), StateError);
}

// Other pixel formats are read as what they show.
TEST(PageImagePng, OtherFormatsAreConvertedFirst) {
    QImage grey(40, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            grey.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
    const QImage decoded = QImage::fromData(encodePageImage(grey), "PNG");
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), grey.convertToFormat(QImage::Format_RGB32));
}

// Band by band, the encoder writes the file it writes for the whole image; bands that do
// not fit, and a file asked for before its last row, are refused.
TEST(PageImagePng, BandsMakeTheSameFileAsTheWholeImage) {
    QImage image(37, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 0; y < 50; ++y)
        image.setPixel((y * 7) % 37, y, qRgb(y * 5, 0, 255 - y));
    PageImageEncoder encoder(image.size());
    for (const auto& [top, rows] : {std::pair{0, 1}, std::pair{1, 16}, std::pair{17, 33}})
        encoder.addRows(image.copy(0, top, 37, rows));
    EXPECT_EQ(encoder.finish(), encodePageImage(image));

    PageImageEncoder refusing(QSize(10, 10));
    EXPECT_THROW(refusing.addRows(QImage(9, 5, QImage::Format_RGB32)), StateError);
    EXPECT_THROW(refusing.addRows(QImage(10, 11, QImage::Format_RGB32)), StateError);
    QImage half(10, 5, QImage::Format_RGB32);
    half.fill(Qt::white);
    refusing.addRows(half);
    EXPECT_THROW(refusing.finish(), StateError);
    EXPECT_THROW(PageImageEncoder(QSize(0, 4)), StateError);
}

// Parts of an image encoded apart (as workers do, each part's first row unfiltered) join
// into one PNG that zlib and PNG readers accept whole: parts of one row, parts whose noise
// fills several blocks, and a part of a single blank row at the end. Parts that do not
// make the image, or a last part that is not last, are refused.
TEST(PageImagePng, PartsEncodedApartJoinIntoOneFile) {
    QRandomGenerator random(11);
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if (y >= 40 && y < 260)
                image.setPixel(x, y, 0xFF000000u | random.generate());
            else if ((x + y) % 13 == 0)
                image.setPixel(x, y, qRgb(20, 40, 200));
    const auto encodeParts = [&](std::initializer_list<int> heights) {
        std::vector<PageImagePart> parts;
        int top = 0;
        for (const int rows : heights) {
            const bool last = top + rows == image.height();
            PageImagePartEncoder encoder(image.width(), rows, last);
            // Bands within a part, as a worker paints them.
            for (int at = 0; at < rows; at += 64)
                encoder.addRows(image.copy(0, top + at, image.width(), std::min(64, rows - at)));
            parts.push_back(encoder.finish());
            top += rows;
        }
        return parts;
    };
    for (const auto& heights : {std::initializer_list<int>{300}, {1, 149, 150}, {40, 220, 39, 1}}) {
        const std::vector<PageImagePart> parts = encodeParts(heights);
        const QByteArray png = assemblePageImage(image.size(), parts);
        EXPECT_EQ(inflatedImageData(png).size(), 300 * (1 + 3 * 300)) << heights.size();
        const QImage decoded = QImage::fromData(png, "PNG");
        ASSERT_FALSE(decoded.isNull()) << heights.size();
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32))
            << heights.size();
    }
    // The whole image as one part is the file of the whole-image encoder.
    EXPECT_EQ(assemblePageImage(image.size(), encodeParts({300})), encodePageImage(image));

    std::vector<PageImagePart> parts = encodeParts({100, 200});
    EXPECT_THROW(assemblePageImage(QSize(300, 301), parts), StateError);
    EXPECT_THROW(assemblePageImage(image.size(), std::span(parts.data(), 1)), StateError);
    std::swap(parts[0], parts[1]);
    EXPECT_THROW(assemblePageImage(image.size(), parts), StateError);
    EXPECT_THROW(PageImagePartEncoder(300, 0, true), StateError);
}

// A written page (anti-aliased strokes of a few colours in lines over ruled paper) comes
// out about as small as zlib's default compression makes its rows, and decodes to itself:
// the ink is matched against what came before, not only coded byte by byte.
TEST(PageImagePng, WrittenPagesCompressAboutAsWellAsZlibsDefault) {
    QImage page(900, 1200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(200, 215, 240), 2));
        for (int y = 60; y < 1200; y += 48)
            painter.drawLine(0, y, 900, y);
        const QColor inks[] = {QColor(20, 20, 30), QColor(30, 60, 200), QColor(210, 40, 40)};
        QRandomGenerator random(5);
        for (int line = 0; line < 22; ++line) {
            QPainterPath path;
            const double baseline = 50 + line * 48;
            path.moveTo(40, baseline);
            for (double x = 40; x < 860; x += 1.5)
                path.lineTo(x + 5 * std::cos(x * 0.3), baseline - 14 + 12 * std::sin(x * 0.31 + line) +
                                                           random.bounded(2.0));
            painter.setPen(QPen(inks[line % 3], 1.5 + (line % 4) * 0.8, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(path);
        }
    }
    const QByteArray png = encodePageImage(page);
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), page.convertToFormat(QImage::Format_RGB32));

    QByteArray rows;
    for (int y = 0; y < page.height(); ++y) {
        rows.append(char(0));
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const char rgb[3] = {char(qRed(line[x])), char(qGreen(line[x])), char(qBlue(line[x]))};
            rows.append(rgb, 3);
        }
    }
    uLongf zlibSize = compressBound(uLong(rows.size()));
    QByteArray deflated(qsizetype(zlibSize), Qt::Uninitialized);
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &zlibSize,
                        reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    EXPECT_EQ(inflatedImageData(png), rows);
    EXPECT_LE(double(png.size()), 1.1 * double(zlibSize)) << png.size() << " against " << zlibSize;
}
