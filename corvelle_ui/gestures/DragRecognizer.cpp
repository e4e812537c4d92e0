/*
 * Turns pointer movement along an axis into down, start, update, end and cancel signals. A first
 * press moves the state from Ready to Possible, where movement adds up in m_pending until it
 * passes the slop and the recogniser claims the gesture. acceptGesture() then starts the drag,
 * later moves become updates, and the end of the last tracked pointer returns the state to Ready.
 * Velocity is kept per pointer, while only the newest pointer, m_active, drives the drag.
 */
#include "corvelle_ui/gestures/DragRecognizer.h"

#include "corvelle_ui/gestures/GestureDefaults.h"

#include <cmath>

namespace series {

DragRecognizer::DragRecognizer(Axis axis, QObject* parent)
    : GestureRecognizer(parent), m_axis(axis) {}

DragRecognizer::~DragRecognizer() = default;

bool DragRecognizer::isPointerAllowed(const PointerEvent& event) const {
    if (!GestureRecognizer::isPointerAllowed(event)) return false;
    return event.kind != PointerKind::Mouse || (event.buttons & Qt::LeftButton);
}

// Drops the movement across the axis: (6, 8) becomes (6, 0) for a horizontal drag, while a free
// drag keeps both parts.
QPointF DragRecognizer::along(QPointF v) const {
    switch (m_axis) {
    case Axis::Vertical:
        return QPointF(0, v.y());
    case Axis::Horizontal:
        return QPointF(v.x(), 0);
    default:
        return v;
    }
}

qreal DragRecognizer::slopFor(PointerKind kind) const {
    // A negative m_slop means none was set; 0 is a valid slop that any movement along the axis
    // passes.
    if (m_slop >= 0) return m_slop;
    return gesture::dragSlop(kind, m_axis == Axis::Free);
}

// Compares the net distance, not the path: 10 forward and 6 back count as 4. Reaching the slop
// exactly is not enough.
bool DragRecognizer::slopCrossed(PointerKind kind) const {
    const QPointF d = along(m_pending);
    return std::hypot(d.x(), d.y()) > slopFor(kind);
}

void DragRecognizer::addAllowedPointer(const PointerEvent& event) {
    startTrackingPointer(event.pointer);
    VelocityTracker& tracker = m_velocity[event.pointer];
    tracker.reset();
    tracker.addPosition(event.timestamp, event.windowPosition);
    // A later finger takes over the drag, but the press point and the pending movement of the
    // first one stay.
    m_active = event.pointer;
    if (m_state == State::Ready) {
        m_state = State::Possible;
        m_started = false;
        m_down = localized(event);
        m_last = m_down;
        m_pending = QPointF();
        DragDetails d;
        d.position = m_down.position;
        d.windowPosition = m_down.windowPosition;
        d.kind = m_down.kind;
        d.pointer = m_down.pointer;
        d.timestamp = m_down.timestamp;
        Q_EMIT dragDown(d);
    } else if (m_state == State::Accepted) {
        // The drag is already running, so a further finger joins it without having to cross the
        // slop.
        resolvePointer(event.pointer, GestureDisposition::Accepted);
    }
}

void DragRecognizer::handleEvent(const PointerEvent& event) {
    // Each pointer feeds its own velocity, even when it does not drive the drag.
    if (event.isMove()) m_velocity[event.pointer].addPosition(event.timestamp, event.windowPosition);
    if (event.pointer == m_active) {
        const PointerEvent local = localized(event);
        if (event.isMove()) {
            if (m_state == State::Accepted) {
                m_last = local;
                if (m_started) {
                    DragDetails d;
                    d.position = local.position;
                    d.windowPosition = local.windowPosition;
                    d.delta = along(event.delta);
                    d.kind = local.kind;
                    d.pointer = local.pointer;
                    d.timestamp = local.timestamp;
                    Q_EMIT dragUpdate(d);
                }
            } else if (m_state == State::Possible) {
                m_pending += event.delta;
                m_last = local;
                if (slopCrossed(event.kind)) resolve(GestureDisposition::Accepted);
            }
        } else if (event.isEnd()) {
            // Time and phase of the end are stored before tracking stops, because
            // didStopTrackingLastPointer() reads them to choose between end and cancel. The
            // position stays that of the last move.
            m_last.timestamp = event.timestamp;
            if (event.isCancel()) m_last.phase = PointerPhase::Cancel;
            else m_last.phase = PointerPhase::Up;
        }
    }
    if (event.isEnd()) {
        stopTrackingPointer(event.pointer);
        resolvePointer(event.pointer, GestureDisposition::Rejected);
    }
}

void DragRecognizer::acceptGesture(qint64 pointer) {
    // Further fingers accepted during a drag must not start it again.
    if (m_state == State::Accepted) return;
    m_state = State::Accepted;
    start(pointer);
}

// Starting at the press point, a horizontal drag with (20, 5) pending sends dragStart there and
// then an update with delta (20, 0). Otherwise it starts at the latest point and those 20 pixels
// are dropped.
void DragRecognizer::start(qint64 pointer) {
    DragDetails d;
    d.kind = m_last.kind;
    d.pointer = pointer;
    d.timestamp = m_last.timestamp;
    const QPointF pending = along(m_pending);
    m_pending = QPointF();
    m_started = true;
    if (m_startAt == StartAt::Down) {
        d.position = m_down.position;
        d.windowPosition = m_down.windowPosition;
        Q_EMIT dragStart(d);
        // m_started is checked again because a dragStart handler may have ended the drag.
        if (!pending.isNull() && m_started) {
            DragDetails u = d;
            u.position = m_last.position;
            u.windowPosition = m_last.windowPosition;
            u.delta = pending;
            Q_EMIT dragUpdate(u);
        }
    } else {
        d.position = m_last.position;
        d.windowPosition = m_last.windowPosition;
        Q_EMIT dragStart(d);
    }
}

void DragRecognizer::rejectGesture(qint64 pointer) { stopTrackingPointer(pointer); }

void DragRecognizer::didStopTrackingLastPointer(qint64 pointer) {
    const State state = m_state;
    // Set before anything is resolved or emitted, so that code called from here already finds the
    // recogniser ready for a new press.
    m_state = State::Ready;
    // The pointers were gone before the drag was accepted: the dragDown already sent is answered
    // with a cancel.
    if (state == State::Possible) {
        resolve(GestureDisposition::Rejected);
        Q_EMIT dragCancel();
    } else if (state == State::Accepted && m_started) {
        m_started = false;
        if (m_last.phase == PointerPhase::Cancel) {
            Q_EMIT dragCancel();
        } else {
            DragDetails d;
            d.position = m_last.position;
            d.windowPosition = m_last.windowPosition;
            d.kind = m_last.kind;
            d.pointer = pointer;
            d.timestamp = m_last.timestamp;
            // Only the part of the velocity along the axis counts towards a fling; a negative
            // m_minFling selects the default minimum.
            const QPointF v = along(m_velocity.value(pointer).velocityAt(m_last.timestamp));
            d.velocity = VelocityTracker::clampFling(
                v, m_minFling >= 0 ? m_minFling : gesture::minFlingVelocity,
                gesture::maxFlingVelocity);
            Q_EMIT dragEnd(d);
        }
    }
    // Cleared last, since the end velocity is read from it above.
    m_velocity.clear();
    m_active = 0;
}

}  // namespace series
