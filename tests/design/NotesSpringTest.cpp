/*
 * Checks one spring curve through both its forms, the plain function and the QEasingCurve, against
 * the same sample points, then scans the function over the range 0 to 1 to find where it is
 * highest.
 */
#include "corvelle_notes/design/NotesSpring.h"

#include <gtest/gtest.h>

using notes::NotesSpring;

namespace {

struct SpringPoint {
    double t;
    double value;
    double tolerance;
};

// The ends are exact (the formula alone would give 0.99931 at 1); the peak and the dip
// are where the curve's shape shows.
TEST(NotesSpringTest, StartsAtZeroPeaksDipsAndEndsExactlyAtOne) {
    const SpringPoint points[] = {
        {0, 0, 0}, {1, 1, 0}, {0.337, 1.067, 0.001}, {0.7, 0.9986, 0.0002},
    };
    const QEasingCurve curve = NotesSpring::curve();
    for (const SpringPoint& p : points) {
        SCOPED_TRACE(p.t);
        EXPECT_NEAR(NotesSpring::transform(p.t), p.value, p.tolerance);
        EXPECT_NEAR(curve.valueForProgress(p.t), p.value, p.tolerance);
    }
    EXPECT_EQ(NotesSpring::transform(1), 1.0);
    EXPECT_EQ(curve.valueForProgress(1), 1.0);
    EXPECT_EQ(curve.valueForProgress(0), 0.0);
}

TEST(NotesSpringTest, PeakIsTheHighestPoint) {
    double best = 0;
    double bestT = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double t = i / 1000.0;
        if (NotesSpring::transform(t) > best) {
            best = NotesSpring::transform(t);
            bestT = t;
        }
    }
    EXPECT_NEAR(best, 1.067, 0.001);
    // The scan moves in steps of 0.001, so this tolerance lets the peak lie up to three steps
    // either side of 0.337.
    EXPECT_NEAR(bestT, 0.337, 0.003);
}

}  // namespace
