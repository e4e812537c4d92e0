#pragma once

#include "documents/EngineError.h"
#include "documents/ImageHandle.h"

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace notes {

// A decoder of stored picture bytes set to a target size. The caller takes the first
// frame and releases the decoder; a decoder destroyed unreleased is released then.
class PagePhotoDecoder {
public:
    ~PagePhotoDecoder();
    PagePhotoDecoder(const PagePhotoDecoder&) = delete;
    PagePhotoDecoder& operator=(const PagePhotoDecoder&) = delete;

    // The picture's own size as shown (turned upright by the orientation its header
    // records), read from its header.
    QSize sourceSize() const { return sourceSize_; }
    // The size the frames are decoded at, upright.
    QSize targetSize() const { return targetSize_; }

    // Decodes the first frame at the target size (in a worker). Fails with
    // PagePhotoDecodeError when the pixels cannot be decoded; with a StateError after
    // release.
    QFuture<ImageHandle> firstFrame();
    void release();
    bool isReleased() const { return released_; }

    // Decoders not yet released, in the whole process.
    static qint64 liveDecoders();

    // quarterTurned: the picture is stored turned by a quarter, so its stored pixels are
    // decoded at the transposed target size before they are turned upright.
    PagePhotoDecoder(QByteArray bytes, QSize sourceSize, QSize targetSize, bool quarterTurned = false);

private:
    QByteArray bytes_;
    QSize sourceSize_;
    QSize targetSize_;
    bool quarterTurned_ = false;
    bool released_ = false;
};

using PagePhotoDecoderPtr = std::shared_ptr<PagePhotoDecoder>;

// Picture bytes that the image codec cannot read.
using PagePhotoDecodeError = EngineError<struct PagePhotoDecodeErrorTag>;

// The decoded size of a picture of `source` pixels for the target `size` and the bound:
// the box ceil(size), each side clamped into [1, imageMaxDimension]; the factor
// f = min(box / source, 1); each side max(1, ceil(source x f)). Keeps the aspect ratio,
// fits the box up to rounding up, never enlarges.
QSize boundedPhotoSize(QSize source, QSizeF size, int imageMaxDimension);

// A decoder for the bytes whose target size is boundedPhotoSize of the picture's own
// upright size, which is read with its orientation from its header before any pixel is
// decoded. Fails with
// PagePhotoDecodeError when the header cannot be read.
QFuture<PagePhotoDecoderPtr> boundedPagePhotoCodec(QByteArray bytes, QSizeF size, int imageMaxDimension);

}  // namespace notes
