/*
 * Supplies a photo decoded at a size that suits the box it is drawn in. build turns the box into a
 * stepped size, and prepare then takes the picture from the process-wide ready cache or queues a
 * decode, whose result reaches decoded and emits rebuildNeeded. A later change of size waits in
 * resizeSchedule until it has rested and no writing is going on. generation_ tells outdated
 * results apart, and replaced pictures wait in retired_ until the owner calls frameDrawn.
 */
#include "documents/NoteImageModel.h"

#include "documents/BoundedImageDecoder.h"
#include "documents/PageVisualRevision.h"

#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "model/AppClock.h"
#include "model/FormatError.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <list>

namespace notes {

namespace {

// The last picture decoded of each photo buffer, by the buffer's serial identity. It
// stands in for the toolkit's image cache behind a picture source: bounded, least
// recently used first out.
class ReadyPictures {
public:
    // decodeSize is the bound that was asked for, not the size of the image, which may be smaller
    // on either side. prepare compares it with the bound it wants.
    struct Picture {
        QSize decodeSize;
        ImageHandle image;
    };

    // A hit moves the entry to the end of the list, the most recently used place. The splice keeps
    // the iterators in index_ valid. The returned pointer holds until the entry is removed, so
    // callers clone the image at once.
    const Picture* find(quint64 serial) {
        const auto found = index_.constFind(serial);
        if (found == index_.cend())
            return nullptr;
        order_.splice(order_.end(), order_, *found);
        return &(*found)->second;
    }

    void record(quint64 serial, QSize decodeSize, const ImageHandle& image) {
        if (serial == 0 || image.isNull())
            return;
        // One entry is kept per buffer, so a decode at a new size replaces the older one, and its
        // bytes are subtracted before the new ones are added.
        if (const auto found = index_.constFind(serial); found != index_.cend())
            remove(*found);
        order_.emplace_back(serial, Picture{decodeSize, image.clone()});
        index_.insert(serial, std::prev(order_.end()));
        bytes_ += bytesOf(image);
        // Eviction starts at the least recently used end and stops at one entry, so the picture
        // just recorded stays even if it exceeds the byte bound alone.
        while (order_.size() >= 2 &&
               (bytes_ > NoteImageModel::kReadyMaxBytes || qsizetype(order_.size()) > NoteImageModel::kReadyMaxEntries))
            remove(order_.begin());
    }

    void clear() {
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }
    qsizetype size() const { return qsizetype(order_.size()); }

private:
    using Entry = std::pair<quint64, Picture>;
    // Estimates four bytes per pixel, so 800 by 600 counts as 1,920,000. record and remove must
    // use the same estimate, or bytes_ would drift.
    static qint64 bytesOf(const ImageHandle& image) { return qint64(image.width()) * image.height() * 4; }
    void remove(std::list<Entry>::iterator entry) {
        bytes_ -= bytesOf(entry->second.image);
        index_.remove(entry->first);
        order_.erase(entry);
    }

