// What the editor keeps of the stroke being written beyond its contact, on the component
// alone: one cache of the live stroke's pictures per stroke, and the writing flag it tells
// the process's writing signal.

#include "editor/LiveInk.h"

#include "ink/InkActivity.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

InkPtr stroke(double x) { return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 20, 30}}, 0xff000000, 2.0); }

struct LiveFixture {
    InkPtr live;
    bool writing = false;
    int settles = 0;
    int key = 0;  // the owner's identity at the writing signal
    // Declared after the fields its callbacks read through this, so it is destroyed before them. A
    // copy or move of the fixture would leave the callbacks pointing at the old object.
    LiveInk holder{LiveInkView{.owner = &key,
                               .stroke = [this] { return live; },
                               .writing = [this] { return writing; },
                               .settle = [this] { ++settles; }}};
};

TEST(LiveInkTest, EachLiveStrokeHasACacheOfItsOwnAndNoStrokeHasNone) {
    LiveFixture f;
    EXPECT_EQ(f.holder.liveCache(), nullptr);
    f.live = stroke(0);
    LiveInkCache* cache = f.holder.liveCache();
    ASSERT_TRUE(cache);
    cache->prepare(*f.live);
    EXPECT_EQ(f.holder.liveCache(), cache) << "one cache while the stroke lasts";
    EXPECT_EQ(f.holder.liveCache()->ink(), f.live.get());
    f.live = stroke(100);
    ASSERT_TRUE(f.holder.liveCache());
    // Looks at ink() and not at the pointer, since a new cache may be allocated at the old one's
    // address.
    EXPECT_EQ(f.holder.liveCache()->ink(), nullptr) << "a fresh cache for the next stroke";
    f.live.reset();
    EXPECT_EQ(f.holder.liveCache(), nullptr);
    f.live = stroke(200);
    f.holder.liveCache()->prepare(*f.live);
    f.holder.resetLiveCache();
    EXPECT_EQ(f.holder.liveCache()->ink(), nullptr) << "a reset drops the pictures";
}

TEST(LiveInkTest, TheWritingFlagFollowsWhatWritesWhileInFrontAndSettlesEveryTime) {
    LiveFixture f;
    series::SeriesAppLifecycle* lifecycle = series::SeriesAppLifecycle::instance();
    f.holder.syncInkActivity();
    EXPECT_FALSE(f.holder.inkActivityReported());
    f.writing = true;
    f.holder.syncInkActivity();
    EXPECT_TRUE(f.holder.inkActivityReported());
    EXPECT_TRUE(InkActivity::instance()->busy());
    if (lifecycle) {
        lifecycle->simulate(series::AppLifecycleState::paused);
        f.holder.syncInkActivity();
        EXPECT_FALSE(f.holder.inkActivityReported()) << "nothing writes in the background";
        lifecycle->simulate(series::AppLifecycleState::resumed);
        f.holder.syncInkActivity();
        EXPECT_TRUE(f.holder.inkActivityReported());
    }
    // writing is still true here, so the flag falls through this call alone.
    f.holder.stopWriting();
    EXPECT_FALSE(f.holder.inkActivityReported());
    EXPECT_FALSE(InkActivity::instance()->busy()) << "told at once";
    // With a lifecycle four syncs ran (idle, writing, paused, resumed), without one only the first
    // two; stopWriting() adds none.
    EXPECT_EQ(f.settles, lifecycle ? 4 : 2) << "every sync lets an ended contact's page go first";
}

}  // namespace
}  // namespace notes::testing
