/*
 * Lets the user pick the left or right writing hand and stores the choice together with a matching
 * pen dock. The setup widget holds the pending choice and hands it to two cards, which scale their
 * illustrations to show it and report taps back. Confirming changes the shared appearance store
 * first, then saves asynchronously and restores the old values if that fails; input is blocked
 * meanwhile. State changes go through refresh, which also lays out the widget by hand.
 * chooseWritingHand wraps the setup in a sheet route and completes a future once the route is
 * done.
 */
#include "aids/WritingHandSetup.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "design/GlassDialog.h"
#include "design/NotesCardHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");

QString handLabel(const QString& hand) { return hand == kLeft ? QStringLiteral("左利き") : QStringLiteral("右利き"); }

// The body style (14 px) at the text scale, bold or not.
QFont bodyFont(const QWidget* context, bool bold) {
    const series::TextStyle style = series::Theme::of(context).textTheme.bodyMedium;
    QFont font = context->font();
    // setPixelSize needs a positive size, hence the lower bound of 1. A 14 px style at text scale
    // 1.5 gives 21.
    font.setPixelSize(std::max(1, int(std::lround(style.size.value_or(14) * series::SeriesMedia::of(context).textScale))));
    font.setWeight(bold ? QFont::Bold : QFont::Weight(style.weight.value_or(400)));
    return font;
}

}  // namespace

// HandArtworkClipper ------------------------------------------------------------------------

QPainterPath HandArtworkClipper::clip(QSizeF box) {
    // The path is the box without its top right corner, measured on the centred square of side s.
    // In a 300 x 200 box the square starts at x = 50, so the cut begins at x = 50 + 154.7 = 204.7
    // and reaches down to y = 55.8.
    const double w = box.width();
    const double h = box.height();
    const double s = std::min(w, h);
    const double x = (w - s) / 2 + 485.0 / 627.0 * s;
    const double y = (h - s) / 2 + 175.0 / 627.0 * s;
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(x, 0);
    path.lineTo(x, y);
    path.lineTo(w, y);
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

// WritingHandIllustration ---------------------------------------------------------------------

WritingHandIllustration::WritingHandIllustration(bool left, QWidget* parent) : QWidget(parent), left_(left) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void WritingHandIllustration::setScale(double scale) {
    if (scale_ == scale)
        return;
    scale_ = scale;
    update();
}

QImage WritingHandIllustration::artwork() { return NotesIcon::assetImage(QLatin1String(kAsset)); }

void WritingHandIllustration::paint(QPainter& painter, QSizeF box, bool left, bool dark, QRgb tint) {
    const QImage art = artwork();
    const double side = std::min(box.width(), box.height());
    if (art.isNull() || side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps x to width - x. The artwork and the clip are both drawn under this transform, so for
    // the right hand the missing corner appears at the top left.
    if (!left) {
        painter.translate(box.width(), 0);
        painter.scale(-1, 1);
    }
    const QPainterPath clip = HandArtworkClipper::clip(box);
    QRectF square((box.width() - side) / 2, (box.height() - side) / 2, side, side);
    // Only the image is shifted; the clip above was computed from the unshifted square and stays
    // where it is.
    square.translate(0, -kLift / kArtworkUnits * side);
    // Drawn through a texture brush filling the clip: an anti-aliased edge. The layer is
    // the same for both hands (the mirroring is the painter's) and for every step of the
    // scale animation, so it is drawn again only when the box, the ratio or the tint change.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    struct Layer {
        qint64 art = 0;
        QSizeF box;
        qreal ratio = 0;
        bool dark = false;
        QRgb tint = 0;
        QImage image;
    };
    // One entry shared by all illustrations, without a lock, so painting has to stay on one
    // thread. Two cards of equal size and theme reuse it; differing boxes would replace each
    // other's layer at each paint.
    static Layer cached;
    // The tint counts only in dark mode, because the light layer never uses it. The image's cache
    // key catches a changed artwork.
    if (cached.image.isNull() || cached.art != art.cacheKey() || cached.box != box || cached.ratio != ratio ||
        cached.dark != dark || (dark && cached.tint != tint)) {
        QImage layer(QSize(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter below works in logical units: a 150 x 150 box at ratio 2
        // has 300 x 300 pixels, yet square and box need no conversion.
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            // The inner block ends this painter before the layer is moved into the cache; an image
            // must not be moved while it is being painted on.
            QPainter p(&layer);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(square, art);
            if (dark) {
                // SourceIn keeps the fill only where the artwork has alpha, so its own colours
                // give way to the tint while its shape and soft edges remain.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(QRectF(QPointF(), box), QColor::fromRgba(tint));
            }
        }
        cached = Layer{art.cacheKey(), box, ratio, dark, tint, std::move(layer)};
    }
    QBrush brush(cached.image);
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.fillPath(clip, brush);
    painter.restore();
}

void WritingHandIllustration::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    // The two translations make the scaling work about the centre. Without them the drawing would
    // drift from the top left corner as scale_ changes.
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    paint(painter, size(), left_, theme.isDark(), theme.colorScheme.onSurface);
}

// WritingHandCard ------------------------------------------------------------------------------

WritingHandCard::WritingHandCard(const QString& hand, QWidget* parent)
    : QWidget(parent), hand_(hand), illustration_(new WritingHandIllustration(hand == kLeft, this)),
      scaleKey_(new QWidget(this)), scale_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("writing-hand-") + hand);
    scaleKey_->setObjectName(QStringLiteral("writing-hand-scale-") + hand);
    // Lets clicks on the illustration area fall through to the card, which does the tap handling.
    scaleKey_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // From here on the illustration's geometry is relative to scaleKey_, which is why resizeEvent
    // places it at the origin.
    illustration_->setParent(scaleKey_);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(handLabel(hand));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    scale_->setEasingCurve(series::SeriesCurves::easeInOutCubic());
    connect(scale_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { illustration_->setScale(value.toDouble()); });
}