    std::list<Entry> order_;
    QHash<quint64, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
};

ReadyPictures& ready() {
    static ReadyPictures pictures;
    return pictures;
}

// Rounds up to whole steps, so small changes of the box keep the same decode size: 2.1 steps
// become 3. The 1e-9 absorbs floating-point noise, so a hair above 2 steps stays 2. NaN is handled
// first because clamp would let it through to the int conversion, and top is at least one step so
// that the clamp range is valid.
int stepped(double pixels, int maxDimension) {
    const int top = std::max(NoteImageModel::kStep, maxDimension);
    if (std::isnan(pixels))
        return NoteImageModel::kStep;
    const double rounded = std::ceil(pixels / NoteImageModel::kStep - 1e-9) * NoteImageModel::kStep;
    return int(std::clamp(rounded, double(NoteImageModel::kStep), double(top)));
}

}  // namespace

QSize NoteImageModel::wantedDecodeSize(QSizeF box, double ratio, int maxDimension) {
    return QSize(stepped(box.width() * ratio, maxDimension), stepped(box.height() * ratio, maxDimension));
}

QSize NoteImageModel::fittedSize(QSize photo, QSize bound) {
    if (photo.isEmpty() || bound.isEmpty())
        return QSize();
    if (photo.width() <= bound.width() && photo.height() <= bound.height())
        return photo;
    // A photo of 4000 by 3000 within 1024 by 1024 becomes 1024 by 768. One of 10000 by 1 within
    // 100 by 100 would scale to a height of 0, which is raised to 1. Photos that already fit are
    // never enlarged.
    return photo.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QFuture<ImageHandle> NoteImageModel::decodePhoto(QByteArray bytes, QSize bound) {
    allowPicturesWithinTheBound();
    return engine::runInWorker<ImageHandle>([bytes = std::move(bytes), bound]() -> ImageHandle {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize photo = reader.size();
        if (!photo.isValid() || photo.isEmpty())
            throw FormatError(QStringLiteral("The photo cannot be decoded"));
        const QSize target = fittedSize(photo, bound);
        if (target.isEmpty())
            throw FormatError(QStringLiteral("The photo cannot be decoded"));
        // Only JPEG is decoded at a reduced scale; the other formats are decoded whole
        // and then scaled, so their header is held to a pixel bound first.
        const bool reducedDecode = reader.format() == "jpeg";
        if (!reducedDecode && qint64(photo.width()) * photo.height() > kMaxFullDecodePixels)
            throw FormatError(QStringLiteral("The photo is too large to decode"));
        if (target != photo)
            reader.setScaledSize(target);
        QImage image = reader.read();
        if (image.isNull())
            throw FormatError(QStringLiteral("The photo cannot be decoded"));
        // Holds the result to the target even if the reader returned a larger image than
        // requested.
        if (image.width() > target.width() || image.height() > target.height())
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return ImageHandle(std::move(image));
    });
}

qsizetype NoteImageModel::readyCount() { return ready().size(); }

void NoteImageModel::clearReady() { ready().clear(); }

NoteImageModel::NoteImageModel(NoteImageInputs inputs, Services services, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), services_(std::move(services)) {
    if (!services_.queue)
        services_.queue = &PhotoDecodeQueue::shared();
    if (!services_.activity)
        services_.activity = InkActivity::instance();
    if (!services_.decoder)
        services_.decoder = decodePhoto;
    // A cached picture of any size is good enough to show at first; prepare replaces it if the
    // size differs from the wanted one.
    if (const ReadyPictures::Picture* picture = ready().find(bytesIdentity(inputs_.bytes)))
        picture_ = picture->image.clone();
    connect(services_.activity, &InkActivity::activeChanged, this, &NoteImageModel::resizeSchedule);
}

NoteImageModel::~NoteImageModel() { dispose(); }

void NoteImageModel::build(qreal devicePixelRatio) {
    if (!shown_)
        return;
    const QSize wanted = wantedDecodeSize(inputs_.box, devicePixelRatio * inputs_.scale, inputs_.maxDimension);
    // The first build adopts its size at once. Later sizes go only into wanted_ and reach
    // decodeSize_ through resizeRested, so prepare keeps working with the old size meanwhile.
    if (!decodeSize_)
        decodeSize_ = wanted;
    if (wanted != wanted_) {
        wanted_ = wanted;
        resizeSchedule();
    }
    prepare();
}

void NoteImageModel::prepare() {
    const std::pair<quint64, QSize> source{bytesIdentity(inputs_.bytes), *decodeSize_};
    if (prepared_ == source)
        return;
    // Remembering the source before any decode makes repeated builds cheap, and a decode that
    // fails is not requested again by the next build of the same source.
    prepared_ = source;
    const qint64 generation = ++generation_;
    if (ticket_)
        ticket_->cancel();
    // The picture already decoded at this size needs no decode.
    if (const ReadyPictures::Picture* picture = ready().find(source.first); picture && picture->decodeSize == source.second) {
        // Equal cache keys mean the same pixels are already shown, so nothing is retired. No
        // signal is needed here, since prepare runs inside build.
        if (picture_.isNull() || picture_.image().cacheKey() != picture->image.image().cacheKey()) {
            if (!picture_.isNull())
                retired_.append(std::move(picture_));
            picture_ = picture->image.clone();
        }
        ticket_.reset();
        return;
    }
    QPointer<NoteImageModel> guard(this);
    const QByteArray bytes = inputs_.bytes;
    const QSize bound = source.second;
    const quint64 serial = source.first;
    Decoder decoder = services_.decoder;
    ticket_ = services_.queue->request([guard, generation, bytes, bound, serial, decoder](std::function<void()> finish) {
        // The queue may run this later, when the model is destroyed, disposed or on to another
        // source; the decode is then skipped. finish is called on this path too, as it is after a
        // decode.
        if (!guard || !guard->shown_ || guard->generation_ != generation) {
            finish();
            return;
        }
        QFuture<ImageHandle> decoding = decoder(bytes, bound);
        engine::whenDone(decoding, [guard, generation, bound, serial, finish](QFuture<ImageHandle> done) {
            ImageHandle image;
            try {
                image = engine::takeResult(done);
            } catch (...) {
                // A photo that cannot be decoded shows nothing new; the error is not shown.
            }
            // The result is cached even if this model is gone or no longer wants it, so another
            // model showing the same bytes can use it.
            if (!image.isNull())
                ready().record(serial, bound, image);
            if (guard)
                guard->decoded(generation, std::move(image));
            finish();
        });
    });
}

void NoteImageModel::decoded(qint64 generation, ImageHandle image) {
    // An outdated or failed decode leaves the current picture in place.
    if (!shown_ || generation != generation_ || image.isNull())
        return;
    if (!picture_.isNull())
        retired_.append(std::move(picture_));
    picture_ = std::move(image);
    Q_EMIT rebuildNeeded();
}

void NoteImageModel::resizeSchedule() {
    // Dropping the timer first restarts the wait with each new size, and cancels it when the size
    // returns to the one already decoded.
    resizeTimer_.reset();
    if (!shown_ || !wanted_ || decodeSize_ == wanted_)
        return;
    if (services_.activity->busy())
        return;  // the end of writing runs this again
    QPointer<NoteImageModel> guard(this);
    resizeTimer_ = AppClock::current().startTimer(kResizeMs, [guard] {
        if (guard)
            guard->resizeRested();
    });
}

void NoteImageModel::resizeRested() {
    // The timer is moved out of the member before the signal, so a build started by rebuildNeeded
    // can set a new one while this one lives until the function ends.
    std::unique_ptr<AppTimer> fired = std::move(resizeTimer_);
    if (!shown_ || services_.activity->busy() || !wanted_ || wanted_ == decodeSize_)
        return;
    decodeSize_ = wanted_;
    Q_EMIT rebuildNeeded();
}

void NoteImageModel::update(NoteImageInputs inputs) {
    if (!shown_)
        return;
    const bool newBytes = bytesIdentity(inputs.bytes) != bytesIdentity(inputs_.bytes);
    inputs_ = std::move(inputs);
    // New bytes reset the sizes as well, so the next build adopts its size at once. With the same
    // bytes, a changed box or scale is noticed by the next build.
    if (newBytes) {
        resizeTimer_.reset();
        wanted_.reset();
        decodeSize_.reset();
        prepared_.reset();
        picture_.dispose();
    }
}

// Retired pictures are held until this call because a frame not yet replaced may still show them.
void NoteImageModel::frameDrawn() {
    for (ImageHandle& image : retired_)
        image.dispose();
    retired_.clear();
}

void NoteImageModel::dispose() {
    if (!shown_)
        return;
    shown_ = false;
    resizeTimer_.reset();
    // Raising the generation makes a decode that is already running outdated, in addition to
    // cancelling the ticket. shown_ makes a second call, such as the destructor's, do nothing.
    ++generation_;
    if (ticket_)
        ticket_->cancel();
    disconnect(services_.activity, nullptr, this, nullptr);
    picture_.dispose();
    frameDrawn();
}

bool noteImageVisible(const QRectF& object, const std::optional<QRectF>& visible) {
    if (!visible)
        return true;
    // The comparisons are strict, so rectangles that only touch do not count: an object spanning 0
    // to 100 is not visible in an area that starts at 100.
    return visible->right() > object.left() && object.right() > visible->left() && visible->bottom() > object.top() &&
           object.bottom() > visible->top();
}

}  // namespace notes
