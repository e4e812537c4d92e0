/*
 * Places a timer bar and its edge handle over an area, and turns pointer events on the bar into a
 * drag, a slide back into bounds or a tuck behind an edge. The event filter feeds the drag
 * methods; those change the offset or the model's dock, and relayout derives both widgets' places
 * from that state. Tucking and restoring go through the model, whose changed signal leads back to
 * relayout, so the view also follows a dock set elsewhere. Three animations drive the bar's place,
 * its blur and the handle's opacity, while refreshMask keeps the pointer region in step.
 */
#include "coach/DraggableStudyTimer.h"

#include "coach/NotesStudyBar.h"
#include "coach/StudyIcons.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/motion/SeriesMotion.h"

#include <QEasingCurve>
#include <QGraphicsBlurEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// std::clamp without its precondition: the lower bound wins when the bounds cross.
double bound(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// Only movement in this many milliseconds before the release counts towards its velocity, so a
// long drag that ends at rest gives no fling.
constexpr int kVelocityWindowMs = 100;
// Pixels a press on the handle must exceed towards the area before it becomes a pull; exactly 12
// is not yet one.
constexpr double kPullSlop = 12;

}  // namespace

// Pure geometry, with no widget state. For a 400 x 800 area and safeTop 20 the width is 376, top
// runs from 28 to 660 and maxLeft is 12. Without an offset the bar is centred at left 12, top 146;
// tucked it lies at -380 or 404, and while dragged left may run from -352 to 376, which keeps 24
// px in view.
StudyTimerLayout StudyTimerLayout::of(QSizeF area, double safeTop, std::optional<QPointF> offset,
                                      std::optional<StudyTimerDock> tuck, bool dragging) {
    const double a = area.width();
    const double h = area.height();
    StudyTimerLayout l;
    // Leaves 12 px at each side up to a width of 380. An area of 24 px or less gives 0, and
    // relayout then hides the bar.
    l.width = bound(a - 24, 0, 380);
    l.minTop = safeTop + 8;
    // In a short area the lowest place falls back to the highest, which pins the bar: a height of
    // 150 with safeTop 20 gives max(10, 28) = 28.
    l.maxTop = std::max(h - 140, l.minTop);
    l.maxLeft = std::max(a - l.width - 12, 12.0);
    const QPointF free = offset.value_or(QPointF((a - l.width) / 2, safeTop + 126));
    // The dock's stored top is clamped again, because this area need not have the height it was
    // set for.
    l.top = bound(tuck ? tuck->top : free.y(), l.minTop, l.maxTop);
    if (tuck)
        l.left = tuck->left ? -l.width - 4 : a + 4;
    else if (dragging)
        l.left = bound(free.x(), -l.width + 24, a - 24);
    else
        l.left = bound(free.x(), 12, l.maxLeft);
    return l;
}

// --- StudyTimerHandle ---------------------------------------------------------------------

