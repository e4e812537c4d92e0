/*
 * Checks that engine::whenAllDone waits for its whole list, counts a failed future as ended, and
 * is finished at once for an empty list.
 */
#include "engine/Futures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Several turns, in case a finish needs more than one to reach the combined future.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

TEST(WhenAllDoneTest, FinishesOnlyOnceEveryFutureHasEndedWhateverItsOutcome) {
    auto first = engine::startedPromise<void>();
    auto second = engine::startedPromise<QString>();
    const QFuture<void> all = engine::whenAllDone({first->future(), QFuture<void>(second->future())});

    first->setException(std::make_exception_ptr(std::runtime_error("no")));
    first->finish();
    settle();
    EXPECT_FALSE(all.isFinished());

    engine::finishWith(second, QStringLiteral("done"));
    settle();
    EXPECT_TRUE(all.isFinished());
    // The first future's exception must not turn up in the combined one.
    EXPECT_FALSE(engine::failureOf(all));
}

TEST(WhenAllDoneTest, NothingToWaitForIsFinishedAtOnce) {
    EXPECT_TRUE(engine::whenAllDone({}).isFinished());
}
