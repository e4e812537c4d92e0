#pragma once

#include "documents/ImageHandle.h"
#include "documents/PhotoDecodeQueue.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class AppTimer;
class InkActivity;

// How a photo is placed in its box.
enum class NoteImageFit { Contain, Fill };

// What a photo view shows.
struct NoteImageInputs {
    QByteArray bytes;  // the encoded photo; the buffer's identity matters
    QSizeF box;        // the logical size of the box it fills
    double scale = 1;  // multiplied with the device pixel ratio
    NoteImageFit fit = NoteImageFit::Contain;
    int maxDimension = 2048;  // at least 256
};

// Decodes the photo to fit inside `bound`; a null image or a failure when it cannot.
using NoteImageDecoder = std::function<QFuture<ImageHandle>(QByteArray bytes, QSize bound)>;

// What a photo view works with; the defaults are the process-wide ones.
struct NoteImageServices {
    PhotoDecodeQueue* queue = nullptr;  // PhotoDecodeQueue::shared()
    InkActivity* activity = nullptr;    // InkActivity::instance()
    NoteImageDecoder decoder;           // NoteImageModel::decodePhoto
};

// The state behind a photo on screen: the photo decoded at a bounded size that follows
// the zoom in steps of 256 pixels, through the process-wide decode queue. A new decode
// size is taken up 160 ms after the wanted one changed and never while ink input is
// busy; the picture shown stays until the next one is decoded, and a replaced picture is
// disposed after the view drew a frame with the new one (frameDrawn). The last picture
// decoded of each photo buffer is remembered, so that a photo scrolling back into view
// shows at once. Runs on the UI thread.
class NoteImageModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kStep = 256;
    static constexpr qint64 kResizeMs = 160;
    // Decoded pictures remembered across views, least recently used dropped first.
    static constexpr qint64 kReadyMaxBytes = 104'857'600;
    static constexpr int kReadyMaxEntries = 1000;
    // Photos in formats that cannot be decoded at a reduced size are not decoded when
    // their header claims more pixels than this.
    static constexpr qint64 kMaxFullDecodePixels = 24'000'000;

    using Decoder = NoteImageDecoder;

    using Services = NoteImageServices;

    explicit NoteImageModel(NoteImageInputs inputs, Services services = {}, QObject* parent = nullptr);
    ~NoteImageModel() override;

    // The view's build with the screen's device pixel ratio.
    void build(qreal devicePixelRatio);
    void update(NoteImageInputs inputs);
    // The view drew a frame: pictures replaced before it are disposed now.
    void frameDrawn();
    void dispose();

    // The picture to show (null: an empty box), placed by fit().
    const ImageHandle& picture() const { return picture_; }
    NoteImageFit fit() const { return inputs_.fit; }
    std::optional<QSize> decodeSize() const { return decodeSize_; }
    std::optional<QSize> wantedSize() const { return wanted_; }
    bool isResizeTimerPending() const { return resizeTimer_ != nullptr; }
    const PhotoDecodeTicketPtr& ticket() const { return ticket_; }

    // The decode bounds for a box at a pixel ratio: each side rounded up to a multiple of
    // 256, within 256..maxDimension.
    static QSize wantedDecodeSize(QSizeF box, double ratio, int maxDimension);
    // The size a photo of `photo` pixels is decoded at to fit inside `bound`: the aspect
    // ratio kept, never enlarged.
    static QSize fittedSize(QSize photo, QSize bound);
    // The real decoder: reads the header first and decodes at the fitted size in a worker.
    static QFuture<ImageHandle> decodePhoto(QByteArray bytes, QSize bound);

    static qsizetype readyCount();
    static void clearReady();

Q_SIGNALS:
    void rebuildNeeded();

private:
    void prepare();
    void resizeSchedule();
    void resizeRested();
    void decoded(qint64 generation, ImageHandle image);

    NoteImageInputs inputs_;
    Services services_;
    bool shown_ = true;
    std::optional<QSize> decodeSize_;
    std::optional<QSize> wanted_;
    std::unique_ptr<AppTimer> resizeTimer_;
    // The last source prepared: the buffer's identity and the decode size.
    std::optional<std::pair<quint64, QSize>> prepared_;
    ImageHandle picture_;
    QList<ImageHandle> retired_;
    PhotoDecodeTicketPtr ticket_;
    qint64 generation_ = 0;
};

// Whether a photo object is to be kept on screen: with no visible rectangle known, yes;
// else only when the rectangles overlap with positive area (touching is not enough).
bool noteImageVisible(const QRectF& object, const std::optional<QRectF>& visible);

}  // namespace notes
