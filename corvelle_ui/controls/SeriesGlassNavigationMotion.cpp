/*
 * Turns pointer contacts into the press, hold, drag and release motion of one control and runs the
 * control's action around it. Contacts enter through onPointer, which sets state flags; the flag
 * setters aim four animated values, and their changes lead to updateEffect, which hands scale,
 * move, opacity and blur to a paint effect. Taps arrive separately through performAction, and long
 * presses through the hold timer or showDestination. The flag moved_ ties these paths together: a
 * slide or a cancel sets it, and taps and holds are then refused until a new contact or a tapped
 * menu entry clears it.
 */
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"

#include "corvelle_ui/controls/SeriesDestinationMenu.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QHideEvent>
#include <QPointer>
#include <QResizeEvent>

#include <cmath>

namespace series {

// Both ratios stay below 1 however far the finger goes, so the move stays under 11.2 by 14 and the
// stretch under 1.16 by 1.2 at strength 1. Dividing by the root of the other axis thins the
// control across the pull. For an offset of (80, 0), a is 0.5 and f is 1.08, which gives a move of
// (5.6, 0), scaleX 1.08 and scaleY about 0.96.
SeriesRubberBand SeriesRubberBand::of(QPointF offset, double strength) {
    const double dx = offset.x();
    const double dy = offset.y();
    const double a = std::abs(dx) / (std::abs(dx) + 80);
    const double c = std::abs(dy) / (std::abs(dy) + 100);
    const auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
    const double f = 1 + 0.16 * a * strength;
    const double e = 1 + 0.2 * c * strength;
    SeriesRubberBand band;
    band.move = QPointF(sign(dx) * a * 11.2 * strength, sign(dy) * c * 14 * strength);
    band.scaleX = f / std::sqrt(e);
    band.scaleY = e / std::sqrt(f);
    return band;
}

// One pending wait: its timer and what runs when it fires. Timers are children of the
// control, so closing the control drops every wait with it.
struct SeriesGlassNavigationMotion::Delay {
    GestureTimer* timer = nullptr;
    std::function<void()> next;
};

SeriesGlassNavigationMotion::SeriesGlassNavigationMotion(Options options, Builder builder, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setAttribute(Qt::WA_TranslucentBackground);
    holdTimer_ = GestureTimer::create(this);
    // The timer can only open the menu for a contact that has not slid or been cancelled, since
    // both of those set moved_.
    connect(holdTimer_, &GestureTimer::timeout, this, [this] {
        if (stillShown() && !moved_)
            showDestination();
    });
    for (AnimatedValueBase* value : std::initializer_list<AnimatedValueBase*>{&dragOffset_, &scale_, &opacity_, &blur_}) {
        // The values are members as well as children. Member destructors run before QObject
        // deletes its children, so each value has left the child list by then and is not deleted
        // twice.
        value->setParent(this);
        value->setAnimated(options_.animated);
        connect(value, &AnimatedValueBase::changed, this, &SeriesGlassNavigationMotion::updateEffect);
        connect(value, &AnimatedValueBase::finished, this, &SeriesGlassNavigationMotion::updateEffect);
    }
    PointerArea* area = PointerArea::attach(this);
    area->addListener(contactPhases(), ListenerPhase::Bubble, [this](PointerEvent& event) { onPointer(event); });
    lastIconOpacity_ = iconOpacity();
    // Comes last because the builder receives this control and may already ask it for its handlers
    // and icon opacity.
    setBuilder(std::move(builder));
}

SeriesGlassNavigationMotion::~SeriesGlassNavigationMotion() {
    // An effect on an outer target stays with it: the owners that name themselves hold
    // the control for their whole life, and touching a parent that is being destroyed
    // (which is when the control goes) is not safe.
    closed_ = true;
    releaseDelays();
}

void SeriesGlassNavigationMotion::setBuilder(Builder builder) {
    // The old content is deleted before the builder runs, so a builder must not reuse the earlier
    // widget. An empty builder, or one that returns null, leaves the control without content and
    // with an invalid size hint.
    if (content_)
        delete content_.data();
    content_ = builder ? builder(*this) : nullptr;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        content_->show();
    }
    updateGeometry();
}

