#include "documents/PagePhotoCodec.h"

#include "documents/BoundedImageDecoder.h"
#include "documents/PictureHeader.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace notes {

namespace {

std::atomic<qint64> decoderCount{0};

// The stored size from our header reader; none for a format it does not know.
std::optional<QSize> headerSize(const QByteArray& bytes) {
    try {
        const std::optional<PictureHeader> header = readPictureHeader(bytes);
        if (header && header->complete && header->width > 0 && header->height > 0 &&
            header->width <= std::numeric_limits<int>::max() && header->height <= std::numeric_limits<int>::max())
            return QSize(int(header->width), int(header->height));
    } catch (const PictureHeaderDamaged&) {
        throw PagePhotoDecodeError(QStringLiteral("The picture's header is damaged"));
    }
    return std::nullopt;
}

struct StoredPicture {
    QSize size;                  // as stored, before the recorded orientation is applied
    bool quarterTurned = false;  // the recorded orientation turns it by a quarter
};

// The stored size and orientation, read from the header without decoding pixels.
StoredPicture storedPicture(const QByteArray& bytes) {
    const std::optional<QSize> known = headerSize(bytes);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const bool quarterTurned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // A format our header reader does not know may still be one the codec reads.
    return StoredPicture{known ? *known : reader.size(), quarterTurned};
}

int ceilToInt(double value, int bound) {
    if (!std::isfinite(value))
        return value > 0 ? bound : 1;
    return int(std::clamp(std::ceil(value), 1.0, double(bound)));
}

}  // namespace

PagePhotoDecoder::PagePhotoDecoder(QByteArray bytes, QSize sourceSize, QSize targetSize, bool quarterTurned)
    : bytes_(std::move(bytes)), sourceSize_(sourceSize), targetSize_(targetSize), quarterTurned_(quarterTurned) {
    ++decoderCount;
}

PagePhotoDecoder::~PagePhotoDecoder() { release(); }

QFuture<ImageHandle> PagePhotoDecoder::firstFrame() {
    if (released_)
        return engine::failedFuture<ImageHandle>(StateError(QStringLiteral("The picture decoder was released")));
    // The codec scales the stored pixels and turns them upright afterwards.
    const QSize scaled = quarterTurned_ ? targetSize_.transposed() : targetSize_;
    allowPicturesWithinTheBound();
    return engine::runInWorker<ImageHandle>([bytes = bytes_, scaled]() -> ImageHandle {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        reader.setScaledSize(scaled);
        QImage frame = reader.read();
        if (frame.isNull())
            throw PagePhotoDecodeError(reader.errorString());
        return ImageHandle(std::move(frame));
    });
}

void PagePhotoDecoder::release() {
    if (!released_) {
        released_ = true;
        bytes_ = QByteArray();
        --decoderCount;
    }
}

qint64 PagePhotoDecoder::liveDecoders() { return decoderCount.load(); }

QSize boundedPhotoSize(QSize source, QSizeF size, int imageMaxDimension) {
    const int bound = std::max(1, imageMaxDimension);
    const int tw = ceilToInt(size.width(), bound);
    const int th = ceilToInt(size.height(), bound);
    const double f = std::min({double(tw) / source.width(), double(th) / source.height(), 1.0});
    // A side that the factor maps onto the box exactly stays exact despite rounding errors.
    const auto side = [f](int length) { return std::max(1, int(std::ceil(length * f - 1e-9))); };
    return QSize(side(source.width()), side(source.height()));
}

QFuture<PagePhotoDecoderPtr> boundedPagePhotoCodec(QByteArray bytes, QSizeF size, int imageMaxDimension) {
    try {
        const StoredPicture stored = storedPicture(bytes);
        if (!stored.size.isValid() || stored.size.isEmpty())
            throw PagePhotoDecodeError(QStringLiteral("The picture's format is not known"));
        const QSize source = stored.quarterTurned ? stored.size.transposed() : stored.size;
        const QSize target = boundedPhotoSize(source, size, imageMaxDimension);
        return engine::readyFuture(
            std::make_shared<PagePhotoDecoder>(std::move(bytes), source, target, stored.quarterTurned));
    } catch (...) {
        return engine::failedFuture<PagePhotoDecoderPtr>(std::current_exception());
    }
}

}  // namespace notes
