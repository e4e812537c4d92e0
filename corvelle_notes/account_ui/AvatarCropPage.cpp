/*
 * Lets the user pan and zoom a picture under a circular mask and closes with the chosen square as
 * PNG bytes. The choice is held as a zoom and a centre in picture pixels, from which the square is
 * computed when painting or saving. A worker decodes the bytes into one full image plus halved
 * copies; the view paints from whichever copy is large enough, while saving renders from the full
 * image. Pointer events in the view go to the page's gesture methods, which clamp the zoom and
 * centre, repaint and emit changed(). Decoding and saving report through refresh(), which updates
 * the child widgets and then lays them out.
 */
#include "account_ui/AvatarCropPage.h"

#include "account_ui/AccountKit.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesFormSheet.h"
#include "engine/AsyncTask.h"
#include "engine/Futures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace notes {

namespace {

QRgb inkColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFE7F0F1 : 0xFF14212C; }

// The back chevron of the top bar.
class BackButton : public AuthPressButton {
public:
    explicit BackButton(QWidget* parent) : AuthPressButton(false, parent) {
        setObjectName(QStringLiteral("avatar-crop-back"));
        setToolTip(QStringLiteral("戻る"));
        setAccessibleName(QStringLiteral("戻る"));
        setFixedSize(48, 48);
    }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(inkColor(this)), 2.4);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c(width() / 2.0, height() / 2.0);
        QPainterPath chevron;
        // Offsets from the button's middle, so the chevron is 8 px wide and 16 px high with its
        // tip on the left.
        chevron.moveTo(c + QPointF(4, -8));
        chevron.lineTo(c + QPointF(-4, 0));
        chevron.lineTo(c + QPointF(4, 8));
        painter.drawPath(chevron);
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addEllipse(QRectF(rect()));
        return path;
    }
};

// The full-width stadium button.
class UseButton : public AuthPressButton {
public:
    explicit UseButton(QWidget* parent) : AuthPressButton(true, parent) {
        setObjectName(QStringLiteral("avatar-crop-use"));
        setFixedHeight(52);
    }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        QColor fill = QColor::fromRgba(palette.primary);
        // refresh() disables the button until a picture is decoded and again during a save; only
        // the fill fades then, the label keeps its full colour.
        if (!isEnabled())
            fill.setAlphaF(0.45);
        const QRectF box(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of half the height turns both ends into semicircles: 26 px at the fixed height
        // of 52.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(QColor::fromRgba(palette.onPrimary));
        painter.setFont(accountFont(this, 17, 700));
        painter.drawText(box, Qt::AlignCenter, text());
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        const QRectF box(rect());
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        return path;
    }
};

class TopBar : public QWidget {
public:
    explicit TopBar(QWidget* parent) : QWidget(parent) {
        setFixedHeight(AvatarCropPage::kTopBarHeight);
        back_ = new BackButton(this);
    }
    BackButton* back() const { return back_; }

protected:
    // With a 72 px bar and a 48 px button the top offset is 12, equal to the left one.
    void resizeEvent(QResizeEvent*) override { back_->move(12, (height() - back_->height()) / 2); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgba(inkColor(this)));
        painter.setFont(accountFont(this, 18, 700));
        // The back button ends at 12 + 48 = 60 px, so 72 px keeps the title clear of it; the same
        // inset on the right keeps the title centred on the page.
        painter.drawText(QRectF(rect()).adjusted(72, 0, -72, 0), Qt::AlignCenter, QStringLiteral("写真の範囲を選択"));
    }

private:
    BackButton* back_;
};

// A centred, wrapping line of text used for both the status and the error. Its colours are looked
// up at each paint, and setText() schedules the repaint.
class MessageLine : public QWidget {
public:
    MessageLine(QWidget* parent, bool error) : QWidget(parent), error_(error) {}
    void setText(const QString& text) {
        text_ = text;
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const AppPalette palette = AppPalette::of(this);
        painter.setPen(QColor::fromRgba(error_ ? palette.error : inkColor(this)));
        painter.setFont(accountFont(this, 14, 600));
        painter.drawText(QRectF(rect()).adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, text_);
    }

private:
    bool error_;
    QString text_;
};

}  // namespace

