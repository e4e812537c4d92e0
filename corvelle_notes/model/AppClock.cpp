/*
 * Supplies time through one access point: callers ask for the current clock, which is the
 * installed one if there is one and otherwise a real clock built on Qt.
 */
#include "model/AppClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QTimer>

#include <atomic>

namespace notes {

namespace {

class QtAppTimer : public AppTimer {
public:
    QtAppTimer(qint64 milliseconds, std::function<void()> fired) {
        timer_.setSingleShot(true);
        // From 2000 ms on, a coarse timer may be off by about 5 percent.
        timer_.setTimerType(milliseconds < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fired));
        timer_.start(std::chrono::milliseconds(std::max<qint64>(0, milliseconds)));
    }

private:
    // Held by value, so destroying the object stops the timer and a pending call is dropped.
    QTimer timer_;
};

class RealAppClock : public AppClock {
public:
    RealAppClock() { elapsed_.start(); }

    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    int utcOffsetSeconds() const override {
        return QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::currentDateTimeUtc());
    }
    qint64 monotonicMs() const override { return elapsed_.elapsed(); }
    std::unique_ptr<AppTimer> startTimer(qint64 milliseconds, std::function<void()> fired) override {
        return std::make_unique<QtAppTimer>(milliseconds, std::move(fired));
    }

private:
    QElapsedTimer elapsed_;
};

std::atomic<AppClock*> installed{nullptr};

}  // namespace

AppClock& AppClock::current() {
    static RealAppClock real;
    // Acquire pairs with the release in setForTesting, so another thread that sees the pointer
    // also sees the constructed clock.
    AppClock* clock = installed.load(std::memory_order_acquire);
    return clock ? *clock : real;
}

void AppClock::setForTesting(AppClock* clock) { installed.store(clock, std::memory_order_release); }

}  // namespace notes