WritingHandCard::~WritingHandCard() { scale_->stop(); }

double WritingHandCard::illustrationScale() const { return illustration_->scale(); }

// Both cards must be given the same value, which keeps at most one of them marked. No choice means
// scale 1 for both; otherwise the chosen card goes to kSelectedScale and the other to kOtherScale.
void WritingHandCard::setChoice(const std::optional<QString>& chosen) {
    chosen_ = chosen && *chosen == hand_;
    const double target = !chosen ? 1.0 : chosen_ ? kSelectedScale : kOtherScale;
    // Stopping first leaves the illustration at its current scale, and a new run starts from
    // there, so changing the choice in mid-animation causes no jump.
    scale_->stop();
    const int ms = series::SeriesMotion::duration(kScaleMs);
    // A zero duration, or a target already reached, is applied directly without starting the
    // animation.
    if (ms == 0 || illustration_->scale() == target) {
        illustration_->setScale(target);
    } else {
        scale_->setStartValue(illustration_->scale());
        scale_->setEndValue(target);
        scale_->setDuration(ms);
        scale_->start();
    }
    update();
}

// Square between the limits: a width of 100 gives 120, 160 gives 160 and 220 gives 200.
// heightForWidth, resizeEvent and paintEvent share this function, so the label row stays below the
// picture.
int WritingHandCard::illustrationHeight(int cardWidth) { return std::clamp(cardWidth, 120, 200); }

int WritingHandCard::heightForWidth(int width) const { return illustrationHeight(width) + kRowGap + kRowHeight; }

void WritingHandCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect box(0, 0, width(), illustrationHeight(width()));
    scaleKey_->setGeometry(box);
    illustration_->setGeometry(QRect(QPoint(), box.size()));
}

// QWidget ignores a press by default, which would pass it to the parent. Accepting it makes the
// card receive the matching release.
void WritingHandCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void WritingHandCard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release outside the card is no tap, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        Q_EMIT tapped();
}

