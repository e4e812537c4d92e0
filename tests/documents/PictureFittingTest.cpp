// Pictures for new pages: kept as they are within 2400 × 2400, else fitted upright into
// it as JPEG; refused from their header above 40,000,000 pixels.

#include "documents/PictureFitting.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace notes {
namespace {

QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(PictureFitting, KeepsPicturesWithinBoundsAndFitsLargerOnes) {
    // A default QSize is invalid and so counts as empty, which marks the cases where the bytes are
    // kept.
    struct Case {
        QSize size;
        QSize fitted;  // empty: the bytes are kept
    };
    // The longer side sets the factor: 2400 / 4000 = 0.6 gives 2400 × 1800, and 2400 / 6000 = 0.4
    // gives 400 × 2400. Exactly 2400 still fits.
    const QList<Case> cases{
        {{2400, 2400}, {}},
        {{100, 1000}, {}},
        {{4000, 3000}, {2400, 1800}},
        {{1000, 6000}, {400, 2400}},
    };
    for (const Case& c : cases) {
        const QByteArray png = encoded(c.size, "PNG");
        const QByteArray fitted = fitPicture(png);
        if (c.fitted.isEmpty()) {
            // Comparing the bytes, not just the size, shows that the picture was not encoded
            // again.
            EXPECT_EQ(fitted, png) << c.size.width();
            continue;
        }
        // The buffer must outlive the reader, which only keeps a pointer to it.
        QBuffer buffer;
        buffer.setData(fitted);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), c.fitted) << c.size.width();
    }
    EXPECT_EQ(uprightPictureSize(encoded(QSize(30, 20), "PNG")), QSize(30, 20));
}

TEST(PictureFitting, RefusesWhatItCannotTake) {
    EXPECT_THROW(fitPicture(QByteArray("not a picture")), PictureFitError);
    // Twelve bytes are the signature and one length field, so the cut comes before the width and
    // height.
    EXPECT_THROW(fitPicture(encoded(QSize(20, 20), "PNG").left(12)), PictureFitError);
    EXPECT_TRUE(decodeUprightPreview(QByteArray("not a picture")).isNull());
    // The preview is bounded to 2048, so 3000 × 1500 is halved in proportion to 2048 × 1024.
    const QImage preview = decodeUprightPreview(encoded(QSize(3000, 1500), "PNG"), 2048);
    EXPECT_EQ(preview.size(), QSize(2048, 1024));
}

}  // namespace
}  // namespace notes
