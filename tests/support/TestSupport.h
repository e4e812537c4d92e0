#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// Runs the event loop until the condition holds or the time runs out; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Delivers the events that are posted, and those that they post in turn, until a round
// delivers none: what the UI thread would do next without new input has then been done.
// Use it before checking that something has not happened (yet). Work still running on
// other threads is not waited for. Fails the test when events never stop coming.
void drainPostedEvents();

// Calls `seen` at every event of one kind that an object receives (before the object does).
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : type_(type), seen_(std::move(seen)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            seen_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

// Thrown by waitFor when the future has not finished in time; the test fails.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reports a wait that ran out of time as a failure of the running test.
void failWait(int timeoutMs);

// Runs the event loop until the future has finished and returns its result; when it has
// not finished in time, fails the test and throws WaitTimedOut instead of blocking.
template <typename T>
T waitFor(QFuture<T> future, int timeoutMs = 10000) {
    if (!waitUntil([&] { return future.isFinished(); }, timeoutMs)) {
        failWait(timeoutMs);
        throw WaitTimedOut("the future did not finish in time");
    }
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();  // rethrows its failure
    else
        return future.result();
}

}  // namespace testing_support