StudyTimerHandle::StudyTimerHandle(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("study-timer-handle"));
    setToolTip(QStringLiteral("学習タイマーを戻す"));
    setAccessibleName(QStringLiteral("学習タイマーを戻す"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
}

void StudyTimerHandle::setLeftEdge(bool left) {
    if (left_ != left) {
        left_ = left;
        update();
    }
}

void StudyTimerHandle::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

// Re-arms the pull for this press. The base class still handles it, so a plain tap ends in
// clicked, which is connected to the same restore.
void StudyTimerHandle::mousePressEvent(QMouseEvent* event) {
    pressAt_ = event->globalPosition();
    pulled_ = false;
    QAbstractButton::mousePressEvent(event);
}

void StudyTimerHandle::mouseMoveEvent(QMouseEvent* event) {
    // Signed distance from the press: on the left edge a move from x 10 to 23 gives 13 and pulls,
    // on the right edge it takes less than -12. The pulled_ flag limits this to one signal per
    // press.
    const double dx = event->globalPosition().x() - pressAt_.x();
    // A horizontal pull into the area restores the bar, as a tap does.
    if (!pulled_ && (left_ ? dx > kPullSlop : dx < -kPullSlop)) {
        pulled_ = true;
        setDown(false);
        Q_EMIT pulledIn();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void StudyTimerHandle::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    // Insets three sides by 2 px and leaves the outer one flush: at the left edge the box spans x
    // 0 to 34 and y 2 to 86, which leaves room for the shadow below.
    const QRectF box = QRectF(rect()).adjusted(left_ ? 0 : 2, 2, left_ ? -2 : 0, -2);
    // Rounded on the inner corners only: the outer side is flush with the edge.
    constexpr double r = 16;
    QPainterPath path;
    if (left_) {
        path.moveTo(box.topLeft());
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.right(), box.bottom() - r);
        path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
        path.lineTo(box.bottomLeft());
    } else {
        path.moveTo(box.topRight());
        path.lineTo(box.left() + r, box.top());
        path.quadTo(box.topLeft(), QPointF(box.left(), box.top() + r));
        path.lineTo(box.left(), box.bottom() - r);
        path.quadTo(box.bottomLeft(), QPointF(box.left() + r, box.bottom()));
        path.lineTo(box.bottomRight());
    }
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    // Two shadow passes under the body: alpha 28 shifted down 1 px, then alpha 14 shifted 2 px.
    // The second ends at y 88, the handle's full height.
    for (int i = 2; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 14 * i));
        painter.drawPath(path.translated(0, 3 - i));
    }
    painter.setBrush(QColor::fromRgba(isDown() ? scheme.surfaceContainerHigh : scheme.surface));
    painter.drawPath(path);
    paintStudyIcon(painter, left_ ? StudyIcon::ChevronRight : StudyIcon::ChevronLeft,
                   QRectF(box.center().x() - 11, box.center().y() - 11, 22, 22), QColor::fromRgba(scheme.onSurface));
}

// --- DraggableStudyTimer ------------------------------------------------------------------

DraggableStudyTimer::DraggableStudyTimer(NotesStudy* model, QWidget* parent)
    : QWidget(parent), model_(model ? model : NotesStudy::instance()), motion_(new QVariantAnimation(this)),
      blurMotion_(new QVariantAnimation(this)), fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("floating-study-timer"));
    setAttribute(Qt::WA_TranslucentBackground);
    bar_ = new NotesStudyBar(model_, false, this);
    bar_->setObjectName(QStringLiteral("floating-study-bar"));
    // The filter sees the bar's pointer events before the bar does, so the drag needs nothing from
    // the bar itself.
    bar_->installEventFilter(this);
    bar_->hide();
    handle_ = new StudyTimerHandle(this);
    handle_->hide();
    connect(handle_, &QAbstractButton::clicked, this, &DraggableStudyTimer::restore);
    connect(handle_, &StudyTimerHandle::pulledIn, this, &DraggableStudyTimer::restore);

    motion_->setEasingCurve(QEasingCurve::OutCubic);
    // shown_ keeps the exact point of the slide while the widget takes the rounded one. The mask
    // has to follow each step, or the moving bar would be clipped to its old place.
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toPointF();
        bar_->move(shown_.toPoint());
        refreshMask();
    });
    connect(motion_, &QVariantAnimation::finished, this, &DraggableStudyTimer::slideEnded);
    connect(blurMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setSigma(value.toDouble(), false);
    });
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { handle_->setOpacity(value.toDouble()); });
    // Runs at the end of a fade in as well as a fade out; only the latter leaves the opacity at 0
    // and hides the handle.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (handle_->opacity() <= 0) {
            handle_->hide();
            refreshMask();
        }
    });
    clock_.start();

    // A tuck that exists already (another editor's) shows at once: the handle, no bar.
    if (model_) {
        // Set before the first relayout, so that modelChanged sees no new tuck later and
        // fadeHandle shows the handle without a fade.
        shownTuck_ = model_->timerDock();
        hidden_ = shownTuck_.has_value();
        if (shownTuck_) {
            lastEdge_ = shownTuck_->left;
            sigma_ = 0;
        }
        connect(model_, &NotesStudy::changed, this, &DraggableStudyTimer::modelChanged);
    }
    relayout(false);
}

DraggableStudyTimer::~DraggableStudyTimer() {
    motion_->stop();
    blurMotion_->stop();
    fade_->stop();
}