void SeriesGlassNavigationMotion::setOptions(Options options) {
    const bool hadAction = bool(options_.onPressed);
    options_ = std::move(options);
    for (AnimatedValueBase* value : std::initializer_list<AnimatedValueBase*>{&dragOffset_, &scale_, &opacity_, &blur_})
        value->setAnimated(options_.animated);
    // Losing the action ends the press at once, except during a staged tap: there cancel() leaves
    // the pressed look alone, and the tap's own later step sees the missing action and unwinds.
    if (!options_.onPressed)
        cancel();
    // The animated option may have changed, and with it reduced(), which forces the target scale
    // to 1.
    updateScaleTarget();
    // If cancel() has already released the press, setPressed has updated lastIconOpacity_, so only
    // a real difference is announced here.
    if (hadAction != bool(options_.onPressed) || lastIconOpacity_ != iconOpacity()) {
        lastIconOpacity_ = iconOpacity();
        Q_EMIT presentationChanged();
    }
}

void SeriesGlassNavigationMotion::setEffectTarget(QWidget* target) {
    if (target == effectTarget_)
        return;
    if (effect_) {
        // Must run before effectTarget_ changes, because effectTarget() still has to name the
        // widget that carries the old effect. Passing null moves the effect back to the control
        // itself.
        SeriesMotionEffect::release(effectTarget());
        effect_ = nullptr;
    }
    effectTarget_ = target;
    updateEffect();
}

QWidget* SeriesGlassNavigationMotion::effectTarget() const {
    // The pointer is a QPointer, so if the outer widget is destroyed the control becomes its own
    // target again.
    return effectTarget_ ? effectTarget_.data() : const_cast<SeriesGlassNavigationMotion*>(this);
}

bool SeriesGlassNavigationMotion::hasTapHandler() const { return bool(options_.onPressed); }

bool SeriesGlassNavigationMotion::hasLongPressHandler() const {
    return options_.onPressed && (options_.isNavigationControl || options_.onLongPress);
}

double SeriesGlassNavigationMotion::iconOpacity() const {
    return pressed_ && options_.fadeOnAction ? kPressedIconOpacity : 1.0;
}

bool SeriesGlassNavigationMotion::reduced() const { return !SeriesMotion::animates(options_.animated); }

bool SeriesGlassNavigationMotion::stillShown() const { return !closed_; }

QString SeriesGlassNavigationMotion::destinationLabel() const {
    // A label that is set wins even when it is empty; only an unset one falls back to the
    // navigation history.
    if (options_.destinationLabel)
        return *options_.destinationLabel;
    return SeriesNavigationHistory::instance()->destination(this);
}

QSize SeriesGlassNavigationMotion::sizeHint() const { return content_ ? content_->sizeHint() : QSize(); }

QSize SeriesGlassNavigationMotion::minimumSizeHint() const {
    return content_ ? content_->minimumSizeHint() : QSize();
}

void SeriesGlassNavigationMotion::resizeEvent(QResizeEvent* event) {
    if (content_)
        content_->setGeometry(QRect(QPoint(), event->size()));
    // The effect's margins and origin are computed from widget sizes, so they are refreshed after
    // a resize.
    updateEffect();
}

// ---- state --------------------------------------------------------------------------

void SeriesGlassNavigationMotion::setPressed(bool pressed) {
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    updateScaleTarget();
    // With fadeOnAction off the opacity is 1 in both states, so a press then emits stateChanged
    // but not presentationChanged.
    if (lastIconOpacity_ != iconOpacity()) {
        lastIconOpacity_ = iconOpacity();
        Q_EMIT presentationChanged();
    }
    Q_EMIT stateChanged();
}

void SeriesGlassNavigationMotion::setHeld(bool held) {
    if (held == held_)
        return;
    held_ = held;
    updateScaleTarget();
    Q_EMIT stateChanged();
}

void SeriesGlassNavigationMotion::setLeaving(bool leaving) {
    if (leaving == leaving_)
        return;
    leaving_ = leaving;
    // Leaving and the open menu both hide the control, so clearing one flag must not reveal it
    // while the other is still set. setMenuOpen uses the same test.
    opacity_.animateTo(leaving_ || menuOpen_ ? 0.0 : 1.0, kFadeMs);
    blur_.animateTo(leaving_ && !reduced() ? kLeavingBlurSigma : 0.0, kFadeMs);
    Q_EMIT stateChanged();
}

