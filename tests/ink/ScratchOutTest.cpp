#include "ink/ScratchOut.h"
#include "model/Ink.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using notes::Ink;
using notes::InkPtr;

namespace {

InkPtr strokeOf(QList<QPointF> points, double width = 2) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, width);
}

// A zig-zag between x = left and x = left + span, `passes` lines, stepping down by `drop`,
// sampled at most 5 apart.
Ink zigzag(double left, double top, double span, int passes, double drop) {
    QList<QPointF> points{{left, top}};
    for (int i = 1; i <= passes; ++i) {
        const QPointF from = points.last();
        const QPointF to(left + (i % 2 == 0 ? 0 : span), top + i * drop);
        const int steps = int(std::ceil(std::hypot(to.x() - from.x(), to.y() - from.y()) / 5));
        for (int k = 1; k <= steps; ++k)
            points.append(from + (to - from) * (double(k) / steps));
    }
    return Ink(points, 0xFF000000, 2);
}

// `turns` circles of the given radius around the centre, 48 points per turn.
Ink spiral(QPointF centre, double radius, double turns) {
    QList<QPointF> points;
    const int count = int(turns * 48);
    for (int i = 0; i <= count; ++i) {
        const double a = i * 2 * std::numbers::pi / 48;
        points.append(centre + QPointF(std::cos(a), std::sin(a)) * radius);
    }
    return Ink(points, 0xFF000000, 2);
}

// A "word": three short strokes between x 100 and 200, y 100 and 130; then a stroke far
// away and one without points.
QList<InkPtr> page() {
    return {
        strokeOf({{100, 110}, {120, 100}, {130, 130}}),
        strokeOf({{140, 105}, {160, 125}}),
        strokeOf({{170, 100}, {200, 130}}),
        strokeOf({{600, 600}, {650, 620}}),
        strokeOf({}),
    };
}

}  // namespace

TEST(ScratchOut, ZigZagOverAWordRemovesItsStrokes) {
    const Ink scratch = zigzag(95, 100, 110, 8, 4);  // 8 reversals across the word
    EXPECT_EQ(notes::scribbleTargets(scratch, page()), (QList<qsizetype>{0, 1, 2}));
}

TEST(ScratchOut, LengthDecides) {
    // Zig-zags 12 wide, each pass about 12.04 long: 8 passes are under 100, 9 are over.
    const QList<InkPtr> strokes{strokeOf({{0, 0}, {12, 10}})};
    struct Case {
        int passes;
        bool scribble;
    } cases[] = {{6, false}, {8, false}, {9, true}, {12, true}};
    for (const Case& c : cases) {
        const Ink scratch = zigzag(0, 0, 12, c.passes, 1);
        EXPECT_EQ(!notes::scribbleTargets(scratch, strokes).isEmpty(), c.scribble) << c.passes;
    }
}

TEST(ScratchOut, OrdinaryWritingIsNoScribble) {
    // Few reversals: an "N" shape, a straight line, a single loop.
    const QList<InkPtr> strokes = page();
    EXPECT_TRUE(notes::scribbleTargets(Ink({{100, 130}, {100, 100}, {200, 130}, {200, 100}}, 0xFF000000, 2), strokes)
                    .isEmpty());
    EXPECT_TRUE(notes::scribbleTargets(Ink({{0, 115}, {300, 115}}, 0xFF000000, 2), strokes).isEmpty());
    EXPECT_TRUE(notes::scribbleTargets(spiral({150, 115}, 40, 1), strokes).isEmpty());
    EXPECT_TRUE(notes::scribbleTargets(Ink({}, 0xFF000000, 2), strokes).isEmpty());
}

TEST(ScratchOut, WindingScribbleTakesSmallStrokesInsideItsBox) {
    // A dot at the centre of three circles of radius 20 is 20 from every scribble point,
    // beyond 7 + 1, but inside the box shrunk by 4.
    const QList<InkPtr> strokes{strokeOf({{300, 300}}), strokeOf({{400, 400}})};
    EXPECT_EQ(notes::scribbleTargets(spiral({300, 300}, 20, 3), strokes), (QList<qsizetype>{0}));

    // A zig-zag does not wind: a dot inside its box, about 9.8 from its lines, stays.
    const QList<InkPtr> inside{strokeOf({{150, 120}})};
    const Ink scratch = zigzag(95, 100, 110, 4, 20);
    EXPECT_TRUE(notes::scribbleTargets(scratch, inside).isEmpty());
    EXPECT_EQ(notes::scribbleTargets(scratch, {strokeOf({{150, 112}})}), (QList<qsizetype>{0}));
}
