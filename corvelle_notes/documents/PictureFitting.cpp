/*
 * Brings pictures to a bounded upright size, judging them by their header before any pixels are
 * decoded. Fitting and previewing both take the stored size and orientation, work out a scale from
 * the upright size, and share one decode that reads at that scale and then turns the image.
 * Fitting reports failure by throwing and leaves small pictures untouched, while previewing
 * answers failure with a null image.
 */
#include "documents/PictureFitting.h"

#include "documents/PictureHeader.h"
#include "ink/PictureAllocation.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The size stays as stored, apart from the orientation, because the reader scales along the stored
// axes before it turns the image.
struct PictureGeometry {
    QSize stored;
    QImageIOHandler::Transformations transformation;
};

PictureGeometry pictureGeometry(const QByteArray& bytes) {
    std::optional<PictureHeader> header;
    try {
        header = readPictureHeader(bytes);
    } catch (const PictureHeaderDamaged&) {
        throw PictureFitError(QStringLiteral("The picture's header is damaged"));
    }
    if (!header || !header->complete)
        throw PictureFitError(QStringLiteral("The picture's format is not known"));
    // Each side is checked alone before the product, so the product stays below 1.6e15 and fits 64
    // bits, and the later casts to int lose nothing.
    if (header->width <= 0 || header->height <= 0 || header->width > kFittedPictureMaxSourcePixels ||
        header->height > kFittedPictureMaxSourcePixels ||
        header->width * header->height > kFittedPictureMaxSourcePixels)
        throw PictureFitError(QStringLiteral("The picture has too many pixels"));
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return {QSize(int(header->width), int(header->height)), reader.transformation()};
}

QSize uprightOf(const PictureGeometry& geometry) {
    // The quarter-turn bit is also set in the 270-degree and mirrored quarter-turn values. A
    // stored 4000 × 3000 with it set is 3000 × 4000 upright.
    return geometry.transformation.testFlag(QImageIOHandler::TransformationRotate90) ? geometry.stored.transposed()
                                                                                     : geometry.stored;
}

// Decodes at a stored size of `stored` scaled by `scale` (at most 1), then turns upright.
QImage decodeScaled(const QByteArray& bytes, const PictureGeometry& geometry, double scale) {
    // Formats that cannot decode at a reduced size are decoded whole first.
    allowPicturesWithinTheBound(kFittedPictureMaxSourcePixels);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    if (scale < 1) {
        // A side never rounds down to zero: 10000 × 2 at scale 0.24 gives 2400 × 1, not 2400 × 0.
        const QSize target(std::max(1, int(std::lround(geometry.stored.width() * scale))),
                           std::max(1, int(std::lround(geometry.stored.height() * scale))));
        reader.setScaledSize(target);
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

// For 4000 × 3000 and a maxSide of 2048 the scale is 0.512, which gives 2048 × 1536. Smaller
// pictures get 1, so they are not enlarged.
double fitScale(QSize upright, int maxSide) {
    const int longer = std::max(upright.width(), upright.height());
    return longer > maxSide ? double(maxSide) / longer : 1.0;
}

}  // namespace

QSize uprightPictureSize(const QByteArray& bytes) { return uprightOf(pictureGeometry(bytes)); }

QByteArray fitPicture(const QByteArray& bytes) {
    return fitPicture(bytes, QSize(kFittedPictureMaxSide, kFittedPictureMaxSide), 90);
}

QByteArray fitPicture(const QByteArray& bytes, QSize bound, int quality) {
    const PictureGeometry geometry = pictureGeometry(bytes);
    const QSize upright = uprightOf(geometry);
    // The tighter side decides: 6000 × 4000 in 2400 × 2400 gives 0.4 and 0.6, so 0.4 is used and
    // the result is 2400 × 1600.
    const double scale = std::min({1.0, double(std::max(1, bound.width())) / upright.width(),
                                   double(std::max(1, bound.height())) / upright.height()});
    // The original bytes go back unchanged, so a picture that fits loses nothing to a second
    // encoding and keeps its format and transparency.
    if (scale >= 1)
        return bytes;
    QImage image = decodeScaled(bytes, geometry, scale);
    if (image.isNull())
        throw PictureFitError(QStringLiteral("The picture's pixels do not decode"));
    // A decoder that ignores the scaled size still hands back a fitting picture.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha channel, so transparent parts are laid over white first; otherwise their
    // hidden colours could show.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, before the image it paints on is
        // assigned.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        throw PictureFitError(QStringLiteral("The picture could not be encoded"));
    return out;
}

QImage decodeUprightPreview(const QByteArray& bytes, int maxSide) {
    PictureGeometry geometry;
    // A refused header becomes a null image, the same answer a failed decode gives.
    try {
        geometry = pictureGeometry(bytes);
    } catch (const PictureFitError&) {
        return QImage();
    }
    return decodeScaled(bytes, geometry, fitScale(uprightOf(geometry), std::max(1, maxSide)));
}

}  // namespace notes
