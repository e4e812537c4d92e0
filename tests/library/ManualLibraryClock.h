#pragma once

// A library clock moved by hand: its timers fire when advance() passes their due time,
// in due order, so that no test waits for real seconds.

#include "library/LibraryClock.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace library_testing {

class ManualLibraryTimer;

class ManualLibraryClock final : public notes::LibraryClock {
public:
    explicit ManualLibraryClock(QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0))) : now_(std::move(now)) {}

    QDateTime now() const override { return now_; }
    notes::LibraryTimer* createTimer(QObject* parent, bool repeating) override;

    // Moves time on by ms, firing every timer that falls due on the way (a repeating
    // timer as often as it falls due).
    void advance(qint64 ms);
    // The timers made so far that still exist and are running.
    QList<ManualLibraryTimer*> activeTimers() const;

private:
    friend class ManualLibraryTimer;
    QDateTime now_;
    QList<QPointer<ManualLibraryTimer>> timers_;
};

class ManualLibraryTimer final : public notes::LibraryTimer {
public:
    ManualLibraryTimer(ManualLibraryClock* clock, QObject* parent, bool repeating)
        : LibraryTimer(parent), clock_(clock), repeating_(repeating) {}

    void start(qint64 ms) override {
        interval_ = ms;
        due_ = clock_->now_.addMSecs(ms);
        active_ = true;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    qint64 interval() const override { return interval_; }
    bool repeating() const { return repeating_; }
    QDateTime due() const { return due_; }

    // Fires once (as if due now).
    void fire() {
        if (repeating_)
            due_ = clock_->now_.addMSecs(std::max<qint64>(interval_, 1));
        else
            active_ = false;
        Q_EMIT timeout();
    }

private:
    ManualLibraryClock* clock_;
    bool repeating_;
    bool active_ = false;
    qint64 interval_ = 0;
    QDateTime due_;
};

inline notes::LibraryTimer* ManualLibraryClock::createTimer(QObject* parent, bool repeating) {
    auto* timer = new ManualLibraryTimer(this, parent, repeating);
    timers_.append(timer);
    return timer;
}

inline QList<ManualLibraryTimer*> ManualLibraryClock::activeTimers() const {
    QList<ManualLibraryTimer*> active;
    for (const QPointer<ManualLibraryTimer>& timer : timers_)
        if (timer && timer->isActive())
            active.append(timer.data());
    return active;
}

inline void ManualLibraryClock::advance(qint64 ms) {
    const QDateTime end = now_.addMSecs(ms);
    for (;;) {
        ManualLibraryTimer* next = nullptr;
        for (ManualLibraryTimer* timer : activeTimers())
            if (timer->due() <= end && (!next || timer->due() < next->due()))
                next = timer;
        if (!next)
            break;
        if (next->due() > now_)
            now_ = next->due();
        next->fire();
    }
    now_ = end;
}

}  // namespace library_testing
