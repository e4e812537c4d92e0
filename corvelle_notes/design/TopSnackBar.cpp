/*
 * Builds a message card, slides it in, and takes it out again after a timeout, an upward swipe or
 * a call to dismiss(). A single controller value, 0 for hidden and 1 for in place, drives both
 * slides, and the drag offset is added to it. Both meet in placeIn(), which the overlay entry's
 * layout callback uses to place the card, so a change of either must be followed by moved() to be
 * seen. The removal callback runs once, when the exit animation has reached 0, and it ends the
 * life of the view.
 */
#include "design/TopSnackBar.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr QRgb kShadowColor = 0x24000000;
constexpr double kShadowOffset = 6;
constexpr double kShadowBlur = 18;

QFont messageFont(const QWidget* context) {
    QFont f = context->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    return f;
}

}  // namespace

// Takes the content and action over, wires the controller, timer and drag, and then starts the
// slide and the timeout. The view is not in the overlay yet at this point, so the first placement
// comes from the insertion in showTopSnackBar().
TopSnackBarView::TopSnackBarView(const TopSnackBar& bar, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), remove_(std::move(remove)) {
    setObjectName(QStringLiteral("top-snack-bar"));
    const series::Theme theme = series::Theme::of(parent);
    const QColor text = QColor::fromRgba(theme.colorScheme.onSurface);
    content_ = bar.content;
    if (!content_) {
        auto* label = new QLabel(bar.message);
        label->setWordWrap(true);
        label->setFont(messageFont(this));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
        content_ = label;
    }
    // Parenting hands ownership to the view, for a caller's content widget as well as for the
    // label made here.
    content_->setParent(this);
    action_ = bar.action;
    if (action_)
        action_->setParent(this);

    controller_.setFollowsReducedMotion(false);
    connect(&controller_, &series::AnimatedValueBase::changed, this, &TopSnackBarView::moved);
    // The entry animation ends here too, so both the flag and the value are tested before the card
    // is removed. The callback is moved to a local first: removal destroys this view and its
    // members, and the function object has to outlive its own call.
    connect(&controller_, &series::AnimatedValueBase::finished, this, [this] {
        if (dismissing_ && controller_.value() <= 0 && remove_) {
            auto remove = std::move(remove_);
            remove_ = nullptr;
            remove();  // deletes this view
        }
    });

    timer_ = series::GestureTimer::create(this);
    connect(timer_, &series::GestureTimer::timeout, this, &TopSnackBarView::dismiss);

    drag_ = new series::DragRecognizer(series::DragRecognizer::Axis::Vertical, this);
    series::PointerArea::attach(this)->addRecognizer(drag_);
    connect(drag_, &series::DragRecognizer::dragStart, this, [this] { dragStart(); });
    connect(drag_, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& details) { dragUpdate(details.delta.y()); });
    connect(drag_, &series::DragRecognizer::dragEnd, this, [this] { dragEnd(); });
    connect(drag_, &series::DragRecognizer::dragCancel, this, [this] { dragEnd(); });

    // The slide and the timeout start together, so the display time includes the 220 ms of the
    // entry. A duration of 0 or less becomes 3000 ms.
    controller_.animateTo(1.0, kEnterMs, series::SeriesCurves::linear());
    startTimer(bar.durationMs <= 0 ? kZeroDurationMs : bar.durationMs);
}

TopSnackBarView::~TopSnackBarView() { timer_->stop(); }

double TopSnackBarView::slide() const {
    const double t = std::clamp(controller_.value(), 0.0, 1.0);
    // In along an ease-out cubic, back out along an ease-in cubic.
    return dismissing_ ? series::SeriesCurves::easeInCubic().valueForProgress(t)
                       : series::SeriesCurves::easeOutCubic().valueForProgress(t);
}

// Takes the paddings, and the action with its gap, off the width before asking the content for its
// height. For a width of 360 and an action 60 wide, the content gets 360 - 32 - 60 - 8 = 260.
// resizeEvent() must split the width the same way, or wrapped text would not fit the height given
// here.
int TopSnackBarView::heightForWidth(int width) const {
    int inner = std::max(0, width - 2 * kPaddingH);
    int actionHeight = 0;
    if (action_) {
        const QSize hint = action_->sizeHint();
        inner = std::max(0, inner - hint.width() - kActionGap);
        actionHeight = hint.height();
    }
    const int contentHeight = content_->hasHeightForWidth() ? content_->heightForWidth(inner)
                                                            : content_->sizeHint().height();
    return std::max(contentHeight, actionHeight) + 2 * kPaddingV;
}

QSize TopSnackBarView::sizeHint() const {
    const int w = 360;
    return QSize(w, heightForWidth(w));
}

// Side insets are rounded before the width is taken, and the height follows from that width. With
// no padding and a card 46 high, the hidden distance is 1.15 * 56 = 64.4, so at slide 0 the top
// lies at 10 - 64.4 = -54.4 and the whole card is above the host.
QRect TopSnackBarView::placeIn(QSize host, const QMarginsF& padding) const {
    const int left = int(std::lround(padding.left())) + kMarginSide;
    const int right = int(std::lround(padding.right())) + kMarginSide;
    const int width = std::max(0, host.width() - left - right);
    const int height = heightForWidth(width);
    // The slide moves the card and its top margin 1.15 times their height above.
    const double hidden = kSlideFactor * (height + kMarginTop);
    const double y = padding.top() + kMarginTop + dragOffset_ - (1.0 - slide()) * hidden;
    return QRect(left, int(std::lround(y)), width, height);
}

