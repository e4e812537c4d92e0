#include "corvelle_notes/design/NotesPageScrollPhysics.h"

#include <gtest/gtest.h>

#include <cmath>

using notes::NotesPageScrollPhysics;
using notes::PageScrollMetrics;

namespace {

TEST(NotesPageScrollPhysics, FastFlingsAreBoostedAndCapped) {
    const NotesPageScrollPhysics physics;
    const PageScrollMetrics inside{1000, 0, 100000};
    struct Case {
        double release;
        double start;
    };
    const Case cases[] = {
        {400, 400}, {500, 500}, {1000, 1350}, {15000, 16000}, {-1000, -1350}, {-15000, -16000}, {-400, -400},
    };
    for (const Case& c : cases) {
        auto sim = physics.createBallisticSimulation(inside, c.release);
        ASSERT_TRUE(sim) << c.release;
        EXPECT_DOUBLE_EQ(sim->dx(0), c.start) << c.release;
        EXPECT_DOUBLE_EQ(sim->x(0), 1000) << c.release;
    }
    EXPECT_EQ(NotesPageScrollPhysics::kMaxFlingVelocity, 16000);
}

TEST(NotesPageScrollPhysics, NormalFrictionSlowsAndStopsInsideTheExtents) {
    const NotesPageScrollPhysics physics;
    auto sim = physics.createBallisticSimulation({1000, 0, 100000}, 400);
    ASSERT_TRUE(sim);
    // The normal rate keeps 0.135 of the speed after one second.
    EXPECT_NEAR(sim->dx(1), 400 * 0.135, 1e-9);
    EXPECT_GT(sim->x(1), 1000);
    EXPECT_FALSE(sim->isDone(0.5));
    EXPECT_TRUE(sim->isDone(10));
    EXPECT_NEAR(sim->x(30), 1000 - 400 / std::log(0.135), 1e-3);

    // A slow release inside the extents does not move at all.
    EXPECT_FALSE(physics.createBallisticSimulation({1000, 0, 100000}, 5));
}

TEST(NotesPageScrollPhysics, OverscrollSpringsBackToTheExtent) {
    const NotesPageScrollPhysics physics;
    // Already pulled 80 beyond the end, released at rest: it springs back to 500.
    auto back = physics.createBallisticSimulation({580, 0, 500}, 0);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->x(0), 580);
    EXPECT_LT(back->x(0.2), 580);
    EXPECT_NEAR(back->x(5), 500, 1);
    EXPECT_TRUE(back->isDone(5));
    // Never passes the extent on the way back (over-damped).
    for (double t = 0; t < 3; t += 0.01)
        EXPECT_GE(back->x(t), 500 - 1e-9) << t;

    // A fling that would run past the start goes on with a spring at the start and settles there.
    auto fling = physics.createBallisticSimulation({200, 0, 500}, -3000);
    ASSERT_TRUE(fling);
    auto* bouncing = dynamic_cast<notes::PageBouncingSimulation*>(fling.get());
    ASSERT_TRUE(bouncing);
    const double at = bouncing->springTime();
    ASSERT_TRUE(std::isfinite(at));
    EXPECT_NEAR(fling->x(at), 0, 1e-6);
    EXPECT_LT(fling->x(at + 0.05), 0) << "the overscroll goes beyond the edge";
    EXPECT_NEAR(fling->x(at + 6), 0, 1);
    EXPECT_TRUE(fling->isDone(at + 6));
}

TEST(NotesPageScrollPhysics, ApplyToKeepsThePhysicsWithTheAncestorAsParent) {
    auto ancestor = std::make_shared<const NotesPageScrollPhysics>();
    const NotesPageScrollPhysics combined = NotesPageScrollPhysics().applyTo(ancestor);
    EXPECT_EQ(combined.parent(), ancestor);
    auto sim = combined.createBallisticSimulation({0, 0, 1000}, 1000);
    EXPECT_DOUBLE_EQ(sim->dx(0), 1350);
}

}  // namespace
