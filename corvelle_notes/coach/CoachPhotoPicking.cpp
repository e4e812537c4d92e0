// The chat panel's attached photos: picking them through the file dialog, the strip of
// thumbnails above the composer with a remove button each, and a bar while they are read.

#include "coach/NotesCoachPanel.h"

#include "account/NotesAccount.h"
#include "coach/CoachLoginRequired.h"
#include "coach/CoachPhotos.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "engine/Async.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "documents/PictureFitting.h"
#include "model/FormatError.h"
#include "ink/PictureAllocation.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace notes {

namespace {

// Thumbnails are decoded at twice the tile's side, 2 x 76 = 152, which keeps them sharp on a
// display with a scale of 2.
constexpr int kThumbnail = 76;
constexpr int kThumbnailDecodeWidth = 152;

// The file's first bytes, one more than a photo may have so that a larger one is seen.
// One photo of the default camera: its JPEG bytes, or none when there is no camera or
// the shot was cancelled; fails when the camera refused.
QFuture<std::optional<QByteArray>> takeCoachCameraPhoto() {
    auto promise = engine::startedPromise<std::optional<QByteArray>>();
    engine::whenDone(engine::MethodChannel(QStringLiteral("corvelle/camera")).invoke(QStringLiteral("capture")),
                     [promise](QFuture<engine::MethodResult> done) {
                         // There are three outcomes: an error becomes an exception, a byte array
                         // becomes the photo, and anything else, such as a cancelled shot, becomes
                         // an empty optional. The promise is finished in each case, or the waiting
                         // coroutine would never go on.
                         const engine::MethodResult result = engine::takeResult(done);
                         if (result.isError())
                             promise->setException(std::make_exception_ptr(std::runtime_error("camera refused")));
                         else if (result.isSuccess() && result.value().isByteArray())
                             promise->addResult(std::optional<QByteArray>(result.value().toByteArray()));
                         else
                             promise->addResult(std::optional<QByteArray>());
                         promise->finish();
                     });
    return promise->future();
}

QByteArray readPhotoFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the photo");
    // The extra byte makes an oversized file exceed the limit that CoachPhotoDraft::add() checks,
    // without reading all of it. This also catches a file that grew after pick() looked at its
    // size.
    return file.read(CoachPhotoDraft::kMostBytes + 1);
}

// Decodes a small picture for the strip, or gives a null image when the picture does not fit the
// bound or cannot be decoded. PhotoTile shows a null image as a grey tile, so the photo still has
// its place and its remove button.
QImage thumbnailOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // This is the stored size, before any rotation from the metadata. A 4000 x 3000 photo is
    // scaled to 152 x 114, and one marked as turned by 90 degrees then comes out as 114 x 152. The
    // lower limit of 1 matters for extreme strips: 20000 x 20 would otherwise round to a height of
    // 0.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > kThumbnailDecodeWidth)
        reader.setScaledSize(QSize(kThumbnailDecodeWidth,
                                   std::max(1, int(std::lround(double(size.height()) * kThumbnailDecodeWidth / size.width())))));
    if (!pictureFitsIn(reader, 64))
        return {};
    allowPicturesWithinTheBound();
    return reader.read();
}

// One attached photo: cropped to fill, rounded, with a small remove button.
class PhotoTile : public QWidget {
public:
    // `position` counts from 1, as it is shown to the user in the tool tip.
    PhotoTile(const QImage& image, int position, QWidget* parent) : QWidget(parent), image_(image) {
        setFixedSize(kThumbnail, kThumbnail);
        setObjectName(QStringLiteral("coach-photo-tile"));
        remove_ = new RemoveButton(this);
        remove_->setToolTip(QStringLiteral("写真%1を削除").arg(position));
        remove_->setAccessibleName(remove_->toolTip());
        remove_->setObjectName(QStringLiteral("coach-photo-remove"));
        // 76 - 26 = 50, so the 22 px button ends at 72, which leaves 4 px at the right as at the
        // top.
        remove_->move(kThumbnail - 26, 4);
    }
    QAbstractButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 12, 12);
        painter.setClipPath(clip);
        if (image_.isNull()) {
            painter.fillRect(rect(), QColor(0x80, 0x80, 0x80, 60));
            return;
        }
        // The picture covers the tile and the excess is cut off evenly by the clip. A 152 x 114
        // image becomes about 101.3 x 76 and starts at x = -12.7.
        const QSizeF fill = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - fill.width()) / 2, (height() - fill.height()) / 2), fill);
        painter.drawImage(target, image_);
    }

private:
    class RemoveButton : public QAbstractButton {
    public:
        explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
            setFixedSize(22, 22);
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The strip disables the button while photos are read or a message is being sent; the
            // lower opacity shows it.
            painter.setOpacity(isEnabled() ? 1.0 : 0.4);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            painter.drawEllipse(QRectF(rect()));
            painter.drawImage(QRectF(3, 3, 16, 16),
                              series::SeriesGlyph::render(QStringLiteral("close"), 16, 0xFFFFFFFF, devicePixelRatioF()));
        }
    };

    QImage image_;
    QAbstractButton* remove_;
};

