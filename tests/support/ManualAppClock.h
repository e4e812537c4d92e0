#pragma once

// An application clock that moves only when the test advances it. Installed for its
// lifetime. Header-only: include it from tests that link the model layer.

#include "model/AppClock.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

namespace testing_support {

class ManualAppClock : public notes::AppClock {
public:
    // 2025-01-01T00:00:00Z unless told otherwise.
    explicit ManualAppClock(qint64 startMs = 1735689600000, int utcOffsetSeconds = 9 * 3600)
        : now_(startMs), offset_(utcOffsetSeconds) {
        notes::AppClock::setForTesting(this);
    }
    ~ManualAppClock() override { notes::AppClock::setForTesting(nullptr); }

    qint64 nowMs() const override { return now_; }
    int utcOffsetSeconds() const override { return offset_; }
    qint64 monotonicMs() const override { return monotonic_; }

    std::unique_ptr<notes::AppTimer> startTimer(qint64 milliseconds, std::function<void()> fired) override {
        auto entry = std::make_shared<Entry>(Entry{monotonic_ + std::max<qint64>(0, milliseconds), nextSerial_++,
                                                   std::move(fired), false});
        entries_.append(entry);
        requested_.append(milliseconds);
        return std::make_unique<Handle>(entry);
    }

    // Moves both readings on and fires every timer that falls due, earliest first (in
    // the order they were started when due together); timers started by a firing timer
    // fire too when they fall due within the same advance. Each timer sees the clock at
    // its own due time.
    void advance(qint64 milliseconds) {
        const qint64 target = monotonic_ + milliseconds;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : entries_) {
                if (entry->cancelled || entry->due > target)
                    continue;
                if (!next || entry->due < next->due || (entry->due == next->due && entry->serial < next->serial))
                    next = entry;
            }
            if (!next)
                break;
            now_ += next->due - monotonic_;
            monotonic_ = next->due;
            next->cancelled = true;
            next->fired();
            entries_.removeIf([](const auto& entry) { return entry->cancelled; });
        }
        now_ += target - monotonic_;
        monotonic_ = target;
        entries_.removeIf([](const auto& entry) { return entry->cancelled; });
    }

    // Sets the wall clock without firing anything (a clock set forward or back).
    void setNowMs(qint64 ms) { now_ = ms; }
    void setUtcOffsetSeconds(int seconds) { offset_ = seconds; }

    // The delays asked for so far, in milliseconds.
    const QList<qint64>& requested() const { return requested_; }
    int pendingCount() const {
        return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
    }

private:
    struct Entry {
        qint64 due;
        qint64 serial;
        std::function<void()> fired;
        bool cancelled;
    };
    struct Handle : notes::AppTimer {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    qint64 now_;
    int offset_;
    qint64 monotonic_ = 0;
    qint64 nextSerial_ = 0;
    QList<std::shared_ptr<Entry>> entries_;
    QList<qint64> requested_;
};

}  // namespace testing_support
