/*
 * Turns Qt tablet, touch, mouse and native gesture events into pointer events with ids, window
 * positions, deltas and stamps on one clock. convert() picks a reader by event type, and the
 * reader derives the phase from the event and from whether its contact is already down. Contacts
 * live in m_live and pan-zoom gestures in m_panZoom, with ids for both drawn from one counter.
 * Events must be converted in the order they arrive, since each delta and phase builds on the
 * state the previous one left. After forget(), the rest of a held contact yields nothing.
 */
#include "corvelle_ui/input/PointerConverter.h"

#include <QEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>
#include <cmath>

namespace series {

namespace {

// Fills the kind slot in the keys of native gestures, whose state is kept in m_panZoom.
constexpr int panZoomKind = -1;

// A receiver at (20, 10) in its window maps local (5, 5) to (25, 15). Without a receiver the
// event's scene position is used.
QPointF toWindow(const QWidget* receiver, const QPointF& local, const QPointF& fallback) {
    if (!receiver) return fallback;
    return receiver->mapTo(receiver->window(), local);
}

bool deviceHas(const QPointingDevice* device, QInputDevice::Capability cap) {
    return device && device->capabilities().testFlag(cap);
}

}  // namespace

// One converter for the process, so ids are unique across areas and stamps share one clock.
PointerConverter& PointerConverter::instance() {
    static PointerConverter converter;
    return converter;
}

// The timer has to run before now() can read it.
PointerConverter::PointerConverter() { m_clock.start(); }

// Keep this in step with the switch in convert(). A type listed only here would convert to
// nothing, and PointerArea accepts most such events, hiding them from the widget.
bool PointerConverter::isPointerEventType(int type) {
    switch (type) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool PointerConverter::isSynthesisedMouse(const QMouseEvent* event) {
    // Two signs of a copy: Qt marks the event as synthesised, or it is reported by a touch or pen
    // device. Without a device the event counts as a real mouse.
    if (event->source() != Qt::MouseEventNotSynthesized) return true;
    const QPointingDevice* device = event->pointingDevice();
    if (!device) return false;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
    case QInputDevice::DeviceType::Puck:
        return true;
    default:
        return false;
    }
}

// Microseconds since the converter was made: 2,500,000 ns gives 2500.
qint64 PointerConverter::now() { return m_clock.nsecsElapsed() / 1000; }

qint64 PointerConverter::timestampOf(const QInputEvent* event) {
    const qint64 clock = now();
    // Qt stamps are in milliseconds. With m_last 150000 and m_lastClock 40000, an event stamped
    // 120 ms becomes 120000, which runs backwards. At clock 42000 it gets 150000 + 2000 = 152000
    // instead.
    qint64 ts = qint64(event->timestamp()) * 1000;
    if (ts <= 0 || (m_last >= 0 && ts < m_last)) {
        // Missing or running backwards: continue from the last stamp on the process clock,
        // so that every event stays on one clock.
        ts = m_last < 0 ? clock : m_last + std::max<qint64>(0, clock - m_lastClock);
    }
    // Both are stored together: m_lastClock is the process time at which m_last was given, and the
    // next gap is measured from it.
    m_last = ts;
    m_lastClock = clock;
    return ts;
}

// Stamp for an event that Qt did not send, such as a Cancel made by PointerArea. It moves the
// stream on by the process time passed since the last stamp, so it never lies before an event
// already delivered.
qint64 PointerConverter::syntheticTimestamp() {
    const qint64 clock = now();
    const qint64 ts = m_last < 0 ? clock : m_last + std::max<qint64>(0, clock - m_lastClock);
    m_last = ts;
    m_lastClock = clock;
    return ts;
}

void PointerConverter::resetClock() {
    // A negative value means no stamp yet, so the next event's own positive stamp is taken even if
    // it is earlier than the previous ones.
    m_last = -1;
    m_lastClock = now();
}

// Both tables are keyed by device, kind and point rather than by pointer id, hence the scans. An
// unknown id changes nothing.
void PointerConverter::forget(qint64 pointer) {
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (it->pointer == pointer)
            it = m_live.erase(it);
        else
            ++it;
    }
    for (auto it = m_panZoom.begin(); it != m_panZoom.end();) {
        if (it->pointer == pointer)
            it = m_panZoom.erase(it);
        else
            ++it;
    }
}

