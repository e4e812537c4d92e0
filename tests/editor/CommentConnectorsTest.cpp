/*
 * Checks the lines that join comment cards in the margin to their targets on the page. The path is
 * tested alone as a list of corners, the colours alone as values, and then a node is given placed
 * comments and painted into an image whose pixels are read back. Placement is written by hand
 * here, so these tests do not depend on the code that lays out cards.
 */
#include "editor/CommentConnectors.h"

#include "corvelle_ui/canvas/CanvasPaintContext.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace notes;

namespace {

QList<QPointF> corners(const QPainterPath& path) {
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points << QPointF(path.elementAt(i));
    return points;
}

}  // namespace

TEST(CommentConnectors, LinesRunOutToTheBendAlongTheMarginAndIntoTheCard) {
    ObjectComment comment(QPointF(100, 50), {}, "");
    // The bend is 8 outside the page: -8 on the left, 800 + 8 on the right. The line ends at the
    // card's near edge, halfway down: x -300 + 260 = -40, y 90.
    const PlacedComment left{&comment, QRectF(100, 50, 0, 0), QRectF(-300, 0, 260, 180), CommentSide::left};
    EXPECT_EQ(corners(CommentConnectors::connectorPath(left, 800)),
              (QList<QPointF>{{100, 50}, {-8, 50}, {-8, 90}, {-40, 90}}));
    const PlacedComment right{&comment, QRectF(600, 40, 100, 20), QRectF(836, 10, 260, 60), CommentSide::right};
    // Level with its target: the vertical run has no length.
    EXPECT_EQ(corners(CommentConnectors::connectorPath(right, 800)),
              (QList<QPointF>{{700, 50}, {808, 50}, {808, 40}, {836, 40}}));
    const PlacedComment level{&comment, QRectF(600, 40, 100, 20), QRectF(836, 0, 260, 100), CommentSide::right};
    const QList<QPointF> straight = corners(CommentConnectors::connectorPath(level, 800));
    for (const QPointF& point : straight)
        EXPECT_EQ(point.y(), 50);
}

TEST(CommentConnectors, DotKeepsTheAlphaAndTheLineIsAtSixtyFivePercent) {
    for (const quint32 argb : {0xFF3E5D83u, 0x803E5D83u}) {
        EXPECT_EQ(CommentConnectors::dotColor(argb).rgba(), argb);
        // The line's alpha is fixed, whether the comment colour is opaque or half transparent.
        EXPECT_NEAR(CommentConnectors::lineColor(argb).alphaF(), 0.65, 0.005);
        EXPECT_EQ(CommentConnectors::lineColor(argb).rgb(), QColor::fromRgba(argb).rgb());
    }
}

TEST(CommentConnectors, PaintsTheDotAtTheAnchorAndTakesNoPointers) {
    ObjectComment comment(QPointF(700, 50), {}, "", {.color = 0xFFFF0000});
    CommentConnectors node;
    EXPECT_EQ(node.pointerPolicy(), series::PointerPolicy::Ignore);
    // The dot follows the placed target at x 70, not the comment's own anchor at x 700, which
    // would fall outside this image. The page is 80 wide, so the bend comes at 88.
    node.setComments({{&comment, QRectF(70, 50, 0, 0), QRectF(116, 20, 30, 30), CommentSide::right}}, QSizeF(80, 100));
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    node.paint(painter, {});
    painter.end();
    EXPECT_EQ(image.pixel(70, 50), 0xFFFF0000u);
    EXPECT_NE(image.pixel(80, 50), 0xFFFFFFFFu);  // the line towards the bend at 88
    EXPECT_EQ(image.pixel(100, 10), 0xFFFFFFFFu);
}
