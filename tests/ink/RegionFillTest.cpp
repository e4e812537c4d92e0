#include "ink/RegionFill.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <optional>

using notes::RegionFillReply;
using notes::RegionFillRequest;

namespace {

// An opaque white image as RGBA bytes.
QByteArray white(int width, int height) { return QByteArray(qsizetype(width) * height * 4, char(0xFF)); }

void setPixel(QByteArray& rgba, int width, int x, int y, std::array<uchar, 4> value) {
    for (int c = 0; c < 4; ++c)
        rgba[(qsizetype(y) * width + x) * 4 + c] = char(value[std::size_t(c)]);
}

// Draws the outline of the rectangle (left, top) .. (right, bottom) in black.
void outline(QByteArray& rgba, int width, int left, int top, int right, int bottom) {
    for (int x = left; x <= right; ++x) {
        setPixel(rgba, width, x, top, {0, 0, 0, 255});
        setPixel(rgba, width, x, bottom, {0, 0, 0, 255});
    }
    for (int y = top; y <= bottom; ++y) {
        setPixel(rgba, width, left, y, {0, 0, 0, 255});
        setPixel(rgba, width, right, y, {0, 0, 0, 255});
    }
}

qint64 filledPixels(const RegionFillReply& reply) {
    qint64 count = 0;
    for (qsizetype i = 3; i < reply.rgba.size(); i += 4)
        count += reply.rgba[i] != 0 ? 1 : 0;
    return count;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

TEST(RegionFill, FillsAClosedRegionOfTheLargestImage) {
    const int width = 1500, height = 2000;  // exactly 3,000,000 pixels
    RegionFillRequest request{white(width, height), width, height, 700, 900, 0xFF2040A0};
    outline(request.rgba, width, 100, 200, 1399, 1799);
    const std::optional<RegionFillReply> reply = notes::floodRegion(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->x, 101);
    EXPECT_EQ(reply->y, 201);
    EXPECT_EQ(reply->width, 1298);
    EXPECT_EQ(reply->height, 1598);
    EXPECT_EQ(filledPixels(*reply), qint64(1298) * 1598);
    // The colour's bytes in RGBA order.
    EXPECT_EQ(uchar(reply->rgba[0]), 0x20);
    EXPECT_EQ(uchar(reply->rgba[1]), 0x40);
    EXPECT_EQ(uchar(reply->rgba[2]), 0xA0);
    EXPECT_EQ(uchar(reply->rgba[3]), 0xFF);

    // Outside the outline: everything else, a box of the whole image with a hole.
    request.x = 5;
    request.y = 5;
    const std::optional<RegionFillReply> outside = notes::floodRegion(request);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->width, width);
    EXPECT_EQ(outside->height, height);
    EXPECT_EQ(filledPixels(*outside), qint64(width) * height - qint64(1300) * 1600);
}

TEST(RegionFill, RefusesOversizedAndMalformedImages) {
    EXPECT_FALSE(notes::floodRegion({white(1732, 1733), 1732, 1733, 0, 0, 0xFF000000}));  // 3,001,556
    EXPECT_FALSE(notes::floodRegion({white(10, 10), 10, 11, 0, 0, 0xFF000000}));
    EXPECT_FALSE(notes::floodRegion({white(10, 10).chopped(1), 10, 10, 0, 0, 0xFF000000}));
    EXPECT_FALSE(notes::floodRegion({QByteArray(), 0, 0, 0, 0, 0xFF000000}));
    EXPECT_FALSE(notes::floodRegion({QByteArray(), -2, -2, 0, 0, 0xFF000000}));
}

// A page image larger than the fill takes is refused from its header, before any pixel
// is decoded: no fill, and no failure of the decoder (a 16-bit picture of this size is
// over the readers' own default allocation limit).
TEST(RegionFill, ALargerPageImageIsRefusedFromItsHeader) {
    QByteArray ihdr;
    for (const quint32 v : {quint32(4200), quint32(4100)})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((v >> shift) & 0xff));
    ihdr.append("\x10\x06\x00\x00\x00", 5);  // 16-bit RGBA
    const QByteArray chunk = "IHDR" + ihdr;
    quint32 crc = 0xffffffffu;  // the chunk's CRC-32, bit by bit
    for (const char byte : chunk) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    png.append(QByteArray("\x00\x00\x00\x0d", 4) + chunk);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
    // The start of the image data, where a reader stops reading the header.
    png.append(QByteArray("\x00\x00\x00\x04", 4) + "IDAT" + QByteArray(8, '\0'));
    std::optional<notes::RegionFill> fill;
    EXPECT_NO_THROW(fill = notes::regionFill(png, 0xFF000000, 0.5, 0.5));
    EXPECT_FALSE(fill);
}

