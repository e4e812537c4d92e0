/*
 * Creates the timers recognisers wait with, taking them from the installed factory or else
 * wrapping a QTimer.
 */
#include "corvelle_ui/gestures/GestureTimer.h"

#include <QTimer>

namespace series {

namespace {

class QtGestureTimer : public GestureTimer {
public:
    explicit QtGestureTimer(QObject* parent) : GestureTimer(parent), m_timer(this) {
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5%, which is 25 ms on a 500 ms wait.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &GestureTimer::timeout);
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

GestureTimer::Factory& factory() {
    static GestureTimer::Factory f;
    return f;
}

}  // namespace

GestureTimer* GestureTimer::create(QObject* parent) {
    if (factory()) return factory()(parent);
    return new QtGestureTimer(parent);
}

// Only later create() calls see the change; existing timers stay as they are.
void GestureTimer::setFactory(Factory f) { factory() = std::move(f); }

}  // namespace series