void DraggableStudyTimer::setSafeTop(double top) {
    if (safeTop_ == top)
        return;
    safeTop_ = top;
    relayout(false);
}

// Computed afresh on each call. The clamping depends on dragging_ and offset_, so callers change
// those first and read the layout afterwards.
StudyTimerLayout DraggableStudyTimer::layout() const {
    return StudyTimerLayout::of(QSizeF(size()), safeTop_, offset_, model_ ? model_->timerDock() : std::nullopt,
                                dragging_);
}

void DraggableStudyTimer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
}

// Compares the dock with the one last shown to tell a tuck or restore, which slides and blurs,
// from other study changes, which only need a plain relayout.
void DraggableStudyTimer::modelChanged() {
    const std::optional<StudyTimerDock> tuck = model_ ? model_->timerDock() : std::nullopt;
    if (tuck != shownTuck_) {
        const bool wasTucked = shownTuck_.has_value();
        shownTuck_ = tuck;
        if (tuck) {
            lastEdge_ = tuck->left;
            setSigma(kBlurSigma, true);
        } else {
            // Must precede relayout, which would otherwise treat a later tuck's bar as already
            // gone and skip its slide out.
            hidden_ = false;
            setSigma(0, true);
        }
        relayout(wasTucked || tuck.has_value());
        return;
    }
    relayout(false);
}

// Brings the bar, handle and mask in line with the model, offset and area. Without an unfinished
// timer both widgets hide and hidden_ is reset, so a later timer starts from a clean state.
void DraggableStudyTimer::relayout(bool animate) {
    const bool active = model_ && model_->hasUnfinishedTimer();
    if (!active) {
        motion_->stop();
        bar_->hide();
        handle_->hide();
        hidden_ = false;
        refreshMask();
        return;
    }
    const StudyTimerLayout l = layout();
    const std::optional<StudyTimerDock> tuck = model_->timerDock();
    const int barHeight = NotesStudyBar::kAloneHeight;
    if (bar_->size() != QSize(int(l.width), barHeight))
        bar_->resize(int(l.width), barHeight);
    // A tucked bar is still visible while it slides out; this keeps a press on it from starting a
    // drag.
    bar_->setAttribute(Qt::WA_TransparentForMouseEvents, tuck.has_value());
    const bool barShown = !(tuck && hidden_) && l.width > 0;
    // isHidden reflects the widget's own flag even when the parent is not shown, so the comparison
    // also holds before the view appears.
    if (bar_->isHidden() == barShown)
        bar_->setVisible(barShown);
    // Comes before fadeHandle: without a slide, moveBar sets hidden_ for a tucked bar, and
    // fadeHandle then shows the handle at full opacity at once.
    moveBar(QPointF(l.left, l.top), animate && !dragging_ && isVisible() && series::SeriesMotion::animates());

    if (tuck) {
        handle_->setLeftEdge(tuck->left);
        handle_->move(tuck->left ? 0 : int(width()) - StudyTimerHandle::kWidth, int(l.top) + 8);
        fadeHandle(true);
    } else {
        fadeHandle(false);
    }
    refreshMask();
}

// Slides from the place shown now, so a new target in mid-slide continues without a jump. With
// nothing to animate, the bar is placed directly.
void DraggableStudyTimer::moveBar(QPointF to, bool animate) {
    if (animate && to != shown_) {
        motion_->stop();
        motion_->setDuration(kMoveMs);
        motion_->setStartValue(shown_);
        motion_->setEndValue(to);
        motion_->start();
        return;
    }
    // A plain relayout during a slide, such as one from another study change, leaves it running if
    // the target is the same and cuts it short if not.
    if (motion_->state() == QAbstractAnimation::Running) {
        if (motion_->endValue().toPointF() == to)
            return;
        motion_->stop();
    }
    shown_ = to;
    bar_->move(to.toPoint());
    // Without a slide the tucked bar is out of sight at once.
    if (model_ && model_->timerDock() && !hidden_) {
        hidden_ = true;
        bar_->hide();
    }
}

// The bar stays visible until its slide out is over and is hidden here. A slide to a free place
// ends with no dock and changes nothing.
void DraggableStudyTimer::slideEnded() {
    if (isVisible() && model_ && model_->timerDock() && !hidden_) {
        hidden_ = true;
        bar_->hide();
        refreshMask();
    }
}

