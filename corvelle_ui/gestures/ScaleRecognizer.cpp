/*
 * Combines the fingers on a surface, or one trackpad pan-zoom sequence, into a single focal point,
 * scale and rotation. Touch moves update m_positions and go through advance, which claims the
 * arena once the fingers have travelled far enough; acceptGesture then emits scaleStart, and later
 * moves emit updates. Whenever a finger joins or lifts, reconfigure makes the current values the
 * new base. Trackpad events bypass that geometry and bring their own scale and rotation. The
 * gesture ends when the last tracked pointer stops.
 */
#include "corvelle_ui/gestures/ScaleRecognizer.h"

#include "corvelle_ui/gestures/GestureDefaults.h"

#include <cmath>

namespace series {

namespace {

// Wraps into (-pi, pi]. When the line between the fingers turns from 179 to -179 degrees, the raw
// difference of -358 becomes 2, so the rotation does not jump.
qreal normalizedAngle(qreal a) {
    while (a > M_PI) a -= 2 * M_PI;
    while (a <= -M_PI) a += 2 * M_PI;
    return a;
}

}  // namespace

ScaleRecognizer::ScaleRecognizer(QObject* parent) : GestureRecognizer(parent) {
    // Without this, isPointerAllowed would refuse every PanZoomStart.
    setAcceptsPanZoom(true);
}

void ScaleRecognizer::addAllowedPointer(const PointerEvent& event) {
    startTrackingPointer(event.pointer);
    if (event.phase == PointerPhase::PanZoomStart) {
        m_panZoomPointer = event.pointer;
        m_panZoomStart = event;
        if (m_state == State::Ready) {
            m_state = State::Possible;
            m_baseScale = m_baseH = m_baseV = 1;
            m_baseRotation = 0;
            m_details = ScaleDetails{};
            m_initial = Geometry{event.windowPosition, 0, 0, 0};
            m_lastFocal = event.windowPosition;
        }
        // A trackpad pinch says what it is: it claims its pointer at once.
        resolvePointer(event.pointer, GestureDisposition::Accepted);
        return;
    }
    m_positions.insert(event.pointer, event.windowPosition);
    // m_order keeps the order of arrival, which decides the two fingers lineAngle uses.
    m_order << event.pointer;
    if (m_state == State::Ready) {
        m_state = State::Possible;
        m_baseScale = m_baseH = m_baseV = 1;
        m_baseRotation = 0;
        m_details = ScaleDetails{};
    } else if (m_state == State::Accepted || m_state == State::Started) {
        // A finger joining a running gesture is claimed at once, without a slop test of its own.
        resolvePointer(event.pointer, GestureDisposition::Accepted);
    }
    reconfigure();
}

// The focal point is the mean position, and each span is a mean distance from it, not between
// fingers: touches at (0, 0) and (100, 0) give focal (50, 0), span 50, hSpan 50 and vSpan 0.
ScaleRecognizer::Geometry ScaleRecognizer::geometry() const {
    Geometry g;
    const int n = int(m_order.size());
    if (n == 0) return g;
    for (qint64 p : m_order) g.focal += m_positions.value(p);
    g.focal /= n;
    for (qint64 p : m_order) {
        const QPointF d = m_positions.value(p) - g.focal;
        g.span += std::hypot(d.x(), d.y());
        g.hSpan += std::abs(d.x());
        g.vSpan += std::abs(d.y());
    }
    g.span /= n;
    g.hSpan /= n;
    g.vSpan /= n;
    return g;
}

// Only the two earliest fingers define the angle; a third affects the focal point and spans but
// not the rotation.
qreal ScaleRecognizer::lineAngle() const {
    if (m_order.size() < 2) return 0;
    const QPointF d = m_positions.value(m_order[1]) - m_positions.value(m_order[0]);
    return std::atan2(d.y(), d.x());
}

void ScaleRecognizer::reconfigure() {
    // The pointer set changed: the running values become the base of the new set, so the
    // scale and rotation go on without a jump.
    m_baseScale = m_details.scale;
    m_baseH = m_details.horizontalScale;
    m_baseV = m_details.verticalScale;
    m_baseRotation = m_details.rotation;
    // Later ratios are taken against this geometry: with a base scale of 2, a span growing from 40
    // to 60 gives 2 * 60 / 40 = 3.
    m_initial = geometry();
    // A second finger 100 px from the first shifts the focal point by 50 px; storing it here keeps
    // that jump out of the next focalDelta.
    m_lastFocal = m_initial.focal;
    m_hasAngle = m_order.size() >= 2;
    m_initialAngle = lineAngle();
}

void ScaleRecognizer::handleEvent(const PointerEvent& event) {
    if (event.pointer == m_panZoomPointer && event.isPanZoom()) {
        if (event.phase == PointerPhase::PanZoomUpdate) {
            // The pan is added to the start position, so it counts as total travel; subtracting
            // m_lastFocal gives the step.
            const QPointF focal = m_panZoomStart.windowPosition + event.pan;
            m_details.focalDelta = focal - m_lastFocal;
            m_lastFocal = focal;
            m_details.windowFocalPoint = focal;
            // localized() maps windowPosition, so the focal point travels in a copy of the event.
            PointerEvent probe = event;
            probe.windowPosition = focal;
            m_details.focalPoint = localized(probe).position;
            m_details.scale = m_details.horizontalScale = m_details.verticalScale = event.scale;
            m_details.rotation = event.rotation;
            m_details.pointerCount = 2;
            if (m_state == State::Started) Q_EMIT scaleUpdate(m_details);
        } else if (event.phase == PointerPhase::PanZoomEnd) {
            m_panZoomPointer = 0;
            stopTrackingPointer(event.pointer);
        }
        return;
    }
    if (!m_positions.contains(event.pointer)) {
        stopTrackingIfPointerNoLongerDown(event);
        return;
    }
    if (event.isMove()) {
        m_positions[event.pointer] = event.windowPosition;
        advance(event.pointer, true);
    } else if (event.isEnd()) {
        m_positions.remove(event.pointer);
        m_order.removeAll(event.pointer);
        // The remaining fingers need a new base before their next move. This leaves m_details
        // alone, so scaleEnd can still report the last values.
        reconfigure();
        if (event.isCancel() && m_state == State::Possible)
            resolvePointer(event.pointer, GestureDisposition::Rejected);
        stopTrackingPointer(event.pointer);
    }
}

void ScaleRecognizer::advance(qint64, bool) {
    const Geometry g = geometry();
    if (m_state == State::Possible) {
        const qreal spanDelta = std::abs(g.span - m_initial.span);
        const QPointF fd = g.focal - m_initial.focal;
        // The kind is fixed, so the focal point must travel more than 36 px. The span must change
        // by more than 18: fingers 100 px apart have span 50, and spreading them to 138 gives 69,
        // a change of 19.
        const PointerKind kind = PointerKind::Touch;
        if (spanDelta > gesture::scaleSlop ||
            std::hypot(fd.x(), fd.y()) > gesture::dragSlop(kind, true))
            resolve(GestureDisposition::Accepted);
    }
    if (m_state == State::Started) emitUpdate();
}

void ScaleRecognizer::emitUpdate() {
    const Geometry g = geometry();
    ScaleDetails d;
    d.pointerCount = int(m_order.size());
    d.windowFocalPoint = g.focal;
    PointerEvent probe;
    probe.windowPosition = g.focal;
    d.focalPoint = localized(probe).position;
    d.focalDelta = g.focal - m_lastFocal;
    m_lastFocal = g.focal;
    // A zero starting span would divide by zero, so the base value stands. That holds for a single
    // finger, and for verticalScale when two fingers start exactly level.
    d.scale = m_baseScale * (m_initial.span > 0 ? g.span / m_initial.span : 1.0);
    d.horizontalScale = m_baseH * (m_initial.hSpan > 0 ? g.hSpan / m_initial.hSpan : 1.0);
    d.verticalScale = m_baseV * (m_initial.vSpan > 0 ? g.vSpan / m_initial.vSpan : 1.0);
    d.rotation = m_baseRotation;
    if (m_hasAngle && m_order.size() >= 2)
        d.rotation = normalizedAngle(m_baseRotation + lineAngle() - m_initialAngle);
    // Stored because reconfigure takes its base from here and scaleEnd reports it.
    m_details = d;
    Q_EMIT scaleUpdate(d);
}

void ScaleRecognizer::acceptGesture(qint64) {
    // Fingers claimed later also end up here, and must not start the gesture again.
    if (m_state != State::Possible) return;
    m_state = State::Started;
    if (m_panZoomPointer == 0) {
        const Geometry g = geometry();
        m_details.pointerCount = int(m_order.size());
        m_details.windowFocalPoint = g.focal;
        PointerEvent probe;
        probe.windowPosition = g.focal;
        m_details.focalPoint = localized(probe).position;
        // The start reports no movement. m_lastFocal still holds the focal point of the last
        // reconfigure, so the update that follows carries the travel made before winning.
        m_details.focalDelta = QPointF();
    } else {
        m_details.windowFocalPoint = m_panZoomStart.windowPosition;
        m_details.focalPoint = localized(m_panZoomStart).position;
        m_details.pointerCount = 2;
    }
    Q_EMIT scaleStart(m_details);
    // The move that won the arena is reported at once.
    if (m_panZoomPointer == 0) emitUpdate();
}

void ScaleRecognizer::rejectGesture(qint64 pointer) {
    m_positions.remove(pointer);
    m_order.removeAll(pointer);
    if (pointer == m_panZoomPointer) m_panZoomPointer = 0;
    // If this was the last tracked pointer, the call goes on to didStopTrackingLastPointer, which
    // ends the gesture.
    stopTrackingPointer(pointer);
}

void ScaleRecognizer::didStopTrackingLastPointer(qint64) {
    const State state = m_state;
    // Reset before emitting, so the state is already Ready when slots run. A gesture that never
    // started leaves its arenas instead, so a sweep cannot pick it over another member.
    m_state = State::Ready;
    if (state == State::Started) Q_EMIT scaleEnd(m_details);
    else if (state == State::Possible) resolve(GestureDisposition::Rejected);
    m_positions.clear();
    m_order.clear();
    m_panZoomPointer = 0;
    m_details = ScaleDetails{};
}

}  // namespace series