// timerMs_ keeps its last value after a stop, so the timer itself is asked whether it still
// counts.
int TopSnackBarView::pendingTimeoutMs() const { return timer_->isActive() ? timerMs_ : 0; }

bool TopSnackBarView::timerActive() const { return timer_->isActive(); }

void TopSnackBarView::startTimer(int ms) {
    timerMs_ = ms;
    timer_->start(ms);
}

// Holds the timeout back while the finger is down; dragEnd() either starts a new one or dismisses
// the card.
void TopSnackBarView::dragStart() { timer_->stop(); }

// Adds upward steps, which are negative, down to a limit of -120. A step that changes nothing,
// such as one at the limit, causes no new layout.
void TopSnackBarView::dragUpdate(double dy) {
    // Only upward movement counts: the card never follows the finger back down.
    if (dy >= 0 || dismissing_)
        return;
    const double offset = std::clamp(dragOffset_ + dy, -kMaxPull, 0.0);
    if (offset == dragOffset_)
        return;
    dragOffset_ = offset;
    moved();
}

// Also serves a cancelled drag. An offset of -20 is short of the 24 needed, so the card returns to
// its place and gets a fresh 2000 ms; at -24 or beyond it is dismissed.
void TopSnackBarView::dragEnd() {
    if (dismissing_)
        return;
    if (dragOffset_ > -kDismissPull) {
        dragOffset_ = 0;
        moved();
        startTimer(kAfterDragMs);
    } else {
        dismiss();
    }
}

// Repeated calls are harmless: the flag stops those during the exit, and the empty callback stops
// those after it. The drag offset is kept, so the card leaves from where the finger let it go.
void TopSnackBarView::dismiss() {
    if (dismissing_ || !remove_)
        return;
    dismissing_ = true;
    timer_->stop();
    // The exit runs the controller back; slide() eases it with the ease-in curve.
    controller_.animateTo(0.0, kExitMs, series::SeriesCurves::linear());
}

// Finds the entry that holds this view and has it laid out again, which calls placeIn() with the
// current slide and offset. Before the view is inserted no entry matches and nothing happens.
void TopSnackBarView::moved() {
    if (auto* overlay = series::SeriesOverlay::of(parentWidget())) {
        for (series::SeriesOverlayEntry* entry : overlay->entries()) {
            if (entry->widget() == this) {
                entry->relayout();
                return;
            }
        }
    }
}

void TopSnackBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect inner = rect().adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
    int contentWidth = inner.width();
    if (action_) {
        const QSize hint = action_->sizeHint();
        contentWidth = std::max(0, contentWidth - hint.width() - kActionGap);
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge.
        // The action keeps its hinted size and is centred vertically.
        action_->setGeometry(inner.right() + 1 - hint.width(), inner.top() + (inner.height() - hint.height()) / 2,
                             hint.width(), hint.height());
    }
    content_->setGeometry(inner.left(), inner.top(), contentWidth, inner.height());
}

void TopSnackBarView::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel of inset puts the centre of the 1 pixel border on pixel centres and keeps all
    // of it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgba(theme.colorScheme.surface));
    painter.setPen(QPen(QColor::fromRgba(theme.dividerColor.value_or(theme.colorScheme.outlineVariant)), 1));
    painter.drawRoundedRect(card, kRadius, kRadius);
}

// Returns null when there is no root overlay. No view is made in that case, so the content and
// action are not taken over.
series::SeriesOverlayEntry* showTopSnackBar(QWidget* context, const TopSnackBar& bar) {
    series::SeriesOverlay* overlay = series::SeriesOverlay::root(context);
    if (!overlay)
        return nullptr;
    // The view needs its removal callback before the entry exists. Both share this holder, which
    // is filled after the insertion; the guarded pointer inside it turns null if the entry is
    // destroyed first.
    auto entryPointer = std::make_shared<QPointer<series::SeriesOverlayEntry>>();
    auto* view = new TopSnackBarView(
        bar,
        [entryPointer] {
            if (*entryPointer && (*entryPointer)->isInserted())
                (*entryPointer)->remove();
        },
        overlay->host());
    // The layout callback may be called after the view is gone, and then it returns an empty
    // rectangle.
    QPointer<TopSnackBarView> guard(view);
    series::SeriesOverlayEntry* entry = overlay->insert(
        view, {.layout = [guard](QSize host, const series::SeriesMedia& media) {
                   return guard ? guard->placeIn(host, media.padding) : QRect();
               }});
    *entryPointer = entry;
    // The shadow reaches beyond the card's rectangle, where the widget cannot paint, so the entry
    // draws it from the card's geometry.
    entry->setDecoration([](QPainter& painter, const QRect& geometry) {
        series::SeriesShadow::paint(painter,
                                    series::ShadowStyle::roundedRect(QRectF(geometry), TopSnackBarView::kRadius,
                                                                     QColor::fromRgba(kShadowColor),
                                                                     QPointF(0, kShadowOffset), kShadowBlur));
    });
    return entry;
}

}  // namespace notes