// An animated call starts blurMotion_, whose steps come back here with animate false. With a
// duration of 0, or the value already reached, it falls through and applies sigma at once.
void DraggableStudyTimer::setSigma(double sigma, bool animate) {
    if (animate) {
        blurMotion_->stop();
        const int ms = series::SeriesMotion::duration(kBlurMs);
        if (ms > 0 && sigma != sigma_) {
            blurMotion_->setDuration(ms);
            blurMotion_->setStartValue(sigma_);
            blurMotion_->setEndValue(sigma);
            blurMotion_->start();
            return;
        }
    }
    sigma_ = sigma;
    // The blur exists only while there is something to blur; a free bar paints plainly.
    if (sigma_ <= 0) {
        // The widget owns its effect and deletes it when another or none is set, so the pointer
        // must be cleared along with it.
        if (blur_) {
            bar_->setGraphicsEffect(nullptr);
            blur_ = nullptr;
        }
        return;
    }
    if (!blur_) {
        blur_ = new QGraphicsBlurEffect;
        blur_->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        bar_->setGraphicsEffect(blur_);
    }
    blur_->setBlurRadius(sigma_ * 2);
}

// Called on every relayout, so repeated calls with the same wish must not restart a running fade.
// The handle stays shown during a fade out and is hidden when that ends.
void DraggableStudyTimer::fadeHandle(bool shown) {
    const double target = shown ? 1.0 : 0.0;
    if (shown && handle_->isHidden()) {
        // With the bar already out of sight there is no slide to accompany, so the handle appears
        // at full opacity.
        const int ms = hidden_ ? 0 : series::SeriesMotion::duration(kFadeMs);
        handle_->setOpacity(ms > 0 ? 0.0 : 1.0);
        handle_->show();
        handle_->raise();
        if (ms > 0) {
            fade_->stop();
            fade_->setDuration(ms);
            fade_->setStartValue(0.0);
            fade_->setEndValue(1.0);
            fade_->start();
        }
        return;
    }
    if (shown) {
        // Fading out still: back in from where it is.
        if (fade_->state() == QAbstractAnimation::Running && fade_->endValue().toDouble() != target) {
            fade_->stop();
            handle_->setOpacity(1.0);
        }
        return;
    }
    if (!handle_->isHidden()) {
        const int ms = isVisible() ? series::SeriesMotion::duration(kFadeMs) : 0;
        if (ms == 0) {
            fade_->stop();
            handle_->setOpacity(0);
            handle_->hide();
            return;
        }
        if (fade_->state() == QAbstractAnimation::Running && fade_->endValue().toDouble() == target)
            return;
        fade_->stop();
        fade_->setDuration(ms);
        // Starts from the current opacity, so a fade out that interrupts a fade in does not flash.
        fade_->setStartValue(handle_->opacity());
        fade_->setEndValue(0.0);
        fade_->start();
    }
}

// Limits painting and pointers to the visible bar and handle, cut to the view since a dragged or
// tucked bar reaches past it. The signal is sent only when the region differs.
void DraggableStudyTimer::refreshMask() {
    QRegion area;
    if (!bar_->isHidden())
        area += bar_->geometry();
    if (!handle_->isHidden())
        area += handle_->geometry();
    area &= rect();
    // An empty region would clear the mask (the whole area): one pixel outside instead.
    const QRegion next = area.isEmpty() ? QRegion(-1, -1, 1, 1) : area;
    if (next == mask())
        return;
    setMask(next);
    Q_EMIT hitAreaChanged();
}

// --- The bar's pan gesture -----------------------------------------------------------------

void DraggableStudyTimer::dragStart() {
    if (!model_ || !model_->hasUnfinishedTimer() || model_->timerDock())
        return;
    const StudyTimerLayout l = layout();
    motion_->stop();
    // Seeds the offset from the laid-out place, since it is unset until the first drag or restore
    // and dragUpdate needs a point to add to.
    offset_ = QPointF(l.left, l.top);
    dragging_ = true;
    relayout(false);
}

