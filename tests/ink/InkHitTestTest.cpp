/*
 * Checks when a drawn line or a point hits a stroke or a text box. For strokes the distance is
 * compared with half the width plus a margin: strictly below the limit for a lasso, up to and
 * including it for strokeNear(). Clips decide whether the place that was hit is visible. A lasso
 * that surrounds an object without coming near it is no hit, and a stroke that is null or has no
 * points gives false.
 */
#include "ink/InkHitTest.h"
#include "model/Ink.h"
#include "model/NoteText.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using notes::GeometryClip;
using notes::Ink;
using notes::InkPtr;
using notes::NoteText;

namespace {

InkPtr stroke(QList<QPointF> points, double width = 2, QList<GeometryClip> clips = {}) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, width, notes::InkOptions{.clips = std::move(clips)});
}

// The corners run in order round the centre, so the area reaches from centre - half to centre +
// half in both directions.
QList<QPointF> square(QPointF centre, double half) {
    return {centre + QPointF(-half, -half), centre + QPointF(half, -half), centre + QPointF(half, half),
            centre + QPointF(-half, half)};
}

}  // namespace

TEST(InkHitTest, DistanceToSegment) {
    struct Case {
        QPointF p, a, b;
        // (-3, 4) and (13, 4) project outside the segment, so the distance is the one to its
        // nearer end, 5 by a 3-4-5 triangle. With a equal to b there is no length to divide by,
        // and the distance to that point is expected.
        double distance;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},     // projection inside
        {{-3, 4}, {0, 0}, {10, 0}, 5},    // clamped to the start
        {{13, 4}, {0, 0}, {10, 0}, 5},    // clamped to the end
        {{3, 4}, {0, 0}, {0, 0}, 5},      // a segment without length
        {{5, 0}, {0, 0}, {10, 0}, 0},     // on the segment
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(notes::distanceToSegment(c.p, c.a, c.b), c.distance) << c.p.x() << "," << c.p.y();
}

TEST(InkHitTest, LassoNearASinglePointIsStrictlyWithinHalfWidthPlusFour) {
    const InkPtr dot = stroke({{100, 100}}, 2);  // tolerance 1 + 4
    struct Case {
        double offset;
        bool hit;
    } cases[] = {{0, true}, {4.99, true}, {5, false}, {5.01, false}, {-4.99, true}, {-5, false}};
    for (const Case& c : cases) {
        // Runs level past the dot, so its distance from it is exactly the offset.
        const QList<QPointF> line{{50, 100 + c.offset}, {150, 100 + c.offset}};
        EXPECT_EQ(notes::lassoTouchesInk(line, dot), c.hit) << c.offset;
    }
    EXPECT_FALSE(notes::lassoTouchesInk({{100, 100}}, dot)) << "one point is no polyline";
    EXPECT_FALSE(notes::lassoTouchesInk({{0, 0}, {200, 200}}, stroke({})));
    EXPECT_FALSE(notes::lassoTouchesInk({{0, 0}, {200, 200}}, nullptr));
}

