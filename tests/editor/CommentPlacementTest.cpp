/*
 * Checks where comment cards go beside a page and which objects they refer to. A comment's
 * targets, or its anchor when none of them is found, give a reference rectangle; that and any
 * pinned position choose the side, and the card is then sized, placed and pushed clear of earlier
 * cards on that side. The last test covers the step before, in which the bounds of the objects
 * named by comments are collected from the page.
 */
#include "editor/CommentPlacement.h"

#include "model/NoteText.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>

using namespace notes;

namespace {

constexpr double W = 800;
constexpr double H = 1000;

ObjectCommentPtr anchored(QPointF anchor, ObjectCommentOptions options = {}) {
    return std::make_shared<ObjectComment>(anchor, QStringList{}, QString(), std::move(options));
}

// Has no anchor to fall back on, so the comment can be placed only if one of its targets is found.
ObjectCommentPtr targeting(QStringList targets, ObjectCommentOptions options = {}) {
    return std::make_shared<ObjectComment>(std::nullopt, std::move(targets), QString(), std::move(options));
}

QList<PlacedComment> place(const QList<ObjectCommentPtr>& comments, const QHash<QString, QRectF>& targets = {}) {
    return placeObjectComments(comments, targets, W, H);
}

}  // namespace

TEST(CommentPlacement, CardSideAndEdgesFollowTheReferenceAndOffset) {
    struct Case {
        const char* name;
        QPointF anchor;
        QPointF offset;
        std::optional<QPointF> pinned;
        CommentSide side;
        QRectF card;
    };
    // An unpinned card is 36 outside the page and centred on its target: 500 - 180 / 2 = 410, plus
    // the y offset. The x offset counts only when it points away from the page. A pinned position
    // replaces the anchor in choosing the side, so the last case goes left although its anchor is
    // at x 700; its x is kept out of the page and the margin, but its y may be negative.
    const Case cases[] = {
        {"left of the middle", {100, 500}, {}, {}, CommentSide::left, {-36 - 260, 410, 260, 180}},
        {"exactly the middle goes right", {400, 500}, {}, {}, CommentSide::right, {W + 36, 410, 260, 180}},
        {"negative x offset on a right card does nothing", {700, 500}, {-80, 5}, {}, CommentSide::right,
         {W + 36, 415, 260, 180}},
        {"positive x offset pushes a right card away", {700, 500}, {40, 0}, {}, CommentSide::right,
         {W + 76, 410, 260, 180}},
        {"positive x offset on a left card does nothing", {100, 500}, {40, 0}, {}, CommentSide::left,
         {-296, 410, 260, 180}},
        {"negative x offset pushes a left card away", {100, 500}, {-40, 0}, {}, CommentSide::left,
         {-336, 410, 260, 180}},
        {"centred on the target within the page", {700, 10}, {}, {}, CommentSide::right, {W + 36, 0, 260, 180}},
        {"pinned over the page is kept off it (right)", {700, 500}, {}, QPointF(500, 30), CommentSide::right,
         {W + 36, 30, 260, 180}},
        {"pinned beyond the margin stays", {700, 500}, {10, 20}, QPointF(900, 30), CommentSide::right,
         {910, 50, 260, 180}},
        {"pinned left of the middle, kept off the page", {700, 500}, {}, QPointF(0, -50), CommentSide::left,
         {-296, -50, 260, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = place({anchored(c.anchor, {.cardPosition = c.pinned, .offset = c.offset})});
        ASSERT_EQ(placed.size(), 1);
        EXPECT_EQ(placed[0].side, c.side);
        EXPECT_EQ(placed[0].card, c.card);
        EXPECT_EQ(placed[0].target, QRectF(c.anchor, QSizeF(0, 0)));
    }
}

TEST(CommentPlacement, TallCardStartsAtTheTopAndSizesAreClamped) {
    // Width is raised from 100 to 200 and height cut from 1000 to 700, still more than the page's
    // 600. Such a card starts at 0, and the offset of 7 is added after that.
    const auto tall = placeObjectComments({anchored({700, 50}, {.width = 100, .height = 1000, .offset = {0, 7}})},
                                          {}, W, 600);
    ASSERT_EQ(tall.size(), 1);
    EXPECT_EQ(tall[0].card, QRectF(W + 36, 7, 200, 700));
    // The opposite limits: width is cut from 900 to 600 and height raised from 10 to 140.
    const auto wide = place({anchored({700, 500}, {.width = 900, .height = 10})});
    EXPECT_EQ(wide[0].card.size(), QSizeF(600, 140));
}

TEST(CommentPlacement, CardsAtOnePointStackTwelveApart) {
    // The first card covers 410 to 590, so the others start at 602 and 794.
    const auto placed = place({anchored({700, 500}), anchored({700, 500}), anchored({700, 500})});
    ASSERT_EQ(placed.size(), 3);
    EXPECT_EQ(placed[0].card.top(), 410);
    EXPECT_EQ(placed[1].card.top(), placed[0].card.bottom() + 12);
    EXPECT_EQ(placed[2].card.top(), placed[1].card.bottom() + 12);
    // Within the 6-unit reach counts as overlapping; beyond it does not.
    const auto close = place({anchored({700, 500}), anchored({700, 500 + 180 + 5})});
    EXPECT_EQ(close[1].card.top(), close[0].card.bottom() + 12);
    const auto apart = place({anchored({700, 500}), anchored({700, 500 + 180 + 7})});
    EXPECT_EQ(apart[1].card.top(), 597);
    // The other side never pushes.
    const auto sides = place({anchored({700, 500}), anchored({100, 500})});
    EXPECT_EQ(sides[1].card.top(), 410);
}

TEST(CommentPlacement, TargetsMissingOrHiddenWithoutAnchorAreLeftOut) {
    const QHash<QString, QRectF> targets{{"text:a", QRectF(600, 100, 100, 50)}, {"ink:b", QRectF(500, 300, 10, 10)}};
    const auto placed = place({targeting({"text:gone"}), targeting({"text:a", "ink:b", "text:gone"}),
                               std::make_shared<ObjectComment>(QPointF(10, 20), QStringList{"text:gone"}, "")},
                              targets);
    // The first comment is dropped, so the results move up by one: placed[0] belongs to the second
    // comment and placed[1] to the third.
    ASSERT_EQ(placed.size(), 2);
    // The union of the two targets that exist; the missing name is ignored. Its middle, x 600, is
    // right of the page's middle at 400.
    EXPECT_EQ(placed[0].target, QRectF(QPointF(500, 100), QPointF(700, 310)));
    EXPECT_EQ(placed[0].side, CommentSide::right);
    // Its target is missing, so the anchor stands in as a rectangle without size.
    EXPECT_EQ(placed[1].target, QRectF(10, 20, 0, 0));
    EXPECT_EQ(placed[1].side, CommentSide::left);
}

// Four strokes cover the cases: a normal one, one on a hidden layer, one without points, and one
// that no comment names. Only the first should give bounds.
TEST(CommentObjectBounds, StrokesWidenByHalfTheirWidthObjectsTurnAboutTheirCentre) {
    NotePage page({.drawingLayers = {{"base", "a", true, false}, {"off", "b", false, false}}});
    page.ink << std::make_shared<Ink>(QList<QPointF>{{10, 20}, {30, 5}}, 1, 4, InkOptions{.commentId = "s"})
             << std::make_shared<Ink>(QList<QPointF>{{0, 0}}, 1, 4, InkOptions{.layerId = "off", .commentId = "h"})
             << std::make_shared<Ink>(QList<QPointF>{}, 1, 4, InkOptions{.commentId = "e"})
             << std::make_shared<Ink>(QList<QPointF>{{1, 1}}, 1, 2, InkOptions{.commentId = "unnamed"});
    page.texts << std::make_shared<NoteText>("", 1, 100, 100,
                                             NoteTextOptions{.id = "t", .width = 40, .height = 20,
                                                             .angle = std::numbers::pi / 2});
    // Objects are measured only when a comment names them, so a page without comments gives
    // nothing.
    EXPECT_TRUE(commentObjectBounds(page).isEmpty());
    page.comments << targeting({"ink:s", "ink:h", "ink:e", "text:t"});
    const auto bounds = commentObjectBounds(page);
    EXPECT_EQ(bounds.size(), 2);
    // Half the width of 4 is added on each side: x 10 to 30 becomes 8 to 32, and y 5 to 20 becomes
    // 3 to 22.
    EXPECT_EQ(bounds.value("ink:s"), QRectF(QPointF(8, 3), QPointF(32, 22)));
    const QRectF turned = bounds.value("text:t");
    // The 40 by 20 box at (100, 100) has its centre at (120, 110). A quarter turn swaps its sides,
    // giving 20 by 40 from (110, 90).
    EXPECT_NEAR(turned.left(), 110, 1e-9);
    EXPECT_NEAR(turned.top(), 90, 1e-9);
    EXPECT_NEAR(turned.width(), 20, 1e-9);
    EXPECT_NEAR(turned.height(), 40, 1e-9);
}
