/*
 * Checks that a queue of asynchronous tasks starts each one after the previous has ended, and that
 * a failure reaches the future of its own caller without stopping those behind it. Tasks write
 * their start and end to a shared log, whose order is the proof.
 */
#include "account/SerialTaskQueue.h"
#include "support/TestSupport.h"

#include <QPromise>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using notes::SerialTaskQueue;

namespace {

// Runs the event loop until the future ends and returns false if it does not in time, so a stuck
// queue fails the test.
template <typename T>
bool finishes(QFuture<T> future) {
    return testing_support::waitUntil([&] { return future.isFinished(); });
}

}  // namespace

TEST(SerialTaskQueue, RunsTasksOneAfterAnotherAndKeepsFailuresToTheirCaller) {
    SerialTaskQueue queue;
    QList<QString> log;
    // Builds a task without starting it, so "start" is logged when the queue calls it.
    auto task = [&log](QString name, bool fail) {
        return std::function<QFuture<int>()>([&log, name, fail]() -> QFuture<int> {
            log.append(name + QStringLiteral(" start"));
            auto promise = std::make_shared<QPromise<int>>();
            promise->start();
            // Ends the task on a later turn of the event loop. A queue that did not wait would log
            // "b start" before "a end".
            QTimer::singleShot(0, [&log, promise, name, fail] {
                log.append(name + QStringLiteral(" end"));
                if (fail)
                    promise->setException(std::make_exception_ptr(std::runtime_error("failed")));
                else
                    promise->addResult(1);
                promise->finish();
            });
            return promise->future();
        });
    };
    QFuture<int> first = queue.run<int>(task(QStringLiteral("a"), false));
    QFuture<int> second = queue.run<int>(task(QStringLiteral("b"), true));
    QFuture<int> third = queue.run<int>(task(QStringLiteral("c"), false));
    EXPECT_TRUE(queue.isBusy());
    // The third ends last, so waiting for it covers all three.
    ASSERT_TRUE(finishes(third));
    EXPECT_EQ(log, (QList<QString>{"a start", "a end", "b start", "b end", "c start", "c end"}));
    EXPECT_EQ(notes::takeResult(first), 1);
    EXPECT_THROW(notes::takeResult(second), std::runtime_error);
    EXPECT_EQ(notes::takeResult(third), 1);
    EXPECT_FALSE(queue.isBusy());

    // A task that throws before it returns a future does not stop the queue.
    QFuture<int> broken = queue.run<int>([]() -> QFuture<int> { throw std::runtime_error("no"); });
    QFuture<int> after = queue.run<int>(task(QStringLiteral("d"), false));
    ASSERT_TRUE(finishes(after));
    EXPECT_THROW(notes::takeResult(broken), std::runtime_error);
    EXPECT_EQ(notes::takeResult(after), 1);
}