TEST(InkHitTest, LassoCrossingsAndNearness) {
    const InkPtr line = stroke({{0, 50}, {50, 50}, {100, 50}}, 4);  // tolerance 6
    struct Case {
        const char* name;
        // The tolerance is 4 / 2 + 4: a lasso ending at y = 44.01 is 5.99 away and hits, one
        // ending at 44 is 6 away and misses. The closed one stays 10 away from both ends.
        QList<QPointF> polyline;
        bool hit;
    } cases[] = {
        {"crosses", {{30, 0}, {30, 100}}, true},
        {"vertical sweep on one x", {{75, 40}, {75, 60}}, true},
        {"ends just short", {{30, 0}, {30, 44.01}}, true},
        {"ends at the tolerance", {{30, 0}, {30, 44}}, false},
        {"passes the end", {{106, 0}, {106, 100}}, false},
        {"passes the end inside", {{105.9, 0}, {105.9, 100}}, true},
        {"parallel far", {{0, 60}, {100, 60}}, false},
        {"second segment of the lasso", {{200, 0}, {200, 10}, {60, 50}}, true},
        {"closed lasso around", {{-10, 0}, {110, 0}, {110, 100}, {-10, 100}, {-10, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes::lassoTouchesInk(c.polyline, line), c.hit) << c.name;
}

TEST(InkHitTest, LassoHonoursClips) {
    // The crossing at (50, 50) lies inside an exclude clip; one at (80, 50) does not.
    const InkPtr hidden = stroke({{0, 50}, {100, 50}}, 2, {GeometryClip(square({50, 50}, 20), true)});
    // The flag true cuts the square away and false keeps nothing outside it; here the square
    // covers x from 30 to 70.
    EXPECT_FALSE(notes::lassoTouchesInk({{50, 0}, {50, 100}}, hidden));
    EXPECT_TRUE(notes::lassoTouchesInk({{80, 0}, {80, 100}}, hidden));
    // A near point hidden by the clip does not end the search: the crossing still hits.
    const InkPtr kept = stroke({{0, 50}, {100, 50}}, 2, {GeometryClip(square({50, 50}, 20), false)});
    EXPECT_TRUE(notes::lassoTouchesInk({{50, 0}, {50, 100}}, kept));
    EXPECT_FALSE(notes::lassoTouchesInk({{80, 0}, {80, 100}}, kept));
    // A keep clip without points hides everything.
    const InkPtr gone = stroke({{0, 50}, {100, 50}}, 2, {GeometryClip({}, false)});
    EXPECT_FALSE(notes::lassoTouchesInk({{50, 0}, {50, 100}}, gone));
}

TEST(InkHitTest, LassoOverObjects) {
    // 100 x 50 box at the origin: the hit box runs from -3 to 103 (right edge out) and
    // from -3 to 53 (bottom edge out).
    const NoteText box(QString(), 0xFF000000, 0, 0, {.width = 100, .height = 50});
    struct Case {
        const char* name;
        // The enclosing line stays at least 20 outside the box, and the single point lies inside
        // it but forms no segment, so both miss.
        QList<QPointF> polyline;
        bool hit;
    } cases[] = {
        {"over the middle", {{50, -20}, {50, 80}}, true},
        {"left edge grown by 3", {{-3, 10}, {-3, 40}}, true},
        {"right edge grown by 3", {{103, 10}, {103, 40}}, false},
        {"just inside the right edge", {{102.9, 10}, {102.9, 40}}, true},
        {"bottom edge grown by 3", {{10, 53}, {90, 53}}, false},
        {"encloses without passing over", {{-20, -20}, {130, -20}, {130, 80}, {-20, 80}, {-20, -20}}, false},
        {"single point", {{50, 25}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes::lassoTouchesText(c.polyline, box), c.hit) << c.name;
}

TEST(InkHitTest, LassoOverARotatedObjectUsesTheRotatedBox) {
    // Near the top-left corner of the unrotated 100 x 100 box, which the turn takes away.
    const QList<QPointF> corner{{0, 6}, {6, 0}};
    const NoteText upright(QString(), 0xFF000000, 0, 0, {.width = 100, .height = 100});
    const NoteText turned(QString(), 0xFF000000, 0, 0, {.width = 100, .height = 100, .angle = std::numbers::pi / 4});
    // Turned by 45 degrees about (50, 50), the box reaches about 70.7 in |x - 50| + |y - 50|.
    // Along the corner line that sum is 94, well outside, while the unturned box contains the
    // line.
    EXPECT_TRUE(notes::lassoTouchesText(corner, upright));
    EXPECT_FALSE(notes::lassoTouchesText(corner, turned));
    // The turned box reaches out to about 70.7 + 3 from its centre along the axes.
    EXPECT_TRUE(notes::lassoTouchesText({{-18, 40}, {-18, 60}}, turned));
    // The unturned box with its margin ends at x = -3, so the line at -18 misses it; the turned
    // one reaches to about -23.7.
    EXPECT_FALSE(notes::lassoTouchesText({{-18, 40}, {-18, 60}}, upright));
}

TEST(InkHitTest, LassoOverAClippedObject) {
    // The box's left half is cut away (clip points are fractions of the box).
    const NoteText half(QString(), 0xFF000000, 0, 0,
                        {.clips = {GeometryClip({{-0.1, -0.1}, {0.5, -0.1}, {0.5, 1.1}, {-0.1, 1.1}}, true)},
                         .width = 200,
                         .height = 100});
    // The clip spans -0.1 to 0.5 of the width of 200, so x from -20 to 100, and more than the full
    // height. The line at 40 runs through the hidden part, the one at 150 through the visible
    // part.
    EXPECT_FALSE(notes::lassoTouchesText({{40, -10}, {40, 110}}, half));
    EXPECT_TRUE(notes::lassoTouchesText({{150, -10}, {150, 110}}, half));
}

TEST(InkHitTest, StrokeNearIsInclusive) {
    const InkPtr dot = stroke({{10, 10}}, 4);  // reach = tolerance + 2
    // The reach is 2 + 4 / 2 = 4, and a point exactly 4 away still counts, unlike the strict limit
    // of the lasso.
    EXPECT_TRUE(notes::strokeNear(dot, {14, 10}, 2));
    EXPECT_FALSE(notes::strokeNear(dot, {14.01, 10}, 2));

    const InkPtr line = stroke({{0, 0}, {100, 0}}, 4);
    EXPECT_TRUE(notes::strokeNear(line, {50, 4}, 2)) << "nearest point inside the segment";
    EXPECT_FALSE(notes::strokeNear(line, {50, 4.01}, 2));
    EXPECT_FALSE(notes::strokeNear(line, {104.01, 0}, 2)) << "outside the box";
    // Even a tolerance of 100 finds nothing where there are no points.
    EXPECT_FALSE(notes::strokeNear(stroke({}), {0, 0}, 100));
    EXPECT_FALSE(notes::strokeNear(nullptr, {0, 0}, 100));

    const InkPtr clipped = stroke({{0, 0}, {100, 0}}, 4, {GeometryClip(square({50, 0}, 10), true)});
    // (50, 1) is within reach of the stroke but inside the square cut away from x = 40 to 60; (80,
    // 1) is outside that square.
    EXPECT_FALSE(notes::strokeNear(clipped, {50, 1}, 2));
    EXPECT_TRUE(notes::strokeNear(clipped, {80, 1}, 2));
}
