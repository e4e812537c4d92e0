/*
 * Exercises a filter that takes pen samples one at a time and decides which of them can be drawn
 * now. Calling add hands back zero, one or two points: none while a doubtful sample is held, two
 * when a held one is released together with its successor. At the end of a stroke, finish settles
 * whatever is still held, and reset starts the next stroke. The times, width pressures and contact
 * pressures run parallel to the points of the latest call, so a test reads them before calling the
 * filter again. Several tests set the lag to 0 so that expected positions equal the input.
 */
#include "ink/LiveStrokeFilter.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace std::chrono_literals;
using notes::LiveStrokeFilter;
using notes::PenTime;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the points out of the filter's own storage, which the next call replaces; a span also has
// no equality operator to compare with.
QList<QPointF> toList(std::span<const QPointF> points) { return QList<QPointF>(points.begin(), points.end()); }

QList<PenTime> timesOf(const LiveStrokeFilter& filter) {
    return QList<PenTime>(filter.times().begin(), filter.times().end());
}

// A firm stroke along +x: samples every 8 ms, `step` apart, contact 0.5. Returns the
// time of the last sample.
PenTime writeFirmLine(LiveStrokeFilter& filter, int samples, double step = 2.0, double scale = 1.0) {
    // Starting from a reset makes the line a stroke of its own, whatever the filter saw before.
    filter.reset();
    PenTime t = 0ms;
    for (int i = 0; i < samples; ++i) {
        // PenTime counts microseconds, so 20 samples end at 19 x 8000 us = 152 ms and, with the
        // default step, at x = 38. Later tests build their literal times and positions on these
        // two numbers.
        t = PenTime(i * 8000);
        filter.add(QPointF(i * step, 0), t, 0.5, 1.0, scale);
    }
    return t;
}

}  // namespace

TEST(LiveStrokeFilter, FirstSampleComesBackAsGivenWithItsWidthClamped) {
    struct Case {
        double width;
        // Finite widths are limited to 0.2..2.5, but a non-finite one becomes the neutral 1.0, so
        // even +infinity does not end up at 2.5.
        double expected;
    } cases[] = {{1.3, 1.3}, {3.0, 2.5}, {0.05, 0.2}, {kInf, 1.0}, {-kInf, 1.0}, {kNaN, 1.0}};
    LiveStrokeFilter filter(0.15, 60ms);
    for (const Case& c : cases) {
        filter.reset();
        // Lag and scale are both set, yet the point must come back unmoved because there is no
        // earlier point to trail behind.
        const auto points = toList(filter.add(QPointF(12.5, -3), 777us, 0.4, c.width, 3.0));
        ASSERT_EQ(points, (QList<QPointF>{QPointF(12.5, -3)})) << c.width;
        EXPECT_EQ(timesOf(filter), QList<PenTime>{777us});
        EXPECT_DOUBLE_EQ(filter.widthPressures()[0], c.expected) << c.width;
        EXPECT_DOUBLE_EQ(filter.contactPressures()[0], 0.4);
    }
}

TEST(LiveStrokeFilter, LagIsAConstantScreenDistanceAtMostTwelvePercentOfTheStep) {
    struct Case {
        // The pull is the smaller of lag / scale and 0.12 x step. With lag 0.15, a step of 1 gives
        // min(0.15, 0.12) = 0.12, and scale 2 with a step of 10 gives min(0.075, 1.2) = 0.075.
        double lag, scale, step, expectedPull;
    } cases[] = {
        {0.15, 1, 10, 0.15},   // the editor at 100 %
        {0.15, 1, 1, 0.12},    // a short step: 12 % of it
        {0.15, 2, 10, 0.075},  // zoomed in: the same screen distance is less page
        {0.35, 1, 10, 0.35},   // the whiteboard
        {0.35, 1, 2, 0.24},
        {0.15, 0.01, 10, 1.2},  // zoomed far out: the screen scale counts as 0.05 -> 3, capped at 12 %
        {0.0, 1, 10, 0.0},
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(c.lag, 60ms);
        filter.add(QPointF(0, 0), 0ms, 0.5, 1);
        // The 50 ms gap keeps the longest step slow, at most 10 x 2 / 50 = 0.4 screen px/ms, so no
        // sample is held as a jump.
        const auto points = toList(filter.add(QPointF(c.step, 0), 50ms, 0.5, 1, c.scale));
        ASSERT_EQ(points.size(), 1) << c.lag << " " << c.scale << " " << c.step;
        EXPECT_NEAR(points[0].x(), c.step - c.expectedPull, 1e-12) << c.lag << " " << c.scale << " " << c.step;
        EXPECT_DOUBLE_EQ(points[0].y(), 0);
    }
}

