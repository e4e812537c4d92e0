/*
 * Runs EditorComments over one bare page, without an editor window: the port's callbacks hand out
 * the page, apply changes at once and log undo copies, saves and reveals in the harness. Cases
 * that need a fresh comment get it from place(), which turns placing on and taps, and then act on
 * that comment. An undo copy is taken of the page as it stood before a change, so the undo list
 * shows the old state while the page shows the new one.
 */
#include "editor/EditorComments.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

// A comment editor over one page, counting what it asks of the editor.
struct Harness {
    NotePagePtr page = std::make_shared<NotePage>();
    QList<NotePagePtr> undo;
    int persists = 0;
    int reveals = 0;
    int handChosen = 0;
    bool busy = false;
    bool contact = false;
    // Declared last because its callbacks reach the other members through this: they are built
    // before it and destroyed after it. A copied Harness would still act on the one it was copied
    // from.
    EditorComments comments{EditorCommentsPort{
        .page = [this] { return page; },
        .setState = [](const std::function<void()>& change) { change(); },
        .checkpoint = [this] { undo << page->copy(); },
        .persist = [this] { ++persists; },
        .finishText = [] {},
        .chooseHand = [this] { ++handChosen; },
        .clearPageSelection = [] {},
        .busy = [this] { return busy; },
        .contactActive = [this] { return contact; },
        .clearFocus = [] {},
        .reveal = [this] { ++reveals; },
    }};

    // Call it with placing off, because addObjectComment() is a toggle and would otherwise turn
    // placing off and make the tap do nothing. The result is the last comment in the page's list,
    // or null if the page has none.
    ObjectCommentPtr place(QPointF point) {
        comments.addObjectComment();
        comments.pickCommentObject(point);
        return page->comments.isEmpty() ? nullptr : page->comments.last();
    }
};

}  // namespace

TEST(EditorComments, TheCellTwiceTurnsPlacingOnAndOffCreatingNothing) {
    Harness h;
    h.comments.addObjectComment();
    EXPECT_TRUE(h.comments.placingComment());
    h.comments.addObjectComment();
    EXPECT_FALSE(h.comments.placingComment());
    h.comments.pickCommentObject({10, 10});
    EXPECT_TRUE(h.page->comments.isEmpty());
    EXPECT_TRUE(h.undo.isEmpty());
    // Busy and an active contact are tried one at a time, so each is shown to refuse placing by
    // itself.
    h.busy = true;
    h.comments.addObjectComment();
    EXPECT_FALSE(h.comments.placingComment());
    h.busy = false;
    h.contact = true;
    h.comments.addObjectComment();
    EXPECT_FALSE(h.comments.placingComment());
}

TEST(EditorComments, APlacingTapMakesASelectedEditedDefaultComment) {
    Harness h;
    const ObjectCommentPtr made = h.place({120, 340});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->anchor, QPointF(120, 340));
    EXPECT_EQ(made->color, EditorComments::kDefaultColor);
    EXPECT_EQ(made->width, 260);
    EXPECT_EQ(made->height, 180);
    EXPECT_TRUE(made->text.isEmpty() && made->targets.isEmpty());
    EXPECT_EQ(h.comments.selectedCommentId(), made->id());
    EXPECT_EQ(h.comments.editingCommentId(), made->id());
    EXPECT_FALSE(h.comments.placingComment());
    ASSERT_EQ(h.undo.size(), 1);
    // The copy was taken before the comment was added, so undoing removes the whole comment.
    EXPECT_TRUE(h.undo[0]->comments.isEmpty());
    EXPECT_EQ(h.reveals, 1);
    EXPECT_EQ(h.persists, 0);  // saved when editing ends or the text changes
}

