/*
 * Turns the base64 text of card images into small decoded pictures and remembers the outcome per
 * text. A lookup answers at once with whatever is known, while a miss goes through the strict
 * base64 reader and then two asynchronous steps, opening the codec and fetching its first frame.
 * Both steps end in one function that settles the entry and signals the change, so a caller asks
 * again after the signal to get the picture.
 */
#include "editor/CommentImages.h"

#include "documents/PagePhotoCodec.h"

#include "engine/Async.h"

#include <QPointer>

namespace notes {

std::optional<QByteArray> commentImageBytes(const QString& base64) {
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    // toLatin1 turns characters beyond Latin-1 into '?', which the strict decoder refuses.
    return std::move(decoded.decoded);
}

CommentImageCache::CommentImageCache(QObject* parent) : QObject(parent) {}

CommentImageCache::Entry CommentImageCache::image(const QString& base64) {
    if (const auto it = entries_.constFind(base64); it != entries_.constEnd())
        return *it;
    const std::optional<QByteArray> bytes = commentImageBytes(base64);
    if (!bytes) {
        // Unreadable text is remembered as broken without a signal, since the caller gets that
        // answer directly from this call.
        entries_.insert(base64, Entry{State::broken, {}});
        return entries_.value(base64);
    }
    // The pending entry goes in before the decode starts, so further calls for the same text find
    // it and start no second decode, and finish has an entry to settle.
    entries_.insert(base64, Entry{});
    QPointer<CommentImageCache> guard(this);
    engine::whenDone(boundedPagePhotoCodec(*bytes, QSizeF(kDecodeWidth, kMaxSide), kMaxSide), guard,
                     [this, guard, base64](QFuture<PagePhotoDecoderPtr> future) {
                         PagePhotoDecoderPtr decoder;
                         try {
                             if (future.isCanceled() || future.resultCount() == 0)
                                 return finish(base64, std::nullopt);
                             // Taking the result rethrows an exception stored in the future, so a
                             // failed decode arrives in the catch below and ends as broken.
                             decoder = future.result();
                         } catch (...) {
                             return finish(base64, std::nullopt);
                         }
                         engine::whenDone(decoder->firstFrame(), guard,
                                          [this, base64, decoder](QFuture<ImageHandle> frame) {
                                              std::optional<QImage> image;
                                              try {
                                                  // The copy gives the cache its own pixels before the
                                                  // decoder is released below. Capturing the decoder
                                                  // in this callback keeps it alive until then.
                                                  if (!frame.isCanceled() && frame.resultCount() > 0)
                                                      image = frame.result().image().copy();
                                              } catch (...) {
                                              }
                                              decoder->release();
                                              finish(base64, image);
                                          });
                     });
    return entries_.value(base64);
}

void CommentImageCache::finish(const QString& base64, std::optional<QImage> image) {
    const auto it = entries_.find(base64);
    // keepOnly may have dropped the entry while its decode was running; the late result is then
    // discarded without a signal instead of bringing the entry back.
    if (it == entries_.end())
        return;
    if (image && !image->isNull())
        *it = Entry{State::ready, std::move(*image)};
    else
        *it = Entry{State::broken, {}};
    Q_EMIT changed();
}

void CommentImageCache::keepOnly(const QStringList& images) {
    entries_.removeIf([&](const auto& entry) { return !images.contains(entry.key()); });
}

}  // namespace notes
