/*
 * Checks velocity estimates from timestamped positions, with timestamps in microseconds and
 * results in pixels per second. Most input comes from steady(), whose exact speed is known, so the
 * estimate can be compared with it.
 */
#include "corvelle_ui/gestures/VelocityTracker.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace series;

namespace {

// Samples every `stepUs` along x at `pxPerS`, starting at t0.
VelocityTracker steady(qreal pxPerS, qint64 stepUs, int count, qint64 t0 = 1'000'000) {
    VelocityTracker t;
    for (int i = 0; i < count; ++i) {
        const qint64 ts = t0 + i * stepUs;
        // Dividing by 1e6 turns microseconds into seconds: at 1000 px/s a step of 8000 µs moves x
        // by 8 px. The constant y must give a vertical speed of 0.
        t.addPosition(ts, QPointF(pxPerS * (ts - t0) / 1e6, 7));
    }
    return t;
}

TEST(VelocityTrackerTest, SteadyMotionWithinOnePercent) {
    struct Case { qreal speed; qint64 step; int count; };
    for (const Case c : {Case{1000, 8000, 30}, Case{1000, 4000, 5}, Case{-2500, 16000, 7},
                         Case{1000, 7000, 3}}) {
        SCOPED_TRACE(c.step);
        const VelocityTracker t = steady(c.speed, c.step, c.count);
        const QPointF v = t.velocity();
        EXPECT_NEAR(v.x(), c.speed, std::abs(c.speed) * 0.01);
        EXPECT_NEAR(v.y(), 0, 1e-6);
    }
}

TEST(VelocityTrackerTest, ARestEndsTheMotion) {
    // Twelve samples 8 ms apart end at 88 ms and x = 88, the very position added again after the
    // rest below.
    VelocityTracker t = steady(1000, 8000, 12);
    const qint64 last = t.lastTimestamp();
    EXPECT_NEAR(t.velocityAt(last + 30'000).x(), 1000, 10);
    EXPECT_EQ(t.velocityAt(last + 50'000), QPointF()) << "last move older than 40 ms";
    t.addPosition(last + 50'000, QPointF(88, 7));
    EXPECT_EQ(t.velocity(), QPointF()) << "a sample after a 50 ms rest stands alone";
}

TEST(VelocityTrackerTest, OnlyTheLast100MsCount) {
    VelocityTracker t;
    // Fast for a long time, then 96 ms of slow motion.
    qint64 ts = 0;
    qreal x = 0;
    for (int i = 0; i < 10; ++i, ts += 8000) t.addPosition(ts, QPointF(x += 40, 0));
    // The slow samples run from 80 to 176 ms, and the last fast one is at 72 ms, just outside the
    // final 100 ms. Slow motion is 2 px per 8 ms, or 250 px/s, against 5000 before it.
    for (int i = 0; i < 13; ++i, ts += 8000) t.addPosition(ts, QPointF(x += 2, 0));
    EXPECT_NEAR(t.velocity().x(), 250, 2.5);
}

TEST(VelocityTrackerTest, FlingClamp) {
    // The vector's length is about 42, under the minimum of 50, so there is no fling; too fast a
    // one is cut to the maximum and keeps its sign.
    EXPECT_EQ(VelocityTracker::clampFling({30, 30}, 50, 8000), QPointF());
    EXPECT_EQ(VelocityTracker::clampFling({60, 0}, 50, 8000), QPointF(60, 0));
    EXPECT_EQ(VelocityTracker::clampFling({0, -10000}, 50, 8000), QPointF(0, -8000));
}

}  // namespace
