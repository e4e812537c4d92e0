/*
 * Recognises two quick taps by following each pointer from press to lift in m_trackers. The first
 * lift moves its tracker to m_firstTap, holds that pointer's arena and starts the timer; a second
 * press in range announces itself, and its lift completes the gesture. Timeouts and failed second
 * taps end in reset(), which clears the state and releases the held arena.
 */
#include "corvelle_ui/gestures/DoubleTapRecognizer.h"

#include "corvelle_ui/gestures/GestureDefaults.h"
#include "corvelle_ui/gestures/GestureTimer.h"

#include <cmath>

namespace series {

namespace {

qreal distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

DoubleTapRecognizer::DoubleTapRecognizer(QObject* parent) : GestureRecognizer(parent) {
    m_timer = GestureTimer::create(this);
    connect(m_timer, &GestureTimer::timeout, this, [this] { reset(); });
}

DoubleTapRecognizer::~DoubleTapRecognizer() = default;

// A mouse counts only with its left button down; other pointer kinds need just the base check.
bool DoubleTapRecognizer::isPointerAllowed(const PointerEvent& event) const {
    if (!GestureRecognizer::isPointerAllowed(event)) return false;
    return event.kind != PointerKind::Mouse || (event.buttons & Qt::LeftButton);
}

void DoubleTapRecognizer::addAllowedPointer(const PointerEvent& event) {
    if (m_firstTap) {
        if (distance(event.windowPosition, m_firstTap->down.windowPosition) >
            gesture::doubleTapSlop)
            return;  // too far from the first tap to be its second
        const qint64 sinceUp = event.timestamp - m_firstTap->upTime;
        // Measured from press to press: with a minimum of 40 ms, a contact 35 ms after the first
        // press starts a new sequence.
        const qint64 sinceFirstDown = event.timestamp - m_firstTap->down.timestamp;
        if (sinceUp > gesture::usFromMs(gesture::doubleTapTimeoutMs) ||
            sinceFirstDown < gesture::usFromMs(gesture::doubleTapMinTimeMs)) {
            // Too late (the timer has not run yet), or too soon to be a second tap (touch
            // screens report one contact twice): start over with this one.
            reset();
            trackTap(event);
            return;
        }
        m_sentDown = true;
        const PointerEvent local = localized(event);
        Q_EMIT doubleTapDown(TapDetails{local.position, local.windowPosition, local.kind,
                                        local.pointer});
    }
    trackTap(event);
}

void DoubleTapRecognizer::trackTap(const PointerEvent& event) {
    // Once a press is followed, its lift may come later than the timeout; the timer limits only
    // the gap between taps.
    m_timer->stop();
    Tracker t;
    t.pointer = event.pointer;
    t.down = localized(event);
    m_trackers.insert(event.pointer, t);
    startTrackingPointer(event.pointer);
}

void DoubleTapRecognizer::handleEvent(const PointerEvent& event) {
    auto it = m_trackers.find(event.pointer);
    if (it == m_trackers.end()) return;
    // A copy, because the calls below remove the entry from the hash.
    const Tracker tracker = *it;
    if (event.isUp()) {
        if (!m_firstTap)
            registerFirstTap(tracker, event.timestamp);
        else
            registerSecondTap(tracker);
    } else if (event.isMove()) {
        // Measured from this pointer's own press, not from the first tap.
        if (distance(event.windowPosition, tracker.down.windowPosition) >
            gesture::tapSlop(event.kind))
            reject(tracker);
    } else if (event.isCancel()) {
        reject(tracker);
    }
}

void DoubleTapRecognizer::registerFirstTap(Tracker tracker, qint64 upTime) {
    m_timer->start(gesture::doubleTapTimeoutMs);
    // Keeps the arena undecided after the lift, until reset() releases it.
    GestureArena::instance().hold(tracker.pointer);
    stopTrackingPointer(tracker.pointer);
    m_trackers.remove(tracker.pointer);
    // Drops other fingers while m_firstTap is still empty, so reject() neither resets nor cancels
    // the tap being registered.
    clearTrackers();
    tracker.upTime = upTime;
    m_firstTap = tracker;
}

void DoubleTapRecognizer::registerSecondTap(const Tracker& tracker) {
    resolvePointer(m_firstTap->pointer, GestureDisposition::Accepted);
    resolvePointer(tracker.pointer, GestureDisposition::Accepted);
    stopTrackingPointer(tracker.pointer);
    m_trackers.remove(tracker.pointer);
    // Cleared before reset(), which would otherwise report a cancel after the double tap.
    m_sentDown = false;
    Q_EMIT doubleTap();
    reset();
}

void DoubleTapRecognizer::reject(const Tracker& tracker) {
    m_trackers.remove(tracker.pointer);
    resolvePointer(tracker.pointer, GestureDisposition::Rejected);
    stopTrackingPointer(tracker.pointer);
    if (m_firstTap) {
        if (tracker.pointer == m_firstTap->pointer) {
            reset();
        } else {
            if (m_sentDown) {
                m_sentDown = false;
                Q_EMIT doubleTapCancel();
            }
            // When the last candidate for the second tap fails, the first is given up as well,
            // without waiting for the timer.
            if (m_trackers.isEmpty()) reset();
        }
    }
}

void DoubleTapRecognizer::reset() {
    m_timer->stop();
    if (m_firstTap) {
        if (!m_trackers.isEmpty() && m_sentDown) {
            m_sentDown = false;
            Q_EMIT doubleTapCancel();
        }
        const Tracker first = *m_firstTap;
        // Emptied before reject(), which would otherwise see the first tap still set and call
        // reset() again.
        m_firstTap.reset();
        reject(first);
        GestureArena::instance().release(first.pointer);
    }
    clearTrackers();
}

void DoubleTapRecognizer::clearTrackers() {
    // Iterates over a copy, since reject() removes entries from the hash.
    const auto trackers = m_trackers.values();
    for (const Tracker& t : trackers) reject(t);
}

// Winning an arena completes nothing here; the second lift decides.
void DoubleTapRecognizer::acceptGesture(qint64) {}

void DoubleTapRecognizer::rejectGesture(qint64 pointer) {
    auto it = m_trackers.find(pointer);
    if (it != m_trackers.end()) {
        reject(*it);
    } else if (m_firstTap && m_firstTap->pointer == pointer) {
        // A first tap has already left m_trackers, so the loss of its arena is matched here.
        reject(*m_firstTap);
    }
}

}  // namespace series
