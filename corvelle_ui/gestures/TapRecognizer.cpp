/*
 * Reports a tap by one pointer once two things have both happened, in either order: the recogniser
 * has won the arena and the pointer has lifted. handlePrimaryPointer stores the lift and
 * acceptGesture the win; each then calls checkUp, which emits only when both flags are set. The
 * down is reported on its own, by the deadline or by the win, whichever comes first.
 */
#include "corvelle_ui/gestures/TapRecognizer.h"

#include "corvelle_ui/gestures/GestureDefaults.h"

namespace series {

namespace {

TapDetails detailsOf(const PointerEvent& ev) {
    return TapDetails{ev.position, ev.windowPosition, ev.kind, ev.pointer};
}

}  // namespace

TapRecognizer::TapRecognizer(QObject* parent) : PrimaryPointerRecognizer(parent) {}

bool TapRecognizer::isPointerAllowed(const PointerEvent& event) const {
    if (!PrimaryPointerRecognizer::isPointerAllowed(event)) return false;
    // One shared button is enough: with the default mask a right press is refused, but left and
    // right together pass.
    if (event.kind == PointerKind::Mouse && !(event.buttons & m_buttons)) return false;
    return true;
}

void TapRecognizer::addAllowedPointer(const PointerEvent& event) {
    // A tap still waiting for its arena is given up when a new one begins.
    if (m_state == State::Ready && m_haveUp) reset();
    PrimaryPointerRecognizer::addAllowedPointer(event);
}

qreal TapRecognizer::slop(PointerKind kind) const { return gesture::tapSlop(kind); }

int TapRecognizer::deadlineMs() const { return gesture::pressTimeoutMs; }

void TapRecognizer::didExceedDeadline() { checkDown(); }

void TapRecognizer::handlePrimaryPointer(const PointerEvent& event) {
    if (event.isUp()) {
        m_up = event;
        m_haveUp = true;
        checkUp();
    } else if (event.isCancel()) {
        resolve(GestureDisposition::Rejected);
        // If the rejection has already come back through rejectGesture, reset has cleared
        // m_sentDown and tapCancel is not emitted twice.
        if (m_sentDown) Q_EMIT tapCancel();
        reset();
    } else if (event.isMove() && event.kind == PointerKind::Mouse &&
               event.buttons != m_initial.buttons) {
        resolve(GestureDisposition::Rejected);
        stopTrackingPointer(primaryPointer());
    }
}

void TapRecognizer::acceptGesture(qint64 pointer) {
    PrimaryPointerRecognizer::acceptGesture(pointer);
    if (pointer != primaryPointer()) return;
    // The down goes out before the win is used, so tapDown precedes tapUp even when the arena is
    // won before the deadline.
    checkDown();
    m_won = true;
    checkUp();
}

void TapRecognizer::rejectGesture(qint64 pointer) {
    PrimaryPointerRecognizer::rejectGesture(pointer);
    if (pointer != primaryPointer()) return;
    if (m_sentDown) Q_EMIT tapCancel();
    reset();
}

void TapRecognizer::onStopped() {
    // A tap waiting for the arena (after the lift) stays pending until it is resolved.
}

void TapRecognizer::checkDown() {
    // Both the deadline and the win lead here; the flag limits tapDown to one per tap.
    if (m_sentDown) return;
    m_sentDown = true;
    Q_EMIT tapDown(detailsOf(m_initial));
}

void TapRecognizer::checkUp() {
    if (!m_won || !m_haveUp) return;
    // The details are copied and the flags cleared before emitting, so a slot that calls back in
    // finds no half-finished tap.
    const TapDetails details = detailsOf(m_up);
    reset();
    Q_EMIT tapUp(details);
    Q_EMIT tap();
}

void TapRecognizer::reset() {
    m_sentDown = false;
    m_won = false;
    m_haveUp = false;
}

}  // namespace series