TEST(LiveStrokeFilter, WidthFollowsAStepWithA9msTimeConstant) {
    struct Case {
        PenTime gap;
        // The width moves from 1 towards 2 by the share 1 - exp(-gap / 9 ms): nothing for a gap of
        // 0, about 1.632 after 9 ms.
        double expected;
    } cases[] = {
        {9ms, 1 + (1 - std::exp(-1.0))},  // about 63 % of the way
        {0ms, 1.0},
        {100ms, 1 + (1 - std::exp(-100.0 / 9))},
        {250ms, 1 + (1 - std::exp(-100.0 / 9))},  // gaps count as at most 100 ms
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0, 60ms);
        filter.add(QPointF(0, 0), 1000ms, 0.5, 1.0);
        // Half a pixel is too short to count as a jump, which matters for the 0 ms gap, where a
        // speed would have no bound.
        filter.add(QPointF(0.5, 0), 1000ms + c.gap, 0.5, 2.0);
        ASSERT_EQ(filter.widthPressures().size(), 1u);
        EXPECT_NEAR(filter.widthPressures()[0], c.expected, 1e-12) << c.gap.count();
    }
}

TEST(LiveStrokeFilter, AJumpIsHeldThenDroppedAsASpikeOrKeptWithWhatFollows) {
    // After a slow firm line ending at (38, 0) at 152 ms, a sample leaps 30 px away in
    // 8 ms; what comes next decides its fate.
    struct Case {
        const char* name;
        QPointF next;
        QList<PenTime> expected;  // the samples returned with the next one
    } cases[] = {
        {"back near the line: a spike", QPointF(42, 0), {168ms}},
        {"carrying on past it: a burst", QPointF(38, 45), {160ms, 168ms}},
        {"turning back from it, not close: judged alone", QPointF(45, 20), {168ms}},
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0, 60ms);
        // The line runs at 2 px per 8 ms = 0.25 px/ms. The leap makes 30 px in 8 ms = 3.75 px/ms,
        // well above both 7 x 0.25 = 1.75 and the fixed 1.5.
        const PenTime last = writeFirmLine(filter, 20);
        ASSERT_EQ(last, 152ms);
        EXPECT_TRUE(filter.add(QPointF(38, 30), 160ms, 0.5, 1).empty()) << c.name;
        // From the line's end at (38, 0), the spike case is just 4 px away, while (38, 45)
        // continues 15 px beyond the held sample. The point (45, 20) is about 21.2 px off after 16
        // ms, roughly 1.3 px/ms and so below both limits: it is accepted and the held sample is
        // dropped.
        const auto points = toList(filter.add(c.next, 168ms, 0.5, 1));
        EXPECT_EQ(timesOf(filter), c.expected) << c.name;
        if (c.expected.size() == 2)
            EXPECT_EQ(points, (QList<QPointF>{QPointF(38, 30), c.next})) << c.name;
        else
            EXPECT_EQ(points, QList<QPointF>{c.next}) << c.name;
    }
}

