/*
 * Checks how a nearly closed pen stroke is joined into a loop, and which strokes stay as drawn.
 * circle() supplies outlines with an exact gap, and ramp() supplies pressures that differ from
 * point to point, so a list shifted against its points shows up. The tests go from the closing
 * decision, through the indexes findLoopClosure returns, to the lists closeHandwrittenLoop
 * rewrites in place. The last test holds the Ink overload to the result of the list overload.
 */
#include "ink/HandwrittenLoop.h"
#include "model/Ink.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// A circle of the given diameter written clockwise on screen in `count` points from
// the top, whose end stops `gap` short of its start (a negative gap runs past it).
QList<QPointF> circle(double diameter, int count, double gap) {
    const double r = diameter / 2;
    // The missing arc has a chord of diameter * sin(angle / 2), so an angle of 2 * asin(gap /
    // diameter) puts the ends exactly the gap apart. For 8 of 100 that is about 0.16 rad; a
    // negative gap makes the sweep longer than a full turn.
    const double sweep = 2 * M_PI - 2 * std::asin(gap / diameter);
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the last point at the very end of the sweep, so count must be
        // at least 2. Screen y grows downwards, which makes a rising angle run clockwise.
        const double a = -M_PI / 2 + sweep * i / (count - 1);
        points.append(QPointF(300 + r * std::cos(a), 300 + r * std::sin(a)));
    }
    return points;
}

// Rises from 1.0 to just below 2.0 (1.975 for the last of 40), so no two entries are equal and a
// wrong index can be told from the right one.
QList<double> ramp(qsizetype count) {
    QList<double> values;
    for (qsizetype i = 0; i < count; ++i)
        values.append(1.0 + double(i) / count);
    return values;
}

}  // namespace

TEST(HandwrittenLoop, ClosesANearlyClosedCircleAndLeavesAWideGapOpen) {
    // Sizes in page units; at the given scale the circle is 100 screen pixels across.
    struct Case {
        const char* name;
        double diameter;
        double scale;
        double gap;
        bool closed;
    } cases[] = {
        {"8 px short", 100, 1, 8, true},
        {"8 screen px short, zoomed in", 50, 2, 4, true},
        {"14 px short", 100, 1, 14, true},
        {"16 px short: more than 15 % of its size", 100, 1, 16, false},
        {"20 px short", 100, 1, 20, false},
        {"running 6 px past its start", 100, 1, -6, true},
        {"exactly closed", 100, 1, 0, true},
    };
    for (const Case& c : cases) {
        QList<QPointF> points = circle(c.diameter, 40, c.gap);
        QList<double> pressures = ramp(points.size());
        QList<QPointF> nibs;
        const QList<QPointF> before = points;
        EXPECT_EQ(notes::closeHandwrittenLoop(points, pressures, nibs, c.scale), c.closed) << c.name;
        if (!c.closed) {
            EXPECT_EQ(points, before) << c.name;
            EXPECT_EQ(pressures, ramp(before.size())) << c.name;
        } else {
            EXPECT_EQ(points.last(), points.first()) << c.name;
            EXPECT_EQ(pressures.size(), points.size()) << c.name;
        }
    }
}

TEST(HandwrittenLoop, TrimsBothEndsAndBridgesThemWithACurve) {
    const QList<QPointF> original = circle(100, 40, 8);
    // Neighbours are about 7.84 apart, so dropping one point at each end covers the 5 px and gives
    // the indexes 1 and 38 expected below.
    const double step = distance(original[0], original[1]);
    ASSERT_GT(step, 5.0);  // one step covers the 5 px that are trimmed

    const auto closure = notes::findLoopClosure(original, 1.0);
    ASSERT_TRUE(closure);
    EXPECT_EQ(closure->start, 1);
    EXPECT_EQ(closure->end, 38);
    // The trimmed ends lie about 23.5 apart; one bridge point for every 2 px, rounded up, makes
    // 12.
    const double d = distance(original[1], original[38]);
    EXPECT_EQ(closure->count, int(std::ceil(d / 2)));
    EXPECT_GE(closure->count, 6);

    QList<QPointF> points = original;
    QList<double> pressures = ramp(original.size());
    QList<QPointF> nibs;
    for (qsizetype i = 0; i < original.size(); ++i)
        nibs.append(QPointF(0.5, -double(i) / 40));
    const QList<double> oldPressures = pressures;
    const QList<QPointF> oldNibs = nibs;
    ASSERT_TRUE(notes::closeHandwrittenLoop(points, pressures, nibs, 1.0));

    const qsizetype kept = 38;  // points 1..38
    ASSERT_EQ(points.size(), kept + closure->count);
    EXPECT_EQ(points.first(kept), original.mid(1, kept));
    EXPECT_EQ(points.last(), original[1]) << "the bridge ends exactly on the new start";
    // The bridge stays near the gap and moves on steadily.
    for (int l = 1; l <= closure->count; ++l) {
        const QPointF p = points[kept + l - 1];
        EXPECT_LT(distance(p, original[0]), d) << l;
        // For l = 1 the previous point is the last kept one, original[38]. An even step would be
        // about 1.96, and the curved bridge may take up to twice that.
        EXPECT_LT(distance(p, points[kept + l - 2]), d / closure->count * 2) << l;
    }
    // Pressures and nibs: kept, then blended from the end's value to the start's.
    ASSERT_EQ(pressures.size(), points.size());
    ASSERT_EQ(nibs.size(), points.size());
    EXPECT_EQ(pressures.first(kept), oldPressures.mid(1, kept));
    EXPECT_DOUBLE_EQ(pressures.last(), oldPressures[1]);
    // The first bridge point is one twelfth of the way from 1.95 back to 1.025, about 1.873.
    EXPECT_NEAR(pressures[kept], oldPressures[38] + (oldPressures[1] - oldPressures[38]) / closure->count, 1e-12);
    EXPECT_NEAR(nibs.last().y(), oldNibs[1].y(), 1e-12);
    EXPECT_EQ(nibs.first(kept), oldNibs.mid(1, kept));
}

