/*
 * Checks when ink activity counts as on and when a change of it is announced. Writers are told
 * apart by address; the last one to stop starts a 140 ms delay, unless it asks for an immediate
 * end, and a manual clock steps through that delay. Inside a FrameScope a call to setWriting shows
 * in busy() at once, while active() and its signal wait for work queued when the outermost scope
 * ends. Tests with a frame therefore run endOfFrameWork() before they look at the published
 * result.
 */
#include "ink/InkActivity.h"

#include "support/ManualActivityClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using notes::InkActivity;

namespace {

class InkActivityTest : public ::testing::Test {
protected:
    // Declared first so that it outlives the activity that is given its address; the spy comes
    // last because it needs a finished activity to connect to.
    testing_support::ManualActivityClock clock;
    InkActivity activity{&clock};
    QSignalSpy changes{&activity, &InkActivity::activeChanged};
    const int a = 0, b = 0;  // two writers, told apart by identity

    // The values published so far, in order.
    std::vector<bool> published() const {
        std::vector<bool> values;
        for (const QList<QVariant>& call : changes)
            values.push_back(call.at(0).toBool());
        return values;
    }
    // Runs what was queued for the end of a frame.
    static void endOfFrameWork() { QCoreApplication::sendPostedEvents(); }
};

}  // namespace

TEST_F(InkActivityTest, FallsIdle140msAfterTheLastWriter) {
    activity.setWriting(&a, true);
    EXPECT_TRUE(activity.active());
    activity.setWriting(&a, false);
    EXPECT_TRUE(activity.active());
    EXPECT_TRUE(activity.busy());

    // 139 ms and then 1 ms step to just before and exactly onto the limit, so a delay that is too
    // short or too long fails on one side.
    clock.advance(139ms);
    EXPECT_TRUE(activity.active());
    EXPECT_TRUE(activity.busy());
    clock.advance(1ms);
    EXPECT_FALSE(activity.active());
    EXPECT_FALSE(activity.busy());
    EXPECT_EQ(published(), (std::vector<bool>{true, false}));
}

TEST_F(InkActivityTest, WaitsForEveryWriter) {
    activity.setWriting(&a, true);
    activity.setWriting(&b, true);
    activity.setWriting(&a, false);
    // b is still writing, so a's release must not start the delay.
    EXPECT_FALSE(clock.timerPending());
    clock.advance(1s);
    EXPECT_TRUE(activity.active());

    activity.setWriting(&b, false);
    EXPECT_TRUE(clock.timerPending());
    clock.advance(140ms);
    EXPECT_FALSE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true, false}));
}

TEST_F(InkActivityTest, WritingAgainWithinTheDelayKeepsItActive) {
    activity.setWriting(&a, true);
    activity.setWriting(&a, false);
    clock.advance(100ms);
    // Writing again stops the running delay, which would otherwise end 40 ms later in the middle
    // of the new writing.
    activity.setWriting(&a, true);
    EXPECT_FALSE(clock.timerPending());
    clock.advance(1s);
    EXPECT_TRUE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true}));
}

TEST_F(InkActivityTest, ASecondReleaseRestartsTheDelay) {
    activity.setWriting(&a, true);
    activity.setWriting(&a, false);
    clock.advance(100ms);
    activity.setWriting(&a, false);  // the release owner again: 140 ms from now
    // Now 239 ms after the first release; without a restart the delay would have ended 99 ms ago.
    clock.advance(139ms);
    EXPECT_TRUE(activity.active());
    clock.advance(1ms);
    EXPECT_FALSE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true, false}));
}

TEST_F(InkActivityTest, ReleasingAStrangerDoesNothing) {
    activity.setWriting(&a, false);
    activity.setWriting(&a, false, true);
    EXPECT_FALSE(clock.timerPending());
    EXPECT_FALSE(activity.busy());
    EXPECT_TRUE(changes.isEmpty());

    // Nor does a stranger's release while someone else's delay runs.
    activity.setWriting(&a, true);
    activity.setWriting(&a, false);
    // b has neither written nor released, so even its immediate release must leave the delay
    // started by a running.
    activity.setWriting(&b, false, true);
    EXPECT_TRUE(activity.active());
    EXPECT_TRUE(clock.timerPending());
}

