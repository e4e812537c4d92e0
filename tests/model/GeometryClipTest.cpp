/*
 * Checks clip polygons and the cutting of shapes at a page border. A GeometryClip either keeps
 * what lies inside its polygon or, with exclude set, what lies outside, and allowedByClips lets a
 * point through when each clip in the list does. clipShapeToPage turns one polyline into the runs
 * that lie on the page, with optional per-point values cut along with it.
 */
#include "model/GeometryClip.h"

#include "ModelTestSupport.h"

using namespace notes;
using namespace model_test;

TEST(GeometryClipJson, WritesExcludeBeforePointsAndReadsLeniently) {
    const GeometryClip clip({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}, false);
    EXPECT_EQ(text(clip.toJson()), R"({"exclude":false,"points":[[0.0,0.0],[0.5,0.0],[0.5,1.0],[0.0,1.0]]})");

    // The text "true" does not count as true, and the third entry of a point is ignored.
    const GeometryClip read = GeometryClip::fromJson(object(R"({"exclude":"true","points":[[1,2],[3,4,9],[5,6]]})"));
    EXPECT_FALSE(read.exclude());
    EXPECT_EQ(read.points(), (QList<QPointF>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_TRUE(GeometryClip::fromJson(object(R"({"exclude":true})")).exclude());
    EXPECT_TRUE(GeometryClip::fromJson(object(R"({"points":null})")).points().isEmpty());
    // Leniency ends at the points: a wrong container, a short point or a text coordinate fails the
    // read.
    for (const char* json : {R"({"points":{}})", R"({"points":[[1]]})", R"({"points":[["1",2]]})",
                             R"({"points":[5]})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(GeometryClip::fromJson(object(json)), FormatError);
    }
}

TEST(GeometryClipTest, AllowsInsideForKeepAndOutsideForExclude) {
    const QList<QPointF> leftHalf{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};
    // With a size given, the points are fractions of it: x 50 of 200 is 0.25, inside the left
    // half, and x 150 is 0.75, outside.
    const QSizeF box(200, 100);
    const GeometryClip keep(leftHalf, false);
    const GeometryClip exclude(leftHalf, true);
    EXPECT_TRUE(keep.allows({50, 50}, box));
    EXPECT_FALSE(keep.allows({150, 50}, box));
    EXPECT_FALSE(exclude.allows({50, 50}, box));
    EXPECT_TRUE(exclude.allows({150, 50}, box));
    // Without a size the points are page coordinates.
    EXPECT_FALSE(keep.allows({50, 50}));
    EXPECT_TRUE(keep.allows({0.25, 0.5}));
    // Empty polygons: a keep clip hides everything, an exclude clip nothing.
    EXPECT_FALSE(GeometryClip({}, false).allows({0, 0}));
    EXPECT_TRUE(GeometryClip({}, true).allows({0, 0}));
}

TEST(GeometryClipTest, NonZeroRuleCountsOverlappingLoopsAsInside) {
    // The same square twice, both turning the same way: winding 2 in the middle.
    const GeometryClip twice({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    // An even-odd rule would count two crossings here and call the middle outside.
    EXPECT_TRUE(twice.allows({5, 5}));
    // A pentagram: the centre is inside under the non-zero rule.
    const GeometryClip star({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}}, false);
    EXPECT_TRUE(star.allows({50, 50}));
}

TEST(GeometryClipTest, ListAllowsOnlyWhatPassesEveryClip) {
    const GeometryClip a({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    const GeometryClip b({{5, 0}, {20, 0}, {20, 10}, {5, 10}}, true);
    // The point (2, 5) is inside a and outside b, so both pass it. The point (7, 5) is inside
    // both, and b excludes it whichever clip comes first.
    EXPECT_TRUE(allowedByClips({2, 5}, {a, b}));
    EXPECT_FALSE(allowedByClips({7, 5}, {a, b}));
    EXPECT_FALSE(allowedByClips({7, 5}, {b, a}));
    EXPECT_TRUE(allowedByClips({7, 5}, {}));
}

TEST(ClipShapeToPage, CutsRunsAtThePageBorder) {
    // The page starts at x 100, so the runs come back shifted left by 100, in the page's own
    // coordinates.
    const QRectF page(100, 0, 100, 100);
    QList<QList<double>> runValues;
    const QList<double> values{0, 10, 20, 30};
    // Inside, out through the right edge, back in.
    const QList<QPointF> points{{150, 50}, {250, 50}, {250, 60}, {150, 60}};
    const auto runs = clipShapeToPage(points, page, &runValues, &values);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], (QList<QPointF>{{50, 50}, {100, 50}}));
    EXPECT_EQ(runs[1], (QList<QPointF>{{100, 60}, {50, 60}}));
    ASSERT_EQ(runValues.size(), 2);
    // Values are interpolated at each cut. The border at x 200 is halfway from 150 to 250, which
    // gives 5 between 0 and 10 on the way out, and 25 between 20 and 30 on the way back.
    EXPECT_EQ(runValues[0], (QList<double>{0, 5}));
    EXPECT_EQ(runValues[1], (QList<double>{25, 30}));
}

TEST(ClipShapeToPage, JoinsSegmentsOnThePageAndDropsTheRest) {
    const QRectF page(0, 0, 100, 100);
    EXPECT_EQ(clipShapeToPage({{10, 10}, {20, 10}, {20, 20}}, page),
              (QList<QList<QPointF>>{{{10, 10}, {20, 10}, {20, 20}}}));
    EXPECT_TRUE(clipShapeToPage({{200, 200}, {300, 300}}, page).isEmpty());
    // A single point forms no segment, so it gives no run even though it is on the page.
    EXPECT_TRUE(clipShapeToPage({{50, 50}}, page).isEmpty());
    // Touching a corner only adds nothing.
    EXPECT_TRUE(clipShapeToPage({{-10, 90}, {10, 110}}, page).isEmpty());
    // Without values, no value lists.
    QList<QList<double>> runValues;
    clipShapeToPage({{10, 10}, {20, 20}}, page, &runValues);
    EXPECT_TRUE(runValues.isEmpty());
}