// The offset gathers the raw movement and only the layout clamps it. A pointer that went 50 px
// above the top limit must come back 50 px before the bar moves again, so the two stay aligned.
void DraggableStudyTimer::dragUpdate(QPointF delta) {
    if (!dragging_ || !offset_)
        return;
    *offset_ += delta;
    relayout(false);
}

// Never tucks: clears dragging_ first so that the layout uses the resting bounds, then slides the
// bar from where it is shown into them.
void DraggableStudyTimer::dragCancel() {
    if (!dragging_)
        return;
    dragging_ = false;
    const StudyTimerLayout l = layout();
    offset_ = QPointF(bound(shown_.x(), 12, l.maxLeft), l.top);
    relayout(true);
}

// Decides between resting and tucking. In an area 1000 wide the bar is 380 wide, so without a
// fling it rests for x from -190 to 810, that is, while at least half of it is inside, and tucks
// beyond that.
void DraggableStudyTimer::dragEnd(QPointF velocity) {
    if (!dragging_ || !offset_)
        return;
    dragging_ = false;
    const StudyTimerLayout l = layout();
    const double a = width();
    const double x = offset_->x();
    // A fling must be fast and mostly horizontal: 750 px/s across with 600 down passes (1.2 x 600
    // = 720), with 650 down it does not (780).
    const bool fling = std::abs(velocity.x()) > kFlingSpeed && std::abs(velocity.x()) > kFlingRatio * std::abs(velocity.y());
    const double top = bound(offset_->y(), l.minTop, l.maxTop);
    if (!fling && x >= -l.width / 2 && x <= a - l.width / 2) {
        offset_ = QPointF(bound(x, 12, l.maxLeft), top);
        relayout(true);
        return;
    }
    const bool left = fling ? velocity.x() < 0 : x < 0;
    lastEdge_ = left;
    // Under reduced motion there is no slide out, so the bar counts as hidden before the model
    // reports the tuck.
    hidden_ = series::SeriesMotion::reduced();
    model_->setTimerDock(StudyTimerDock{left, top});
}

// Everything is prepared before the dock is cleared, because the model's change starts the slide
// from shown_ to offset_. The layout is read while the dock still stands, so the bar returns at
// the height it was tucked at.
void DraggableStudyTimer::restore() {
    if (!model_)
        return;
    const std::optional<StudyTimerDock> tuck = model_->timerDock();
    const bool left = tuck ? tuck->left : lastEdge_;
    const StudyTimerLayout l = layout();
    offset_ = QPointF(left ? 12 : l.maxLeft, l.top);
    hidden_ = false;
    // The bar starts from behind its edge and slides back in.
    shown_ = QPointF(left ? -l.width - 4 : width() + 4, l.top);
    bar_->move(shown_.toPoint());
    model_->setTimerDock(std::nullopt);
}

// Turns left-button events on the bar into the pan gesture and consumes them; other buttons, and
// moves without a drag, pass on.
bool DraggableStudyTimer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != bar_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        lastGlobal_ = mouse->globalPosition();
        samples_ = {{clock_.elapsed(), lastGlobal_}};
        dragStart();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_)
            break;
        const QPointF at = mouse->globalPosition();
        // Global positions are used because the bar moves under the pointer, which would distort
        // deltas in its own coordinates.
        dragUpdate(at - lastGlobal_);
        lastGlobal_ = at;
        samples_.append({clock_.elapsed(), at});
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_ || mouse->button() != Qt::LeftButton)
            break;
        const qint64 now = clock_.elapsed();
        samples_.append({now, mouse->globalPosition()});
        QPointF velocity;
        // The velocity of the last moments of the drag.
        const Sample* first = &samples_.last();
        // Samples run from oldest to newest, so the first one inside the window gives the longest
        // usable span. From x 100 to 40 in 80 ms is -750 px/s. If only the release itself is
        // recent, the span is 0 and the velocity stays zero.
        for (const Sample& sample : samples_)
            if (now - sample.ms <= kVelocityWindowMs) {
                first = &sample;
                break;
            }
        const double seconds = double(now - first->ms) / 1000.0;
        if (seconds > 0)
            velocity = (mouse->globalPosition() - first->at) / seconds;
        dragEnd(velocity);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace notes
