/*
 * Checks coroutines that return AsyncTask<int> and co_await QFutures: values and exceptions must
 * reach the caller, a coroutine tied to a QObject must end as cancelled when that object dies
 * during a wait, and SharedWait must answer several subscribers from one future. The small
 * coroutines are driven by the event loop: later() supplies a future still pending when it is
 * awaited, and finishes() turns the loop until the outcome is there.
 */
#include "engine/AsyncTask.h"
#include "support/TestSupport.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using notes::AsyncTask;

namespace {

// A future that finishes with `value` after the event loop turned once.
QFuture<int> later(int value) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    // The timer can fire only once the event loop runs, so the coroutine really suspends on this
    // future. The lambda's shared pointer keeps the promise alive until then.
    QTimer::singleShot(0, [promise, value] {
        promise->addResult(value);
        promise->finish();
    });
    return promise->future();
}

AsyncTask<int> addLater(int a, int b) {
    const QFuture<int> first = later(a);
    const int x = co_await first;
    const QFuture<int> second = later(b);
    const int y = co_await second;
    co_return x + y;
}

AsyncTask<int> failLater() {
    const QFuture<int> first = later(1);
    // Waiting first makes the exception arise after resumption, when the caller already holds the
    // future, so it has to travel through that future.
    co_await first;
    throw std::runtime_error("refused");
}

AsyncTask<int> catchFailure() {
    const QFuture<int> failing = failLater();
    try {
        co_await failing;
    } catch (const std::runtime_error&) {
        // Falling out of the try block gives 0, so -1 proves that the awaited failure was rethrown
        // at co_await.
        co_return -1;
    }
    co_return 0;
}

// Counts its resumptions after the wait; `owner` is the object it belongs to.
AsyncTask<int> countResumption([[maybe_unused]] QObject* owner, QFuture<int> awaited, std::shared_ptr<int> resumed) {
    const int value = co_await awaited;
    ++*resumed;
    co_return value;
}

// A member coroutine belongs to its object.
class Waiter : public QObject {
public:
    AsyncTask<int> wait(QFuture<int> awaited, std::shared_ptr<int> resumed) {
        const int value = co_await awaited;
        ++*resumed;
        co_return value;
    }
};

template <typename T>
bool finishes(QFuture<T> future) {
    return testing_support::waitUntil([&] { return future.isFinished(); });
}

}  // namespace

TEST(AsyncTask, AwaitsFuturesAndPassesFailuresOn) {
    QFuture<int> sum = addLater(2, 3);
    EXPECT_FALSE(sum.isFinished());
    ASSERT_TRUE(finishes(sum));
    EXPECT_EQ(notes::takeResult(sum), 5);

    QFuture<int> failed = failLater();
    ASSERT_TRUE(finishes(failed));
    EXPECT_THROW(notes::takeResult(failed), std::runtime_error);

    QFuture<int> caught = catchFailure();
    ASSERT_TRUE(finishes(caught));
    EXPECT_EQ(notes::takeResult(caught), -1);
}

TEST(AsyncTask, ACoroutineResumesOnlyWhileItsOwnerLives) {
    struct Case {
        const char* name;
        bool ownerDies;
        bool member;
    };
    const Case cases[] = {{"owner lives", false, false}, {"owner dies", true, false}, {"object dies", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto awaited = std::make_shared<QPromise<int>>();
        awaited->start();
        auto resumed = std::make_shared<int>(0);
        auto owner = std::make_unique<Waiter>();
        QFuture<int> task = c.member ? QFuture<int>(owner->wait(awaited->future(), resumed))
                                     : QFuture<int>(countResumption(owner.get(), awaited->future(), resumed));
        EXPECT_FALSE(task.isFinished());
        if (c.ownerDies)
            owner.reset();
        awaited->addResult(4);
        awaited->finish();
        ASSERT_TRUE(finishes(task));
        // With the owner gone, the code after the wait must not run although its future delivers
        // 4; the caller still gets a finished task, ending in OperationCancelled.
        if (c.ownerDies) {
            EXPECT_EQ(*resumed, 0);
            EXPECT_THROW(notes::takeResult(task), notes::OperationCancelled);
            EXPECT_EQ(resumed.use_count(), 1);  // the frame and its parameters are gone
        } else {
            EXPECT_EQ(*resumed, 1);
            EXPECT_EQ(notes::takeResult(task), 4);
        }
    }
}

TEST(AsyncTask, ASharedWaitAnswersEveryCaller) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    notes::SharedWait<int> shared(promise->future());
    QFuture<int> a = shared.subscribe();
    QFuture<int> b = shared.subscribe();
    int continued = 0;
    // One subscriber is detached and the other gets a continuation; both must still hold 7
    // afterwards, so neither use takes the value from the other.
    notes::startDetached(a);
    engine::whenDone(b, [&continued](QFuture<int>) { ++continued; });
    promise->addResult(7);
    promise->finish();
    ASSERT_TRUE(finishes(a) && finishes(b));
    EXPECT_EQ(notes::takeResult(a), 7);
    EXPECT_EQ(notes::takeResult(b), 7);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(notes::takeResult(shared.subscribe()), 7);  // after the end as well
}
