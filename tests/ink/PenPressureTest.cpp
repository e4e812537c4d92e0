/*
 * Checks how a stylus pressure reading becomes a width multiplier, from plain functions up to the
 * reader that joins them. A reading is placed in its device range, bent by a curve exponent,
 * spread over the span of the pen kind and pulled toward 1 by the sensitivity. The brush
 * multiplies that by a factor that follows pen speed, so its tests depend on the order and the
 * times of the samples fed in, while the function tests are tables without state.
 */
#include "ink/BrushDynamics.h"
#include "ink/PenPressure.h"
#include "ink/PenSampleReader.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace std::chrono_literals;
using notes::PenPressureReading;
using notes::PenTime;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// The place t in the range gives 1 - amount + 2 x amount x t. With 300 in 0..1024 and amount 0.15,
// t is about 0.293 and the width about 0.938. Pressures outside the range stop at its ends. A
// disabled setting, a range of zero length and a pressure that is not finite give the neutral 1,
// so bad device data cannot reach the stroke width.
TEST(PenPressure, PressureWidthSpansOneMinusToOnePlusTheAmount) {
    struct Case {
        bool enabled;
        double pressure, low, high, amount, expected;
    } cases[] = {
        {true, 0.5, 0, 1, 0.6, 1.0},   {true, 1, 0, 1, 0.6, 1.6},     {true, 0, 0, 1, 0.6, 0.4},
        {true, 2, 0, 1, 0.6, 1.6},     {true, -1, 0, 1, 0.6, 0.4},    {true, 0.5, 0.5, 0.5, 0.6, 1.0},
        {true, 0.9, 0.5, 0.5, 0.6, 1.0}, {true, 0.5, 1, 0, 0.6, 1.0}, {false, 1, 0, 1, 0.6, 1.0},
        {true, kNaN, 0, 1, 0.6, 1.0},  {true, kInf, 0, 1, 0.6, 1.0},  {true, 300, 0, 1024, 0.15, 1 + 0.15 * (600.0 / 1024 - 1)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(notes::pressureWidth(c.enabled, c.pressure, c.low, c.high, c.amount), c.expected, 1e-12)
            << c.pressure << " in " << c.low << ".." << c.high;
}

// Clamping has to come first: 1.5 squared would be 2.25, but it is cut to 1 and stays 1. Exponent
// 0 turns 0.3 into 1, as a power of zero does.
TEST(PenPressure, CurvedPressureClampsThenRaises) {
    struct Case {
        double pressure, exponent, expected;
    } cases[] = {{0.5, 2, 0.25}, {0.25, 0.5, 0.5}, {1.5, 2, 1}, {-0.5, 2, 0}, {0.3, 0, 1}, {1, 2.5, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(notes::curvedPressure(c.pressure, c.exponent), c.expected, 1e-12) << c.pressure;
}

// A reading without a stylus counts as full contact whatever number it carries, and so does one
// whose low and high ends are equal, where the division would have no meaning.
TEST(PenPressure, ContactPressureIsThePlaceInTheDeviceRange) {
    struct Case {
        PenPressureReading reading;
        double expected;
    } cases[] = {
        {{512, 0, 1024, true}, 0.5},
        {{2000, 0, 1024, true}, 1.0},
        {{0.3, 0, 1, false}, 1.0},  // mouse and touch
        {{0.3, 1, 1, true}, 1.0},   // no usable range
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(notes::contactPressure(c.reading), c.expected) << c.reading.pressure;
}

// Full and no pressure show the span of a kind: 0.4 to 1.6 for the ballpoint, 0.85 to 1.15 for the
// flat markers. The sensitivity then scales the distance from 1, so 1.6 at 0.5 becomes 1 + 0.6 x
// 0.5 = 1.3, and 0 removes the variation.
TEST(PenPressure, PenWidthPressureFollowsThePenKind) {
    const PenPressureReading full{1, 0, 1, true}, none{0, 0, 1, true}, half{0.5, 0, 1, true};
    const PenPressureReading mouse{0.5, 0, 1, false};
    struct Case {
        const char* kind;
        PenPressureReading reading;
        double curve, sensitivity, expected;
    } cases[] = {
        {"fountain", full, 1, 1, 2.0},
        {"brush", none, 1, 1, 0.25},
        {"brush", half, 2, 1, 0.25 * 1.75 + 0.25},
        {"ballpoint", full, 1, 1, 1.6},
        {"ballpoint", none, 1, 1, 0.4},
        {"pen", half, 2, 1, 0.7},  // the curve bends 0.5 to 0.25 within the range
        {"marker", full, 1, 1, 1.15},
        {"cover", none, 1, 1, 0.85},
        {"permanent", full, 1, 1, 1.15},
        {"ballpoint", full, 1, 0.5, 1.3},  // pulled halfway toward 1
        {"fountain", full, 1, 0, 1.0},
        {"fountain", mouse, 1, 1, 1.0},  // no stylus: no variation at all
        {"pencil", mouse, 1, 1, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(notes::penWidthPressure(notes::penKindOf(QString::fromLatin1(c.kind)), c.reading, c.curve, c.sensitivity),
                    c.expected, 1e-12)
            << c.kind << " " << c.reading.pressure;
}

// Each loop runs for one second, more than 28 time constants of 35 ms, so what is left of the
// starting factor is far below the tolerance of 1e-6.
TEST(BrushDynamics, ThinsWithSpeedTowardItsTarget) {
    notes::BrushDynamics brush;
    brush.reset(QPointF(0, 0), 0ms);
    EXPECT_DOUBLE_EQ(brush.factor(), 0.8);
    // At rest the factor rises toward 1.06; held at 450 px/s it settles near 0.845.
    for (int i = 1; i <= 100; ++i)
        brush.sample(QPointF(0, 0), PenTime(i * 10000), 1.0);
    EXPECT_NEAR(brush.factor(), 1.06, 1e-6);
    // The times go on from the 1 s reached by the first loop, and 4.5 px every 10 ms makes 450
    // px/s.
    for (int i = 1; i <= 100; ++i)
        brush.sample(QPointF(i * 4.5, 0), PenTime(1s + i * 10ms), 1.0);
    EXPECT_NEAR(brush.factor(), 0.845, 1e-6);
    // One 35 ms step covers 1 - 1/e of the way.
    brush.reset(QPointF(0, 0), 0ms);
    brush.sample(QPointF(0, 0), 35ms, 1.0);
    EXPECT_NEAR(brush.factor(), 0.8 + (1.06 - 0.8) * (1 - std::exp(-1.0)), 1e-12);
}

// The same event can be read more than once, so a sample with an unchanged position and time must
// return the earlier result and not move the factor again.
TEST(BrushDynamics, SameEventTwiceAndLongGapsLeaveTheFactor) {
    notes::BrushDynamics brush;
    brush.reset(QPointF(0, 0), 0ms);
    const double first = brush.sample(QPointF(10, 0), 20ms, 1.2);
    const double factor = brush.factor();
    EXPECT_DOUBLE_EQ(brush.sample(QPointF(10, 0), 20ms, 1.2), first);
    EXPECT_DOUBLE_EQ(brush.sample(QPointF(10, 0), 20ms, 2.0), first) << "the same event, whatever the pressure";
    EXPECT_EQ(brush.factor(), factor);

    brush.sample(QPointF(500, 0), 20ms + 250ms, 1.0);
    EXPECT_EQ(brush.factor(), factor) << "a gap of 0.25 s or more";
    // With pressure 1 the result is the bare factor, which shows that a long gap still returns a
    // usable width.
    EXPECT_DOUBLE_EQ(brush.sample(QPointF(900, 0), 10s, 1.0), factor);
}

// The limits hold for the product of pressure and factor: 10 times a factor near 0.8 is cut to
// 2.5, and 0.01 is raised to 0.2.
TEST(BrushDynamics, ResultIsClamped) {
    notes::BrushDynamics brush;
    brush.reset(QPointF(0, 0), 0ms);
    EXPECT_DOUBLE_EQ(brush.sample(QPointF(1, 0), 1ms, 10.0), 2.5);
    EXPECT_DOUBLE_EQ(brush.sample(QPointF(2, 0), 2ms, 0.01), 0.2);
}

// The reader pulls the kind's width pressure toward 1 by the sensitivity; only the brush
// then adds its speed dynamics, which only a brush stroke's start resets.
TEST(PenSampleReader, OnlyTheBrushAddsItsDynamicsToThePulledWidthPressure) {
    using notes::PenKind;
    // A stylus event at full pressure, so the expected base is the top of the span of each kind
    // after the pull by the sensitivity.
    const auto at = [](double x, PenTime time) {
        return notes::PenInput{.pressure = {.pressure = 1, .stylus = true}, .screenPosition = QPointF(x, 0), .time = time};
    };
    struct Case {
        PenKind kind;
        double sensitivity, base;
    } cases[] = {{PenKind::ballpoint, 1, 1.6}, {PenKind::ballpoint, 0.5, 1.3}, {PenKind::fountain, 0, 1},
                 {PenKind::brush, 1, 2.0}, {PenKind::brush, 0.5, 1.5}};
    for (const Case& c : cases) {
        const notes::PenReadingSettings pen{.kind = c.kind, .sensitivity = c.sensitivity};
        notes::PenSampleReader reader;
        EXPECT_NEAR(notes::PenSampleReader::basePressure(pen, at(0, 0ms)), c.base, 1e-12);
        reader.startBrush(pen, at(0, 0ms));
        // A fast move: the brush starts thin (0.8) and thins further; every other pen keeps its base.
        const double fast = reader.widthPressure(pen, at(100, 10ms));
        if (c.kind == PenKind::brush)
            EXPECT_LT(fast, 0.8 * c.base) << c.sensitivity;
        else
            EXPECT_DOUBLE_EQ(fast, c.base);
        // A start of another pen leaves the brush's dynamics as they were.
        reader.startBrush({.kind = PenKind::ballpoint}, at(0, 20ms));
        EXPECT_DOUBLE_EQ(reader.widthPressure(pen, at(100, 10ms)), fast) << "the same event reads the same";
    }
}
