/*
 * Turns pointer phases into two animated values, a press scale and a drag offset, and shows both
 * through one motion effect on the widget. The pointer handlers and the hold timer change the
 * state flags, then updateScale and updateOffset retarget the animations, whose ticks come back
 * through applyLook. stateChanged goes out after the retargeting, so a listener already reads the
 * new target scale. One finger steers at a time: a second one ends the gesture, and a new press
 * has to wait until the set of pointers has emptied.
 */
#include "corvelle_ui/controls/SeriesNotesPress.h"

#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/controls/WrappedChild.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QVBoxLayout>

#include <cmath>

namespace series {

namespace {

// Both growths are multiplied by the strength: at 1 a press heads for 1.025 and a hold for 1.16,
// at 0.45 for about 1.011 and 1.072.
constexpr double heldGrowth = 0.16;
constexpr double pressedGrowth = 0.025;
constexpr int heldScaleMs = 180;
constexpr int pressedScaleMs = 90;
constexpr int restScaleMs = 260;
constexpr int followMs = 70;
constexpr int springHomeMs = 340;

// Interpolation may end a hair away from its target.
bool nearly(double a, double b) { return std::abs(a - b) < 1e-9; }

}  // namespace

SeriesNotesPress::SeriesNotesPress(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scale = new AnimatedValue<double>(1.0, this);
    m_offset = new AnimatedValue<QPointF>(QPointF(), this);
    connect(m_scale, &AnimatedValueBase::changed, this, &SeriesNotesPress::applyLook);
    connect(m_offset, &AnimatedValueBase::changed, this, &SeriesNotesPress::applyLook);
    // applyLook drops the effect only when neither value is animating, so it has to run once more
    // when an animation ends, not just on its ticks.
    connect(m_scale, &AnimatedValueBase::finished, this, &SeriesNotesPress::applyLook);
    connect(m_offset, &AnimatedValueBase::finished, this, &SeriesNotesPress::applyLook);

    m_hold = GestureTimer::create(this);
    connect(m_hold, &GestureTimer::timeout, this, &SeriesNotesPress::holdFired);

    m_area = PointerArea::attach(this);
    m_area->addListener(contactPhases(), ListenerPhase::Bubble, [this](PointerEvent& ev) { onPointer(ev); });

    setChild(child);
}

SeriesNotesPress::~SeriesNotesPress() {
    if (m_hold) m_hold->stop();
}

void SeriesNotesPress::setChild(QWidget* child) { replaceWrappedChild(this, m_child, child); }

void SeriesNotesPress::setPressEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled) {
        // Nothing is listened to while off, so the fingers down now cannot be followed
        // to their end: forget them.
        m_pointers.clear();
        release();
    }
    updateScale();
}

void SeriesNotesPress::setStrength(double strength) {
    if (strength == m_strength) return;
    m_strength = strength;
    updateScale();
    // The rubber band reads the strength directly, not through an animated target, so a stretch on
    // show has to be rebuilt here.
    applyLook();
}

void SeriesNotesPress::setAnimated(bool animated) {
    if (animated == m_animated) return;
    m_animated = animated;
    m_scale->setAnimated(animated);
    m_offset->setAnimated(animated);
    updateScale();
    updateOffset();
}

// Gates the movement, not the state: with motion off, presses and holds are still tracked and
// signalled, but the scale target stays 1.
bool SeriesNotesPress::moves() const { return m_enabled && SeriesMotion::animates(m_animated); }

double SeriesNotesPress::targetScale() const {
    if (!moves()) return 1;
    // m_pressed stays true during a hold, so the held case has to be tested first.
    if (m_held) return 1 + heldGrowth * m_strength;
    if (m_pressed) return 1 + pressedGrowth * m_strength;
    return 1;
}

double SeriesNotesPress::currentScale() const { return m_scale->value(); }

QPointF SeriesNotesPress::currentOffset() const { return m_offset->value(); }

QPointF SeriesNotesPress::childMove() const {
    // The band's move is enlarged along with the content: a move of 10 at a press scale of 1.16
    // shifts the child by 11.6.
    return SeriesRubberBand::of(m_offset->value(), m_strength).move * m_scale->value();
}

QSizeF SeriesNotesPress::childScale() const {
    const SeriesRubberBand band = SeriesRubberBand::of(m_offset->value(), m_strength);
    const double s = m_scale->value();
    return QSizeF(s * band.scaleX, s * band.scaleY);
}

QTransform SeriesNotesPress::childTransform() const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QSizeF scale = childScale();
    const QPointF move = childMove();
    // QTransform products apply the left factor first: the centre goes to the origin, the scale
    // acts there, then the centre returns with the move added. At width 100 and scale 1.1 without
    // a move, the left edge goes from 0 to -5 and the centre stays at 50.
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(scale.width(), scale.height()) *
           QTransform::fromTranslate(centre.x() + move.x(), centre.y() + move.y());
}

bool SeriesNotesPress::isAtRest() const {
    // The way home overshoots, so the values can pass through 1 and 0 in mid-flight; the
    // isAnimating checks keep that from counting as rest.
    return !m_scale->isAnimating() && !m_offset->isAnimating() && nearly(m_scale->value(), 1) &&
           nearly(m_offset->value().x(), 0) && nearly(m_offset->value().y(), 0);
}

QSize SeriesNotesPress::sizeHint() const { return m_child ? m_child->sizeHint() : QSize(0, 0); }

QSize SeriesNotesPress::minimumSizeHint() const {
    return m_child ? m_child->minimumSizeHint() : QSize(0, 0);
}