// --- The steps ------------------------------------------------------------------------------

struct AvatarCropSteps {
    static engine::AsyncTask<void> decode(AvatarCropPage* page, QByteArray bytes) {
        using Decoded = QList<QImage>;
        const QFuture<Decoded> decoding = engine::runInWorker<Decoded>([bytes] {
            // The first entry is the full picture and the halved copies follow it, all scaled in
            // the worker. A failed decode yields a list holding one null image.
            Decoded decoded{AvatarCropPage::decodeBounded(bytes)};
            if (!decoded.first().isNull())
                decoded += AvatarCropPage::reducedCopies(decoded.first());
            return decoded;
        });
        Decoded decoded;
        // An exception leaves the list empty, so the check below handles it in the same way as a
        // null image.
        try {
            decoded = co_await decoding;
        } catch (...) {
        }
        if (decoded.isEmpty() || decoded.first().isNull()) {
            page->decodeError_ = AvatarCropPage::kDecodeFailure;
        } else {
            // Taking the full picture out leaves just the copies, still ordered from largest to
            // smallest as drawableIn() needs them.
            page->image_ = decoded.takeFirst();
            page->reduced_ = std::move(decoded);
            // Starts in the middle: at zoom 1 a 4000 x 3000 picture gets centre (2000, 1500),
            // hence a 3000 px square whose left edge is at 500.
            page->centre_ = QPointF(page->image_.width() / 2.0, page->image_.height() / 2.0);
        }
        page->refresh();
    }

    static engine::AsyncTask<void> save(AvatarCropPage* page) {
        // Set before the first suspension, so that a second save() during the rendering returns at
        // once; refresh() also disables the button.
        page->saving_ = true;
        page->error_.reset();
        page->refresh();
        // The picture and square are fixed here, so panning or zooming during the rendering does
        // not alter what is saved. Copying the QImage only shares its pixels.
        const QImage picture = page->image_;
        const QRectF square = page->sourceSquare();
        const QFuture<QByteArray> rendering = engine::runInWorker<QByteArray>([picture, square] {
            QByteArray png = AvatarCropPage::renderSquare(picture, square);
            // Turns an empty result into an exception, so a failed encoding ends in the same
            // handler as other failures. The text is not shown; the page displays kSaveFailure.
            if (png.isEmpty())
                throw std::runtime_error("crop_failed");
            return png;
        });
        try {
            const QByteArray png = co_await rendering;
            page->saving_ = false;
            notesPopSheet(page, QVariant(png));
            co_return;
        } catch (...) {
            // Zoom and centre are left as they were, so the user can press the button again; the
            // next save clears this message first.
            page->error_ = AvatarCropPage::kSaveFailure;
        }
        page->saving_ = false;
        page->refresh();
    }
};

// --- The page ---------------------------------------------------------------------------------