TEST(LiveStrokeFilter, AJumpIsFarOnScreenAndFasterThanBothSpeedLimits) {
    // After a firm line ending at x = 19 x step at 152 ms, one sample `ahead` further on.
    struct Case {
        const char* name;
        double lineStep;
        double ahead;
        PenTime after;
        double scale;
        // Holding takes more than 4 screen pixels and a speed above both limits. With a step of 2
        // the running limit is 1.75 px/ms, or 14 px in 8 ms, so 13 passes and 15 is held. With a
        // step of 0.1 the fixed 1.5 px/ms decides, or 12 px in 8 ms; at scale 2, 10 page units
        // already count as 20.
        bool held;
    } cases[] = {
        {"fast but within 4 screen pixels", 2, 3.9, 1ms, 1, false},
        {"fast, within 4 screen pixels when zoomed", 2, 2.6, 1ms, 1.5, false},
        {"below 7 x the running speed", 2, 13, 8ms, 1, false},
        {"above 7 x the running speed", 2, 15, 8ms, 1, true},
        {"slow line: below 1.5 screen px/ms", 0.1, 10, 8ms, 1, false},
        {"slow line: above 1.5 screen px/ms", 0.1, 13, 8ms, 1, true},
        {"slow line, zoomed in: above 1.5 screen px/ms", 0.1, 10, 8ms, 2, true},
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0, 60ms);
        writeFirmLine(filter, 20, c.lineStep, c.scale);
        // The sample continues straight ahead with firm contact, so the hook rule cannot be what
        // holds it.
        const QPointF next(19 * c.lineStep + c.ahead, 0);
        EXPECT_EQ(filter.add(next, 152ms + c.after, 0.5, 1, c.scale).empty(), c.held) << c.name;
    }
}

TEST(LiveStrokeFilter, ALiftOffHookSwallowsLightSamplesForTheReleaseDelay) {
    // A firm line along +x, then a light sample turning by 90 degrees: a hook. The
    // hook's threshold is 0.55 x the median contact 0.5.
    struct Case {
        const char* name;
        PenTime releaseDelay;
        double nextContact;
        // Counted from the hook's own sample; the delay is exclusive, so a light sample at exactly
        // 60 ms brings the hook back.
        PenTime nextAfterHook;
        bool swallowed;
    } cases[] = {
        {"light, 20 ms later", 60ms, 0.1, 20ms, true},
        {"light, 59 ms later", 60ms, 0.1, 59ms, true},
        {"light, at the release delay", 60ms, 0.1, 60ms, false},
        {"at the threshold", 60ms, 0.275, 20ms, false},
        {"whiteboard: light, 50 ms later", 45ms, 0.1, 50ms, false},
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0, c.releaseDelay);
        writeFirmLine(filter, 20);
        const PenTime hookTime = 160ms;
        // Moving 1.5 px in 8 ms is far too slow for a jump, so an empty result here means the hook
        // rule has taken hold.
        ASSERT_TRUE(filter.add(QPointF(38, 1.5), hookTime, 0.1, 1).empty()) << c.name;
        const QPointF next(38, 3.0);  // carrying on along the hook
        const auto points = toList(filter.add(next, hookTime + c.nextAfterHook, c.nextContact, 1));
        if (c.swallowed) {
            EXPECT_TRUE(points.isEmpty()) << c.name;
            EXPECT_TRUE(filter.finish().empty()) << c.name;  // a held hook ends with the stroke
        } else {
            EXPECT_EQ(points, (QList<QPointF>{QPointF(38, 1.5), next})) << c.name;
        }
    }
}

TEST(LiveStrokeFilter, HooksNeedThreeAcceptedSamplesAFirmPastAndATurn) {
    struct Case {
        const char* name;
        int firmSamples;
        // Starting a hook takes a lighter contact than continuing one: 0.26 is below the 0.275
        // that swallows later samples, yet it does not start a hook.
        double hookContact;
        QPointF hook;
        bool held;
    } cases[] = {
        {"after three samples", 3, 0.1, QPointF(4, 1.5), true},
        {"after two samples", 2, 0.1, QPointF(2, 1.5), false},
        {"not light enough", 20, 0.26, QPointF(38, 1.5), false},
        {"straight on", 20, 0.1, QPointF(39.5, 0.3), false},
        {"too short to see", 20, 0.1, QPointF(38, 0.3), false},
    };
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0, 60ms);
        writeFirmLine(filter, c.firmSamples);
        // The hook sample falls one 8 ms interval after the line's last sample, whatever the
        // line's length.
        const auto points = filter.add(c.hook, PenTime(c.firmSamples * 8000), c.hookContact, 1);
        EXPECT_EQ(points.empty(), c.held) << c.name;
    }
}