void SeriesGlassNavigationMotion::setMenuOpen(bool open) {
    if (open == menuOpen_)
        return;
    menuOpen_ = open;
    opacity_.animateTo(leaving_ || menuOpen_ ? 0.0 : 1.0, kFadeMs);
    Q_EMIT stateChanged();
}

void SeriesGlassNavigationMotion::updateScaleTarget() {
    // Held wins over pressed: a long press goes from 1.16 on to 1.32 without first shrinking. The
    // duration follows pressed_ alone, so growing takes 160 ms and any change after the press is
    // cleared takes 240 ms.
    const double target = reduced() ? 1.0 : held_ ? kHeldScale : pressed_ ? kPressedScale : 1.0;
    scale_.animateTo(target, pressed_ ? kPressScaleMs : kReleaseScaleMs);
}

void SeriesGlassNavigationMotion::setDragTarget(QPointF target) {
    if (reduced())
        target = QPointF();
    // An active contact means the control is following the finger; otherwise it springs back. Up
    // and cancel() therefore reset pointer_ before they call this, or the return would use the
    // short follow curve.
    if (pointer_)
        dragOffset_.animateTo(target, kDragFollowMs, SeriesCurves::easeOutCubic());
    else
        dragOffset_.animateTo(target, kDragReturnMs, SeriesCurves::easeOutBack());
}

void SeriesGlassNavigationMotion::cancelHold() { holdTimer_->stop(); }

void SeriesGlassNavigationMotion::startHold() { holdTimer_->start(kHoldMs); }

// ---- pointer ------------------------------------------------------------------------

void SeriesGlassNavigationMotion::onPointer(PointerEvent& event) {
    switch (event.phase) {
    case PointerPhase::Down:
        if (!options_.onPressed)
            return;
        // A second contact, or one during a staged tap or an open menu, cancels instead of
        // starting a press. During a staged tap this sets moved_, which makes the tap end early at
        // its next check.
        if (pointer_ || performing_ || menuOpen_) {
            cancel();
            return;
        }
        pointer_ = event.pointer;
        origin_ = event.position;
        moved_ = false;
        setPressed(true);
        if (options_.isNavigationControl || options_.onLongPress)
            startHold();
        return;
    case PointerPhase::Move: {
        if (!pointer_ || *pointer_ != event.pointer || !origin_ || performing_ || menuOpen_)
            return;
        const QPointF offset = event.position - *origin_;
        // Small jitter is ignored until the slop is passed: (6, 8) is 10 away and does nothing,
        // (9, 9) is about 12.7 and starts the drag. Once the target is off zero, moves back inside
        // the slop still count, so the control follows the finger home.
        if (std::hypot(offset.x(), offset.y()) <= kMoveSlop && dragOffset_.target().isNull())
            return;
        cancelHold();
        if (!moved_) {
            moved_ = true;
            Q_EMIT stateChanged();
        }
        setPressed(false);
        setHeld(false);
        setDragTarget(options_.followsDrag ? offset : QPointF());
        return;
    }
    case PointerPhase::Up:
        cancelHold();
        pointer_.reset();
        origin_.reset();
        // A contact that never slid stays pressed here; performAction releases it after the
        // action, so the swell does not collapse between finger up and tap.
        if (moved_ && !performing_ && !menuOpen_) {
            setDragTarget(QPointF());
            setHeld(false);
            setPressed(false);
        }
        return;
    case PointerPhase::Cancel:
        cancel();
        return;
    default:
        return;
    }
}

void SeriesGlassNavigationMotion::cancel() {
    cancelHold();
    pointer_.reset();
    origin_.reset();
    // Setting moved_ is what makes a tap or hold from the cancelled contact fail its guard.
    if (!moved_) {
        moved_ = true;
        Q_EMIT stateChanged();
    }
    setDragTarget(QPointF());
    // While a staged tap or the menu is running, that sequence owns the pressed and held flags and
    // clears them itself.
    if (!performing_ && !menuOpen_ && stillShown()) {
        setPressed(false);
        setHeld(false);
    }
}

// ---- tap ----------------------------------------------------------------------------