void SeriesNotesPress::hideEvent(QHideEvent* event) {
    // Just the pending hold is dropped; the pressed flag and the drag offset stay until the
    // pointer ends.
    cancelHold();
    QWidget::hideEvent(event);
}

void SeriesNotesPress::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The effect's margins are computed from the widget's size, so a new size needs new ones.
    applyLook();
}

void SeriesNotesPress::onPointer(PointerEvent& event) {
    if (!m_enabled) return;
    switch (event.phase) {
    case PointerPhase::Down: down(event); break;
    case PointerPhase::Move: move(event); break;
    case PointerPhase::Up:
    case PointerPhase::Cancel: end(event); break;
    default: break;
    }
}

void SeriesNotesPress::down(const PointerEvent& event) {
    m_pointers.insert(event.pointer);
    // The new pointer is already counted. The earlier finger stays in the set after the release,
    // so lifting one of two and pressing again still gives two and starts nothing.
    if (m_pointers.size() > 1) {
        release();
        return;
    }
    m_primary = event.pointer;
    m_origin = event.windowPosition;
    cancelHold();
    const bool changed = !m_pressed;
    m_pressed = true;
    m_hold->start(holdMs);
    updateScale();
    // m_primary is set by now, so an offset still springing home from the last gesture settles in
    // 70 ms instead of 340.
    updateOffset();
    if (changed) Q_EMIT stateChanged();
}

void SeriesNotesPress::move(const PointerEvent& event) {
    if (!m_primary || event.pointer != *m_primary || !m_origin) return;
    const QPointF offset = event.windowPosition - *m_origin;
    const double length = std::hypot(offset.x(), offset.y());
    // The slop matters only until a drag has begun: 12 pixels do nothing, 13 start a drag with the
    // full offset of 13, and sliding back to 5 then gives an offset of 5.
    if (length <= slop && m_dragOffset.isNull()) return;
    cancelHold();
    const QPointF target = moves() ? offset : QPointF();
    const bool changed = m_pressed || m_held || target != m_dragOffset;
    // A slide ends the press for good: coming back to the starting point does not restore it, as
    // only down() sets the flag.
    m_pressed = false;
    m_held = false;
    m_dragOffset = target;
    updateScale();
    updateOffset();
    if (changed) Q_EMIT stateChanged();
}

void SeriesNotesPress::end(const PointerEvent& event) {
    m_pointers.remove(event.pointer);
    const bool primary = m_primary && *m_primary == event.pointer;
    // After a second finger m_primary is already empty, so the last finger up gets here through
    // the empty set, and release() finds nothing left to signal.
    if (primary || m_pointers.isEmpty()) release();
}

void SeriesNotesPress::release() {
    cancelHold();
    // Must come before updateOffset, which picks the slower spring home by seeing no primary
    // pointer.
    m_primary.reset();
    m_origin.reset();
    if (m_pressed || m_held || !m_dragOffset.isNull()) {
        m_pressed = false;
        m_held = false;
        m_dragOffset = QPointF();
        updateScale();
        updateOffset();
        Q_EMIT stateChanged();
    } else {
        updateOffset();
    }
}

void SeriesNotesPress::holdFired() {
    // m_pressed is false once the finger has slid away or lifted, so a late timeout cannot pop the
    // child.
    if (!isVisible() || !m_pressed || !m_enabled) return;
    SeriesHaptics::mediumImpact();
    m_held = true;
    updateScale();
    Q_EMIT stateChanged();
}

void SeriesNotesPress::cancelHold() {
    if (m_hold) m_hold->stop();
}

void SeriesNotesPress::updateScale() {
    const double target = targetScale();
    int ms = restScaleMs;
    if (m_held)
        ms = heldScaleMs;
    else if (m_pressed)
        ms = pressedScaleMs;
    if (!SeriesMotion::animates(m_animated)) ms = 0;
    // A press and a hold ease out plainly; the overshooting curve is kept for the way back, when
    // m_pressed is false.
    m_scale->animateTo(target, ms, m_pressed ? SeriesCurves::easeOutCubic() : SeriesCurves::easeOutBack());
}

void SeriesNotesPress::updateOffset() {
    int ms = m_primary ? followMs : springHomeMs;
    if (!SeriesMotion::animates(m_animated)) ms = 0;
    m_offset->animateTo(m_dragOffset, ms, m_primary ? SeriesCurves::easeOutCubic() : SeriesCurves::easeOutBack());
}

void SeriesNotesPress::applyLook() {
    if (isAtRest()) {
        SeriesMotionEffect::release(this);
        Q_EMIT lookChanged();
        return;
    }
    SeriesMotionEffect* effect = SeriesMotionEffect::ensure(this);
    // Fixed bounds that hold the largest pop, stretch and move, so that a frame repaints
    // only them: bounds that change with every frame make Qt repaint the whole parent.
    const double s = std::abs(m_strength);
    // The factors are the held pop and the band's largest stretch, halved for each side, then the
    // largest move and 2 spare pixels. At strength 1 and width 100: (1.3456 - 1) * 50 + 11.2 + 2 =
    // 30.48, rounded up to 31. The first 0.16 has to follow heldGrowth.
    const double mx = std::ceil(width() * ((1 + 0.16 * s) * (1 + 0.16 * s) - 1) / 2 + 11.2 * s + 2);
    const double my = std::ceil(height() * ((1 + 0.16 * s) * (1 + 0.2 * s) - 1) / 2 + 14 * s + 2);
    effect->setFixedMargins(QMarginsF(mx, my, mx, my));
    effect->setOrigin(std::nullopt);
    const QSizeF scale = childScale();
    effect->setScale(scale.width(), scale.height());
    effect->setTranslation(childMove());
    Q_EMIT lookChanged();
}

}  // namespace series
