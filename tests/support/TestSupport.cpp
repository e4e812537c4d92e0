/*
 * Turns the event loop by hand for tests, either until a condition holds or until nothing posted
 * is left, and records a wait without end as a test failure.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QEvent>
#include <QThread>

#include <gtest/gtest.h>

namespace testing_support {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // Checked only after the condition, so a condition that already holds succeeds even with a
        // time-out of 0.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// Counts the events the application delivers while it is installed.
class EventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
};

}  // namespace

void drainPostedEvents() {
    QCoreApplication* application = QCoreApplication::instance();
    ASSERT_NE(application, nullptr);
    EventCounter counter;
    application->installEventFilter(&counter);
    constexpr int kRounds = 10000;
    int round = 0;
    for (; round < kRounds; ++round) {
        counter.count = 0;
        QCoreApplication::sendPostedEvents();
        // Zero-delay timers run here too, and what they post is delivered in this round or counted
        // in the next.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (counter.count == 0)
            break;
    }
    application->removeEventFilter(&counter);
    // The two are equal only when no round was quiet.
    EXPECT_LT(round, kRounds) << "events kept coming: something posts events without end";
}

void failWait(int timeoutMs) {
    ADD_FAILURE() << "the wait did not end within " << timeoutMs << " ms";
}

}  // namespace testing_support
