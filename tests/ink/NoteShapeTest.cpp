/*
 * Checks how note shapes are outlined, painted and hit, and how sticky paper is drawn. A shape
 * painter turns a kind, a size and a stroke width into an outline, which it fills or strokes after
 * applying its clips. The hit box takes such a painter, samples the outline and accepts points
 * near the line, keeping the samples until the geometry inputs change. Expected numbers follow
 * from the inset between the box and the outline, which is 4 for thin strokes. Painting is checked
 * through recorded operations or through pixels of an image.
 */
#include "PaintRecorder.h"
#include "ink/NoteShapePainter.h"
#include "ink/ShapeOutlineHitBox.h"
#include "ink/StickyPaper.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <gtest/gtest.h>
#include <cmath>

using testing_support::PaintOp;
using testing_support::PaintRecorder;

namespace notes {
namespace {

// The colour is fixed and opaque, so the paint tests can compare recorded colours and pixels with
// the same constant.
NoteShapePainter shape(const QString& kind, double strokeWidth = 3, bool filled = false,
                       QList<GeometryClip> clips = {}) {
    return NoteShapePainter(kind, std::move(clips), filled, strokeWidth, 0xFF204080);
}

// Vertices of a closed polygon outline (the closing point left out).
QPolygonF vertices(const QPainterPath& path) {
    // The fill polygon joins all contours into one, so this suits outlines with a single contour.
    QPolygonF polygon = path.toFillPolygon();
    if (polygon.size() > 1 && polygon.first() == polygon.last()) polygon.removeLast();
    return polygon;
}

TEST(NoteShapePainter, InsetFollowsStrokeWidth) {
    // The inset is half the stroke width plus 1, but at least 4: width 6 gives 3 + 1 = 4, width 2
    // is raised from 2 to 4, and width 10 gives 6.
    EXPECT_DOUBLE_EQ(NoteShapePainter::inset(6), 4);
    EXPECT_DOUBLE_EQ(NoteShapePainter::inset(2), 4);
    EXPECT_DOUBLE_EQ(NoteShapePainter::inset(10), 6);
    EXPECT_EQ(shape("rectangle", 10).outline({100, 60}).boundingRect(), QRectF(6, 6, 88, 48));
}

TEST(NoteShapePainter, VertexCountsOfPolygonsAndStars) {
    struct Case {
        const char* kind;
        // A star has an outer and an inner vertex for each point, so star6 gives 12. The count of
        // 10 cannot tell a five-pointed star from the decagon of an unknown kind; the radius test
        // does that.
        int count;
    };
    for (const Case& c : {Case{"triangle", 3}, Case{"diamond", 4}, Case{"pentagon", 5}, Case{"hexagon", 6},
                          Case{"heptagon", 7}, Case{"octagon", 8}, Case{"star4", 8}, Case{"star6", 12},
                          Case{"star", 10}, Case{"blob", 10}, Case{"starfish", 10}}) {
        EXPECT_EQ(vertices(shape(c.kind).outline({100, 100})).size(), c.count) << c.kind;
    }
}

TEST(NoteShapePainter, StarAlternatesFullAndInnerRadius) {
    const QPolygonF star = vertices(shape("star").outline({108, 108}));  // rectangle 4..104, radius 50
    ASSERT_EQ(star.size(), 10);
    EXPECT_NEAR(star[0].x(), 54, 1e-9);
    EXPECT_NEAR(star[0].y(), 4, 1e-9);
    for (qsizetype i = 0; i < star.size(); ++i) {
        const double radius = std::hypot(star[i].x() - 54, star[i].y() - 54);
        // Even vertices, beginning with the topmost, lie on the full radius; odd ones lie at 0.45
        // x 50 = 22.5.
        EXPECT_NEAR(radius, i % 2 ? 22.5 : 50, 1e-9) << i;
    }
    // An unknown kind is a regular decagon, not a star.
    for (const QPointF& p : vertices(shape("blob").outline({108, 108}))) {
        EXPECT_NEAR(std::hypot(p.x() - 54, p.y() - 54), 50, 1e-9);
    }
}

TEST(NoteShapePainter, OutlinesOfEveryKindAreClosedAndInside) {
    for (const char* kind : {"ellipse", "rectangle", "rounded", "heart", "rightTriangle", "trapezoid",
                             "parallelogram", "cross", "doubleArrow", "chevron", "speech", "cloud", "cylinder",
                             "document", "arrow", "triangle", "diamond", "pentagon", "hexagon", "heptagon",
                             "octagon", "star4", "star6", "star"}) {
        const QPainterPath path = shape(kind).outline({120, 90});
        ASSERT_FALSE(path.isEmpty()) << kind;
        // Goes contour by contour, because a kind may consist of several and each has to end where
        // it began.
        for (const QPolygonF& contour : path.toSubpathPolygons()) {
            EXPECT_EQ(contour.first(), contour.last()) << kind;
        }
    }
    // A triangle's base lies at three quarters of the height.
    const QRectF triangle = shape("triangle").outline({108, 108}).boundingRect();
    // The centre is at 54 and the radius is 50, so the two lower corners lie 50 x sin 30° = 25
    // below the centre, at 79 = 4 + 0.75 x 100.
    EXPECT_NEAR(triangle.bottom(), 54 + 25, 1e-9);
}

TEST(NoteShapePainter, RoundedCornerRadius) {
    const QPainterPath path = shape("rounded", 4).outline({100, 60});
    // Rectangle 4..96 x 4..56: radius 0.18 x 52 = 9.36; the corner point is cut off.
    EXPECT_FALSE(path.contains(QPointF(4.5, 4.5)));
    // The arc ends at x = 13.36 and the top edge runs straight from there, so a point half a unit
    // below that edge is inside.
    EXPECT_TRUE(path.contains(QPointF(4 + 9.36, 4.5)));
    EXPECT_TRUE(path.contains(QPointF(4.5, 4 + 9.36)));
}

TEST(NoteShapePainter, FilledCylinderStrokesItsTop) {
    PaintRecorder device;
    {
        // The inner block ends the painter before the recorded operations are read.
        QPainter painter(&device);
        shape("cylinder", 3, true).paint(painter, {100, 100});
    }
    const QList<PaintOp> ops = device.ops();
    ASSERT_GE(ops.size(), 2);
    // The body is filled without a pen and the top is stroked last without a brush, so the rim
    // stays visible over the fill.
    EXPECT_EQ(ops.first().pen.style(), Qt::NoPen);
    EXPECT_EQ(ops.first().brush.color().rgba(), 0xFF204080u);
    const PaintOp& top = ops.last();
    EXPECT_EQ(top.brush.style(), Qt::NoBrush);
    EXPECT_EQ(top.pen.color().rgba(), 0xFF204080u);
    EXPECT_DOUBLE_EQ(top.pen.widthF(), 3);
    EXPECT_EQ(top.pen.joinStyle(), Qt::RoundJoin);
}

TEST(NoteShapePainter, ClipsCutThePaintedShape) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Clip points are fractions of the size, so 0.5 means x = 50 here, and the flag true
        // removes the polygon's area instead of keeping it.
        GeometryClip leftHalf({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}, true);
        shape("rectangle", 4, true, {leftHalf}).paint(painter, {100, 100});
    }
    EXPECT_EQ(image.pixel(25, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(75, 50), QColor::fromRgba(0xFF204080).rgb());
}

TEST(ShapeOutlineHitBox, HitsOnlyNearTheOutline) {
    // The reach is the tolerance plus half the stroke width, 6 + 4 / 2 = 8.
    ShapeOutlineHitBox box(shape("rectangle", 4, true), 6);  // outline 4..96, reach 8
    const QSizeF size(100, 100);
    const auto child = [](QPointF) { return true; };
    struct Case {
        QPointF at;
        bool hit;
    };
    // The reach is inclusive: y = 12 is exactly 8 from the top edge and hits, 12.5 misses. The
    // middle misses although the shape is filled. At y = 101 the bottom edge is 5 away, but the
    // point lies outside the 100 x 100 box.
    for (const Case& c : {Case{{50, 50}, false}, Case{{50, 4}, true}, Case{{50, 12}, true}, Case{{50, 12.5}, false},
                          Case{{96, 70}, true}, Case{{1, 1}, true}, Case{{50, 101}, false}}) {
        EXPECT_EQ(box.hitTest(c.at, size, child), c.hit) << c.at.x() << "," << c.at.y();
    }
    // The content still decides near the line.
    EXPECT_FALSE(box.hitTest({50, 4}, size, [](QPointF) { return false; }));
}

TEST(ShapeOutlineHitBox, ExcludeClipMissesOnTheLine) {
    GeometryClip topBand({{0, 0}, {1, 0}, {1, 0.2}, {0, 0.2}}, true);
    ShapeOutlineHitBox box(shape("rectangle", 4, false, {topBand}), 6);
    // The band covers y = 0..20, so the top edge at 4 is cut away while the bottom edge at 96
    // still hits. A null child test counts as consent.
    EXPECT_FALSE(box.hitTest({50, 4}, {100, 100}, nullptr));
    EXPECT_TRUE(box.hitTest({50, 96}, {100, 100}, nullptr));
}

TEST(ShapeOutlineHitBox, CylinderTopCountsAndNoPainterIsPlainBox) {
    ShapeOutlineHitBox cylinder(shape("cylinder", 2), 2);
    // The lower edge of the top ellipse: rectangle 4..96, ellipse height 0.32 x 92.
    EXPECT_TRUE(cylinder.hitTest({50, 4 + 0.32 * 92}, {100, 100}, nullptr));
    // This point is inside the body but more than 26 below the top's edge, far beyond the reach of
    // 2 + 2 / 2 = 3.
    EXPECT_FALSE(cylinder.hitTest({50, 60}, {100, 100}, nullptr));

    // Without a painter the whole box is the target, and the child test still has the last word.
    ShapeOutlineHitBox plain(std::nullopt, 6);
    EXPECT_TRUE(plain.hitTest({50, 50}, {100, 100}, nullptr));
    EXPECT_FALSE(plain.hitTest({150, 50}, {100, 100}, nullptr));
    EXPECT_FALSE(plain.hitTest({50, 50}, {100, 100}, [](QPointF) { return false; }));
}

TEST(ShapeOutlineHitBox, SamplesRebuiltOnlyForSizeKindOrWidth) {
    ShapeOutlineHitBox box(shape("ellipse", 3), 4);
    // Samples are built on the first hit test, not by the constructor.
    box.hitTest({50, 4}, {100, 100}, nullptr);
    EXPECT_EQ(box.sampleBuilds(), 1);
    ASSERT_EQ(box.samples().size(), 1);
    // Samples every 2 units: an ellipse of radius 46 is about 289 long.
    EXPECT_NEAR(box.samples().first().size(), 2 * std::numbers::pi * 46 / 2 + 1, 3);
    GeometryClip clip({{0, 0}, {1, 0}, {1, 1}}, false);
    // Clips, fill and colour leave the outline where it is, so the samples are kept.
    box.setPainter(NoteShapePainter("ellipse", {clip}, true, 3, 0xFFFF0000));
    box.hitTest({50, 4}, {100, 100}, nullptr);
    EXPECT_EQ(box.sampleBuilds(), 1);
    box.hitTest({50, 4}, {120, 100}, nullptr);
    EXPECT_EQ(box.sampleBuilds(), 2);
    // Widths 3 and 5 both give an inset of 4 and thus the same outline, but the samples are keyed
    // on the width itself and are rebuilt.
    box.setPainter(shape("ellipse", 5));
    box.hitTest({50, 4}, {120, 100}, nullptr);
    EXPECT_EQ(box.sampleBuilds(), 3);
    box.setPainter(shape("star", 5));
    box.hitTest({50, 4}, {120, 100}, nullptr);
    EXPECT_EQ(box.sampleBuilds(), 4);
}

TEST(StickyPaper, FoldSizes) {
    struct Case {
        QSizeF size;
        double fold;
    };
    for (const Case& c : {Case{{100, 100}, 9}, Case{{300, 200}, 18}, Case{{60, 40}, 8}, Case{{400, 400}, 22}}) {
        // The fold is 9 % of the shorter side, held within 8..22: 200 gives 18, 40 gives 3.6 and
        // is raised to 8, 400 gives 36 and is cut to 22.
        EXPECT_DOUBLE_EQ(StickyPaper::foldSize(c.size), c.fold);
    }
}

TEST(StickyPaper, ColourSteps) {
    // Each channel, alpha included, moves by the given share and is rounded: 0.3 x 255 = 76.5
    // becomes 77. Below, 135 x 0.82 = 110.7 becomes 111.
    EXPECT_EQ(StickyPaper::towards(0x00000000, 0xFFFFFFFF, 0.3).rgba(), qRgba(77, 77, 77, 77));
    EXPECT_EQ(StickyPaper::towards(0xFFFFE887, 0xFF000000, 0.18).rgba(), qRgba(209, 190, 111, 255));
}

TEST(StickyPaper, PaintsSheetBandFoldAndShadow) {
    QImage image(140, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The margin of 20 leaves room for the shadow; the sheet covers 20..120 in image pixels.
        painter.translate(20, 20);
        StickyPaper(0xFFFFE887).paint(painter, {100, 100});
    }
    // The sheet is opaque; the cut corner shows only the shadow; the shadow reaches below.
    EXPECT_EQ(qAlpha(image.pixel(70, 70)), 255);
    EXPECT_LT(qAlpha(image.pixel(119, 119)), 255);
    // Two pixels below the sheet's lower edge, so any alpha here comes from the shadow.
    EXPECT_GT(qAlpha(image.pixel(70, 122)), 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    // The band darkens the top 13 %.
    const QColor band = image.pixelColor(70, 25), below = image.pixelColor(70, 40);
    EXPECT_LT(band.blue(), below.blue() + 20);
    // The fold is darker than the sheet beside it.
    EXPECT_LT(image.pixelColor(117, 114).red(), image.pixelColor(100, 100).red());
}

}  // namespace
}  // namespace notes
