// The whiteboard's painting cache and pattern.

#include "editor/BoardScene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace notes {
namespace {

InkPtr strokeAt(double x, double y, int points = 2) {
    QList<QPointF> samples;
    for (int i = 0; i < points; ++i)
        samples << QPointF(x + 10.0 * i / std::max(1, points - 1), y);
    return std::make_shared<Ink>(samples, 0xFF000000u, 2.0);
}

// Paints the page through the scene over the visible board rectangle (at scale 1).
void paintView(BoardScene& scene, const NotePage& page, const QRectF& visible) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-visible.topLeft() * (64 / visible.width()));
    painter.scale(64 / visible.width(), 64 / visible.height());
    scene.paint(painter, page, visible, nullptr);
}

TEST(BoardScene, BoundsGrowByTenWidthsAndFour) {
    BoardScene scene;
    const InkPtr stroke = std::make_shared<Ink>(QList<QPointF>{{10, 20}, {30, 25}}, 0xFF000000u, 3.0);
    EXPECT_EQ(scene.bounds(stroke), QRectF(QPointF(10 - 34, 20 - 34), QPointF(30 + 34, 25 + 34)));
    EXPECT_EQ(scene.bounds(std::make_shared<Ink>(QList<QPointF>{}, 0xFF000000u, 3.0)), QRectF());
}

// 128 pictures at most: the 129th evicts the oldest one out of view, never one in view;
// a stroke in view that finds no room is painted directly.
TEST(BoardScene, TheLeastRecentlyUsedPictureOutOfViewMakesRoom) {
    BoardScene scene;
    NotePage page;
    for (int i = 0; i < 129; ++i)
        page.ink << strokeAt(100 * i, 0);
    // Strokes 0..127 in view.
    paintView(scene, page, QRectF(-50, -50, 100 * 128, 100));
    EXPECT_EQ(scene.pictureCount(), 128);
    EXPECT_EQ(scene.recordedCount(), 128);
    // All 129 in view: nothing can go, so the last one is painted directly.
    paintView(scene, page, QRectF(-50, -50, 100 * 130, 100));
    EXPECT_EQ(scene.pictureCount(), 128);
    EXPECT_FALSE(scene.hasPicture(*page.ink[128]));
    EXPECT_EQ(scene.directCount(), 1);
    // Only the last one in view: the oldest (stroke 0) makes room.
    paintView(scene, page, QRectF(100 * 128 - 50, -50, 100, 100));
    EXPECT_EQ(scene.pictureCount(), 128);
    EXPECT_TRUE(scene.hasPicture(*page.ink[128]));
    EXPECT_FALSE(scene.hasPicture(*page.ink[0]));
    EXPECT_TRUE(scene.hasPicture(*page.ink[1]));
}

// 80,000 cached points at most: a stroke above that is painted every time and never
// recorded; one that does not fit evicts old pictures out of view first.
TEST(BoardScene, PointsAboveTheBudgetAreNeverRecorded) {
    BoardScene scene;
    NotePage page;
    page.ink << strokeAt(0, 0, 80001) << strokeAt(1000, 0, 50000) << strokeAt(2000, 0, 40000);
    paintView(scene, page, QRectF(-50, -50, 100, 100));
    paintView(scene, page, QRectF(-50, -50, 100, 100));
    EXPECT_EQ(scene.pictureCount(), 0);
    EXPECT_EQ(scene.directCount(), 2);
    paintView(scene, page, QRectF(950, -50, 100, 100));
    EXPECT_EQ(scene.cachedPoints(), 50000);
    paintView(scene, page, QRectF(1950, -50, 100, 100));
    EXPECT_EQ(scene.cachedPoints(), 40000);
    EXPECT_FALSE(scene.hasPicture(*page.ink[1]));
    EXPECT_TRUE(scene.hasPicture(*page.ink[2]));
}

// A picture belongs to its stroke object: the entry holds the stroke, so a new stroke
// can never take over a removed one's picture; the paint order is kept until told.
TEST(BoardScene, PicturesAndOrderFollowTheStrokes) {
    BoardScene scene;
    NotePage page;
    page.ink << strokeAt(0, 0);
    paintView(scene, page, QRectF(-50, -50, 100, 100));
    const Ink* removed = page.ink.first().get();
    EXPECT_TRUE(scene.hasPicture(*removed));
    EXPECT_TRUE(scene.layersCached());
    page.ink.clear();
    page.ink << strokeAt(0, 0);
    EXPECT_FALSE(scene.hasPicture(*page.ink.first()));
    scene.invalidateLayers();
    paintView(scene, page, QRectF(-50, -50, 100, 100));
    EXPECT_TRUE(scene.hasPicture(*page.ink.first()));
    scene.clear();
    EXPECT_EQ(scene.pictureCount(), 0);
    EXPECT_EQ(scene.cachedPoints(), 0);
    EXPECT_FALSE(scene.layersCached());
}

TEST(BoardScene, ThePatternDoublesItsSpacingUntilFourScreenPixels) {
    struct Case {
        double spacing, scale, expected;
    };
    const Case cases[] = {
        {8, 0.1, 64}, {32, 1, 32}, {32, 0.1, 64}, {2, 1, 4}, {3, 1, 6},
        {0, 1, 32}, {-5, 1, 32}, {std::numeric_limits<double>::quiet_NaN(), 1, 32}, {32, 8, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boardPatternSpacing(c.spacing, c.scale), c.expected) << c.spacing << " at " << c.scale;
}

// Dots, lines and grids as the paper asks, none on plain paper.
TEST(BoardScene, ThePatternFollowsThePaper) {
    struct Case {
        const char* paper;
        bool horizontal, vertical, dot;
    };
    const Case cases[] = {
        {"plain", false, false, false},
        {"dots", false, false, true},
        {"lines", true, false, false},
        {"grid", true, true, false},
    };
    for (const Case& c : cases) {
        NotePage page(NotePageOptions{.paper = QString::fromLatin1(c.paper), .ruleSpacing = 40, .ruleWidth = 2,
                                      .ruleColor = 0xFF000000});
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintBoardPattern(painter, page, QRectF(0, 0, 100, 100), 1);
        }
        // A point on the line y = 40 between the dots, one on x = 40, one at a dot.
        EXPECT_EQ(qGray(image.pixel(20, 40)) < 128, c.horizontal) << c.paper;
        EXPECT_EQ(qGray(image.pixel(40, 20)) < 128, c.vertical) << c.paper;
        EXPECT_EQ(qGray(image.pixel(40, 40)) < 128, c.dot || c.horizontal) << c.paper;
    }
}

}  // namespace
}  // namespace notes