AvatarCropPage::AvatarCropPage(QByteArray bytes, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("avatar-crop-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto* bar = new TopBar(this);
    topBar_ = bar;
    // An empty value closes the page without a picture, as Escape does.
    connect(bar->back(), &QAbstractButton::clicked, this, [this] { notesPopSheet(this, {}); });
    view_ = new AvatarCropView(this);
    view_->hide();
    status_ = new MessageLine(this, false);
    status_->setObjectName(QStringLiteral("avatar-crop-status"));
    errorLine_ = new MessageLine(this, true);
    errorLine_->setObjectName(QStringLiteral("avatar-crop-error"));
    use_ = new UseButton(this);
    connect(use_, &QAbstractButton::clicked, this, [this] { (void)save(); });
    series::SeriesNavigationHistory::namePage(this, QStringLiteral("写真の範囲を選択"));
    // Started only after the child widgets exist, because decode() ends in refresh(), which uses
    // them all.
    decoding_ = AvatarCropSteps::decode(this, std::move(bytes));
    refresh();
}

AvatarCropPage::~AvatarCropPage() = default;

QRectF AvatarCropPage::sourceSquareOf(QSize picture, double zoom, QPointF centre) {
    // At zoom 1 the square spans the shorter side. For 4000 x 3000 at zoom 2 around (2000, 1500)
    // the side is 1500 and the corner (1250, 750). Nothing is clamped here, so the centre must
    // already have passed through constrained().
    const double side = std::min(picture.width(), picture.height()) / zoom;
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

QPointF AvatarCropPage::constrained(QSize picture, double zoom, QPointF centre) {
    // Keeps the centre at least half a square from each edge. For 4000 x 3000 at zoom 1, half is
    // 1500: x may run from 1500 to 2500 while y stays at 1500. The std::max guards std::clamp,
    // whose upper bound must not fall below the lower one.
    const double half = std::min(picture.width(), picture.height()) / zoom / 2;
    return {std::clamp(centre.x(), half, std::max(half, picture.width() - half)),
            std::clamp(centre.y(), half, std::max(half, picture.height() - half))};
}

double AvatarCropPage::viewSideFor(double availableWidth, double availableHeight) {
    // Leaves 20 px on each side: a width of 390 with enough height gives 350, and 800 gives the
    // cap of 420. The floor of 1 matters because the gesture methods divide by this side.
    return std::clamp(std::min(availableWidth - 40, availableHeight), 1.0, double(kMaxViewSide));
}

QImage AvatarCropPage::decodeBounded(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // read() applies the stored orientation, which may swap width and height. The limit concerns
    // only the longer side, so the size taken before that swap still serves.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The size is invalid when the format cannot tell it before decoding; the check after read()
    // then enforces the limit.
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxDecodeSide) {
        if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
            // The decoder reduces by halves without a full-size picture in between: the
            // first such reduction within the bound.
            int divisor = 2;
            // A longer side of 6000 stops at 2 and gives 3000; 9000 exceeds 8192, so it goes on to
            // 4 and gives 2250.
            while (std::max(size.width(), size.height()) > kMaxDecodeSide * divisor && divisor < 64)
                divisor *= 2;
            // Rounds up, so a very thin picture cannot end up with a side of 0.
            reader.setScaledSize(QSize((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor));
        } else {
            // Decoded whole within the readers' allocation limit, then scaled.
            reader.setScaledSize(size.scaled(kMaxDecodeSide, kMaxDecodeSide, Qt::KeepAspectRatio));
        }
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return {};
    // Catches pictures whose size was unknown beforehand or which were still too large at the
    // divisor limit of 64.
    if (std::max(image.width(), image.height()) > kMaxDecodeSide)
        image = image.scaled(kMaxDecodeSide, kMaxDecodeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QList<QImage> AvatarCropPage::reducedCopies(const QImage& picture) {
    QList<QImage> copies;
    QImage current = picture;
    // The test precedes the halving, so no copy has a shorter side below 256. A 4000 x 3000
    // picture yields 2000 x 1500, 1000 x 750 and 500 x 375; one with a shorter side under 512
    // yields none.
    while (std::min(current.width(), current.height()) >= 512) {
        current = current.scaled(current.width() / 2, current.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        copies.append(current);
    }
    return copies;
}

AvatarCropPage::Drawable AvatarCropPage::drawableIn(const QImage& picture, const QList<QImage>& copies,
                                                    const QRectF& square, double pixels) {
    // The result points at the picture or into the list, so it is valid only while both stay
    // unchanged.
    Drawable drawable{&picture, square};
    for (const QImage& copy : copies) {
        // Computed from the real widths, since halving an odd width rounds down.
        const double scale = double(copy.width()) / picture.width();
        // Stopping at the first copy that is too small relies on the descending order. For a 3000
        // px square of a 4000 px wide picture shown 700 pixels wide, the copies offer 1500, 750
        // and 375, so the 1000 px wide copy is used.
        if (square.width() * scale < pixels)
            break;
        drawable = {&copy, QRectF(square.topLeft() * scale, square.size() * scale)};
    }
    return drawable;
}

QByteArray AvatarCropPage::renderSquare(const QImage& picture, const QRectF& square) {
    if (picture.isNull() || square.isEmpty())
        return {};
    QImage out(kOutputSide, kOutputSide, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded. The whole square is drawn;
        // the circular mask is not part of the result.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(QRectF(0, 0, kOutputSide, kOutputSide), picture, square);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "png");
    if (!writer.write(out))
        return {};
    return png;
}

void AvatarCropPage::beginGesture(QPointF focal) {
    // Updates are computed from this snapshot and not from the previous move. Clamping therefore
    // does not accumulate: after a drag beyond the edge and back, the picture is under the pointer
    // again.
    startZoom_ = zoom_;
    startCentre_ = centre_;
    startFocal_ = focal;
}

void AvatarCropPage::updateGesture(double scale, QPointF focal) {
    if (!decoded())
        return;
    zoom_ = std::clamp(startZoom_ * scale, 1.0, kMaxZoom);
    // Picture pixels per view unit. With a shorter side of 3000, zoom 2 and a 350 px view it is
    // about 4.29, so dragging 35 px to the right moves the centre 150 picture pixels to the left.
    const double perView = std::min(image_.width(), image_.height()) / zoom_ / viewSide_;
    centre_ = constrained(image_.size(), zoom_, startCentre_ - (focal - startFocal_) * perView);
    view_->update();
    Q_EMIT changed();
}

void AvatarCropPage::zoomAbout(double factor, QPointF focal) {
    if (!decoded())
        return;
    const double shortSide = std::min(image_.width(), image_.height());
    const QPointF fromCentre = focal - QPointF(viewSide_ / 2, viewSide_ / 2);
    // The picture point under the pointer, which must be found with the old zoom, before the next
    // line changes it. With a shorter side of 3000, a 300 px view, zoom 1 and centre x 2000, a
    // pointer 75 px right of the middle is over x 2750.
    const QPointF under = centre_ + fromCentre * (shortSide / zoom_ / viewSide_);
    zoom_ = std::clamp(zoom_ * factor, 1.0, kMaxZoom);
    // Places the centre so that the point keeps its distance from the middle at the new zoom:
    // continuing with factor 2, 2750 - 75 * 5 = 2375. Near the picture's edges the clamping wins
    // and the point may shift.
    centre_ = constrained(image_.size(), zoom_, under - fromCentre * (shortSide / zoom_ / viewSide_));
    view_->update();
    Q_EMIT changed();
}

QFuture<void> AvatarCropPage::save() {
    // Without a picture, or while a save is running, the caller gets a finished future and nothing
    // is started.
    if (!decoded() || saving_)
        return engine::readyFuture();
    return AvatarCropSteps::save(this);
}

void AvatarCropPage::refresh() {
    auto* status = static_cast<MessageLine*>(status_);
    // After a failed decode the picture stays null, so this line remains visible with the error
    // and the use button stays disabled; going back is what is left.
    status->setText(decodeError_ ? *decodeError_ : QStringLiteral("画像を読み込んでいます…"));
    status_->setVisible(!decoded());
    view_->setVisible(decoded());
    auto* error = static_cast<MessageLine*>(errorLine_);
    error->setText(error_.value_or(QString()));
    errorLine_->setVisible(decoded() && error_);
    use_->setText(saving_ ? QStringLiteral("保存中…") : QStringLiteral("この範囲を使う"));
    use_->setEnabled(decoded() && !saving_);
    // Must follow the visibility changes above, because place() reserves room for the error line
    // only while it is visible.
    place();
    update();
    view_->update();
    Q_EMIT changed();
}

void AvatarCropPage::place() {
    topBar_->setGeometry(0, 0, width(), kTopBarHeight);
    // The layout works upwards from the bottom: a 24 px margin, the 52 px button, a 16 px gap,
    // then 40 px for an error if shown. The view is centred in what remains below the top bar. At
    // 390 x 800 without an error, the button starts at 724 and a 350 px view at (20, 215).
    const int buttonTop = height() - 24 - 52;
    use_->setGeometry(24, buttonTop, std::max(0, width() - 48), 52);
    const int errorHeight = errorLine_->isVisible() ? 40 : 0;
    errorLine_->setGeometry(0, buttonTop - 16 - errorHeight, width(), errorHeight);
    const double areaTop = kTopBarHeight;
    const double areaBottom = buttonTop - 16 - errorHeight;
    const double availableHeight = std::max(0.0, areaBottom - areaTop);
    viewSide_ = viewSideFor(width(), availableHeight);
    const int side = int(std::round(viewSide_));
    view_->setGeometry(int((width() - side) / 2), int(areaTop + (availableHeight - side) / 2), side, side);
    // Shares the area with the view; refresh() shows one or the other depending on whether a
    // picture is decoded.
    status_->setGeometry(0, int(areaTop), width(), int(availableHeight));
    if (decoded())
        centre_ = constrained(image_.size(), zoom_, centre_);
}

void AvatarCropPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(settingsCanvas(this)));
}

void AvatarCropPage::resizeEvent(QResizeEvent*) { place(); }

void AvatarCropPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        notesPopSheet(this, {});
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- The painter and the view ----------------------------------------------------------------

void AvatarCropPainter::paint(QPainter& painter, const QImage& picture, const QRectF& square, double side) {
    const QRectF box(0, 0, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(box, picture, square);
    QPainterPath outside;
    // With the odd-even rule a point inside the circle lies in both shapes and is left out, so
    // only the corners are darkened.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(box);
    outside.addEllipse(box);
    painter.fillPath(outside, QColor(0, 0, 0, 140));
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 px pen extends 1 px to either side of its line, so the inset keeps the ring from being
    // cut off at the view's edge.
    painter.drawEllipse(box.adjusted(1, 1, -1, -1));
    painter.restore();
}

AvatarCropView::AvatarCropView(AvatarCropPage* page) : QWidget(page), page_(page) {
    setObjectName(QStringLiteral("avatar-crop-view"));
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

void AvatarCropView::paintEvent(QPaintEvent*) {
    if (!page_->decoded())
        return;
    QPainter painter(this);
    // Device pixels decide which copy is sharp enough: a 350 px view on a 2x screen asks for 700.
    const AvatarCropPage::Drawable drawable = page_->drawableFor(page_->sourceSquare(), width() * devicePixelRatioF());
    AvatarCropPainter::paint(painter, *drawable.image, drawable.square, width());
}

void AvatarCropView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    page_->beginGesture(event->position());
}

void AvatarCropView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        page_->updateGesture(1, event->position());
}

void AvatarCropView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    // Applies the release position as the last step of the drag, in case it differs from that of
    // the last move event.
    page_->updateGesture(1, event->position());
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

void AvatarCropView::wheelEvent(QWheelEvent* event) {
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas, as trackpads send them, take precedence over wheel angles, where 120 units
    // make one notch. One notch zooms by 1.15 and five by about 2; a purely horizontal scroll
    // changes nothing.
    const double notches = !pixels.isNull() ? pixels.y() / 120.0 : event->angleDelta().y() / 120.0;
    if (notches != 0)
        page_->zoomAbout(std::pow(1.15, notches), event->position());
    event->accept();
}

bool AvatarCropView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is the change since the previous event, so 0.1 zooms by 1.1 and
            // a negative value zooms out. Being incremental, it goes to zoomAbout() and needs no
            // beginGesture().
            page_->zoomAbout(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

// --- Opening ----------------------------------------------------------------------------------

QFuture<std::optional<QByteArray>> showAvatarCropPage(QWidget* context, QByteArray bytes) {
    series::SeriesNavigator* navigator = context ? series::SeriesNavigator::root(context) : nullptr;
    if (!navigator)
        return engine::readyFuture(std::optional<QByteArray>());
    // The result type must match the QByteArray that a successful save passes to notesPopSheet().
    return navigator->pushFor<QByteArray>(new series::SeriesPageRoute(
        [bytes = std::move(bytes)](series::SeriesRoute&) { return new AvatarCropPage(bytes); }));
}

}  // namespace notes