bool PointerConverter::isLive(qint64 pointer) const {
    // A hovering mouse or pen has an entry and an id but is not down, so it does not count as
    // live. A pan-zoom gesture counts for as long as its entry exists.
    for (const Live& l : m_live)
        if (l.pointer == pointer && l.down) return true;
    for (const PointerEvent& p : m_panZoom)
        if (p.pointer == pointer) return true;
    return false;
}

// Finds the contact's entry or makes one with the next id. The reference points into the hash, so
// callers finish with it before they insert or remove entries.
PointerConverter::Live& PointerConverter::live(const Key& key, bool* created) {
    auto it = m_live.find(key);
    *created = it == m_live.end();
    if (*created) {
        it = m_live.insert(key, Live{});
        it->pointer = ++m_counter;
    }
    return *it;
}

void PointerConverter::finish(PointerEvent& ev, Live& l, const QPointF& windowPos) {
    ev.pointer = l.pointer;
    ev.windowPosition = windowPos;
    // Measured in window coordinates, so it holds for every area on the path: from (100, 50) to
    // (103, 54) is (3, 4). A Down starts at zero, as it has no earlier position.
    ev.delta = (ev.phase == PointerPhase::Down) ? QPointF() : windowPos - l.lastWindow;
    l.lastWindow = windowPos;
}

QList<PointerEvent> PointerConverter::convert(const QEvent* event, const QWidget* receiver) {
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return fromTablet(static_cast<const QTabletEvent*>(event), receiver);
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return fromTouch(static_cast<const QTouchEvent*>(event), receiver);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return fromMouse(static_cast<const QMouseEvent*>(event), receiver);
    case QEvent::NativeGesture:
        return fromNativeGesture(static_cast<const QNativeGestureEvent*>(event), receiver);
    default:
        return {};
    }
}

QList<PointerEvent> PointerConverter::fromTablet(const QTabletEvent* e, const QWidget* receiver) {
    const QPointingDevice* device = e->pointingDevice();
    const bool eraser = e->pointerType() == QPointingDevice::PointerType::Eraser;
    // Tip and eraser of one pen get different keys, so turning the pen over starts another
    // contact.
    const Key key{device, eraser ? 2 : 1, e->points().isEmpty() ? 0 : e->points().first().id()};

    PointerEvent ev;
    ev.kind = eraser ? PointerKind::InvertedStylus : PointerKind::Stylus;
    // An entry alone may be a hovering pen; `down` tells whether the pen is in contact.
    auto it = m_live.find(key);
    const bool down = it != m_live.end() && it->down;
    switch (e->type()) {
    case QEvent::TabletPress:
        if (down) m_live.erase(it);  // a press without a release: a new contact
        ev.phase = PointerPhase::Down;
        break;
    case QEvent::TabletMove:
        ev.phase = down ? PointerPhase::Move : PointerPhase::Hover;
        if (!down && e->pressure() > 0) return {};  // touching, but its pointer was cancelled
        break;
    default:
        // A release without a contact belongs to a pointer that was cancelled or never seen, so no
        // Up is sent.
        if (!down) return {};
        ev.phase = PointerPhase::Up;
        break;
    }
    if (ev.phase == PointerPhase::Down) {
        // A hovering pen gets a fresh id for its contact.
        m_live.remove(key);
    }
    bool created = false;
    Live& l = live(key, &created);
    l.down = ev.phase == PointerPhase::Down || ev.phase == PointerPhase::Move;

    ev.position = e->position();
    ev.screenPosition = e->globalPosition();
    ev.timestamp = timestampOf(e);
    // A hovering pen reports zero, whatever the device says.
    ev.pressure = ev.phase == PointerPhase::Hover ? 0 : e->pressure();
    ev.pressureMin = 0;
    ev.pressureMax = 1;
    // Devices without tilt keep the event's default tilt and orientation.
    if (deviceHas(device, QInputDevice::Capability::XTilt) ||
        deviceHas(device, QInputDevice::Capability::YTilt)) {
        const PenTilt t = penTiltFromDegrees(e->xTilt(), e->yTilt());
        ev.tilt = t.tilt;
        ev.orientation = t.orientation;
    }
    ev.buttons = e->buttons();
    ev.modifiers = e->modifiers();
    ev.device = device;
    finish(ev, l, toWindow(receiver, ev.position, e->scenePosition()));
    // The contact's id ends with its Up. If the pen stays near the tablet, its next move makes a
    // new entry and hovers under a new id.
    if (ev.phase == PointerPhase::Up) m_live.remove(key);
    return {ev};
}

