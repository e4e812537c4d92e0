#include "documents/PagePhotoCodec.h"

#include "DocumentTestSupport.h"
#include "RenderNotePageTestSupport.h"
#include "model/FormatError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace notes;
using doctest::settle;

// The target box is ceil(size) clamped into [1, bound]; the picture is fitted into it
// without enlarging, each side rounded up.
TEST(PagePhotoCodec, DecodedSizeKeepsTheShapeAndNeverEnlarges) {
    const struct {
        QSize source;
        QSizeF size;
        int bound;
        QSize decoded;
    } cases[] = {
        {{4000, 3000}, {400, 300}, 2400, {400, 300}},
        {{4000, 3000}, {400, 400}, 2400, {400, 300}},
        {{4000, 3000}, {399.2, 299.1}, 2400, {400, 300}},  // the box is rounded up first
        {{4000, 3000}, {10000, 10000}, 2400, {2400, 1800}},
        {{4000, 3000}, {8000, 6000}, 8192, {4000, 3000}},  // never larger than stored
        {{100, 50}, {1000, 1000}, 2400, {100, 50}},
        {{1000, 10}, {33, 33}, 2400, {33, 1}},
        {{3, 1000}, {50, 50}, 2400, {1, 50}},
        {{1001, 999}, {509, 720}, 2400, {509, 508}},
        {{4000, 3000}, {0, 0}, 2400, {1, 1}},  // the box is at least 1 x 1
        {{4000, 3000}, {-5, qInf()}, 2400, {1, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boundedPhotoSize(c.source, c.size, c.bound), c.decoded)
            << c.source.width() << "x" << c.source.height() << " into " << c.size.width() << "x" << c.size.height();
    }
}

TEST(PagePhotoCodec, DecodesTheFirstFrameAtTheTargetSize) {
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        const qint64 decoders = PagePhotoDecoder::liveDecoders();
        const qint64 handles = ImageHandle::liveHandles();
        PagePhotoDecoderPtr decoder =
            settle(boundedPagePhotoCodec(doctest::encodeImage(640, 480, format), QSizeF(160, 160), 2400)).takeResult();
        EXPECT_EQ(decoder->sourceSize(), QSize(640, 480)) << format;
        EXPECT_EQ(decoder->targetSize(), QSize(160, 120)) << format;
        EXPECT_EQ(PagePhotoDecoder::liveDecoders(), decoders + 1);
        {
            ImageHandle frame = settle(decoder->firstFrame()).takeResult();
            EXPECT_EQ(frame.image().size(), QSize(160, 120)) << format;
            EXPECT_EQ(ImageHandle::liveHandles(), handles + 1);
        }
        decoder->release();
        EXPECT_EQ(PagePhotoDecoder::liveDecoders(), decoders);
        EXPECT_EQ(ImageHandle::liveHandles(), handles);
        QFuture<ImageHandle> afterRelease = settle(decoder->firstFrame());
        EXPECT_THROW(afterRelease.waitForFinished(), StateError);
    }
}

// The size comes from the header: bytes cut after it still give a decoder (whose frame
// then fails), while bytes without a known header fail at once.
TEST(PagePhotoCodec, SizeIsReadFromTheHeaderBeforeAnyDecode) {
    const QByteArray whole = doctest::encodeImage(300, 200, "PNG");
    PagePhotoDecoderPtr decoder = settle(boundedPagePhotoCodec(whole.left(40), QSizeF(30, 30), 2400)).takeResult();
    EXPECT_EQ(decoder->sourceSize(), QSize(300, 200));
    EXPECT_EQ(decoder->targetSize(), QSize(30, 20));
    QFuture<ImageHandle> frame = settle(decoder->firstFrame());
    EXPECT_THROW(frame.waitForFinished(), PagePhotoDecodeError);

    for (const QByteArray& bytes : {QByteArray(), QByteArray("no picture here")}) {
        QFuture<PagePhotoDecoderPtr> opening = settle(boundedPagePhotoCodec(bytes, QSizeF(30, 30), 2400));
        EXPECT_THROW(opening.waitForFinished(), PagePhotoDecodeError);
    }
}

namespace {

// A JPEG whose Exif block records that it is shown turned a quarter clockwise.
QByteArray quarterTurnedJpeg(int storedWidth, int storedHeight) {
    const QByteArray jpeg = doctest::encodeImage(storedWidth, storedHeight, "JPEG");
    // Big-endian TIFF header, one directory entry: orientation (0x0112), SHORT, 1, value 6.
    const QByteArray exif = QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace

// The box is fitted by the picture as shown, which for a picture stored turned has its
// stored sides swapped.
TEST(PagePhotoCodec, APictureStoredTurnedIsFittedUpright) {
    PagePhotoDecoderPtr decoder =
        settle(boundedPagePhotoCodec(quarterTurnedJpeg(400, 200), QSizeF(100, 300), 2400)).takeResult();
    EXPECT_EQ(decoder->sourceSize(), QSize(200, 400));
    EXPECT_EQ(decoder->targetSize(), QSize(100, 200));
    const ImageHandle frame = settle(decoder->firstFrame()).takeResult();
    EXPECT_EQ(frame.image().size(), QSize(100, 200));
}

TEST(ImageHandle, ClonesShareThePixelsUntilTheLastIsDisposed) {
    const qint64 handles = ImageHandle::liveHandles();
    const qint64 pixels = ImageHandle::livePixels();
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ImageHandle first(image);
    ImageHandle second = first.clone();
    EXPECT_EQ(ImageHandle::liveHandles(), handles + 2);
    EXPECT_EQ(ImageHandle::livePixels(), pixels + 1);
    EXPECT_EQ(second.image().constBits(), first.image().constBits());

    first.dispose();
    first.dispose();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(first.image().isNull());
    EXPECT_EQ(ImageHandle::livePixels(), pixels + 1);
    ImageHandle moved = std::move(second);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ImageHandle::liveHandles(), handles + 1);
    moved = ImageHandle();
    EXPECT_EQ(ImageHandle::liveHandles(), handles);
    EXPECT_EQ(ImageHandle::livePixels(), pixels);
    EXPECT_TRUE(ImageHandle().clone().isNull());
}