TEST_F(InkActivityTest, ImmediateReleaseEndsAtOnce) {
    // While writing, and during the delay of an earlier release.
    activity.setWriting(&a, true);
    activity.setWriting(&a, false, true);
    EXPECT_FALSE(activity.active());
    EXPECT_FALSE(activity.busy());

    activity.setWriting(&a, true);
    activity.setWriting(&a, false);
    clock.advance(50ms);
    // a no longer writes but owns the running release, so it is no stranger here and ends the
    // delay 90 ms early.
    activity.setWriting(&a, false, true);
    EXPECT_FALSE(activity.active());
    EXPECT_FALSE(clock.timerPending());
    EXPECT_EQ(published(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(InkActivityTest, ChangesInsideAFrameArePublishedAfterIt) {
    {
        InkActivity::FrameScope frame;
        {
            // Ending the inner scope must not publish, because the outer one is still open.
            InkActivity::FrameScope nested;
            activity.setWriting(&a, true);
        }
        EXPECT_TRUE(activity.busy());
        EXPECT_FALSE(activity.active());
    }
    // The frame is over, but its own code is still unwinding: nothing yet.
    EXPECT_FALSE(activity.active());
    endOfFrameWork();
    EXPECT_TRUE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true}));

    // An immediate release inside a frame: false after the frame.
    {
        InkActivity::FrameScope frame;
        // a is still writing from the first half, so this release has something to end.
        activity.setWriting(&a, false, true);
        EXPECT_TRUE(activity.active());
        EXPECT_TRUE(InkActivity::inFrame());
    }
    endOfFrameWork();
    EXPECT_FALSE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true, false}));
}

TEST_F(InkActivityTest, AFrameKeepsOnePublicationAndTheLatestState) {
    {
        InkActivity::FrameScope frame;
        activity.setWriting(&a, true);
        // The state goes true, false, true, but what counts is the last value against the one
        // published before the frame, so a single true goes out.
        activity.setWriting(&a, false, true);
        activity.setWriting(&b, true);
    }
    endOfFrameWork();
    EXPECT_EQ(published(), (std::vector<bool>{true}));

    // Back and forth within one frame ends where it began: nothing is published.
    {
        InkActivity::FrameScope frame;
        activity.setWriting(&b, false, true);
        activity.setWriting(&b, true);
    }
    endOfFrameWork();
    EXPECT_EQ(published(), (std::vector<bool>{true}));
    EXPECT_TRUE(activity.active());
}

TEST_F(InkActivityTest, ReleaseDelayEndingInsideAFrameWaitsForIt) {
    activity.setWriting(&a, true);
    activity.setWriting(&a, false);
    {
        InkActivity::FrameScope frame;
        // The delay runs out inside the frame. busy() stays true as well: the end of the release
        // itself waits, not just its announcement.
        clock.advance(140ms);
        EXPECT_TRUE(activity.active());
        EXPECT_TRUE(activity.busy());
    }
    endOfFrameWork();
    EXPECT_FALSE(activity.active());
    EXPECT_EQ(published(), (std::vector<bool>{true, false}));
}

TEST_F(InkActivityTest, ADeferredPublicationDiesWithItsInstance) {
    auto shortLived = std::make_unique<InkActivity>(&clock);
    {
        InkActivity::FrameScope frame;
        // Leaves a publication queued when the frame closes; the instance is then destroyed before
        // the queue is run.
        shortLived->setWriting(&a, true);
    }
    shortLived.reset();
    endOfFrameWork();  // must not touch the destroyed instance
    SUCCEED();
}

TEST(InkActivityInstance, IsOneForTheProcessAndTakesATestClock) {
    InkActivity* shared = InkActivity::instance();
    EXPECT_EQ(shared, InkActivity::instance());

    testing_support::ManualActivityClock clock;
    // The shared instance outlives this local clock, so the clock has to be taken away again
    // before the test returns, as setClock(nullptr) does below.
    shared->setClock(&clock);
    const int editor = 0;
    shared->setWriting(&editor, true);
    shared->setWriting(&editor, false);
    EXPECT_TRUE(shared->busy());
    clock.advance(140ms);
    EXPECT_FALSE(shared->busy());

    // Swapping the clock ends a pending release instead of leaving it stuck.
    shared->setWriting(&editor, true);
    shared->setWriting(&editor, false);
    // The pending release was timed by the old clock, so it is ended here at once, without any
    // time passing.
    shared->setClock(nullptr);
    EXPECT_FALSE(shared->active());
}