QList<PointerEvent> PointerConverter::fromTouch(const QTouchEvent* e, const QWidget* receiver) {
    const QPointingDevice* device = e->pointingDevice();
    QList<PointerEvent> out;
    // One stamp for all points, so fingers that moved together carry the same time.
    const qint64 ts = timestampOf(e);
    if (e->type() == QEvent::TouchCancel) {
        // The cancel is applied to the device's known touches rather than to the points in the
        // event: two fingers down give two Cancel events. Each is placed at its last window
        // position, mapped back for the receiver.
        for (auto it = m_live.begin(); it != m_live.end();) {
            if (it.key().device == device && it.key().kind == int(PointerKind::Touch)) {
                PointerEvent ev;
                ev.kind = PointerKind::Touch;
                ev.phase = PointerPhase::Cancel;
                ev.pointer = it->pointer;
                ev.windowPosition = it->lastWindow;
                ev.position = receiver ? receiver->mapFrom(receiver->window(), it->lastWindow)
                                       : it->lastWindow;
                ev.screenPosition = receiver ? receiver->mapToGlobal(ev.position) : ev.position;
                ev.timestamp = ts;
                ev.device = device;
                ev.modifiers = e->modifiers();
                out << ev;
                it = m_live.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    const bool hasPressure = deviceHas(device, QInputDevice::Capability::Pressure);
    for (const QEventPoint& p : e->points()) {
        // The point id is part of the key, so each finger has its own pointer.
        const Key key{device, int(PointerKind::Touch), p.id()};
        PointerEvent ev;
        ev.kind = PointerKind::Touch;
        auto it = m_live.find(key);
        switch (p.state()) {
        case QEventPoint::State::Pressed:
            // A leftover entry means its release never came. Erasing it gives the new contact its
            // own id.
            if (it != m_live.end()) m_live.erase(it);
            ev.phase = PointerPhase::Down;
            break;
        case QEventPoint::State::Updated:
            // The finger's pointer was cancelled or its press was never seen. It stays silent
            // until it is pressed again.
            if (it == m_live.end()) continue;
            ev.phase = PointerPhase::Move;
            break;
        case QEventPoint::State::Released:
            if (it == m_live.end()) continue;
            ev.phase = PointerPhase::Up;
            break;
        default:
            continue;  // stationary points did not change
        }
        bool created = false;
        Live& l = live(key, &created);
        l.down = true;
        // Qt fills a point's local position only when it maps the event for a widget
        // itself; from the global position it is right however the event came.
        ev.position = receiver ? receiver->mapFromGlobal(p.globalPosition()) : p.position();
        ev.screenPosition = p.globalPosition();
        ev.timestamp = ts;
        if (hasPressure) {
            ev.pressure = p.pressure();
            ev.pressureMin = 0;
            ev.pressureMax = 1;
        } else {
            // Without a pressure sensor, contact counts as full pressure.
            ev.pressure = 1;
        }
        ev.modifiers = e->modifiers();
        ev.device = device;
        finish(ev, l, toWindow(receiver, ev.position, p.scenePosition()));
        // Qt may use the point id again for the next finger, which must not inherit this pointer.
        if (ev.phase == PointerPhase::Up) m_live.remove(key);
        out << ev;
    }
    return out;
}

QList<PointerEvent> PointerConverter::fromMouse(const QMouseEvent* e, const QWidget* receiver) {
    if (isSynthesisedMouse(e)) return {};
    const QPointingDevice* device = e->pointingDevice();
    // The mouse is one pointer however many buttons are held. Left press gives Down; right press,
    // Move; right release, Move, as left is still held; left release, Up. The id is the same
    // throughout.
    const Key key{device, int(PointerKind::Mouse), 0};
    auto it = m_live.find(key);
    const bool down = it != m_live.end() && it->down;

    PointerEvent ev;
    ev.kind = PointerKind::Mouse;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (down) {
            // Another button on a pointer that is down, or the double click Qt sends after
            // the second press.
            if (e->type() == QEvent::MouseButtonDblClick) return {};
            ev.phase = PointerPhase::Move;
        } else {
            // The Down then draws a new id from live(), so hover and drag are separate pointers.
            if (it != m_live.end()) m_live.erase(it);  // the hover pointer ends here
            ev.phase = PointerPhase::Down;
        }
        break;
    case QEvent::MouseMove:
        if (down)
            ev.phase = PointerPhase::Move;
        else if (e->buttons() == Qt::NoButton)
            ev.phase = PointerPhase::Hover;
        else
            return {};  // a button is held, but its pointer was cancelled
        break;
    default:
        // The release of a cancelled drag yields nothing.
        if (!down) return {};
        // Qt's buttons() no longer holds the button just released, so it is empty only at the last
        // release.
        ev.phase = e->buttons() == Qt::NoButton ? PointerPhase::Up : PointerPhase::Move;
        break;
    }
    bool created = false;
    Live& l = live(key, &created);
    l.down = ev.phase != PointerPhase::Hover && ev.phase != PointerPhase::Up;
    ev.position = e->position();
    ev.screenPosition = e->globalPosition();
    ev.timestamp = timestampOf(e);
    ev.pressure = ev.phase == PointerPhase::Hover ? 0 : 1;
    ev.buttons = e->buttons();
    // At the Up no button is held any more, so the released one is reported; otherwise listeners
    // could not tell which button ended the drag.
    if (ev.phase == PointerPhase::Up) ev.buttons = e->button();
    ev.modifiers = e->modifiers();
    ev.device = device;
    finish(ev, l, toWindow(receiver, ev.position, e->scenePosition()));
    if (ev.phase == PointerPhase::Up) m_live.remove(key);
    return {ev};
}

QList<PointerEvent> PointerConverter::fromNativeGesture(const QNativeGestureEvent* e,
                                                        const QWidget* receiver) {
    const QPointingDevice* device = e->pointingDevice();
    // One pan-zoom gesture per device at a time.
    const Key key{device, panZoomKind, 0};
    QList<PointerEvent> out;
    const qint64 ts = timestampOf(e);
    const QPointF pos = e->position();
    const QPointF window = toWindow(receiver, pos, e->scenePosition());

    // Starts a gesture: stores its first event, whose scale, rotation and pan then serve as
    // running totals, and emits it as PanZoomStart.
    auto begin = [&] {
        PointerEvent ev;
        ev.pointer = ++m_counter;
        ev.kind = PointerKind::Mouse;
        ev.phase = PointerPhase::PanZoomStart;
        ev.position = pos;
        ev.windowPosition = window;
        ev.screenPosition = e->globalPosition();
        ev.timestamp = ts;
        ev.modifiers = e->modifiers();
        ev.device = device;
        m_panZoom.insert(key, ev);
        out << ev;
    };

    switch (e->gestureType()) {
    case Qt::BeginNativeGesture:
        // Drops a gesture left without an end, so the totals start afresh.
        m_panZoom.remove(key);
        begin();
        return out;
    case Qt::EndNativeGesture: {
        auto it = m_panZoom.find(key);
        if (it == m_panZoom.end()) return out;
        // The end is a copy of the stored state, so it carries the final scale, rotation and pan
        // along with the id and position from the start.
        PointerEvent ev = *it;
        m_panZoom.erase(it);
        ev.phase = PointerPhase::PanZoomEnd;
        ev.timestamp = ts;
        ev.delta = QPointF();
        out << ev;
        return out;
    }
    case Qt::ZoomNativeGesture:
    case Qt::RotateNativeGesture:
    case Qt::PanNativeGesture:
        break;
    default:
        return out;
    }
    // An update without a begin, or after forget() dropped the gesture, opens one itself. The list
    // then holds a PanZoomStart followed by the PanZoomUpdate.
    if (!m_panZoom.contains(key)) begin();
    PointerEvent& state = m_panZoom[key];
    // The copy keeps the gesture's id and its starting position, so the pointer stays where the
    // gesture began.
    PointerEvent ev = state;
    ev.phase = PointerPhase::PanZoomUpdate;
    ev.timestamp = ts;
    ev.delta = QPointF();
    switch (e->gestureType()) {
    case Qt::ZoomNativeGesture:
        // Each zoom value is relative to the step before, so the factors multiply: from scale 2, a
        // value of 0.1 gives 2.2, and another 0.1 gives 2.42.
        ev.scale = state.scale * (1 + e->value());
        break;
    case Qt::RotateNativeGesture:
        // Qt gives the step in degrees, while the total is kept in radians: 90 adds about 1.571.
        ev.rotation = state.rotation + e->value() * M_PI / 180.0;
        break;
    default:
        // Only panning has a delta. Zoom and rotation steps leave it at zero, so listeners that
        // add up deltas do not drift.
        ev.delta = e->delta();
        ev.pan = state.pan + e->delta();
        break;
    }
    // Only the totals go back into the stored event. The next update or the end starts from them.
    state.scale = ev.scale;
    state.rotation = ev.rotation;
    state.pan = ev.pan;
    out << ev;
    return out;
}

}  // namespace series