void SeriesGlassNavigationMotion::wait(int ms, std::function<void()> next) {
    // A zero wait runs its step before returning, without a timer. Callers must expect the step's
    // effects to be in place already when wait() returns.
    if (ms <= 0) {
        next();
        return;
    }
    auto delay = std::make_shared<Delay>();
    delay->timer = GestureTimer::create(this);
    delay->next = std::move(next);
    delays_.push_back(delay);
    // The timer's callback holds only a weak reference, so delays_ decides whether the entry is
    // still pending.
    std::weak_ptr<Delay> weak = delay;
    connect(delay->timer, &GestureTimer::timeout, this, [this, weak] {
        const std::shared_ptr<Delay> done = weak.lock();
        if (!done)
            return;
        // The entry leaves the list before its step runs, because the step may add another wait.
        // The local pointer keeps it alive meanwhile, and the timer goes through deleteLater
        // because it is still emitting its signal.
        std::erase(delays_, done);
        done->timer->deleteLater();
        if (stillShown() && done->next)
            done->next();
    });
    delay->timer->start(ms);
}

void SeriesGlassNavigationMotion::releaseDelays() {
    for (const auto& delay : delays_) {
        if (delay->timer)
            delay->timer->stop();
        // Drops whatever the step captured. A step that is running at this moment has already left
        // delays_, so it is not cleared while in use.
        delay->next = nullptr;
    }
    delays_.clear();
}

void SeriesGlassNavigationMotion::bindFace(QWidget* face) {
    auto* tap = new TapRecognizer;
    PointerArea::attach(face)->addRecognizer(tap);
    // The connection belongs to the face, which may outlive the control, hence the guarded
    // pointer. The handler is looked up at tap time, so a later setOptions takes effect without
    // binding again.
    connect(tap, &TapRecognizer::tap, face, [motion = QPointer<SeriesGlassNavigationMotion>(this)] {
        if (motion && motion->hasTapHandler())
            motion->performAction();
    });
    connect(this, &SeriesGlassNavigationMotion::presentationChanged, face, [face] { face->update(); });
}

void SeriesGlassNavigationMotion::performAction() {
    // The flags shut out a second tap during a staged run, a tap while the control is held, and
    // the tap of a contact that slid or was cancelled.
    if (performing_ || held_ || moved_ || !options_.onPressed)
        return;
    if (!options_.isNavigationControl) {
        cancelHold();
        const QPointer<SeriesGlassNavigationMotion> self(this);
        // The action may call setOptions, which would replace the function while it runs, so a
        // copy is called. It may also delete the control, so self is checked before any member is
        // touched again.
        const std::function<void()> action = options_.onPressed;
        action();
        if (!self)
            return;
        wait(kPlainSettleMs, [this] {
            // If a new contact began within the 170 ms, the pressed look belongs to it and must
            // stay.
            if (!pointer_ && !menuOpen_)
                setPressed(false);
        });
        return;
    }
    runNavigationTap(false);
}

void SeriesGlassNavigationMotion::runNavigationTap(bool fromMenu) {
    (void)fromMenu;
    // Set before the action runs, so a tap or contact arriving from inside the action is already
    // refused.
    performing_ = true;
    Q_EMIT stateChanged();
    cancelHold();
    setPressed(true);
    const QPointer<SeriesGlassNavigationMotion> self(this);
    const std::function<void()> action = options_.onPressed;
    action();
    if (!self)
        return;
    const bool skip = reduced();
    // The action has run by now; what follows is only the look. The fade starts at 90 ms, is
    // checked at 240 ms when its 150 ms are over, and the control returns at 540 ms if it still
    // exists. With reduced motion the waits are zero and the whole chain finishes inside this
    // call.
    wait(skip ? 0 : kLeaveDelayMs, [this, skip] {
        setLeaving(options_.fadeOnAction);
        wait(skip ? 0 : kLeaveMs, [this, skip] {
            // A cancel or a removed action during the fade brings the control back now instead of
            // after the further 300 ms.
            if (moved_ || !options_.onPressed) {
                setLeaving(false);
                setPressed(false);
                performing_ = false;
                Q_EMIT stateChanged();
                return;
            }
            wait(skip ? 0 : kReturnDelayMs, [this] {
                // Cleared before the setters below, so listeners they notify already see the tap
                // as finished.
                performing_ = false;
                setLeaving(false);
                setHeld(false);
                setPressed(false);
                Q_EMIT stateChanged();
            });
        });
    });
}

// ---- long press ---------------------------------------------------------------------

