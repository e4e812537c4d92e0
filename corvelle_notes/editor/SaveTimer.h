#pragma once

// A one-shot timer of the editor's save logic (the pen-up wait, the retry and the
// maximum wait). It runs on a QTimer, or, once a test has switched the process to the
// manual clock, on a clock that only moves when the test advances it, so waits of
// seconds take no time in tests.

#include <QObject>

#include <functional>

class QTimer;

namespace notes {

class SaveTimer : public QObject {
    Q_OBJECT
public:
    explicit SaveTimer(QObject* parent = nullptr);
    ~SaveTimer() override;

    // Starts (or restarts) the wait; the action runs once when it ends.
    void start(int milliseconds, std::function<void()> action);
    void cancel();
    bool isActive() const;
    // The length of the last wait started.
    int interval() const { return interval_; }
    // Milliseconds left of a running wait; -1 when not running.
    int remaining() const;

    // The manual clock: timers started while it is on wait for advance. Turning it off
    // cancels the timers waiting on it.
    static void setManualClock(bool on);
    static bool manualClock();
    // The manual clock's time in milliseconds since it was turned on.
    static qint64 manualNow();
    // Moves the manual clock on, firing every timer that falls due, earliest first, each
    // at its own moment (a timer an action starts fires too when it falls due in time).
    static void advance(int milliseconds);

private:
    void fire();

    QTimer* timer_ = nullptr;
    std::function<void()> action_;
    int interval_ = 0;
    bool manualActive_ = false;
    qint64 due_ = 0;
};

}  // namespace notes
