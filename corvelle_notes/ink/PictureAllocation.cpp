#include "ink/PictureAllocation.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace notes {

void allowPicturesWithinTheBound(int64_t maxPixels) {
    // Checked at every call: whatever set the limit lower since is undone, and a higher
    // limit is kept.
    constexpr int64_t widestPixelBytes = 8;
    const int needed = int((std::max<int64_t>(maxPixels, 0) * widestPixelBytes) >> 20) + 1;
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < needed)
        QImageReader::setAllocationLimit(needed);
}

bool pictureFitsIn(QImageReader& reader, int megabytes) {
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return true;
    QSize decoded = stored;
    const QSize wanted = reader.scaledSize();
    if (reader.format() == "jpeg" && wanted.isValid() && !wanted.isEmpty()) {
        // The JPEG decoder reduces by halves down to an eighth, to at most twice the size
        // asked for, and scales the rest; the other formats decode whole first.
        decoded = QSize(std::min(stored.width(), std::max(2 * wanted.width(), (stored.width() + 7) / 8)),
                        std::min(stored.height(), std::max(2 * wanted.height(), (stored.height() + 7) / 8)));
    }
    const QImage::Format format = reader.imageFormat();
    const int64_t pixelBytes =
        format == QImage::Format_Invalid ? 4 : std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
    return int64_t(decoded.width()) * decoded.height() * pixelBytes <= (int64_t(std::max(megabytes, 0)) << 20);
}

}  // namespace notes
