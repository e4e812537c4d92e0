/*
 * Turns a primary pointer that stays down past the deadline into a long press. The base class runs
 * the timer and the slop test; didExceedDeadline then claims the arena and starts the press, and
 * handlePrimaryPointer reports the moves and the lift that follow. m_sentDown and m_started record
 * how far the signals have got.
 */
#include "corvelle_ui/gestures/LongPressRecognizer.h"

namespace series {

namespace {

TapDetails detailsOf(const PointerEvent& ev) {
    return TapDetails{ev.position, ev.windowPosition, ev.kind, ev.pointer};
}

}  // namespace

LongPressRecognizer::LongPressRecognizer(QObject* parent) : PrimaryPointerRecognizer(parent) {}

void LongPressRecognizer::addAllowedPointer(const PointerEvent& event) {
    const bool wasReady = m_state == State::Ready;
    PrimaryPointerRecognizer::addAllowedPointer(event);
    // A second finger arrives when the state is no longer Ready, so it does not announce the press
    // again.
    if (wasReady && m_state == State::Possible) {
        m_sentDown = true;
        m_started = false;
        Q_EMIT longPressDown(detailsOf(m_initial));
    }
}

qreal LongPressRecognizer::slop(PointerKind kind) const { return gesture::tapSlop(kind); }

// The base version would stop the timer, so it is not called here and the deadline keeps running.
void LongPressRecognizer::acceptGesture(qint64) {
    // Winning the arena alone does not make a long press; the time does.
}

void LongPressRecognizer::rejectGesture(qint64 pointer) {
    const bool mine = pointer == primaryPointer();
    PrimaryPointerRecognizer::rejectGesture(pointer);
    if (mine && m_sentDown) {
        // Cleared before emitting, so one down cannot be cancelled twice.
        m_sentDown = false;
        m_started = false;
        Q_EMIT longPressCancel();
    }
}

void LongPressRecognizer::didExceedDeadline() {
    resolve(GestureDisposition::Accepted);
    if (m_state != State::Possible) return;  // rejected meanwhile
    // Marks the gesture accepted, which switches the tolerance to -1 and lets the pointer move
    // freely.
    PrimaryPointerRecognizer::acceptGesture(primaryPointer());
    m_started = true;
    Q_EMIT longPressStart(detailsOf(m_initial));
}

void LongPressRecognizer::handlePrimaryPointer(const PointerEvent& event) {
    if (event.isUp()) {
        if (m_started) {
            m_started = false;
            m_sentDown = false;
            Q_EMIT longPressEnd(detailsOf(event));
        } else {
            resolve(GestureDisposition::Rejected);
        }
    } else if (event.isCancel()) {
        if (m_sentDown) {
            m_sentDown = false;
            m_started = false;
            Q_EMIT longPressCancel();
        }
    } else if (event.isMove() && m_started) {
        Q_EMIT longPressMoveUpdate(detailsOf(event));
    }
}

void LongPressRecognizer::onStopped() {
    m_started = false;
}

}  // namespace series
