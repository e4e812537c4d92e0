/*
 * Turns picture bytes into a QImage under a pixel cap checked twice, first on the separately
 * parsed header and then on the size QImageReader reports. A failed check returns a null image
 * before read() decodes anything.
 */
#include "documents/BoundedImageDecoder.h"

#include "documents/PictureHeader.h"

#include <QBuffer>
#include <QImageReader>

namespace notes {

namespace {

// Bounding each side first keeps the product small at the default cap: 6000 x 4000 is exactly
// 24,000,000 and passes, 6001 x 4000 does not.
bool withinCap(int64_t width, int64_t height, int64_t maxPixels) {
    return width > 0 && height > 0 && width <= maxPixels && height <= maxPixels &&
           width * height <= maxPixels;
}

}  // namespace

QImage decodeBoundedImage(QByteArrayView bytes, int64_t maxPixels) {
    allowPicturesWithinTheBound();
    try {
        const std::optional<PictureHeader> header = readPictureHeader(bytes);
        if (!header || !header->complete || !withinCap(header->width, header->height, maxPixels))
            return {};
    } catch (const PictureHeaderDamaged&) {
        return {};
    }

    // Wraps the caller's bytes without copying, so they must stay alive until read() returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Qt reads its own idea of the size from the header too; both must stay in bounds.
    const QSize size = reader.size();
    if (!size.isValid() || !withinCap(size.width(), size.height(), maxPixels))
        return {};
    return reader.read();
}

}  // namespace notes
