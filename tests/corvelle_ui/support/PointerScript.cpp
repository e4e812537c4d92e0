/*
 * Turns scripted mouse, touch and pen steps into Qt events stamped from a clock the test sets, and
 * swaps gesture timers for ones fired by hand. The step methods lead to one sender per kind of
 * input, which works out held buttons, resting fingers or pen pressure, delivers by the chosen
 * route and records the acceptance that lastAccepted() reports. Whole gestures are built from
 * those same steps. The manual timers run on a clock of their own, so a test that needs both to
 * move has to advance each.
 */
#include "PointerScript.h"

#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/input/PointerConverter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTest>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

// Qt Gui exports this for Qt's own test library. The parameter types here have to match Qt's
// exactly, or the program does not link.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local,
                                      const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace series::testing {

namespace {

// The application becomes the device's parent and deletes it, so the pointer is valid only as long
// as that application object lives.
const QPointingDevice* makePen(const char* name, qint64 id, QPointingDevice::PointerType type,
                               bool tilt) {
    QInputDevice::Capabilities caps = QInputDevice::Capability::Position |
                                      QInputDevice::Capability::Pressure |
                                      QInputDevice::Capability::Hover;
    // A device without these two capabilities lets a test cover code that asks the device for tilt
    // before reading it.
    if (tilt) caps |= QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt;
    return new QPointingDevice(QString::fromLatin1(name), id,
                               QInputDevice::DeviceType::Stylus, type, caps, 1, 3, QString(),
                               QPointingDeviceUniqueId::fromNumericId(id), qApp);
}

}  // namespace

// Built on the first call and kept, so repeated calls give the same pointer and events from
// separate steps belong to one device.
const QPointingDevice* FakeDevices::pen() {
    static const QPointingDevice* d =
        makePen("test pen", 9001, QPointingDevice::PointerType::Pen, true);
    return d;
}

const QPointingDevice* FakeDevices::eraser() {
    static const QPointingDevice* d =
        makePen("test eraser", 9002, QPointingDevice::PointerType::Eraser, true);
    return d;
}

const QPointingDevice* FakeDevices::penWithoutTilt() {
    static const QPointingDevice* d =
        makePen("test pen without tilt", 9003, QPointingDevice::PointerType::Pen, false);
    return d;
}

const QPointingDevice* FakeDevices::touch() {
    // QTest also registers the device with Qt's window system layer, which the touch sequences of
    // Route::Window go through.
    static const QPointingDevice* d = QTest::createTouchDevice(
        QInputDevice::DeviceType::TouchScreen, QInputDevice::Capability::Position);
    return d;
}

const QPointingDevice* FakeDevices::touchWithPressure() {
    static const QPointingDevice* d = QTest::createTouchDevice(
        QInputDevice::DeviceType::TouchScreen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure);
    return d;
}

// Has the same capabilities as touch() but is a separate object. Touch points are tracked per
// device, so id 0 here and id 0 on touch() are two different fingers.
const QPointingDevice* FakeDevices::otherTouch() {
    static const QPointingDevice* d = QTest::createTouchDevice(
        QInputDevice::DeviceType::TouchScreen, QInputDevice::Capability::Position);
    return d;
}

// The platform's primary pointer rather than a made-up device.
const QPointingDevice* FakeDevices::mouse() { return QPointingDevice::primaryPointingDevice(); }

PointerScript::PointerScript(QWidget* widget, Route route) : m_widget(widget), m_route(route) {
    // Each script starts its own time line; earlier tests' later stamps must not count as
    // a clock running backwards.
    PointerConverter::instance().resetClock();
}

PointerScript::~PointerScript() = default;

QPointF PointerScript::toWindow(QPointF pos) const {
    return m_widget->mapTo(m_widget->window(), pos);
}

// Maps the nearest whole pixel and adds the remainder back, which keeps sub-pixel steps: (10.4,
// 20.6) maps (10, 21) and then adds (0.4, -0.4).
QPointF PointerScript::toGlobal(QPointF pos) const {
    const QPoint whole = pos.toPoint();
    return QPointF(m_widget->mapToGlobal(whole)) + (pos - QPointF(whole));
}

// --- mouse ---------------------------------------------------------------------------------

void PointerScript::sendMouse(QEvent::Type type, QPointF pos, Qt::MouseButton button,
                              Qt::KeyboardModifiers modifiers) {
    // The QPointer turns null once the widget is destroyed, for instance by a handler of an
    // earlier step. Later steps then send nothing and lastAccepted() keeps its old value.
    if (!m_widget) return;
    m_lastMouse = pos;
    if (m_route == Route::Window) {
        // Needs a native window, so the widget's window must have been created, normally by
        // showing it, before this route is used.
        qt_handleMouseEvent(m_widget->window()->windowHandle(), toWindow(pos), toGlobal(pos),
                            m_buttons, button, type, modifiers, int(m_time));
        // The platform path does not report back whether a widget took the event, so on this route
        // lastAccepted() says nothing about mouse input.
        m_accepted = true;
        return;
    }
    QMouseEvent ev(type, pos, toWindow(pos), toGlobal(pos), button, m_buttons, modifiers,
                   FakeDevices::mouse());
    ev.setTimestamp(quint64(m_time));
    QApplication::sendEvent(m_widget, &ev);
    m_accepted = ev.isAccepted();
}

void PointerScript::mousePress(QPointF pos, Qt::MouseButton button,
                               Qt::KeyboardModifiers modifiers) {
    // Updated before sending, because Qt's held buttons describe the state after the event: a
    // press includes its own button and a release no longer does. With left held, pressing right
    // sends left and right; releasing left then sends right alone.
    m_buttons |= button;
    sendMouse(QEvent::MouseButtonPress, pos, button, modifiers);
}

void PointerScript::mouseMove(QPointF pos, Qt::KeyboardModifiers modifiers) {
    sendMouse(QEvent::MouseMove, pos, Qt::NoButton, modifiers);
}

void PointerScript::mouseRelease(QPointF pos, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers) {
    m_buttons &= ~Qt::MouseButtons(button);
    sendMouse(QEvent::MouseButtonRelease, pos, button, modifiers);
}

// Sends the double-click event alone. The press and release of the first click, and the release
// that clears the held button afterwards, are up to the caller.
void PointerScript::mouseDoubleClick(QPointF pos, Qt::MouseButton button) {
    m_buttons |= button;
    sendMouse(QEvent::MouseButtonDblClick, pos, button, {});
}

// Goes straight to the widget on both routes and leaves the held buttons untouched, so no matching
// mouseRelease is needed to clear them.
void PointerScript::synthesisedMousePress(QPointF pos) {
    QMouseEvent ev(QEvent::MouseButtonPress, pos, toWindow(pos), toGlobal(pos), Qt::LeftButton,
                   Qt::LeftButton, {}, Qt::MouseEventSynthesizedBySystem, FakeDevices::touch());
    ev.setTimestamp(quint64(m_time));
    QApplication::sendEvent(m_widget, &ev);
    m_accepted = ev.isAccepted();
}

// --- touch ---------------------------------------------------------------------------------

void PointerScript::sendTouch(const QPointingDevice* device, int changedId,
                              QEventPoint::State state, QPointF pos) {
    if (!m_widget) return;
    QMap<int, QPointF>& points = m_touches[device];
    // Taken before the map changes, while `last` is taken after, and together they choose the
    // event type. Finger 0 down gives TouchBegin, finger 1 down TouchUpdate, finger 0 up
    // TouchUpdate, and finger 1 up TouchEnd.
    const bool first = points.isEmpty();
    if (state == QEventPoint::State::Released)
        points.remove(changedId);
    else
        points[changedId] = pos;
    const bool last = points.isEmpty();

    if (m_route == Route::Window) {
        QWindow* window = m_widget->window()->windowHandle();
        auto seq = QTest::touchEvent(window, const_cast<QPointingDevice*>(device));
        // A touch event describes each finger on the screen, so those that did not change are
        // added as stationary; left out, they would seem to have vanished.
        for (auto it = points.cbegin(); it != points.cend(); ++it) {
            if (it.key() == changedId) continue;
            seq.stationary(it.key());
        }
        // QTest takes whole pixels, so fractions of a position are lost on this route, unlike on
        // Route::Widget.
        const QPoint at = toWindow(pos).toPoint();
        if (state == QEventPoint::State::Pressed)
            seq.press(changedId, at, window);
        else if (state == QEventPoint::State::Released)
            seq.release(changedId, at, window);
        else
            seq.move(changedId, at, window);
        seq.commit();
        // Set without asking the widget, as for the mouse on this route.
        m_accepted = true;
        return;
    }

    QList<QEventPoint> list;
    for (auto it = points.cbegin(); it != points.cend(); ++it) {
        if (it.key() == changedId) continue;
        list << QEventPoint(it.key(), QEventPoint::State::Stationary, it.value(),
                            toGlobal(it.value()));
    }
    // Added from the arguments rather than the map, since a released finger has already left the
    // map but must still appear once with its final state.
    list << QEventPoint(changedId, state, pos, toGlobal(pos));
    const QEvent::Type type = first ? QEvent::TouchBegin
                                    : (last ? QEvent::TouchEnd : QEvent::TouchUpdate);
    QTouchEvent ev(type, device, {}, list);
    ev.setTimestamp(quint64(m_time));
    QApplication::sendEvent(m_widget, &ev);
    m_accepted = ev.isAccepted();
}

void PointerScript::touchDown(int id, QPointF pos, const QPointingDevice* device) {
    sendTouch(device, id, QEventPoint::State::Pressed, pos);
}

void PointerScript::touchMove(int id, QPointF pos, const QPointingDevice* device) {
    sendTouch(device, id, QEventPoint::State::Updated, pos);
}

void PointerScript::touchUp(int id, QPointF pos, const QPointingDevice* device) {
    sendTouch(device, id, QEventPoint::State::Released, pos);
}

// Forgets the device's fingers, so its next touchDown starts a new sequence with TouchBegin. The
// event carries no points and goes straight to the widget on both routes.
void PointerScript::touchCancel(const QPointingDevice* device) {
    m_touches.remove(device);
    QTouchEvent ev(QEvent::TouchCancel, device, Qt::NoModifier, QList<QEventPoint>());
    ev.setTimestamp(quint64(m_time));
    QApplication::sendEvent(m_widget, &ev);
    m_accepted = ev.isAccepted();
}

// --- pen -----------------------------------------------------------------------------------

namespace {

// The button, held buttons and pressure a tablet event of this type carries: the press
// and the release name the left button, the release has no pressure left, and a move
// holds the button while the pen presses.
struct TabletState {
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    qreal pressure = 0;
};

TabletState tabletState(QEvent::Type type, const PenSample& s) {
    TabletState state;
    state.pressure = s.pressure;
    if (type == QEvent::TabletPress) {
        state.button = Qt::LeftButton;
        state.buttons = Qt::LeftButton;
    } else if (type == QEvent::TabletRelease) {
        state.button = Qt::LeftButton;
        // Overrides the sample, so penUp with the default pressure of 0.5 still sends 0.
        state.pressure = 0;
    } else if (state.pressure > 0) {
        // A move at 0.5 therefore reads as drawing with the left button held, and one at 0 as
        // hovering.
        state.buttons = Qt::LeftButton;
    }
    return state;
}

}  // namespace

// No widget is involved, so `pos` serves as both local and global position. The caller owns the
// event and may send it or pass it to a handler directly.
std::unique_ptr<QTabletEvent> PointerScript::tabletEvent(QEvent::Type type, QPointF pos,
                                                         const PenSample& s,
                                                         const QPointingDevice* device,
                                                         qint64 timestampMs) {
    const TabletState state = tabletState(type, s);
    auto ev = std::make_unique<QTabletEvent>(type, device, pos, pos, state.pressure, float(s.xTilt),
                                             float(s.yTilt), 0.f, 0.0, 0.f, s.modifiers, state.button,
                                             state.buttons);
    ev->setTimestamp(quint64(timestampMs));
    return ev;
}

void PointerScript::sendTablet(QEvent::Type type, QPointF pos, const PenSample& s,
                               const QPointingDevice* device) {
    if (!m_widget) return;
    const bool window = m_route == Route::Window;
    const TabletState state = tabletState(type, s);
    QTabletEvent ev(type, device, window ? toWindow(pos) : pos, toGlobal(pos), state.pressure,
                    float(s.xTilt), float(s.yTilt), 0.f, 0.0, 0.f, s.modifiers, state.button, state.buttons);
    ev.setTimestamp(quint64(m_time));
    // Qt events start out accepted. Clearing the flag makes lastAccepted() true only if a receiver
    // took the event.
    ev.setAccepted(false);
    // Sent synchronously to the window object, which finds the widget under the pen itself; hence
    // the window coordinates above.
    if (window)
        QApplication::sendEvent(m_widget->window()->windowHandle(), &ev);
    else
        QApplication::sendEvent(m_widget, &ev);
    m_accepted = ev.isAccepted();
}

void PointerScript::penDown(QPointF pos, PenSample s, const QPointingDevice* device) {
    sendTablet(QEvent::TabletPress, pos, s, device);
}

void PointerScript::penMove(QPointF pos, PenSample s, const QPointingDevice* device) {
    sendTablet(QEvent::TabletMove, pos, s, device);
}

void PointerScript::penUp(QPointF pos, PenSample s, const QPointingDevice* device) {
    sendTablet(QEvent::TabletRelease, pos, s, device);
}

void PointerScript::penHover(QPointF pos, PenSample s, const QPointingDevice* device) {
    // Without this the default sample's 0.5 would turn the hover into a pressed move.
    s.pressure = 0;
    sendTablet(QEvent::TabletMove, pos, s, device);
}

// --- whole gestures ------------------------------------------------------------------------

void PointerScript::press(Kind kind, QPointF pos) {
    // Touch gestures use point id 0, so a test that adds more fingers by hand should give them
    // other ids. The pen presses with the default sample.
    switch (kind) {
    case Kind::Mouse: mousePress(pos); break;
    case Kind::Touch: touchDown(0, pos); break;
    case Kind::Pen: penDown(pos); break;
    }
}

void PointerScript::moveTo(Kind kind, QPointF pos) {
    switch (kind) {
    case Kind::Mouse: mouseMove(pos); break;
    case Kind::Touch: touchMove(0, pos); break;
    case Kind::Pen: penMove(pos); break;
    }
}

void PointerScript::release(Kind kind, QPointF pos) {
    switch (kind) {
    case Kind::Mouse: mouseRelease(pos); break;
    case Kind::Touch: touchUp(0, pos); break;
    case Kind::Pen: penUp(pos); break;
    }
}

// The hold moves the script's clock only. A ManualGestureTimers timer, such as one for a long
// press, does not fire during it unless the test also calls advance.
void PointerScript::tap(Kind kind, QPointF pos, qint64 holdMs) {
    press(kind, pos);
    wait(holdMs);
    release(kind, pos);
}

void PointerScript::drag(Kind kind, QPointF from, QPointF to, int steps, qint64 ms) {
    press(kind, from);
    const qint64 start = m_time;
    for (int i = 1; i <= steps; ++i) {
        // Computed from the start rather than added up, so rounding does not build up: 100 ms in 3
        // steps gives 33, 66 and 100. The last move lands exactly on `to`, and the release follows
        // at the same time and place. With `steps` 0 no move is sent and the clock stands still.
        m_time = start + ms * i / steps;
        moveTo(kind, from + (to - from) * (qreal(i) / steps));
    }
    release(kind, to);
}

// --- manual timers -------------------------------------------------------------------------

struct ManualGestureTimers::State {
    // Shared with each timer, so a timer that outlives this state can still read the clock when it
    // is started.
    std::shared_ptr<qint64> now = std::make_shared<qint64>(0);
    // The timers belong to the parents they were made for; the QPointers turn null when those
    // delete them.
    QList<QPointer<GestureTimer>> timers;
};

namespace {

class ManualTimer : public GestureTimer {
public:
    ManualTimer(QObject* parent, std::shared_ptr<qint64> now)
        : GestureTimer(parent), m_now(std::move(now)) {}
    // Starting a running timer replaces its due time, so it fires once, at the later call's time.
    void start(int ms) override {
        m_due = *m_now + ms;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    qint64 due() const { return m_due; }
    void fire() {
        // Cleared before the signal, so a handler that starts the timer again leaves it active
        // with its new due time.
        m_active = false;
        Q_EMIT timeout();
    }

private:
    std::shared_ptr<qint64> m_now;
    qint64 m_due = 0;
    bool m_active = false;
};

}  // namespace

ManualGestureTimers::ManualGestureTimers() : m_state(std::make_shared<State>()) {
    // The factory holds the state weakly, so the installed function does not keep the clock and
    // timer list alive.
    std::weak_ptr<State> weak = m_state;
    GestureTimer::setFactory([weak](QObject* parent) -> GestureTimer* {
        auto state = weak.lock();
        if (!state) return GestureTimer::create(parent);
        auto* t = new ManualTimer(parent, state->now);
        state->timers << QPointer<GestureTimer>(t);
        return t;
    });
}

// Clears the factory instead of restoring an earlier one, so these objects must not be nested.
// Manual timers that still exist stay silent from here on.
ManualGestureTimers::~ManualGestureTimers() { GestureTimer::setFactory({}); }

void ManualGestureTimers::advance(int ms) {
    const qint64 target = *m_state->now + ms;
    // Fires the earliest due timer, then searches again, since a handler may start, stop, create
    // or delete timers. The clock stands at each timer's due time while it fires: in advance(500)
    // from 0, a timer due at 100 that restarts for 300 is due at 400 and fires again in the same
    // call. Timers due at the same time fire in the order they were created.
    for (;;) {
        ManualTimer* next = nullptr;
        for (const auto& p : std::as_const(m_state->timers)) {
            // The cast holds because the factory puts nothing but ManualTimer objects into this
            // list.
            auto* t = static_cast<ManualTimer*>(p.data());
            if (t && t->isActive() && t->due() <= target && (!next || t->due() < next->due()))
                next = t;
        }
        if (!next) break;
        *m_state->now = next->due();
        next->fire();
    }
    *m_state->now = target;
}

// Counts timers that are started and still exist; deleted ones are skipped.
int ManualGestureTimers::activeCount() const {
    int n = 0;
    for (const auto& p : std::as_const(m_state->timers))
        if (p && p->isActive()) ++n;
    return n;
}

}  // namespace series::testing
