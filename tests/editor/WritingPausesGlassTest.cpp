/*
 * Drives an InkActivity with a manual clock and watches the shared BackdropScheduler, which a
 * WritingPausesGlass bridge pauses while writing is signalled. The bridge lives in an inner scope
 * because its end must give back a pause it still holds. The scheduler outlives each test, so both
 * check at the end that the glass runs again.
 */
#include "editor/WritingPausesGlass.h"

#include "corvelle_ui/glass/BackdropScheduler.h"
#include "ink/InkActivity.h"
#include "support/ManualActivityClock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool glassPaused() { return series::BackdropScheduler::instance().paused(); }

TEST(WritingPausesGlassTest, GlassWaitsUntilTheWritingSignalFallsIdle) {
    testing_support::ManualActivityClock clock;
    notes::InkActivity activity{&clock};
    // The addresses tell the two writers apart, though both values are 0.
    const int pen = 0, finger = 0;
    ASSERT_FALSE(glassPaused());
    {
        notes::WritingPausesGlass bridge(&activity);
        activity.setWriting(&pen, true);
        activity.setWriting(&finger, true);
        EXPECT_TRUE(glassPaused());

        // Between the strokes of a word the pause holds; it ends 140 ms after the last.
        activity.setWriting(&pen, false);
        activity.setWriting(&finger, false);
        clock.advance(139ms);
        EXPECT_TRUE(glassPaused());
        clock.advance(1ms);
        EXPECT_FALSE(glassPaused());

        // A pause still held when the bridge goes is given back.
        activity.setWriting(&pen, true);
        EXPECT_TRUE(bridge.holdsPause());
    }
    EXPECT_FALSE(glassPaused());
    activity.setWriting(&pen, false, true);
}

TEST(WritingPausesGlassTest, ABridgeMadeWhileWritingPausesAtOnce) {
    testing_support::ManualActivityClock clock;
    notes::InkActivity activity{&clock};
    const int pen = 0;
    activity.setWriting(&pen, true);
    {
        notes::WritingPausesGlass bridge(&activity);
        EXPECT_TRUE(glassPaused());
        // With the third argument true the writing ends at once, so the glass resumes without the
        // clock moving.
        activity.setWriting(&pen, false, true);
        EXPECT_FALSE(glassPaused());
    }
    EXPECT_FALSE(glassPaused());
}

}  // namespace
