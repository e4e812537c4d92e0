/*
 * Connects recognisers to the pointer stream and the arenas, and supplies the shared logic for
 * gestures that follow one primary pointer. A Down enters through addPointer, which by default
 * registers the recogniser in the routes() table and joins the arena; later events come through
 * route(), which localises them and calls handleEvent. Tracking and arena membership are separate:
 * stopTrackingPointer ends the event flow but does not leave the arena, which takes a resolve
 * call. When the last tracked pointer goes, didStopTrackingLastPointer lets the recogniser reset
 * itself.
 */
#include "corvelle_ui/gestures/GestureRecognizer.h"

#include "corvelle_ui/gestures/GestureTimer.h"

#include <QHash>
#include <QList>
#include <cmath>

namespace series {

namespace {

// Recognisers tracking each pointer, in the order they started.
QHash<qint64, QList<QPointer<GestureRecognizer>>>& routes() {
    static QHash<qint64, QList<QPointer<GestureRecognizer>>> map;
    return map;
}

}  // namespace

GestureRecognizer::GestureRecognizer(QObject* parent) : QObject(parent) {}

GestureRecognizer::~GestureRecognizer() {
    for (qint64 p : std::as_const(m_tracked)) {
        auto it = routes().find(p);
        if (it == routes().end()) continue;
        // The QPointers still compare equal to this here; ~QObject clears them later, and
        // removeAll(this) would then match nothing.
        it->removeAll(this);
        if (it->isEmpty()) routes().erase(it);
    }
    GestureArena::instance().forget(this);
}

PointerEvent GestureRecognizer::localized(const PointerEvent& event) const {
    PointerEvent out = event;
    // The mapper takes precedence over the widget; with neither, position stays as it came.
    if (m_mapper)
        out.position = m_mapper(event.windowPosition);
    else if (m_widget)
        out.position = m_widget->mapFrom(m_widget->window(), event.windowPosition);
    return out;
}

bool GestureRecognizer::isPointerAllowed(const PointerEvent& event) const {
    if (event.isPanZoom() && !m_panZoom) return false;
    return m_kinds.testFlag(event.kind);
}

void GestureRecognizer::addPointer(const PointerEvent& event) {
    if (isPointerAllowed(event)) addAllowedPointer(event);
}

void GestureRecognizer::addAllowedPointer(const PointerEvent& event) {
    startTrackingPointer(event.pointer);
}

void GestureRecognizer::acceptGesture(qint64) {}
void GestureRecognizer::rejectGesture(qint64) {}
void GestureRecognizer::didStopTrackingLastPointer(qint64) {}

void GestureRecognizer::route(const PointerEvent& event) {
    auto it = routes().find(event.pointer);
    if (it == routes().end()) return;
    // Handlers may stop tracking or delete recognisers, which edits the table. The loop therefore
    // runs over a copy and skips entries that are gone or no longer track the pointer.
    const QList<QPointer<GestureRecognizer>> list = *it;
    for (const auto& r : list)
        if (r && r->m_tracked.contains(event.pointer)) r->handleEvent(r->localized(event));
}

void GestureRecognizer::startTrackingPointer(qint64 pointer) {
    if (!m_tracked.contains(pointer)) {
        m_tracked.insert(pointer);
        routes()[pointer] << QPointer<GestureRecognizer>(this);
    }
    // A closed arena refuses the join. The pointer is then tracked without an entry, so resolve
    // leaves it out.
    if (GestureArena::instance().add(pointer, this)) m_entries.insert(pointer);
}

void GestureRecognizer::stopTrackingPointer(qint64 pointer) {
    // A repeated call returns here, so the last-pointer callback runs once even if both a
    // rejection and the end of the event stop the same pointer.
    if (!m_tracked.remove(pointer)) return;
    auto it = routes().find(pointer);
    if (it != routes().end()) {
        it->removeAll(this);
        if (it->isEmpty()) routes().erase(it);
    }
    if (m_tracked.isEmpty()) didStopTrackingLastPointer(pointer);
}

void GestureRecognizer::resolve(GestureDisposition disposition) {
    // The set is emptied first because the arena can call acceptGesture or rejectGesture before
    // returning, and a nested resolve must not go through the same entries again.
    const QSet<qint64> entries = m_entries;
    m_entries.clear();
    for (qint64 p : entries) GestureArena::instance().resolve(p, this, disposition);
}

void GestureRecognizer::resolvePointer(qint64 pointer, GestureDisposition disposition) {
    if (m_entries.remove(pointer)) GestureArena::instance().resolve(pointer, this, disposition);
}

void GestureRecognizer::stopTrackingIfPointerNoLongerDown(const PointerEvent& event) {
    if (event.isEnd() || event.phase == PointerPhase::PanZoomEnd) stopTrackingPointer(event.pointer);
}

// --- PrimaryPointerRecognizer -------------------------------------------------------------

void PrimaryPointerRecognizer::addAllowedPointer(const PointerEvent& event) {
    GestureRecognizer::addAllowedPointer(event);
    // A further pointer is tracked as well, but the first stays primary until all tracked pointers
    // have stopped.
    if (m_state != State::Ready) return;
    m_state = State::Possible;
    m_primary = event.pointer;
    m_initial = localized(event);
    m_deadlinePassed = false;
    m_gestureAccepted = false;
    if (deadlineMs() > 0) {
        if (!m_timer) {
            m_timer = GestureTimer::create(this);
            connect(m_timer, &GestureTimer::timeout, this, [this] {
                if (m_state == State::Possible && !m_deadlinePassed) {
                    m_deadlinePassed = true;
                    didExceedDeadline();
                }
            });
        }
        m_timer->start(deadlineMs());
    }
}

void PrimaryPointerRecognizer::checkDeadline(qint64 timestamp) {
    if (m_state != State::Possible || m_deadlinePassed || deadlineMs() <= 0) return;
    // Time stamps count microseconds, so a 500 ms deadline passes at a difference of 500000. An
    // event handled ahead of a late timer still triggers the deadline, and m_deadlinePassed keeps
    // the timer from repeating it.
    if (timestamp - m_initial.timestamp >= qint64(deadlineMs()) * 1000) {
        m_deadlinePassed = true;
        stopDeadline();
        didExceedDeadline();
    }
}

void PrimaryPointerRecognizer::stopDeadline() {
    if (m_timer) m_timer->stop();
}

void PrimaryPointerRecognizer::handleEvent(const PointerEvent& event) {
    // The time is checked before the distance, so a move that is both late and far first counts as
    // having reached the deadline. A cancel must not trigger it.
    if (event.pointer == m_primary && !event.isCancel()) checkDeadline(event.timestamp);
    if (m_state == State::Possible && event.pointer == m_primary) {
        const QPointF d = event.windowPosition - m_initial.windowPosition;
        const qreal tolerance =
            m_gestureAccepted ? postAcceptSlop(event.kind) : slop(event.kind);
        // The distance is a straight line from the Down: with a slop of 18, an offset of (10, 15)
        // measures about 18.03 and gives up. A negative tolerance switches the test off.
        if (event.isMove() && tolerance >= 0 && std::hypot(d.x(), d.y()) > tolerance) {
            resolve(GestureDisposition::Rejected);
            stopTrackingPointer(m_primary);
        } else {
            handlePrimaryPointer(event);
        }
    }
    stopTrackingIfPointerNoLongerDown(event);
}

void PrimaryPointerRecognizer::acceptGesture(qint64 pointer) {
    if (pointer == m_primary) {
        stopDeadline();
        m_gestureAccepted = true;
    }
}

void PrimaryPointerRecognizer::rejectGesture(qint64 pointer) {
    if (pointer == m_primary && m_state == State::Possible) {
        stopDeadline();
        // Defunct keeps later events from handlePrimaryPointer until the last tracked pointer
        // stops and the state returns to Ready.
        m_state = State::Defunct;
    }
}

void PrimaryPointerRecognizer::didStopTrackingLastPointer(qint64) {
    stopDeadline();
    m_state = State::Ready;
    onStopped();
}

}  // namespace series