TEST(HandwrittenLoop, ListsWithoutOneEntryPerPointBecomeEmpty) {
    QList<QPointF> points = circle(100, 40, 8);
    // 39 pressures and 42 nibs cannot be matched to 40 points, so both lists are emptied while the
    // stroke still closes.
    QList<double> pressures = ramp(points.size() - 1);
    QList<QPointF> nibs(points.size() + 2, QPointF(1, 1));
    ASSERT_TRUE(notes::closeHandwrittenLoop(points, pressures, nibs, 1.0));
    EXPECT_TRUE(pressures.isEmpty());
    EXPECT_TRUE(nibs.isEmpty());
}

TEST(HandwrittenLoop, OnlyRealLoopsClose) {
    QList<QPointF> figureEight;
    for (int i = 0; i < 60; ++i) {
        const double t = 2 * M_PI * i / 60;
        // The two halves run in opposite directions, so their signed areas cancel although the
        // figure is 160 wide and 80 tall.
        figureEight.append(QPointF(300 + 80 * std::sin(t), 300 + 80 * std::sin(t) * std::cos(t)));
    }
    QList<QPointF> thinLoop;  // 80 x 38: its shorter side is below 40 screen pixels
    for (int i = 0; i < 60; ++i) {
        const double t = 2 * M_PI * i / 60;
        thinLoop.append(QPointF(300 + 40 * std::cos(t), 300 + 19 * std::sin(t)));
    }
    QList<QPointF> line;
    for (int i = 0; i < 40; ++i)
        line.append(QPointF(i * 5, 0));
    QList<QPointF> zigzag;  // long, wide and tall, but enclosing nothing
    for (int i = 0; i < 40; ++i)
        zigzag.append(QPointF(i * 3, (i % 2) * 100));
    // Ends about 1.4 from the start, so the gap is no reason to refuse it.
    zigzag.append(zigzag.first() + QPointF(1, 1));

    struct Case {
        const char* name;
        QList<QPointF> points;
        // 0.3 turns the circle of 100 into 30 pixels. Comparisons with NaN are false, so a check
        // such as scale <= 0 alone would let it pass.
        double scale;
    } cases[] = {
        {"15 points", circle(100, 15, 8), 1},
        {"figure eight", figureEight, 1},
        {"thin loop", thinLoop, 1},
        {"straight line", line, 1},
        {"zigzag", zigzag, 1},
        {"small on screen", circle(100, 40, 8), 0.3},
        {"no screen scale", circle(100, 40, 8), 0},
        {"screen scale not a number", circle(100, 40, 8), std::nan("")},
    };
    for (Case& c : cases) {
        QList<double> pressures;
        QList<QPointF> nibs;
        const QList<QPointF> before = c.points;
        EXPECT_FALSE(notes::closeHandwrittenLoop(c.points, pressures, nibs, c.scale)) << c.name;
        EXPECT_EQ(c.points, before) << c.name;
    }
    // The thin loop closes once it is large enough on screen.
    QList<double> pressures;
    QList<QPointF> nibs;
    // 38 * 1.1 = 41.8 pixels, now above the 40 that the shorter side needs.
    EXPECT_TRUE(notes::closeHandwrittenLoop(thinLoop, pressures, nibs, 1.1));
}

TEST(HandwrittenLoop, ClosingAStrokeChangesItsGeometry) {
    const QList<QPointF> points = circle(100, 40, 8);
    QList<QPointF> nibs(points.size(), QPointF(0.2, 0.1));
    notes::Ink open(circle(100, 40, 20), 0xff202020u, 2.0, {.smooth = true, .pressures = ramp(points.size())});
    EXPECT_FALSE(notes::closeHandwrittenLoop(open, 1.0));
    // A refused stroke is not written to, so its revision stays at the starting value.
    EXPECT_EQ(open.revision(), 0);

    notes::Ink stroke(points, 0xff202020u, 2.0, {.smooth = true, .pressures = ramp(points.size()), .nibs = nibs});
    QList<QPointF> expectedPoints = points;
    QList<double> expectedPressures = ramp(points.size());
    QList<QPointF> expectedNibs = nibs;
    ASSERT_TRUE(notes::closeHandwrittenLoop(expectedPoints, expectedPressures, expectedNibs, 1.0));

    ASSERT_TRUE(notes::closeHandwrittenLoop(stroke, 1.0));
    EXPECT_EQ(stroke.points.items(), expectedPoints);
    EXPECT_EQ(stroke.pressures.items(), expectedPressures);
    EXPECT_EQ(stroke.nibs.items(), expectedNibs);
    EXPECT_GT(stroke.revision(), 0);
}
