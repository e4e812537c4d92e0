/*
 * Checks the real application clock on the Qt event loop and the manual one that tests move by
 * hand; with both, destroying the handle returned by startTimer() cancels the timer.
 */
#include "model/AppClock.h"
#include "support/ManualAppClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

TEST(AppClock, RealTimerFiresOnceOnTheEventLoopAndCancelsWhenDestroyed) {
    notes::AppClock& clock = notes::AppClock::current();
    int fired = 0, cancelled = 0;
    auto timer = clock.startTimer(0, [&] { ++fired; });
    auto dropped = clock.startTimer(0, [&] { ++cancelled; });
    EXPECT_EQ(fired, 0);  // never inside the call
    dropped.reset();
    QElapsedTimer wait;
    wait.start();
    while (fired == 0 && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more turn gives a second firing, or the cancelled timer, the chance to show up before
    // the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_GT(clock.nowMs(), 1700000000000);
}

TEST(ManualAppClock, FiresDueTimersInOrderWithTheClockAtTheirDueTime) {
    testing_support::ManualAppClock clock(1000, 0);
    EXPECT_EQ(&notes::AppClock::current(), &clock);
    QList<std::pair<int, qint64>> log;
    // Kept outside the callback, since a handle local to it would cancel the timer on return. The
    // timer is made at 1100 for 1150, still within the advance to 1250, while the late one is due
    // at 1300.
    std::unique_ptr<notes::AppTimer> chained;
    auto late = clock.startTimer(300, [&] { log.append({3, clock.nowMs()}); });
    auto early = clock.startTimer(100, [&] {
        log.append({1, clock.nowMs()});
        chained = clock.startTimer(50, [&] { log.append({2, clock.nowMs()}); });
    });
    auto cancelled = clock.startTimer(200, [&] { log.append({9, clock.nowMs()}); });
    cancelled.reset();
    clock.advance(250);
    EXPECT_EQ(log, (QList<std::pair<int, qint64>>{{1, 1100}, {2, 1150}}));
    EXPECT_EQ(clock.nowMs(), 1250);
    clock.advance(50);
    EXPECT_EQ(log.size(), 3);
    EXPECT_EQ(log.last(), (std::pair<int, qint64>{3, 1300}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

}  // namespace