TEST(RegionFill, ToleranceIsInclusivePerChannel) {
    // A row of three pixels: the seed (100, 100, 100, 200) and two neighbours that
    // differ in one channel only.
    struct Case {
        int channel;
        int difference;
        bool filled;
    } cases[] = {
        {0, 28, true}, {0, 29, false}, {1, -28, true}, {1, -29, false},
        {2, 28, true}, {2, 29, false}, {3, 28, true},  {3, -29, false},
    };
    for (const Case& c : cases) {
        RegionFillRequest request{QByteArray(), 3, 1, 0, 0, 0xFFFF0000};
        request.rgba = QByteArray(12, char(100));
        for (int x = 0; x < 3; ++x)
            request.rgba[x * 4 + 3] = char(200);
        request.rgba[4 + c.channel] = char(uchar(request.rgba[4 + c.channel]) + c.difference);
        const std::optional<RegionFillReply> reply = notes::floodRegion(request);
        ASSERT_TRUE(reply);
        // The third pixel is reached only through the second.
        EXPECT_EQ(reply->width, c.filled ? 3 : 1) << c.channel << " " << c.difference;
    }
}

TEST(RegionFill, IsolatedPixelAndClampedSeed) {
    RegionFillRequest request{white(5, 5), 5, 5, 2, 2, 0xFF000000};
    outline(request.rgba, 5, 1, 1, 3, 3);
    std::optional<RegionFillReply> reply = notes::floodRegion(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ((std::array{reply->x, reply->y, reply->width, reply->height}), (std::array{2, 2, 1, 1}));

    // A seed beyond the image is moved onto its last column and row.
    request.x = 99;
    request.y = 99;
    reply = notes::floodRegion(request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->x + reply->width, 5);
    EXPECT_EQ(reply->y + reply->height, 5);
    EXPECT_EQ(filledPixels(*reply), 25 - 9);
}

TEST(RegionFill, MakesAPngOfTheRegion) {
    QImage page(200, 150, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRect(20, 30, 100, 60));  // covers 20 .. 120, 30 .. 90
    }
    const QByteArray png = pngOf(page);

    const std::optional<notes::RegionFill> fill =
        testing_support::waitFor(notes::makeRegionFill(png, 0x80FF0000, 0.35, 0.4));
    ASSERT_TRUE(fill);
    EXPECT_EQ((std::array{fill->x, fill->y, fill->width, fill->height}), (std::array{21, 31, 99, 59}));
    EXPECT_EQ(fill->sourceWidth, 200);
    EXPECT_EQ(fill->sourceHeight, 150);
    QImage result = QImage::fromData(fill->png, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(result.size(), QSize(99, 59));
    const QRgb inside = result.pixel(10, 10);
    EXPECT_EQ(qAlpha(inside), 128);
    EXPECT_EQ(qRed(inside), 255);
    EXPECT_EQ(qGreen(inside), 0);

    // Fractions of 1.0 put the seed on the last column and row: the outside region.
    const std::optional<notes::RegionFill> corner =
        testing_support::waitFor(notes::makeRegionFill(png, 0xFF000000, 1.0, 1.0));
    ASSERT_TRUE(corner);
    EXPECT_EQ((std::array{corner->x, corner->y, corner->width, corner->height}), (std::array{0, 0, 200, 150}));
}

TEST(RegionFill, UndecodableImageFails) {
    QFuture<std::optional<notes::RegionFill>> future = notes::makeRegionFill("not a png", 0xFF000000, 0.5, 0.5);
    testing_support::waitUntil([&] { return future.isFinished(); });
    EXPECT_THROW(future.result(), notes::RegionFillError);
}

// The calling thread (the UI thread) only hands the bytes over: decoding, filling and
// encoding all happen in the worker, and the result is ready without the calling
// thread's event loop.
TEST(RegionFill, DecodesFillsAndEncodesInTheWorker) {
    QImage page(120, 90, QImage::Format_ARGB32);
    page.fill(Qt::white);
    const QByteArray png = pngOf(page);

    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore release;
    const int held = pool->maxThreadCount();
    for (int i = 0; i < held; ++i)
        pool->start([&release] { release.acquire(); });
    QFuture<std::optional<notes::RegionFill>> broken = notes::makeRegionFill("not a png", 0xFF000000, 0.5, 0.5);
    QFuture<std::optional<notes::RegionFill>> fill = notes::makeRegionFill(png, 0xFF000000, 0.5, 0.5);
    EXPECT_FALSE(broken.isFinished()) << "decoded by the calling thread";
    release.release(held);
    pool->waitForDone();

    EXPECT_TRUE(fill.isFinished()) << "waits for the calling thread's event loop";
    ASSERT_TRUE(broken.isFinished());
    EXPECT_THROW(broken.result(), notes::RegionFillError);
    if (!fill.isFinished())
        testing_support::waitUntil([&] { return fill.isFinished(); });
    ASSERT_TRUE(fill.result());
    EXPECT_EQ(fill.result()->width, 120);
}
