#include "documents/PagePhotoCodec.h"

#include "engine/Futures.h"

namespace notes {

PagePhotoDecoder::PagePhotoDecoder(QByteArray bytes, QSize sourceSize, QSize targetSize)
    : bytes_(std::move(bytes)), sourceSize_(sourceSize), targetSize_(targetSize) {}
PagePhotoDecoder::~PagePhotoDecoder() = default;
QFuture<ImageHandle> PagePhotoDecoder::firstFrame() { return engine::readyFuture(ImageHandle()); }
void PagePhotoDecoder::release() { released_ = true; }
qint64 PagePhotoDecoder::liveDecoders() { return 0; }

PagePhotoDecodeError::PagePhotoDecodeError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

QSize boundedPhotoSize(QSize source, QSizeF, int) { return source; }

QFuture<PagePhotoDecoderPtr> boundedPagePhotoCodec(QByteArray, QSizeF, int) {
    return engine::failedFuture<PagePhotoDecoderPtr>(PagePhotoDecodeError(""));
}

}  // namespace notes