void SeriesGlassNavigationMotion::showDestination() {
    if (menuOpen_ || moved_ || !options_.onPressed)
        return;
    // Content may call this directly while the hold timer is still running; stopping it prevents a
    // second opening.
    cancelHold();
    setPressed(true);
    setHeld(true);
    setMenuOpen(true);
    SeriesHaptics::mediumImpact();

    const QPointer<SeriesGlassNavigationMotion> self(this);
    const auto finish = [this] {
        setPressed(false);
        setHeld(false);
        setMenuOpen(false);
    };
    if (options_.onLongPress) {
        const std::function<void()> longPress = options_.onLongPress;
        longPress();
        // The long-press action may delete the control, and finish touches its members, so it runs
        // only if the control survived.
        if (self)
            finish();
        return;
    }
    SeriesNavigator* root = SeriesNavigator::root(this);
    // Without a root navigator or a real size there is nothing to anchor the menu to, so the flags
    // set above are undone.
    if (!options_.isNavigationControl || !root || width() <= 0 || height() <= 0) {
        finish();
        return;
    }
    const QRectF anchor(mapTo(root, QPoint(0, 0)), QSizeF(size()));
    SeriesDestinationMenu::show(
        this, anchor, destinationLabel(),
        [this, finish](bool tapped) {
            if (!tapped) {
                finish();
                return;
            }
            setHeld(false);
            setMenuOpen(false);
            // The contact that opened the menu may have been cancelled while it was open, leaving
            // moved_ set. Without this reset the staged tap would take its early exit.
            moved_ = false;
            Q_EMIT stateChanged();
            // The tap runs to its end; its last step clears the press.
            if (options_.isNavigationControl && options_.onPressed) {
                const QPointer<SeriesGlassNavigationMotion> alive(this);
                runNavigationTap(true);
                // If the staged tap is still waiting, its last step clears the press. With reduced
                // motion it has already ended, and finish only confirms the resting state.
                if (alive && !performing_)
                    finish();
            } else {
                finish();
            }
        },
        options_.menuColor, options_.menuTextColor);
}

// ---- look ---------------------------------------------------------------------------

void SeriesGlassNavigationMotion::updateEffect() {
    QWidget* target = effectTarget();
    const SeriesRubberBand band = SeriesRubberBand::of(dragOffset_.value());
    const double s = scale_.value();
    const double sx = s * band.scaleX;
    const double sy = s * band.scaleY;
    // Tests the current values, not their targets, so an animation on its way back still counts as
    // motion.
    const bool identity = sx == 1 && sy == 1 && band.move.isNull() && opacity_.value() >= 1 && blur_.value() <= 0;
    // The effect comes with the first motion and then stays (drawing the control as it
    // is while at rest): Qt repaints the whole parent when an effect is attached, which
    // must not happen on every press.
    if (identity && !effect_)
        return;
    if (!effect_)
        effect_ = SeriesMotionEffect::ensure(target);
    // Fixed bounds that hold the largest swell, stretch and move (and the blur while
    // leaving), so each frame repaints only them and not the whole parent.
    const double w = target->width();
    const double h = target->height();
    const double blur = leaving_ ? std::ceil(3 * kLeavingBlurSigma) : 0.0;
    // For a target 100 wide, 1.32 * 1.16 grows each side by 26.56; the move of 11.2 and 2 spare
    // make 39.76, rounded up to 40, or 67 with the 27 added for blur. These factors mirror
    // SeriesRubberBand::of and must change together with it.
    const double mx = std::ceil(w * (kHeldScale * 1.16 - 1) / 2 + 11.2 + 2 + blur);
    const double my = std::ceil(h * (kHeldScale * 1.2 - 1) / 2 + 14 + 2 + blur);
    effect_->setFixedMargins(QMarginsF(mx, my, mx, my));
    // Scaling is centred on the control, not on the outer widget. mapTo needs an ancestor, so an
    // outer target must contain this control.
    effect_->setOrigin(target == this ? std::nullopt
                                      : std::optional<QPointF>(mapTo(target, QPointF(width() / 2.0, height() / 2.0))));
    effect_->setScale(sx, sy);
    effect_->setTranslation(band.move);
    effect_->setOpacity(opacity_.value());
    effect_->setBlurSigma(blur_.value());
}

}  // namespace series
