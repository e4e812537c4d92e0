#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace notes {

// A pending one-shot timer of the application clock; destroying it cancels it.
class AppTimer {
public:
    virtual ~AppTimer() = default;
};

// Wall time, the local UTC offset and one-shot timers, in one place, so that the study
// timer, usage reports, caches and warm-ups can be driven by a hand-moved clock in tests.
// The real clock reads QDateTime and runs QTimer on the calling thread's event loop.
class AppClock {
public:
    virtual ~AppClock() = default;

    // Milliseconds since the epoch, UTC.
    virtual qint64 nowMs() const = 0;
    // Seconds to add to UTC for the local time at the present moment.
    virtual int utcOffsetSeconds() const = 0;
    // A steadily increasing reading in milliseconds for measuring durations; it never
    // jumps when the wall clock is set. The real one counts from the first call.
    virtual qint64 monotonicMs() const = 0;

    // Calls `fired` once, `milliseconds` from now (0 or less: on the next turn of the
    // event loop, never inside this call), unless the returned timer is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<AppTimer> startTimer(qint64 milliseconds,
                                                              std::function<void()> fired) = 0;

    static AppClock& current();
    // Installs a clock (not owned); nullptr restores the real one.
    static void setForTesting(AppClock* clock);
};

}  // namespace notes
