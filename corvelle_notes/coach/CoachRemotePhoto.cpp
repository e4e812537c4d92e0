/*
 * Fetches the photo sent with a chat message and shows it as a thumbnail, with a turning arc while
 * it loads and a retry button after a failure. load() starts loadPhoto(), which yields the body or
 * throws; the widget receives that work as a future, and follow() turns its end into Loaded or
 * Failed. The widget paints the loading and failure backgrounds itself, and its two children lie
 * over it in the other roles. serial_ ties an answer to the newest request, and bytes_ keeps the
 * encoded photo so that a tap can decode it again at a larger size.
 */
#include "coach/CoachRemotePhoto.h"

#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "design/NotesColors.h"
#include "design/NotesImageSheet.h"
#include "engine/Async.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "model/FormatError.h"

#include "corvelle_ui/Theme.h"
#include "ink/PictureAllocation.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// At 8 bytes a pixel this is 268,435,456 / 8 = 33,554,432 pixels, the bound set in
// decodeCoachPhoto().
constexpr int kAllocationLimitMb = 256;
constexpr qreal kRadius = 14;

// The arguments are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle.
AsyncTask<QByteArray> loadPhoto(QPointer<ServiceHttpClient> http, QString messageId, std::optional<QString> owner) {
    const std::optional<QString> token = NotesAccount::token();
    // A missing owner, another account, no token or a client already destroyed all end here,
    // before anything is sent.
    if (!owner || NotesAccount::publicId() != owner || !token || !http)
        throw FormatError(CoachRemotePhoto::kSignInAgain);
    QUrl url = ServiceAddress::endpoint(QStringLiteral("coach-media.php"));
    // The id is encoded before it joins the query, so a character such as & cannot start a new
    // parameter: "a b&c" becomes "a%20b%26c". StrictMode then takes the string as already encoded.
    url.setQuery(QStringLiteral("message_id=") + QString::fromLatin1(QUrl::toPercentEncoding(messageId)),
                 QUrl::StrictMode);
    const HttpHeaders headers{{"Authorization", "Bearer " + token->toUtf8()}};
    HttpReply reply;
    try {
        // The client is used just to start the request; nothing after the wait touches it, so it
        // may be gone by then.
        const QFuture<HttpReply> getting =
            http->get(url, headers, CoachRemotePhoto::kTimeoutMs, CoachRemotePhoto::kMostBytes);
        reply = co_await getting;
    } catch (const HttpFailure& failure) {
        // A body past the limit is refused like a bad answer; no answer at all may be tried again.
        if (failure.kind() == HttpFailure::Kind::TooLarge)
            throw FormatError(CoachRemotePhoto::kUnavailable);
        // Passed on as it is; follow() shows kReload for a failure that is not a FormatError.
        throw;
    }
    // The account or token may have changed during the wait, and the reply is then dropped. This
    // comes before the status checks, so the change is reported whatever the server answered.
    if (NotesAccount::publicId() != owner || NotesAccount::token() != token)
        throw FormatError(CoachRemotePhoto::kAccountChanged);
    // HTTP 410 means the resource is gone for good, so it gets its own sentence instead of the
    // general one.
    if (reply.status == 410)
        throw FormatError(CoachRemotePhoto::kExpired);
    if (reply.status != 200)
        throw FormatError(CoachRemotePhoto::kUnavailable);
    co_return reply.body;
}