// A thin bar sweeping while photos are read.
class PreparingBar : public QWidget {
public:
    explicit PreparingBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(3);
        setObjectName(QStringLiteral("coach-photo-progress"));
        // The timer runs as long as the widget lives. rebuildStrip() makes a new bar each time, so
        // the sweep then starts over.
        startTimer(30);
    }

protected:
    void timerEvent(QTimerEvent*) override {
        // The phase stays within 0 to 129. The bar is 30 % of the width, so phase 0 puts it just
        // outside the left edge, 30 at the edge and 129 almost outside on the right; one sweep
        // takes about 1.3 seconds.
        phase_ = (phase_ + 3) % 130;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor primary = QColor::fromRgba(series::Theme::of(this).colorScheme.primary);
        QColor track = primary;
        track.setAlphaF(0.2);
        painter.fillRect(rect(), track);
        const double start = (phase_ - 30) / 100.0 * width();
        painter.fillRect(QRectF(start, 0, width() * 0.3, height()), primary);
    }

private:
    int phase_ = 0;
};

}  // namespace

// Runs one picking from the first checks to the attached photos as a coroutine on the panel's
// state. The panel may be closed or the account may change during a wait, so shown_ and
// sameAccount() are tested again before a photo is attached.
struct CoachPhotoFlow {
    static AsyncTask<void> pick(NotesCoachPanel* panel, bool camera) {
        if (!panel->sameAccount() || panel->sending_ || panel->preparingPhotos_)
            co_return;
        // A guest is asked to log in instead.
        if (panel->guest()) {
            // The answer is not used: for a guest imageAccess() gives false even after a login, so
            // the picking ends here either way.
            const QFuture<bool> asking = panel->imageAccess();
            (void)co_await asking;
            co_return;
        }
        if (!panel->status_)
            co_return;
        {
            // With an account this is true at once, unless a login dialog opened earlier is still
            // being answered.
            const QFuture<bool> access = panel->imageAccess();
            if (!co_await access || !panel->sameAccount())
                co_return;
        }
        if (panel->draft_.placesLeft() <= 0) {
            panel->setError(CoachPhotoDraft::kTooMany);
            panel->rebuild();
            co_return;
        }
        // While this is set, a second pick() returns at once, removePhoto() refuses, and
        // rebuildStrip() shows the bar and disables the remove buttons. The draft therefore cannot
        // lose photos between two waits.
        panel->preparingPhotos_ = true;
        panel->setError(std::nullopt);
        panel->rebuild();
        try {
            if (camera) {
                // One shot, at most 2000 x 2000 pixels as JPEG of quality 85, then the
                // checks every picked photo goes through.
                const QFuture<std::optional<QByteArray>> taking = takeCoachCameraPhoto();
                const std::optional<QByteArray> shot = co_await taking;
                // A cancelled shot leaves `shot` empty and ends quietly, with no error message.
                if (shot && panel->shown_ && panel->sameAccount()) {
                    const QByteArray bytes = *shot;
                    // Decoding and scaling run in a worker so that the panel stays responsive; the
                    // lambda holds its own QByteArray.
                    const QFuture<QByteArray> fitting = engine::runInWorker<QByteArray>(
                        [bytes] { return fitPicture(bytes, QSize(2000, 2000), 85); });
                    const QByteArray fitted = co_await fitting;
                    if (panel->shown_ && panel->sameAccount()) {
                        if (fitted.size() > CoachPhotoDraft::kMostBytes) {
                            panel->setError(CoachPhotoDraft::kTooLarge);
                        } else {
                            try {
                                panel->attachPhoto(fitted);
                            } catch (const FormatError& error) {
                                panel->setError(error.message());
                            }
                        }
                    }
                }
            } else {
                // The dialog allows several files only if more than one place is free.
                const QFuture<QStringList> picking = pickCoachPhotoFiles(panel->draft_.placesLeft() > 1);
                const QStringList paths = co_await picking;
                // Files are taken one after another in the order the dialog gave them. With two
                // places left and three good files, the first two are attached and the third sets
                // kTooManyPicked and ends the loop.
                for (const QString& path : paths) {
                    if (!panel->shown_ || !panel->sameAccount())
                        break;
                    if (panel->draft_.placesLeft() <= 0) {
                        panel->setError(CoachPhotoDraft::kTooManyPicked);
                        break;
                    }
                    // Checked before reading, so a huge file costs no worker run. Only this file
                    // is skipped; the next ones still get their turn.
                    if (QFileInfo(path).size() > CoachPhotoDraft::kMostBytes) {
                        panel->setError(CoachPhotoDraft::kTooLarge);
                        continue;
                    }
                    const QFuture<QByteArray> reading = engine::runInWorker<QByteArray>([path] { return readPhotoFile(path); });
                    const QByteArray bytes = co_await reading;
                    if (!panel->shown_ || !panel->sameAccount())
                        break;
                    try {
                        panel->attachPhoto(bytes);
                    } catch (const FormatError& error) {
                        panel->setError(error.message());
                        panel->rebuild();
                    }
                }
            }
        } catch (...) {
            // Other failures land here, such as a refused camera or a file that cannot be opened.
            // They end the whole picking, but photos already attached stay in the draft.
            if (panel->sameAccount())
                panel->setError(CoachPhotoDraft::kUnreadable);
        }
        if (panel->shown_) {
            panel->preparingPhotos_ = false;
            panel->rebuild();
        }
    }
};

