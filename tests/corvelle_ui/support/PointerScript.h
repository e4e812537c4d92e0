#pragma once

#include <QEvent>
#include <QEventPoint>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QPointingDevice>
#include <functional>
#include <memory>

class QTabletEvent;
class QWidget;

namespace series {
class GestureTimer;
}

namespace series::testing {

// Fake input devices, made once per process.
struct FakeDevices {
    static const QPointingDevice* pen();             // tilt and pressure
    static const QPointingDevice* eraser();          // the pen's other end
    static const QPointingDevice* penWithoutTilt();  // pressure only
    static const QPointingDevice* touch();           // a touch screen without pressure
    static const QPointingDevice* touchWithPressure();
    static const QPointingDevice* otherTouch();      // a second touch screen
    static const QPointingDevice* mouse();
};

// State of a pen sample.
struct PenSample {
    PenSample(qreal p = 0.5, qreal x = 0, qreal y = 0) : pressure(p), xTilt(x), yTilt(y) {}
    qreal pressure = 0.5;
    qreal xTilt = 0;  // degrees
    qreal yTilt = 0;
    Qt::KeyboardModifiers modifiers;
};

// Sends scripted pointer input with explicit time stamps (milliseconds, as Qt's events
// carry them) to one widget. Positions are in that widget's coordinates.
//
// Route::Widget sends each event straight to the widget (no hit testing, as QTest's widget
// overloads). Route::Window delivers through the widget's window, so Qt's hit testing,
// grabs and propagation run: mouse through the platform path, tablet through the widget
// window, touch through QTest's touch sequences (whose time stamps Qt sets itself).
class PointerScript {
public:
    enum class Route { Widget, Window };

    explicit PointerScript(QWidget* widget, Route route = Route::Widget);
    ~PointerScript();

    // The script's clock; every event carries it. Starts at 1000 ms.
    void setTime(qint64 ms) { m_time = ms; }
    void wait(qint64 ms) { m_time += ms; }
    qint64 time() const { return m_time; }

    // Mouse.
    void mousePress(QPointF pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = {});
    void mouseMove(QPointF pos, Qt::KeyboardModifiers modifiers = {});
    void mouseRelease(QPointF pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = {});
    void mouseDoubleClick(QPointF pos, Qt::MouseButton button = Qt::LeftButton);
    // A mouse event Qt made from touch (source SynthesizedBySystem).
    void synthesisedMousePress(QPointF pos);

    // Touch, by Qt point id.
    void touchDown(int id, QPointF pos, const QPointingDevice* device = FakeDevices::touch());
    void touchMove(int id, QPointF pos, const QPointingDevice* device = FakeDevices::touch());
    void touchUp(int id, QPointF pos, const QPointingDevice* device = FakeDevices::touch());
    void touchCancel(const QPointingDevice* device = FakeDevices::touch());

    // Pen (or eraser, by device).
    void penDown(QPointF pos, PenSample s = {}, const QPointingDevice* device = FakeDevices::pen());
    void penMove(QPointF pos, PenSample s = {}, const QPointingDevice* device = FakeDevices::pen());
    void penUp(QPointF pos, PenSample s = {}, const QPointingDevice* device = FakeDevices::pen());
    void penHover(QPointF pos, PenSample s = {}, const QPointingDevice* device = FakeDevices::pen());

    // Whole gestures. `kind` 0 mouse, 1 touch, 2 pen. Moves go in `steps` equal steps over
    // `ms` milliseconds.
    enum class Kind { Mouse, Touch, Pen };
    void press(Kind kind, QPointF pos);
    void moveTo(Kind kind, QPointF pos);
    void release(Kind kind, QPointF pos);
    void tap(Kind kind, QPointF pos, qint64 holdMs = 50);
    void drag(Kind kind, QPointF from, QPointF to, int steps, qint64 ms);

    // Whether the last event sent was accepted.
    bool lastAccepted() const { return m_accepted; }

    // A tablet event as Qt would deliver it to a widget at `pos`, not sent.
    static std::unique_ptr<QTabletEvent> tabletEvent(QEvent::Type type, QPointF pos,
                                                     const PenSample& s,
                                                     const QPointingDevice* device,
                                                     qint64 timestampMs = 0);

private:
    QPointF toWindow(QPointF pos) const;
    QPointF toGlobal(QPointF pos) const;
    void sendMouse(QEvent::Type type, QPointF pos, Qt::MouseButton button,
                   Qt::KeyboardModifiers modifiers);
    void sendTablet(QEvent::Type type, QPointF pos, const PenSample& s,
                    const QPointingDevice* device);
    void sendTouch(const QPointingDevice* device, int changedId, QEventPoint::State state,
                   QPointF pos);

    QPointer<QWidget> m_widget;
    Route m_route;
    qint64 m_time = 1000;
    Qt::MouseButtons m_buttons;
    QPointF m_lastMouse;
    QMap<const QPointingDevice*, QMap<int, QPointF>> m_touches;
    bool m_accepted = false;
};

// Recognisers' timers under the test's control: while one of these lives, recognisers get
// timers that fire only from `advance`.
class ManualGestureTimers {
public:
    ManualGestureTimers();
    ~ManualGestureTimers();

    // Moves the manual clock on, firing every timer that falls due, in order.
    void advance(int ms);
    int activeCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace series::testing