TEST(EditorComments, AnUntouchedCommentGoesWhenEditingEndsButStaysAfterTheCheck) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> leave;
        qsizetype kept;
    };
    // All start from an empty comment. Finishing drops it, finishing with false leaves it, and the
    // check button keeps it even without text.
    const Case cases[] = {
        {"another tool", [](Harness& h) { h.comments.finishInlineComment(); }, 0},
        {"the check button", [](Harness& h) { h.comments.completeObjectComment(); }, 1},
        {"undo", [](Harness& h) { h.comments.finishInlineComment(false); }, 1},
        {"opening another card",
         [](Harness& h) {
             // Two comments are on the page at this point. Opening the second ends the editing of
             // the empty one, so the one kept is the other card.
             auto other = std::make_shared<ObjectComment>(QPointF(1, 1), QStringList{}, "kept");
             h.page->comments.prepend(other);
             h.comments.editObjectComment(*other);
             EXPECT_EQ(h.comments.editingCommentId(), other->id());
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.place({700, 100});
        c.leave(h);
        EXPECT_EQ(h.page->comments.size(), c.kept);
        EXPECT_GE(h.persists, 1);
    }
    Harness h;
    h.place({700, 100});
    h.comments.completeObjectComment();
    EXPECT_FALSE(h.comments.selectedCommentId() || h.comments.editingCommentId());
}

TEST(EditorComments, TypingKeepsTwoThousandCharactersAndTakesNoUndoStep) {
    Harness h;
    const ObjectCommentPtr made = h.place({700, 100});
    h.comments.setText(*made, QString(2001, QLatin1Char('a')));
    EXPECT_EQ(made->text.size(), 2000);
    // This single step comes from placing the comment; typing adds none.
    EXPECT_EQ(h.undo.size(), 1);
    EXPECT_EQ(h.persists, 1);
    h.comments.finishInlineComment();
    EXPECT_EQ(h.page->comments.size(), 1);  // not empty any more
}

TEST(EditorComments, ResizingKeepsTheOppositeEdgesAndClamps) {
    struct Case {
        const char* name;
        QPointF direction;
        QPointF delta;
        CommentSide side;
        QSizeF size;
        QPointF offset;
    };
    // Cards start at 260 by 180 with no offset. A direction of -1 or 1 names the left or right,
    // top or bottom edge being dragged. Half the height change goes into the vertical offset: 180
    // to 200 gives 10. The clamped case counts the size reached, not the drag: the height stops at
    // 140, 40 less, so the offset is -20.
    const Case cases[] = {
        {"right card from a left corner", {-1, 1}, {-50, 0}, CommentSide::right, {310, 180}, {-50, 0}},
        {"right card from a right corner", {1, 1}, {50, 20}, CommentSide::right, {310, 200}, {0, 10}},
        {"left card from a right corner", {1, -1}, {30, 20}, CommentSide::left, {290, 160}, {30, 10}},
        {"clamped", {1, 1}, {1000, -1000}, CommentSide::right, {600, 140}, {0, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const ObjectCommentPtr made = h.place({700, 100});
        h.comments.resize(*made, c.direction, c.delta, c.side);
        EXPECT_EQ(QSizeF(made->width, made->height), c.size);
        EXPECT_EQ(made->offset, c.offset);
    }
}

TEST(EditorComments, AnAnchorDragPinsEveryCardAndStaysInsideThePage) {
    Harness h;
    h.page->comments << std::make_shared<ObjectComment>(QPointF(700, 100), QStringList{}, "a")
                     << std::make_shared<ObjectComment>(QPointF(100, 500), QStringList{}, "b",
                                                        ObjectCommentOptions{.offset = {-10, 5}});
    const QList<PlacedComment> placed = placePageComments(*h.page);
    h.comments.pinCards(placed);
    ASSERT_EQ(h.undo.size(), 1);
    for (const PlacedComment& each : placed)
        EXPECT_EQ(*each.comment->cardPosition + each.comment->offset, each.card.topLeft());
    // Pinned cards stay where they were.
    const QList<PlacedComment> again = placePageComments(*h.page);
    for (qsizetype i = 0; i < placed.size(); ++i)
        EXPECT_EQ(again[i].card, placed[i].card);
    h.comments.moveAnchor(*h.page->comments[0], {-30, 5000});
    EXPECT_EQ(h.page->comments[0]->anchor, QPointF(0, h.page->height));
    // The undo copy holds comments of its own, so pinning the live ones did not reach it.
    EXPECT_FALSE(h.undo[0]->comments[0]->cardPosition);
}

TEST(EditorComments, DeletingAndRecolouringTakeOneUndoStepAndSave) {
    Harness h;
    // This pointer keeps the comment alive after deletion, so it can still be passed by reference
    // at the end.
    const ObjectCommentPtr made = h.place({700, 100});
    h.comments.setText(*made, "x");
    h.comments.recolor(*made, 0xFF00FF00);
    EXPECT_EQ(made->color, 0xFF00FF00u);
    EXPECT_EQ(h.undo.size(), 2);
    h.comments.deleteObjectComment(*made);
    EXPECT_TRUE(h.page->comments.isEmpty());
    EXPECT_EQ(h.undo.size(), 3);
    EXPECT_FALSE(h.comments.selectedCommentId() || h.comments.editingCommentId());
    // A colour for a comment that is gone changes nothing.
    h.comments.recolor(*made, 0xFF0000FF);
    EXPECT_EQ(h.undo.size(), 3);
}