TEST(LiveStrokeFilter, FinishGivesBackAHeldJumpRawUnlessItIsLight) {
    struct Case {
        // The cut lies between 0.17 and 0.18 after a line at 0.5. A NaN contact is not treated as
        // light, so its point is kept.
        double contact;
        bool returned;
    } cases[] = {{0.5, true}, {0.18, true}, {kNaN, true}, {0.17, false}};
    for (const Case& c : cases) {
        LiveStrokeFilter filter(0.15, 60ms);
        writeFirmLine(filter, 20);
        // Straight on, so no hook: a jump of 30 px in 8 ms.
        ASSERT_TRUE(filter.add(QPointF(68, 0), 160ms, c.contact, 3.0).empty()) << c.contact;
        const auto points = toList(filter.finish());
        if (!c.returned) {
            EXPECT_TRUE(points.isEmpty()) << c.contact;
            EXPECT_TRUE(filter.times().empty());
            continue;
        }
        // Lag would have pulled the point back to x = 67.85.
        EXPECT_EQ(points, QList<QPointF>{QPointF(68, 0)}) << "no lag";
        EXPECT_EQ(timesOf(filter), QList<PenTime>{160ms});
        // Smoothing from the line's width of 1.0 over 8 ms would give about 1.88 instead.
        EXPECT_DOUBLE_EQ(filter.widthPressures()[0], 2.5) << "the clamped raw width";
        // The slot is empty now.
        EXPECT_TRUE(filter.finish().empty());
    }
}

TEST(LiveStrokeFilter, FinishWithNothingHeldReturnsNothing) {
    LiveStrokeFilter filter(0.15, 60ms);
    EXPECT_TRUE(filter.finish().empty());
    writeFirmLine(filter, 5);
    EXPECT_TRUE(filter.finish().empty());
    // The last add returned a sample, so finish has to clear the parallel outputs even when it has
    // nothing to give back.
    EXPECT_TRUE(filter.widthPressures().empty());
}

TEST(LiveStrokeFilter, ResetForgetsTheStrokeButNotTheLastWidth) {
    LiveStrokeFilter filter(0.15, 60ms);
    writeFirmLine(filter, 20);
    ASSERT_TRUE(filter.add(QPointF(38, 1.5), 160ms, 0.1, 1).empty());  // a hook held
    filter.reset();
    EXPECT_TRUE(filter.times().empty());

    // A new stroke far away and long after: the first point as given, the width taken
    // over at once, no hook or jump decisions carried over.
    const auto first = toList(filter.add(QPointF(500, 500), 10s, 0.05, 2.0));
    EXPECT_EQ(first, QList<QPointF>{QPointF(500, 500)});
    EXPECT_DOUBLE_EQ(filter.widthPressures()[0], 2.0);
    // The light hook held before the reset must not resurface, and the new first sample, though
    // lighter still, is not held either.
    EXPECT_TRUE(filter.finish().empty());
}

TEST(LiveStrokeFilter, OutputsRunParallelAndAreReplacedByTheNextCall) {
    LiveStrokeFilter filter(0, 60ms);
    writeFirmLine(filter, 20);
    filter.add(QPointF(38, 30), 160ms, 0.4, 1.2);
    // A contact of 0.3 stays above the hook threshold of 0.275, so the second sample confirms the
    // jump and both come out together.
    const auto both = toList(filter.add(QPointF(38, 45), 168ms, 0.3, 1.4));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(filter.times().size(), 2u);
    EXPECT_EQ(filter.widthPressures().size(), 2u);
    // Contact is passed through unsmoothed, unlike width, hence the exact comparison.
    EXPECT_EQ(filter.contactPressures()[0], 0.4);
    EXPECT_EQ(filter.contactPressures()[1], 0.3);
    filter.add(QPointF(38, 47), 176ms, 0.3, 1.4);
    EXPECT_EQ(filter.times().size(), 1u);
    EXPECT_EQ(filter.times()[0], 176ms);
}
