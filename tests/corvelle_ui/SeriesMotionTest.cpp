/*
 * Checks animated values, route animations, the reduced motion setting and the haptics counters
 * without waiting for real time. The timed tests create a ManualAnimationDriver first and then
 * move the clock with advanceBy(), so the value at a given millisecond can be computed by hand.
 * Signal spies and connected lambdas are set up before the step they observe, since an earlier
 * signal would be lost. Reduced motion and the haptics counts are static state, so tests that
 * touch them use scope objects.
 */
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace series;
using testing_support::ManualAnimationDriver;
using testing_support::ReducedMotionScope;

TEST(SeriesMotionTest, ReducedMotionGivesZeroDurations) {
    const struct {
        bool reduced;
        bool animated;
        int expected;
    } cases[] = {{false, true, 240}, {false, false, 0}, {true, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reduced " << c.reduced << ", animated " << c.animated);
        ReducedMotionScope scope(c.reduced);
        EXPECT_EQ(SeriesMotion::duration(240, c.animated), c.expected);
        // animates() has to agree with duration(): it is true only for the first row, where
        // neither switch turns motion off.
        EXPECT_EQ(SeriesMotion::animates(c.animated), c.expected != 0);
    }
}

TEST(SeriesMotionTest, ReducedChangeIsAnnouncedOnce) {
    // Starts from false so that the first setReduced(true) is a real change. It stands before the
    // spy, so setting this starting value is not counted.
    ReducedMotionScope restore(false);
    QSignalSpy spy(SeriesMotion::instance(), &SeriesMotion::reducedChanged);
    SeriesMotion::setReduced(true);
    SeriesMotion::setReduced(true);
    // An ASSERT, because the next line reads the first recorded signal and would index an empty
    // list if there were none.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
}

TEST(AnimatedValueTest, StepsDeterministicallyAlongTheCurve) {
    ManualAnimationDriver driver;
    AnimatedValue<double> value(0.0);
    QSignalSpy changed(&value, &AnimatedValueBase::changed);
    QSignalSpy finished(&value, &AnimatedValueBase::finished);
    value.animateTo(10.0, 200, SeriesCurves::easeOutCubic());
    // A call with a duration leaves the value alone until the clock moves, although the animation
    // already counts as running.
    EXPECT_EQ(value.value(), 0.0);
    EXPECT_TRUE(value.isAnimating());

    driver.advanceBy(100);
    // The curve is 1 - (1 - t)^3, so at half time it gives 1 - 0.125 = 0.875.
    EXPECT_NEAR(value.value(), 8.75, 1e-9);  // 10 x easeOutCubic(0.5)
    driver.advanceBy(50);
    EXPECT_NEAR(value.value(), 10 * SeriesCurves::easeOutCubic().valueForProgress(0.75), 1e-9);
    EXPECT_EQ(finished.count(), 0);
    driver.advanceBy(50);
    // Compared without a tolerance: the last step must land on the target itself, not on a rounded
    // curve result.
    EXPECT_EQ(value.value(), 10.0);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(finished.count(), 1);
    // At least one change for each of the three advances; further notifications are allowed.
    EXPECT_GE(changed.count(), 3);
}

TEST(AnimatedValueTest, RetargetMidFlightStartsFromTheCurrentValue) {
    ManualAnimationDriver driver;
    AnimatedValue<double> value(0.0);
    value.animateTo(100.0, 200, SeriesCurves::linear());
    driver.advanceBy(50);
    // Linear, 50 of 200 ms: a quarter of the way to 100.
    ASSERT_NEAR(value.value(), 25.0, 1e-9);

    double last = value.value();
    double largestStep = 0;
    // Connected after the first leg, with `last` at 25, so only steps of the retargeted animation
    // are measured.
    QObject::connect(&value, &AnimatedValueBase::changed, [&] {
        largestStep = std::max(largestStep, std::abs(value.value() - last));
        last = value.value();
    });
    value.animateTo(0.0, 100, SeriesCurves::linear());
    EXPECT_NEAR(value.value(), 25.0, 1e-9);  // nothing jumps at the retarget
    driver.advanceInSteps(100, 10);
    EXPECT_EQ(value.value(), 0.0);
    // Linear from 25 to 0 in 100 ms, 10 ms per step: no step larger than 2.5.
    EXPECT_LE(largestStep, 2.5 + 1e-9);
}

TEST(AnimatedValueTest, SameTargetKeepsTheRunningAnimation) {
    ManualAnimationDriver driver;
    AnimatedValue<double> value(0.0);
    value.animateTo(1.0, 200, SeriesCurves::linear());
    driver.advanceBy(100);
    value.animateTo(1.0, 200, SeriesCurves::linear());  // a rebuild with the same target
    // Had the repeated call restarted the animation from 0.5 over a new 200 ms, the value would be
    // 0.75 here and still moving.
    driver.advanceBy(100);
    EXPECT_EQ(value.value(), 1.0);
    EXPECT_FALSE(value.isAnimating());
}

TEST(AnimatedValueTest, ZeroDurationReducedMotionAndOwnSwitchJump) {
    const struct {
        const char* name;
        int ms;
        bool reduced;
        bool animated;
        // False lets the value animate even while reduced motion is on, as the fourth row expects.
        bool followsReduced;
        bool jumps;
    } cases[] = {
        {"0 ms", 0, false, true, true, true},
        {"reduced motion", 300, true, true, true, true},
        {"control switch off", 300, false, false, true, true},
        {"ignores reduced motion", 300, true, true, false, false},
        {"plain", 300, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReducedMotionScope reduced(c.reduced);
        ManualAnimationDriver driver;
        AnimatedValue<QPointF> value(QPointF(0, 0));
        // Both switches are set before animateTo(), because that call decides between jumping and
        // animating.
        value.setAnimated(c.animated);
        value.setFollowsReducedMotion(c.followsReduced);
        QSignalSpy changed(&value, &AnimatedValueBase::changed);
        QSignalSpy finished(&value, &AnimatedValueBase::finished);
        value.animateTo(QPointF(4, 8), c.ms);
        // The clock is not advanced, so a jump has to happen inside animateTo(). Comparing with
        // the flag also proves that the other rows have not moved yet.
        EXPECT_EQ(value.value() == QPointF(4, 8), c.jumps);
        EXPECT_EQ(value.isAnimating(), !c.jumps);
        if (c.jumps) {
            // A jump still reports like a finished animation, once through each signal, so
            // listeners need no special case.
            EXPECT_EQ(changed.count(), 1);
            EXPECT_EQ(finished.count(), 1);
        }
    }
}

TEST(AnimatedValueTest, OvershootingCurvesExtrapolate) {
    ManualAnimationDriver driver;
    AnimatedValue<double> value(0.0);
    value.animateTo(1.0, 340, SeriesCurves::easeOutBack());
    double peak = 0;
    // 34 steps of 10 ms add up to the full 340 ms, so the loop ends exactly at the target while
    // sampling the overshoot on the way.
    for (int i = 0; i < 34; ++i) {
        driver.advanceBy(10);
        peak = std::max(peak, value.value());
    }
    // Interpolation that clamped progress to 1 would never pass the target and would fail here.
    EXPECT_GT(peak, 1.05);
    EXPECT_EQ(value.value(), 1.0);
}

TEST(RouteAnimationTest, ForwardAndReverseStepDeterministically) {
    ManualAnimationDriver driver;
    RouteAnimation route;
    route.setDuration(300);
    route.setReverseDuration(200);
    QList<RouteAnimation::Status> statuses;
    QObject::connect(&route, &RouteAnimation::statusChanged, [&](RouteAnimation::Status s) { statuses << s; });

    EXPECT_EQ(route.status(), RouteAnimation::Status::Dismissed);
    route.forward();
    driver.advanceBy(150);
    EXPECT_NEAR(route.value(), 0.5, 1e-9);
    EXPECT_EQ(route.status(), RouteAnimation::Status::Forward);
    driver.advanceBy(150);
    EXPECT_EQ(route.value(), 1.0);
    EXPECT_EQ(route.status(), RouteAnimation::Status::Completed);

    route.reverse();
    // The reverse has its own duration, so 100 of 200 ms is halfway back.
    driver.advanceBy(100);
    EXPECT_NEAR(route.value(), 0.5, 1e-9);
    driver.advanceBy(100);
    EXPECT_EQ(route.value(), 0.0);
    // The initial Dismissed is not announced; the list holds only the changes, in order. The extra
    // parentheses keep the commas from splitting the macro's arguments.
    EXPECT_EQ(statuses, (QList<RouteAnimation::Status>{RouteAnimation::Status::Forward, RouteAnimation::Status::Completed,
                                                       RouteAnimation::Status::Reverse, RouteAnimation::Status::Dismissed}));
}

TEST(RouteAnimationTest, ReversingMidwayTakesOnlyTheDistanceBack) {
    ManualAnimationDriver driver;
    RouteAnimation route;
    // No reverse duration is set, so the way back is also reckoned from 400 ms.
    route.setDuration(400);
    route.forward();
    driver.advanceBy(100);
    ASSERT_NEAR(route.value(), 0.25, 1e-9);
    route.reverse();  // 400 ms reverse over a quarter: 100 ms
    EXPECT_NEAR(route.value(), 0.25, 1e-9);
    driver.advanceBy(50);
    // Half of the 100 ms way back has passed, which leaves half of 0.25.
    EXPECT_NEAR(route.value(), 0.125, 1e-9);
    driver.advanceBy(50);
    EXPECT_EQ(route.value(), 0.0);
    EXPECT_EQ(route.status(), RouteAnimation::Status::Dismissed);
}

TEST(RouteAnimationTest, ZeroDurationCompletesAtOnce) {
    // No driver is needed: with a zero duration forward() and reverse() finish before they return.
    RouteAnimation route;
    route.setDuration(0);
    QSignalSpy values(&route, &RouteAnimation::valueChanged);
    route.forward();
    EXPECT_EQ(route.value(), 1.0);
    EXPECT_EQ(route.status(), RouteAnimation::Status::Completed);
    // One notification for the jump, with no extra one for the starting value.
    EXPECT_EQ(values.count(), 1);
    route.reverse();
    EXPECT_EQ(route.value(), 0.0);
    EXPECT_EQ(route.status(), RouteAnimation::Status::Dismissed);
}

TEST(SeriesHapticsTest, CountsPerKindAndResets) {
    // The counts are static and shared by all tests in the process, and the exact totals below
    // need them to start at zero.
    testing_support::HapticsCounterReset reset;
    SeriesHaptics::mediumImpact();
    SeriesHaptics::selectionClick();
    SeriesHaptics::selectionClick();
    EXPECT_EQ(SeriesHaptics::count(HapticKind::MediumImpact), 1);
    EXPECT_EQ(SeriesHaptics::count(HapticKind::SelectionClick), 2);
    EXPECT_EQ(SeriesHaptics::count(HapticKind::HeavyImpact), 0);
    EXPECT_EQ(SeriesHaptics::total(), 3);
    SeriesHaptics::resetCounts();
    EXPECT_EQ(SeriesHaptics::total(), 0);
}