void WritingHandCard::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = bodyFont(this, chosen_);
    const QString label = handLabel(hand_);
    const double labelWidth = QFontMetricsF(font).horizontalAdvance(label);
    constexpr double kMark = 20;
    constexpr double kMarkGap = 8;
    const double rowTop = illustrationHeight(width()) + kRowGap;
    // Mark and label are centred as one group, measured in the font in use. With a width of 200
    // and a label of 60 the group is 88 wide and the mark starts at 56.
    const double rowWidth = kMark + kMarkGap + labelWidth;
    const QRectF mark((width() - rowWidth) / 2, rowTop + (kRowHeight - kMark) / 2, kMark, kMark);
    const QColor primary = QColor::fromRgba(theme.colorScheme.primary);
    if (chosen_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawEllipse(mark);
        QPainterPath tick;
        tick.moveTo(mark.left() + 5.5, mark.center().y() + 0.5);
        tick.lineTo(mark.left() + 8.8, mark.center().y() + 3.8);
        tick.lineTo(mark.right() - 5, mark.center().y() - 3.5);
        painter.setPen(QPen(QColor::fromRgba(theme.colorScheme.onPrimary), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(QColor::fromRgba(theme.colorScheme.outline), 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the outer half of the 2 wide pen inside the mark's box, so the ring
        // is as large as the filled disc.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
    painter.setPen(QColor::fromRgba(theme.colorScheme.onSurface));
    painter.setFont(font);
    painter.drawText(QRectF(mark.right() + kMarkGap, rowTop, labelWidth + 2, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
}

// WritingHandSetup -----------------------------------------------------------------------------

WritingHandSetup::WritingHandSetup(WritingHandSetupOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)),
      store_(options_.appearance ? options_.appearance : &NotesAppearance::instance()), selected_(store_->handedness) {
    setObjectName(QStringLiteral("writing-hand-setup"));
    QPointer<WritingHandSetup> self(this);
    std::function<void()> close;
    // On first launch the close callback stays empty and no cancel button is made below, so
    // cancel_ has to be tested before use.
    if (!options_.firstLaunch)
        close = [self] {
            if (self)
                notesPopSheet(self);
        };
    header_ = new NotesCardHeader(QStringLiteral("利き手設定"), close, QStringLiteral("設定を閉じる"), this);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    QPalette clear = scroll_->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    scroll_->setPalette(clear);
    // Created without a parent; scroll_ takes ownership in setWidget.
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("writing-hand-content"));
    content_->setAutoFillBackground(false);
    left_ = new WritingHandCard(kLeft, content_);
    right_ = new WritingHandCard(kRight, content_);
    for (WritingHandCard* card : {left_, right_}) {
        connect(card, &WritingHandCard::tapped, this, [this, card] {
            if (!saving_)
                select(card->hand());
        });
    }
    errorLabel_ = new QLabel(content_);
    errorLabel_->setObjectName(QStringLiteral("writing-hand-error"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    scroll_->setWidget(content_);

    confirm_ = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("この向きではじめる"), this);
    confirm_->setObjectName(QStringLiteral("writing-hand-confirm"));
    confirm_->setMinimumButtonHeight(kButtonHeight);
    connect(confirm_, &QAbstractButton::clicked, this, &WritingHandSetup::confirm);
    if (!options_.firstLaunch) {
        cancel_ = new NotesActionButton(NotesActionButton::Kind::Text, QStringLiteral("キャンセル"), this);
        cancel_->setObjectName(QStringLiteral("writing-hand-cancel"));
        connect(cancel_, &QAbstractButton::clicked, this, [self] {
            if (self && !self->saving_)
                notesPopSheet(self);
        });
    }
    // A hand already in the store is preselected, so confirming is possible without a tap. With
    // none stored, the button stays disabled until a card is chosen.
    left_->setChoice(selected_);
    right_->setChoice(selected_);
    refresh();
}

WritingHandSetup::~WritingHandSetup() = default;

// The factory returns a widget without a parent, so whoever calls it has to take ownership.
void WritingHandSetup::install() {
    setWritingHandSetupFactory([](const WritingHandSetupOptions& options) { return new WritingHandSetup(options); });
}

WritingHandCard* WritingHandSetup::card(const QString& hand) const {
    return hand == kLeft ? left_ : hand == kRight ? right_ : nullptr;
}

void WritingHandSetup::select(const QString& hand) {
    // Unknown hands are ignored, and the choice cannot change during a save, so what the cards
    // show stays equal to what is being stored.
    if (saving_ || (hand != kLeft && hand != kRight))
        return;
    selected_ = hand;
    left_->setChoice(selected_);
    right_->setChoice(selected_);
    refresh();
}

double WritingHandSetup::contentShift(bool firstLaunch, double extraOffset, double textScale, double safeTop,
                                      double safeBottom) {
    // A positive result moves the content down. At text scale 1, with no offset or insets, first
    // launch gives (84 - 52 - 12) / 2 = 10 and later use gives 34. At scale 1.2, 25.2 exceeds 22,
    // so c is 64 and first launch gives 4.
    const double c = 21 * textScale > 22 ? 64 : 52;
    return ((firstLaunch ? 84 : 132) - c - 12) / 2 - extraOffset / 2 - (safeTop - safeBottom) / 2;
}

void WritingHandSetup::mirrorPenDock(NotesAppearance& store, const std::optional<QString>& previousHand,
                                     const QString& newHand) {
    // No previous hand counts as right-handed, so a first choice of right changes nothing and a
    // first choice of left mirrors. A dock at neither side keeps its edge and has its position
    // reflected, 0.25 becoming 0.75.
    const bool wasLeft = previousHand && *previousHand == kLeft;
    if (wasLeft == (newHand == kLeft))
        return;
    if (store.penDock == kLeft)
        store.penDock = kRight;
    else if (store.penDock == kRight)
        store.penDock = kLeft;
    else
        store.penDockAlong = 1 - store.penDockAlong;
}

void WritingHandSetup::confirm() {
    if (saving_ || !selected_)
        return;
    saving_ = true;
    error_.clear();
    refresh();
    // The three values must be copied before the store is changed, since mirrorPenDock overwrites
    // the dock and the failure branch needs them all.
    const std::optional<QString> previousHand = store_->handedness;
    const QString previousDock = store_->penDock;
    const double previousAlong = store_->penDockAlong;
    store_->handedness = *selected_;
    mirrorPenDock(*store_, previousHand, *selected_);
    QPointer<WritingHandSetup> self(this);
    NotesAppearance* store = store_;
    // The store is captured separately from the guarded self, so a failed save is undone even if
    // the setup has been destroyed. The store must therefore outlive the save.
    engine::whenDone(store->update(), [self, store, previousHand, previousDock, previousAlong](QFuture<bool> done) {
        // failureOf comes first because QFuture::result rethrows a stored exception. A result of
        // false is treated as a failure as well.
        if (engine::failureOf(done) || !done.result()) {
            store->handedness = previousHand;
            store->penDock = previousDock;
            store->penDockAlong = previousAlong;
            if (!self)
                return;
            self->saving_ = false;
            // selected_ is kept, so the same choice can be confirmed again. The message stays
            // until the next confirm clears it.
            self->error_ = kSaveFailed;
            self->refresh();
            return;
        }
        if (!self)
            return;
        // The setup is unlocked before control leaves it, so it is usable again if onSaved keeps
        // it open. When onSaved is set, it takes the place of closing the sheet.
        self->saving_ = false;
        self->refresh();
        if (self->options_.onSaved)
            self->options_.onSaved();
        else
            notesPopSheet(self, true);
    });
}

// Derives the widgets' state from saving_, selected_ and error_, so it has to be called after any
// of them changes. The error label's text and font are set before place, which measures them.
void WritingHandSetup::refresh() {
    confirm_->setText(saving_ ? QStringLiteral("保存中…") : QStringLiteral("この向きではじめる"));
    confirm_->setAccessibleName(confirm_->text());
    confirm_->setEnabled(selected_.has_value() && !saving_);
    if (cancel_)
        cancel_->setEnabled(!saving_);
    left_->setEnabled(!saving_);
    right_->setEnabled(!saving_);
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    QPalette palette = errorLabel_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(series::Theme::of(this).colorScheme.error));
    errorLabel_->setPalette(palette);
    errorLabel_->setFont(bodyFont(this, false));
    place();
}

// place depends on the SeriesMedia found for this widget, which can differ under a new parent even
// when the size stays the same and no resize event follows.
bool WritingHandSetup::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        place();
    return QWidget::event(event);
}

void WritingHandSetup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void WritingHandSetup::place() {
    const int w = width();
    const int h = height();
    const int headerHeight = header_->sizeHint().height();
    header_->setGeometry(0, 0, w, headerHeight);

    // The buttons are stacked upwards from the bottom edge, and what is left under the header goes
    // to the scroll area. Without a cancel button, confirm takes the lowest place.
    int bottom = h - kPadding;
    if (cancel_) {
        cancel_->setGeometry(kPadding, bottom - kButtonHeight, std::max(0, w - 2 * kPadding), kButtonHeight);
        bottom -= kButtonHeight + 8;
    }
    confirm_->setGeometry(kPadding, bottom - kButtonHeight, std::max(0, w - 2 * kPadding), kButtonHeight);
    bottom -= kButtonHeight + 16;
    const int areaHeight = std::max(0, bottom - headerHeight);
    const int inner = std::max(1, w - 2 * kPadding);
    scroll_->setGeometry(kPadding, headerHeight, inner, areaHeight);

    // The content: a spacer as high as the bold label (at least 20) plus 16, the cards,
    // then the error text.
    const double spacer = std::max(20.0, QFontMetricsF(bodyFont(this, true)).height()) + 16;
    const int cardWidth = std::max(1, std::min(220, (inner - kCardGap) / 2));
    const int cardHeight = left_->heightForWidth(cardWidth);
    // Includes the gap of 12 above the text, which is taken off again when the label is placed.
    const int errorHeight = error_.isEmpty() ? 0 : 12 + errorLabel_->heightForWidth(inner);
    const int contentHeight = int(std::ceil(spacer)) + cardHeight + errorHeight;
    const series::SeriesMedia media = series::SeriesMedia::of(this);
    const double shift = contentShift(options_.firstLaunch, options_.extraOffset, media.textScale, media.padding.top(),
                                      media.padding.bottom());
    // An area of 600 with content of 300 and a shift of 10 gives 150 + 10 = 160. An area of 200
    // would give -40, so the content starts at 0 and, being 300 high, scrolls.
    const int top = std::max(0, int(std::lround((areaHeight - contentHeight) / 2.0 + shift)));
    content_->resize(inner, std::max(areaHeight, top + contentHeight));
    const int rowWidth = 2 * cardWidth + kCardGap;
    const int cardsTop = top + int(std::ceil(spacer));
    left_->setGeometry((inner - rowWidth) / 2, cardsTop, cardWidth, cardHeight);
    right_->setGeometry((inner - rowWidth) / 2 + cardWidth + kCardGap, cardsTop, cardWidth, cardHeight);
    if (errorHeight > 0)
        errorLabel_->setGeometry(0, cardsTop + cardHeight + 12, inner, errorHeight - 12);
}

// chooseWritingHand ------------------------------------------------------------------------------

QFuture<void> chooseWritingHand(QWidget* context, bool firstLaunch, NotesAppearance* appearance) {
    auto promise = engine::startedPromise<void>();
    series::SeriesNavigator* navigator = context ? series::SeriesNavigator::root(context) : nullptr;
    // Without a navigator the future is returned already finished, so a caller waiting on it is
    // not left hanging.
    if (!navigator) {
        promise->finish();
        return promise->future();
    }
    NotesAppearance* store = appearance ? appearance : &NotesAppearance::instance();
    series::SeriesRoute* route = notesFormSheetRoute(
        context,
        [firstLaunch, store] {
            auto* setup = new WritingHandSetup({.firstLaunch = firstLaunch,
                                                .embedded = false,
                                                .extraOffset = 0,
                                                .appearance = store,
                                                .onSaved = {}});
            return notesAdaptiveDialog(new NotesSettingsCardSize(setup), {.elevation = 0, .radius = 16});
        },
        !firstLaunch);
    if (firstLaunch)
        route->setPopGuard([] { return false; });
    // The route's result is dropped: the future finishes after a save and after a cancel alike,
    // and the caller has to read the chosen hand from the store.
    engine::whenDone(navigator->push(route), [promise](QFuture<QVariant>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