QFuture<void> NotesCoachPanel::pickPhoto(bool camera) { return CoachPhotoFlow::pick(this, camera); }

// Tells whether the user may attach pictures. It gives true only with an account and no open login
// dialog; a guest gets the dialog, and false once it closes.
QFuture<bool> NotesCoachPanel::imageAccess() {
    // Keeps a second request from opening another dialog on top of the first.
    if (checkingImageAccess_)
        return engine::readyFuture(false);
    if (!guest())
        return engine::readyFuture(true);
    checkingImageAccess_ = true;
    auto answer = engine::startedPromise<bool>();
    // The panel may be deleted while the dialog is open. The answer is given even then, so the
    // coroutine waiting for it can end.
    QPointer<NotesCoachPanel> self(this);
    engine::whenDone(showCoachLoginRequired(this), [self, answer](QFuture<void>) {
        if (self) {
            self->checkingImageAccess_ = false;
            // Signed in from the dialog: the chat closes, to be opened again as that account.
            if (self->shown_ && NotesAccount::publicId() && self->steps_.onClose)
                self->steps_.onClose();
        }
        engine::finishWith(answer, false);
    });
    return answer->future();
}

void NotesCoachPanel::attachPhoto(const QByteArray& bytes) {
    // add() throws FormatError for a photo it refuses, before anything is appended. Keeping it
    // first means draft_ and thumbnails_ stay in step, index by index.
    draft_.add(bytes);
    thumbnails_.append(thumbnailOf(bytes));
    rebuild();
}

void NotesCoachPanel::removePhoto(int index) {
    // Refused while sending or reading, even if a click arrives before the button is disabled.
    if (sending_ || preparingPhotos_ || index < 0 || index >= draft_.photos().size())
        return;
    draft_.remove(index);
    if (index < thumbnails_.size())
        thumbnails_.removeAt(index);
    // A message such as the one about too many photos no longer holds once a place is free.
    setError(std::nullopt);
    rebuild();
}

// Empties the strip and builds it anew from draft_, thumbnails_ and the two busy flags, so tiles
// are never updated in place.
void NotesCoachPanel::rebuildStrip() {
    auto* column = static_cast<QVBoxLayout*>(strip_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item->layout();
        delete item;
    }
    // Widgets waiting for deletion are still children of the strip and would show through beneath
    // the new ones until the event loop runs.
    for (QObject* child : strip_->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->hide();
    const bool attached = !draft_.isEmpty();
    strip_->setVisible(attached || preparingPhotos_);
    // isVisible() would be false as long as the panel itself is hidden; this asks only about the
    // strip within the panel, so the contents are ready when the panel appears.
    if (!strip_->isVisibleTo(this))
        return;
    if (attached) {
        auto* label = new QLabel(QStringLiteral("写真 %1/%2").arg(draft_.photos().size()).arg(CoachPhotoDraft::kMostPhotos),
                                 strip_);
        label->setObjectName(QStringLiteral("coach-photo-count"));
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        column->addWidget(label);
        auto* row = new QWidget(strip_);
        row->setFixedHeight(kThumbnail);
        auto* tiles = new QHBoxLayout(row);
        tiles->setContentsMargins(0, 0, 0, 0);
        tiles->setSpacing(8);
        for (int i = 0; i < draft_.photos().size(); ++i) {
            // value() gives a null image if the index has no thumbnail, and the tile is then grey.
            auto* tile = new PhotoTile(thumbnails_.value(i), i + 1, row);
            tile->removeButton()->setEnabled(!sending_ && !preparingPhotos_);
            // The captured index stays right because attaching and removing both call rebuild(),
            // which replaces the tiles.
            QObject::connect(tile->removeButton(), &QAbstractButton::clicked, this, [this, i] { removePhoto(i); });
            tiles->addWidget(tile);
        }
        tiles->addStretch(1);
        column->addWidget(row);
    }
    if (preparingPhotos_)
        column->addWidget(new PreparingBar(strip_));
}

}  // namespace notes
