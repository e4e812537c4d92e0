/*
 * Supplies the real time and real timers behind the clock interface. Each timer wraps a QTimer
 * that it owns and forwards its timeout, and one shared clock object creates them.
 */
#include "library/LibraryClock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace notes {

namespace {

class SystemTimer final : public LibraryTimer {
public:
    SystemTimer(QObject* parent, bool repeating) : LibraryTimer(parent), timer_(new QTimer(this)) {
        timer_->setSingleShot(!repeating);
        timer_->setTimerType(Qt::CoarseTimer);
        connect(timer_, &QTimer::timeout, this, &LibraryTimer::timeout);
    }

    void start(qint64 ms) override {
        // Stores the delay as requested, before the clamp below, so interval() can differ from
        // what QTimer received: a start with -5 runs with 0 but still reports -5.
        interval_ = ms;
        // QTimer takes an int; no delay the screen asks for comes near the limit.
        timer_->start(static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { timer_->stop(); }
    bool isActive() const override { return timer_->isActive(); }
    qint64 interval() const override { return interval_; }

private:
    QTimer* timer_;
    qint64 interval_ = 0;
};

class SystemClock final : public LibraryClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    LibraryTimer* createTimer(QObject* parent, bool repeating) override { return new SystemTimer(parent, repeating); }
};

}  // namespace

LibraryClock& LibraryClock::system() {
    // Created on the first call and then shared by every caller, so the returned reference stays
    // valid until the program ends.
    static SystemClock clock;
    return clock;
}

}  // namespace notes
