/*
 * Runs one delayed action per timer, on a QTimer created at first use or on a manual time shared
 * by the process. start cancels the wait in progress and picks the clock in force at that moment;
 * both clocks end in fire. Timers waiting on the manual clock stand in one shared list, which
 * cancel, fire and the destructor take them out of, so advance never meets a destroyed timer.
 */
#include "editor/SaveTimer.h"

#include <QList>
#include <QPointer>
#include <QTimer>

namespace notes {

namespace {

struct ManualClock {
    bool on = false;
    qint64 now = 0;
    QList<SaveTimer*> timers;
};

ManualClock& clock() {
    static ManualClock value;
    return value;
}

}  // namespace

SaveTimer::SaveTimer(QObject* parent) : QObject(parent) {}

SaveTimer::~SaveTimer() { clock().timers.removeAll(this); }

void SaveTimer::start(int milliseconds, std::function<void()> action) {
    cancel();
    action_ = std::move(action);
    interval_ = milliseconds;
    if (clock().on) {
        manualActive_ = true;
        due_ = clock().now + milliseconds;
        clock().timers.append(this);
        return;
    }
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &SaveTimer::fire);
    }
    timer_->start(milliseconds);
}

void SaveTimer::cancel() {
    if (timer_)
        timer_->stop();
    manualActive_ = false;
    clock().timers.removeAll(this);
}

bool SaveTimer::isActive() const { return manualActive_ || (timer_ && timer_->isActive()); }

int SaveTimer::remaining() const {
    if (manualActive_)
        return int(due_ - clock().now);
    return timer_ && timer_->isActive() ? timer_->remainingTime() : -1;
}

void SaveTimer::fire() {
    // Cleared before the action runs; done afterwards, it would undo a restart made by the action.
    manualActive_ = false;
    clock().timers.removeAll(this);
    // The action may start this timer again or delete its owner.
    const std::function<void()> action = action_;
    if (action)
        action();
}

void SaveTimer::setManualClock(bool on) {
    ManualClock& manual = clock();
    // cancel() removes the timer from the shared list, so the loop walks a copy.
    if (!on)
        for (SaveTimer* timer : QList<SaveTimer*>(manual.timers))
            timer->cancel();
    manual.on = on;
    manual.now = 0;
}

bool SaveTimer::manualClock() { return clock().on; }

qint64 SaveTimer::manualNow() { return clock().now; }

void SaveTimer::advance(int milliseconds) {
    ManualClock& manual = clock();
    const qint64 target = manual.now + milliseconds;
    for (;;) {
        // Searched afresh after each firing, because an action may change the list. With a timer
        // due at 500, advance(600) from 0 fires it at 500; a 120 ms wait started by its action is
        // due at 620 and stays waiting.
        SaveTimer* next = nullptr;
        for (SaveTimer* timer : std::as_const(manual.timers))
            if (timer->due_ <= target && (!next || timer->due_ < next->due_))
                next = timer;
        if (!next)
            break;
        manual.now = next->due_;
        next->fire();
    }
    manual.now = target;
}

}  // namespace notes
