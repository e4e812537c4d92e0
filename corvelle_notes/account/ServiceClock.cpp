/*
 * Supplies the time-outs of the service clients: current() hands out the clock installed by a
 * test, or else one whose deadlines each own a single-shot QTimer.
 */
#include "account/ServiceClock.h"

#include <QTimer>

namespace notes {

namespace {

class TimerDeadline : public ServiceDeadline {
public:
    TimerDeadline(qint64 milliseconds, std::function<void()> expired) {
        timer_.setSingleShot(true);
        // A coarse timer may be off by about 5 percent, so 6000 ms can end some 300 ms early or
        // late.
        timer_.setTimerType(Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(expired));
        timer_.start(std::chrono::milliseconds(milliseconds));
    }

private:
    QTimer timer_;
};

class EventLoopClock : public ServiceClock {
public:
    std::unique_ptr<ServiceDeadline> start(qint64 milliseconds, std::function<void()> expired) override {
        return std::make_unique<TimerDeadline>(milliseconds, std::move(expired));
    }
};

ServiceClock* installed = nullptr;

}  // namespace

ServiceClock& ServiceClock::current() {
    static EventLoopClock real;
    return installed ? *installed : real;
}

void ServiceClock::setForTesting(ServiceClock* clock) { installed = clock; }

}  // namespace notes
