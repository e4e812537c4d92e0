/*
 * Checks the geometry of comment cards and of the strokes drawn in them. Strokes are stored as
 * fractions of the body and scaled to its size for showing; the tests convert both ways, then
 * check when a scaled copy is reused. The last test sets a card's inputs and reads the resulting
 * rectangles.
 */
#include "editor/InlineCommentCard.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Gives every point the same pressure, so the list of pressures is as long as the list of points.
InkPtr line(QList<QPointF> points, double width = 0.01) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, width,
                                 InkOptions{.pressures = QList<double>(points.size(), 0.7)});
}

}  // namespace

TEST(InlineCommentCard, StrokesConvertBetweenFractionsAndBodyUnits) {
    // x and the stroke width are fractions of the body's width, y of its height: 0.25 * 236 = 59,
    // 0.5 * 140 = 70, and 3 / 236 comes back as 3.
    const InkPtr stored = line({{0.25, 0.5}, {1, 1}}, 3.0 / 236);
    const InkPtr body = commentInkToBody(*stored, {236, 140});
    EXPECT_EQ(body->points[0], QPointF(59, 70));
    EXPECT_EQ(body->points[1], QPointF(236, 140));
    EXPECT_NEAR(body->width(), 3, 1e-12);
    EXPECT_EQ(body->pressures.items(), stored->pressures.items());
    const InkPtr back = commentInkToFractions(*body, {236, 140});
    EXPECT_NEAR(back->points[0].x(), 0.25, 1e-12);
    EXPECT_NEAR(back->width(), 3.0 / 236, 1e-12);
    // A wider body stretches and widens the drawing.
    const InkPtr wide = commentInkAtSize(stored, {472, 140});
    EXPECT_EQ(wide->points[0], QPointF(118, 70));
    EXPECT_NEAR(wide->width(), 6, 1e-12);
}

TEST(InlineCommentCard, SizedStrokesAreKeptUntilTheStrokeOrTheSizeChanges) {
    const InkPtr stored = line({{0.1, 0.1}, {0.2, 0.2}});
    const InkPtr first = commentInkAtSize(stored, {236, 140});
    // Compares pointers, so an equal but newly built stroke would fail here.
    EXPECT_EQ(commentInkAtSize(stored, {236, 140}), first);
    EXPECT_NE(commentInkAtSize(stored, {300, 140}), first);
    const InkPtr again = commentInkAtSize(stored, {236, 140});
    // The stroke grows in place behind the same pointer, so a kept copy cannot be looked up by
    // pointer and size alone.
    stored->points.add({0.3, 0.3});
    const InkPtr grown = commentInkAtSize(stored, {236, 140});
    EXPECT_NE(grown, again);
    EXPECT_EQ(grown->points.size(), 3);
}

TEST(InlineCommentCard, ALaidOutCardHasItsBodyInsetAndItsHint) {
    InlineCommentCard card;
    auto comment = std::make_shared<ObjectComment>(QPointF(1, 1), QStringList{}, "", ObjectCommentOptions{.width = 100,
                                                                                                          .height = 900});
    InlineCommentCardInputs inputs;
    inputs.comment = comment;
    card.setInputs(inputs);
    // The comment asks for 100 by 900 and the card is held to 200 by 700. The body leaves 12 at
    // the sides and bottom and 28 at the top: 200 - 24 = 176, 700 - 40 = 660.
    EXPECT_EQ(card.cardSize(), QSizeF(200, 700));
    EXPECT_EQ(card.bodyRect(), QRectF(12, 28, 176, 660));
    comment->images = {"aW1n"};
    card.setInputs(inputs);
    EXPECT_EQ(card.textRect().height(), 660 - 64);
    // Images take a 64 high row off the bottom of the text. Thumbnails are 80 wide and 6 apart, so
    // the second starts 86 from the body's left edge.
    EXPECT_EQ(card.thumbRect(1), QRectF(12 + 86, 28 + 660 - 64, 80, 64));
    EXPECT_EQ(InlineCommentCard::kHint, QStringLiteral("コメントを入力…"));
}