// The loaded photo, cropped to fill with rounded corners; a tap opens it whole.
class Thumbnail : public QWidget {
public:
    Thumbnail(CoachRemotePhoto* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setObjectName(QStringLiteral("coach-sent-photo-thumbnail"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("画像"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage& image = owner_->thumbnail();
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        // The larger ratio makes the photo fill both sides, and the excess is cut evenly. A 400 ×
        // 200 image in a 200 × 200 box gives scale 1 and a source 200 wide starting at x = 100.
        const double scale = std::max(box.width() / image.width(), box.height() / image.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        QPainterPath shape;
        shape.addRoundedRect(box, kRadius, kRadius);
        painter.setClipPath(shape);
        painter.drawImage(box, image, source);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            owner_->openSheet();
    }

private:
    CoachRemotePhoto* owner_;
};

// The retry button: its label in white over the box.
class RetryButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Paints no background: the accent fill behind the white text comes from
    // CoachRemotePhoto::paintEvent() in the Failed state.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::white);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        painter.drawText(rect().adjusted(16, 8, -16, -8), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

}  // namespace

QImage decodeCoachPhoto(const QByteArray& bytes, int longestSide) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file when reading. size() is still the unturned size,
    // but a quarter turn swaps the sides and leaves the longest one equal, so the limit below
    // holds.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scales down, never up: 4000 × 3000 with a limit of 1000 becomes 1000 × 750. The floor of 1
    // keeps a very thin picture from rounding to a zero side. When the reader cannot tell the
    // size, no scaling is set.
    if (size.isValid() && std::max(size.width(), size.height()) > longestSide) {
        const double scale = double(longestSide) / std::max(size.width(), size.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    // Has to come before read(), which allocates the picture. The empty image returned here looks
    // to callers like a failed decode.
    if (!pictureFitsIn(reader, kAllocationLimitMb))
        return {};
    // As many pixels as that bound holds at the widest pixel format.
    allowPicturesWithinTheBound((int64_t(kAllocationLimitMb) << 20) / 8);
    // Gives a null image for bytes it cannot decode; both callers test for that.
    return reader.read();
}

QFuture<QByteArray> CoachRemotePhoto::load(ServiceHttpClient* http, const QString& messageId, std::optional<QString> owner) {
    return loadPhoto(QPointer<ServiceHttpClient>(http), messageId, std::move(owner));
}

// Takes a request that is already under way; reload is kept and called for each retry.
CoachRemotePhoto::CoachRemotePhoto(QFuture<QByteArray> request, std::function<QFuture<QByteArray>()> reload,
                                   QWidget* parent)
    : QWidget(parent), reload_(std::move(reload)) {
    setFixedSize(kWidth, kHeight);
    // The thumbnail and the retry button share the whole area, so both start hidden and follow()
    // shows the one that fits the outcome.
    thumbnailView_ = new Thumbnail(this, this);
    thumbnailView_->setGeometry(rect());
    thumbnailView_->hide();
    auto* retry = new RetryButton(this);
    retry->setObjectName(QStringLiteral("coach-sent-photo-retry"));
    retry->setGeometry(rect());
    retry->hide();
    connect(retry, &QAbstractButton::clicked, this, &CoachRemotePhoto::retry);
    retryButton_ = retry;
    auto* spin = new QTimer(this);
    spin->setInterval(50);
    connect(spin, &QTimer::timeout, this, [this, spin] {
        if (state_ != State::Loading)
            spin->stop();
        update();
    });
    spin->start();
    // Comes last, as follow() uses both children at once.
    follow(std::move(request));
}

// failure_ keeps its old text during a retry, so the state decides whether it counts.
QString CoachRemotePhoto::failureText() const { return state_ == State::Failed ? failure_ : QString(); }

void CoachRemotePhoto::follow(QFuture<QByteArray> request) {
    // Each request gets its own number. If request 2 has started when request 1 ends, 1 no longer
    // equals serial_ and that answer is ignored.
    const quint64 serial = ++serial_;
    state_ = State::Loading;
    thumbnailView_->hide();
    retryButton_->hide();
    update();
    QPointer<CoachRemotePhoto> self(this);
    engine::whenDone(request, [self, serial](QFuture<QByteArray> done) {
                         // The widget may be gone when the request ends, so the pointer is tested
                         // before the serial is read.
                         if (!self || self->serial_ != serial)
                             return;
                         if (const std::exception_ptr failure = engine::failureOf(done)) {
                             self->state_ = State::Failed;
                             // The default sentence, replaced below when the error is a
                             // FormatError with its own message.
                             self->failure_ = kReload;
                             try {
                                 std::rethrow_exception(failure);
                             } catch (const FormatError& error) {
                                 self->failure_ = error.message();
                             } catch (...) {
                             }
                             // The cast holds because the constructor puts a RetryButton in this
                             // member.
                             static_cast<QAbstractButton*>(self->retryButton_)->setText(self->failure_);
                             self->retryButton_->show();
                         } else {
                             // result() is read just in this branch, where a failed future has
                             // been ruled out.
                             self->bytes_ = done.result();
                             self->thumbnail_ = decodeCoachPhoto(self->bytes_, kDecodeWidth);
                             // Bytes that arrived but do not decode count as a failure too, and
                             // the retry button then fetches them again.
                             if (self->thumbnail_.isNull()) {
                                 self->state_ = State::Failed;
                                 self->failure_ = kUnavailable;
                                 static_cast<QAbstractButton*>(self->retryButton_)->setText(self->failure_);
                                 self->retryButton_->show();
                             } else {
                                 self->state_ = State::Loaded;
                                 self->thumbnailView_->show();
                             }
                         }
                         self->update();
                     });
}

void CoachRemotePhoto::retry() {
    // Requiring Failed keeps a click from starting a second request beside a running one; without
    // a reload function there is nothing to start.
    if (state_ != State::Failed || !reload_)
        return;
    follow(reload_());
}

void CoachRemotePhoto::openSheet() {
    if (state_ != State::Loaded)
        return;
    // Decoded afresh from the kept bytes, because enlarging the thumbnail would look blurred. If
    // this decode fails, no sheet opens.
    const QImage whole = decodeCoachPhoto(bytes_, kSheetLongestSide);
    if (!whole.isNull())
        (void)showNotesImageSheet(this, whole, QStringLiteral("画像"));
}

void CoachRemotePhoto::paintEvent(QPaintEvent*) {
    // The thumbnail child covers the whole area in this state, so there is nothing to paint
    // beneath it.
    if (state_ == State::Loaded)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    if (state_ == State::Failed) {
        painter.fillPath(shape, QColor::fromRgba(NotesColors::accent(this)));
        return;
    }
    painter.fillPath(shape, QColor::fromRgba(scheme.surfaceContainerHigh));
    // A 20-px circle of stroke 2, turning.
    const QRectF circle(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20);
    painter.setPen(QPen(QColor::fromRgba(scheme.primary), 2, Qt::SolidLine, Qt::RoundCap));
    // One degree every 4 ms makes a full turn in 1440 ms. The angle comes from the clock, so a
    // late repaint does not slow the turning.
    const int phase = int((QDateTime::currentMSecsSinceEpoch() / 4) % 360);
    // The inset of 1 is half the stroke, which keeps the outer edge within the 20 px. The negative
    // start angle turns the arc clockwise, and its 270° leave a quarter open.
    painter.drawArc(circle.adjusted(1, 1, -1, -1), -phase * 16, 270 * 16);
}

}  // namespace notes
