#include "corvelle_ui/motion/SeriesCurves.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace series;

TEST(SeriesCurvesTest, SpringStartsAtZeroAndEndsAtExactlyOne) {
    EXPECT_EQ(notesSpringFn(0.0), 0.0);
    EXPECT_EQ(notesSpringFn(1.0), 1.0);  // the bare formula would give 0.99931
    EXPECT_EQ(notesSpringFn(1.5), 1.0);
    EXPECT_NEAR(notesSpringFn(0.999999), 0.99931, 1e-4);
    EXPECT_EQ(SeriesCurves::notesSpring().valueForProgress(1.0), 1.0);
}

TEST(SeriesCurvesTest, SpringPeaksNearOnePointZeroSixSevenAndDips) {
    double peak = 0, peakAt = 0, dip = 2;
    for (int i = 0; i <= 10000; ++i) {
        const double t = i / 10000.0;
        const double v = notesSpringFn(t);
        if (v > peak)
            peak = v, peakAt = t;
        if (t > peakAt && t < 1)
            dip = std::min(dip, v);
    }
    EXPECT_NEAR(peak, 1.067, 0.0005);
    EXPECT_NEAR(peakAt, 0.337, 0.002);
    // After the peak it settles from just below 1.
    EXPECT_NEAR(notesSpringFn(0.7), 0.9986, 0.0001);
    EXPECT_LT(dip, 1.0);
    EXPECT_GT(dip, 0.996);
    // The easing curve built on it gives the same values.
    EXPECT_DOUBLE_EQ(SeriesCurves::notesSpring().valueForProgress(0.337), notesSpringFn(0.337));
}

TEST(SeriesCurvesTest, EveryCurveRunsFromZeroToOne) {
    const struct {
        const char* name;
        QEasingCurve curve;
    } cases[] = {
        {"linear", SeriesCurves::linear()},           {"easeOutCubic", SeriesCurves::easeOutCubic()},
        {"easeInCubic", SeriesCurves::easeInCubic()}, {"easeInOutCubic", SeriesCurves::easeInOutCubic()},
        {"easeOutBack", SeriesCurves::easeOutBack()}, {"elasticOut", SeriesCurves::elasticOut()},
        {"notesSpring", SeriesCurves::notesSpring()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve.valueForProgress(0.0), 0.0, 1e-9);
        EXPECT_NEAR(c.curve.valueForProgress(1.0), 1.0, 1e-9);
    }
}

TEST(SeriesCurvesTest, CurvesHaveTheirCharacter) {
    // Ease-out is ahead of linear at the middle, ease-in behind; ease-out back
    // overshoots (the spring-home of a released rubber band); elastic out rings.
    EXPECT_NEAR(SeriesCurves::easeOutCubic().valueForProgress(0.5), 0.875, 1e-9);
    EXPECT_NEAR(SeriesCurves::easeInCubic().valueForProgress(0.5), 0.125, 1e-9);
    double backPeak = 0, elasticPeak = 0;
    for (int i = 0; i <= 1000; ++i) {
        backPeak = std::max(backPeak, SeriesCurves::easeOutBack().valueForProgress(i / 1000.0));
        elasticPeak = std::max(elasticPeak, SeriesCurves::elasticOut().valueForProgress(i / 1000.0));
    }
    EXPECT_NEAR(backPeak, 1.1, 0.005);  // overshoot 1.70158 peaks at about 10 %
    EXPECT_GT(elasticPeak, 1.2);
}
