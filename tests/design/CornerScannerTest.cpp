// The document scanner screen: handles within the photo, the corner-order message, the
// photo handed back unchanged, the correction, and a photo too large to decode.

#include "FormSheetFixture.h"

#include "design/CornerScanner.h"
#include "documents/PictureFitting.h"

#include "support/HeapPeak.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QtEndian>

namespace notes::testing {
namespace {

using testing_support::waitFor;
using testing_support::waitUntil;

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 236));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image can be saved into it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 that PNG uses for its chunks, worked out bit by bit: it starts from all ones and is
// inverted at the end.
quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        // If the lowest bit is set, 0 - 1 wraps round to a mask of all ones and the polynomial is
        // mixed in; otherwise the mask is 0 and the step is a plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that is only a signature and a header claiming the given size.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    // The type and the data are gathered in one array because a PNG chunk's checksum covers both
    // of them but not the length in front.
    QByteArray chunk("IHDR");
    char number[4];
    qToBigEndian(width, number);
    chunk.append(number, 4);
    qToBigEndian(height, number);
    chunk.append(number, 4);
    // The length is passed explicitly because the data holds zero bytes, at which a plain C string
    // would end.
    chunk.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length field counts the data only, without the four letters of the type: 4 + 4 + 5 = 13.
    qToBigEndian(quint32(13), number);
    png.append(number, 4);
    png.append(chunk);
    qToBigEndian(crc32Of(chunk), number);
    png.append(number, 4);
    return png;
}

// Opens the scanner over a page and keeps the future of its result, so that a test can tell a
// screen that is still open from one that has handed back its bytes.
class Scanner : public FormSheetFixture {
protected:
    Scanner() : FormSheetFixture(QSize(1000, 800)) {}

    CornerScanner* open(const QByteArray& bytes) {
        result = showCornerScanner(pageContent, bytes);
        driver.advanceBy(400);
        CornerScanner* scanner = window->findChild<CornerScanner*>();
        // Decoding goes on after the screen appears, so the state is settled only once it ends. If
        // no scanner was found the null is returned for the test to report.
        if (scanner)
            waitUntil([&] { return !scanner->decoding(); });
        return scanner;
    }

    QFuture<std::optional<QByteArray>> result;
};

TEST_F(Scanner, HandlesStopAtThePhotosBorder) {
    CornerScanner* scanner = open(pngOf(QSize(400, 300)));
    ASSERT_NE(scanner, nullptr);
    ASSERT_TRUE(scanner->decoded());
    EXPECT_DOUBLE_EQ(*scanner->aspect(), 4.0 / 3.0);
    const QRectF image = scanner->imageRect();
    ASSERT_FALSE(image.isEmpty());
    // Corners are kept as fractions of the photo, from 0 to 1, so drags far beyond it must end at
    // exactly 0 and 1.
    scanner->dragCorner(0, QPointF(-5000, -5000));
    scanner->dragCorner(2, QPointF(5000, 5000));
    scanner->dragCorner(1, QPointF(-image.width() * 0.45, 0));
    EXPECT_EQ(scanner->corners()[0], QPointF(0, 0));
    EXPECT_EQ(scanner->corners()[2], QPointF(1, 1));
    // Corner 1 starts at 0.95 of the width; moved left by 0.45 of it, it ends at 0.5.
    EXPECT_NEAR(scanner->corners()[1].x(), 0.5, 1e-9);
    const QRect handle = scanner->handle(0)->geometry();
    EXPECT_EQ(handle.size(), QSize(44, 44));
    // QRect::center() gives whole pixels, so the half pixel and the tolerance of 1 make up for the
    // rounding.
    EXPECT_NEAR(handle.center().x() + 0.5, image.left(), 1.0);
    EXPECT_NEAR(handle.center().y() + 0.5, image.top(), 1.0);
    EXPECT_EQ(scanner->handle(3)->objectName(), QStringLiteral("corner-scan-handle-3"));
    // Corner 3 is the bottom left one: the numbers run clockwise from the top left.
    EXPECT_EQ(scanner->handle(3)->accessibleName(), QStringLiteral("左下の角"));
    scanner->reset();
    EXPECT_EQ(scanner->corners(), CornerScanner::initialCorners());
}

TEST_F(Scanner, SwappedCornersAskForTheirOrderAndTheScreenStays) {
    CornerScanner* scanner = open(pngOf(QSize(400, 300)));
    ASSERT_NE(scanner, nullptr);
    // With the two upper corners exchanged, the sides of the quadrilateral cross each other.
    scanner->setCorner(0, QPointF(0.95, 0.05));
    scanner->setCorner(1, QPointF(0.05, 0.05));
    scanner->apply();
    // The worker may refuse the corners before apply() returns; while it runs, the button
    // is off.
    EXPECT_EQ(scanner->applyButton()->isEnabled(), !scanner->busy());
    ASSERT_TRUE(waitUntil([&] { return !scanner->busy(); }));
    EXPECT_EQ(scanner->error(), CornerScanner::kCornerOrder);
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(scanner->corners()[0], QPointF(0.95, 0.05)) << "the corners are kept";
}

TEST_F(Scanner, AddingTheOriginalGivesTheBytesExactly) {
    // Encoding the photo again would lose the bytes after the end of the PNG, so equality shows
    // that the input itself is handed back.
    const QByteArray bytes = pngOf(QSize(120, 90)) + QByteArray("trailing bytes stay");
    CornerScanner* scanner = open(bytes);
    ASSERT_NE(scanner, nullptr);
    scanner->skipButton()->click();
    EXPECT_EQ(waitFor(result), std::optional<QByteArray>(bytes));
}

TEST_F(Scanner, TheCorrectionGivesAnUprightJpegOfTheQuadrilateral) {
    CornerScanner* scanner = open(pngOf(QSize(400, 300)));
    ASSERT_NE(scanner, nullptr);
    scanner->setEnhance(false);
    scanner->apply();
    const std::optional<QByteArray> jpeg = waitFor(result);
    ASSERT_TRUE(jpeg);
    const QImage image = QImage::fromData(*jpeg, "JPEG");
    EXPECT_EQ(image.size(), QSize(359, 269)) << "about 90 % of the photo";
}

TEST_F(Scanner, AHugeHeaderShowsTheDecodeErrorWithoutDecodingItsPixels) {
    // At four bytes a pixel this size would need 1.6 GB, a hundred times the 16 MiB allowed below.
    const QByteArray huge = pngHeaderOnly(20000, 20000);
    // The memory check runs only where the heap can be measured; the checks on the screen itself
    // run in any case.
    if (testing_support::HeapPeak::available()) {
        testing_support::HeapPeak peak;
        EXPECT_TRUE(decodeUprightPreview(huge).isNull());
        EXPECT_LT(peak.peakBytes(), 16u * 1024 * 1024);
    }
    CornerScanner* scanner = open(huge);
    ASSERT_NE(scanner, nullptr);
    EXPECT_FALSE(scanner->decoded());
    EXPECT_EQ(scanner->error(), CornerScanner::kDecodeFailed);
    EXPECT_FALSE(scanner->applyButton()->isEnabled());
    EXPECT_FALSE(scanner->resetButton()->isEnabled());
    // A photo that cannot be decoded can still be added as it is, so this button stays on while
    // the other two are off.
    EXPECT_TRUE(scanner->skipButton()->isEnabled());
}

}  // namespace
}  // namespace notes::testing
