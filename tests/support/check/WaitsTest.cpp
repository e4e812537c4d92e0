// The waits of the test support: they end when they should and fail when they must.

#include "support/TestSupport.h"

#include <QMetaObject>
#include <QPromise>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Posts a call that posts the next one, `depth` deep; counts the calls that ran.
void postChain(int depth, int* ran) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [depth, ran] {
            ++*ran;
            if (depth > 1)
                postChain(depth - 1, ran);
        },
        Qt::QueuedConnection);
}

}  // namespace

TEST(Waits, DrainingRunsPostedWorkAndTheWorkItPosts) {
    int ran = 0;
    postChain(500, &ran);
    int timerRan = 0;
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        ++timerRan;
        postChain(3, &ran);
    });
    drainPostedEvents();
    EXPECT_EQ(ran, 503);
    EXPECT_EQ(timerRan, 1);
}

TEST(Waits, DrainingWaitsForNothingThatIsNotPosted) {
    bool fired = false;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, [&] { fired = true; });
    later.start(60'000);
    drainPostedEvents();
    EXPECT_FALSE(fired);
}

// A future that never finishes fails the test at the time-out instead of blocking it.
TEST(Waits, WaitForFailsAtTheTimeOut) {
    QPromise<int> never;
    never.start();
    const QFuture<int> future = never.future();
    bool threw = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                waitFor(future, 50);
            } catch (const WaitTimedOut&) {
                threw = true;
            }
        },
        "did not end within 50 ms");
    EXPECT_TRUE(threw);
    never.finish();
}

TEST(Waits, WaitForGivesTheResultOrTheFailure) {
    QPromise<int> promise;
    promise.start();
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        promise.addResult(7);
        promise.finish();
    });
    EXPECT_EQ(waitFor(promise.future()), 7);

    QPromise<void> failing;
    failing.start();
    failing.setException(std::make_exception_ptr(std::runtime_error("broken")));
    failing.finish();
    EXPECT_THROW(waitFor(failing.future()), std::runtime_error);
}
