// Comments in the running editor: the toolbar's comment cell, the placing tap, typing into
// the card through the input method, the card's actions, handwriting on a card, dragging
// a card and an anchor, with real Qt events through the canvas's node dispatch.

#include "EditorInputFixture.h"

#include "design/SelectionButton.h"
#include "editor/CommentConnectors.h"
#include "editor/EditorComments.h"
#include "editor/FooterToolbar.h"

#include "corvelle_ui/canvas/CanvasTextEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace notes::testing {
namespace {

// Drives comments end to end on a fresh blank notebook: a test places a comment with a click,
// sends input method events to the canvas, then uses the pointer or the card's buttons and reads
// the result from the page's comments, the card views and the undo history. The order matters.
// Placing leaves the new comment in editing, text goes to the comment being edited, and a comment
// left without content is dropped when a tool is chosen, so tests commit a letter first. Tests
// that write or erase on a card complete the comment beforehand, because its ink surface is empty
// while typing.
class EditorCommentsInputTest : public EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        open(blankNotebook());
    }

    // The point is in canvas coordinates, so page points go through toCanvas first. The second of
    // script time before the press sets this click apart from earlier input.
    void click(QPointF canvasPoint) {
        script().wait(1000);
        script().mousePress(canvasPoint);
        script().wait(30);
        script().mouseRelease(canvasPoint);
    }
    // Sends six evenly spaced moves, the last one exactly at the end point, so the release adds no
    // further distance. A drag of 60 pixels, for example, reports 10, 20, 30, 40, 50 and 60.
    void mouseDrag(QPointF from, QPointF to) {
        script().wait(1000);
        script().mousePress(from);
        for (int i = 1; i <= 6; ++i) {
            script().wait(10);
            script().mouseMove(from + (to - from) * (i / 6.0));
        }
        script().wait(10);
        script().mouseRelease(to);
    }

    // The placing mode, then a click on the page: the new comment.
    ObjectCommentPtr placeAt(QPointF pagePoint) {
        // This call toggles, as a later test shows, so placing must be off when the helper runs;
        // otherwise it would leave the mode and the click would place nothing.
        editor().comments().addObjectComment();
        EXPECT_TRUE(editor().comments().placingComment());
        click(toCanvas(pagePoint));
        // EXPECT rather than ASSERT, since googletest's fatal checks can only return from void
        // functions. A failed placement therefore gives null, which the caller has to check for
        // itself.
        EXPECT_FALSE(page()->comments.isEmpty());
        return page()->comments.isEmpty() ? nullptr : page()->comments.last();
    }

    // Looks the card up by id on each call instead of keeping a pointer, so after a deletion it
    // reports null for a comment that the test still holds.
    InlineCommentCard* cardOf(const ObjectCommentPtr& comment) {
        return canvas().commentViews()->card(comment->id());
    }
    // A point of a card (card units) in the canvas's coordinates.
    QPointF onCard(const ObjectCommentPtr& comment, QPointF local) {
        // The card must exist here. Pixel distances are added after this mapping, not before it,
        // because card units and canvas pixels can differ in scale.
        return cardOf(comment)->deviceTransform().map(local);
    }

    // Sends an unfinished composition with a visible cursor at its end. The event carries no
    // commit string, so it stands for text that the user may still change.
    void preedit(const QString& text) {
        QInputMethodEvent event(text, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(text.size()), 1)});
        QCoreApplication::sendEvent(&canvas(), &event);
    }
    void commit(const QString& text) {
        // The default event has an empty preedit string, so sending it ends a running composition
        // at the same moment as it inserts the committed text.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(&canvas(), &event);
    }

    // Finds the bar by an object name that contains the comment's id, then matches the label shown
    // to the user. It returns null both when the bar is absent and when no label matches, so
    // callers assert on the result before clicking.
    QAbstractButton* action(const ObjectCommentPtr& comment, const QString& label) {
        QWidget* bar = canvas().findChild<QWidget*>(QStringLiteral("comment-edit-actions-") + comment->id());
        if (!bar)
            return nullptr;
        for (SelectionButton* button : bar->findChildren<SelectionButton*>()) {
            if (button->label() == label)
                return button->button();
        }
        return nullptr;
    }
};

TEST_F(EditorCommentsInputTest, APlacingClickMakesAnEditedCardThatTakesJapaneseAndTheCheckKeepsIt) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->anchor, QPointF(600, 300));
    EXPECT_EQ(comment->color, 0xFF3E5D83u);
    EXPECT_EQ(editor().comments().editingCommentId(), comment->id());
    EXPECT_EQ(editor().tools().tool(), Tool::hand);
    ASSERT_TRUE(cardOf(comment));
    // The body is smaller than the card: 12 units are taken off each side of the 260 wide card,
    // which leaves 236. Later tests use this width to turn card units into fractions.
    EXPECT_EQ(cardOf(comment)->bodyRect().size(), QSizeF(236, 140));
    // Counted after the placement, so that step is already included and only a step added by
    // typing could change the number.
    const qsizetype undoSteps = editor().undoHistory().undoEntries().size();
    ASSERT_EQ(canvas().textEditor(), canvas().commentViews()->textEditor());

    preedit(QStringLiteral("しつもん"));
    // Composed text must stay out of the comment until it is committed; only the commit below may
    // change the model.
    EXPECT_TRUE(comment->text.isEmpty());
    commit(QStringLiteral("質問"));
    EXPECT_EQ(comment->text, QStringLiteral("質問"));
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoSteps) << "typing takes no undo step";

    QAbstractButton* check = action(comment, QStringLiteral("コメントの選択を解除"));
    ASSERT_TRUE(check);
    check->click();
    EXPECT_FALSE(editor().comments().editingCommentId());
    EXPECT_FALSE(editor().comments().selectedCommentId());
    EXPECT_EQ(page()->comments.size(), 1);
    EXPECT_FALSE(canvas().textEditor());

    // Undo returns to the page before the comment.
    editor().history(true);
    EXPECT_TRUE(page()->comments.isEmpty());
}

TEST_F(EditorCommentsInputTest, FocusOnTheEditActionsKeepsTypingAndFocusElsewhereCompletesTheComment) {
    window->activateWindow();
    // Qt gives keyboard focus only to widgets of the active window, so without this the setFocus
    // calls below might cause no focus change to test.
    QApplication::setActiveWindow(window.get());
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("a"));
    QAbstractButton* colour = action(comment, QStringLiteral("コメントの色"));
    ASSERT_TRUE(colour);
    // The card's own controls are inside its text field's tap region.
    colour->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(editor().comments().editingCommentId(), comment->id());
    // Puts the focus back on the canvas, so that the next change is a move from the canvas
    // straight to a widget outside the comment.
    canvas().setFocus(Qt::OtherFocusReason);

    QLineEdit elsewhere(window.get());
    elsewhere.show();
    elsewhere.setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &elsewhere);
    EXPECT_FALSE(editor().comments().editingCommentId());
    EXPECT_FALSE(editor().comments().selectedCommentId());
    EXPECT_EQ(comment->text, QStringLiteral("a"));
    EXPECT_EQ(QApplication::focusWidget(), &elsewhere) << "the focus stays where it went";
}

// Covers the lookup of views by string key and the rule that a pointer pressed on a comment view
// belongs to the comments until release, even when it has moved far off the card.
TEST_F(EditorCommentsInputTest, PointersOnCommentViewsAreKeptApartUntilTheyLiftAndViewsGoByKey) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("a"));
    const QString id = comment->id();
    CommentViews& views = *canvas().commentViews();
    EXPECT_EQ(views.node(QStringLiteral("comment-anchor-") + id), views.anchor(id));
    EXPECT_EQ(views.node(QStringLiteral("object-comment-") + id), views.card(id));
    EXPECT_EQ(views.node(QStringLiteral("inline-comment-") + id), views.card(id));
    EXPECT_EQ(views.node(QStringLiteral("comment-resize-") + id), views.resizeHandle({1, 1}));
    // The suffix is a dash followed by the two corner signs, so "--1.0-1.0" reads as -1.0 and 1.0,
    // the lower left corner. A key without a suffix means the corner {1, 1}.
    EXPECT_EQ(views.node(QStringLiteral("comment-resize-") + id + QStringLiteral("--1.0-1.0")),
              views.resizeHandle({-1, 1}));
    EXPECT_FALSE(views.node(QStringLiteral("comment-anchor-other")));
    InlineCommentCard* card = views.card(id);
    EXPECT_EQ(card->partRect(QStringLiteral("comment-drag-handle-") + id), QRectF(0, 0, 260, 28));
    EXPECT_EQ(card->partRect(QStringLiteral("comment-input-") + id), card->textRect());
    EXPECT_TRUE(card->partRect(QStringLiteral("comment-ink-surface-") + id).isEmpty()) << "no pen while typing";

    const qsizetype strokes = page()->ink.size();
    script().wait(1000);
    // The point (130, 10) lies in the drag handle, which covers x 0 to 260 and y 0 to 28 of the
    // card.
    script().mousePress(onCard(comment, {130, 10}));
    EXPECT_EQ(editor().comments().commentPointers().size(), 1);
    script().wait(10);
    script().mouseMove(onCard(comment, {130, 10}) + QPointF(-400, 0));
    script().wait(10);
    script().mouseRelease(onCard(comment, {130, 10}) + QPointF(-400, 0));
    EXPECT_TRUE(editor().comments().commentPointers().isEmpty());
    EXPECT_EQ(page()->ink.size(), strokes) << "the page never saw the pointer";
    EXPECT_FALSE(editor().pointerRouter().contactPointer());
}

TEST_F(EditorCommentsInputTest, TheEditActionsStayInsideTheFreeAreaWhenTheCardIsPartlyOffScreen) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("a"));
    QWidget* actions = canvas().findChild<QWidget*>(QStringLiteral("comment-edit-actions-") + comment->id());
    ASSERT_TRUE(actions);
    // The view moved so that the card hangs past the top right corner, then past the
    // bottom left one.
    for (const QPointF shift : {QPointF(900, -900), QPointF(-1600, 1600)}) {
        canvas().setViewTransform(QTransform::fromTranslate(shift.x(), shift.y()));
        // Read again for each shift, after the view has moved, so the bar is compared with the
        // free area that applies to that view. One pixel of tolerance absorbs rounding, as widget
        // geometry is in whole pixels.
        const QRectF free = editor().commentVisibleRect();
        const QRectF bar = actions->geometry();
        EXPECT_GE(bar.left(), free.left() - 1) << shift.x();
        EXPECT_GE(bar.top(), free.top() - 1) << shift.x();
        EXPECT_LE(bar.right(), free.right() + 1) << shift.x();
        // Its row of 44-pixel buttons stays above the area's bottom.
        EXPECT_LE(bar.top() + 44, free.bottom() + 1) << shift.x();
    }
}

// Sends one character over the limit in a single commit. The comment and the text editor must both
// be cut to 2000, or the two would hold different text.
TEST_F(EditorCommentsInputTest, CommittedTextKeepsTwoThousandCharacters) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QString(2001, QLatin1Char('x')));
    EXPECT_EQ(comment->text.size(), 2000);
    EXPECT_EQ(canvas().commentViews()->textEditor()->text().size(), 2000);
}

// The first half places a comment and types nothing, so choosing the pen removes it. The second
// half calls the toolbar command twice: the first call enters placing, the second leaves it, and
// no comment results.
TEST_F(EditorCommentsInputTest, ChoosingAToolDropsAnUntouchedCommentAndTheCellTogglesPlacing) {
    placeAt({600, 300});
    editor().chooseTool(Tool::pen);
    EXPECT_TRUE(page()->comments.isEmpty());
    editor().comments().addObjectComment();
    editor().comments().addObjectComment();
    EXPECT_FALSE(editor().comments().placingComment());
    EXPECT_TRUE(page()->comments.isEmpty());
}

TEST_F(EditorCommentsInputTest, APenWritesOnACardInBodyFractionsAndAFingerTapOpensTyping) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("a"));
    // Typing has to end first, since the card offers no ink surface while it is being edited.
    editor().comments().completeObjectComment();
    editor().chooseTool(Tool::pen);
    ASSERT_EQ(page()->comments.size(), 1);
    const qsizetype pageStrokes = page()->ink.size();
    // A stroke from inside the body to beyond its right edge.
    mouseDrag(onCard(comment, {40, 60}), onCard(comment, {400, 80}));
    ASSERT_EQ(comment->drawing.size(), 1);
    const InkPtr stroke = comment->drawing[0];
    // Strokes are stored as fractions of the body, so the pen width is divided by the body width
    // of 236 as well.
    EXPECT_NEAR(stroke->width(), editor().tools().penWidth() / 236, 1e-9);
    // The press at card x 40 is 28 units into the body, which starts at 12, so the first point is
    // 28 / 236, about 0.119.
    EXPECT_NEAR(stroke->points.first().x(), 28.0 / 236, 0.02);
    // The drag ends at card x 400, which would be (400 - 12) / 236, about 1.64. Points outside the
    // body are clamped to its edge, giving exactly 1.0.
    EXPECT_EQ(stroke->points.last().x(), 1.0);
    EXPECT_EQ(page()->ink.size(), pageStrokes) << "the page takes no stroke";
    EXPECT_FALSE(editor().comments().editingCommentId());

    // A finger tap: no dot, typing opens.
    script().wait(1000);
    script().touchDown(1, onCard(comment, {100, 100}));
    script().wait(40);
    // The finger lifts one card unit from where it landed. So small a movement must still count as
    // a tap and leave no stroke.
    script().touchUp(1, onCard(comment, {101, 100}));
    EXPECT_EQ(comment->drawing.size(), 1);
    EXPECT_EQ(editor().comments().editingCommentId(), comment->id());

    // With stylus-only input a finger does nothing on the surface.
    editor().comments().completeObjectComment();
    editor().chooseTool(Tool::pen);
    editor().setStylusOnly(true);
    editor().setState();
    script().wait(1000);
    script().touchDown(2, onCard(comment, {100, 100}));
    script().touchMove(2, onCard(comment, {150, 120}));
    script().touchUp(2, onCard(comment, {150, 120}));
    EXPECT_EQ(comment->drawing.size(), 1);
    EXPECT_FALSE(editor().comments().editingCommentId());
}

TEST_F(EditorCommentsInputTest, DraggingTheHandleMovesTheCardAndAnAnchorDragPinsEveryCard) {
    const ObjectCommentPtr first = placeAt({600, 300});
    commit(QStringLiteral("one"));
    // The first comment is still being edited when the second is placed. It survives because it
    // already has text.
    const ObjectCommentPtr second = placeAt({100, 500});
    commit(QStringLiteral("two"));
    editor().comments().completeObjectComment();
    const QPointF before = first->offset;
    const double s = canvas().layout().pageScale;
    mouseDrag(onCard(first, {130, 10}), onCard(first, {130, 10}) + QPointF(30, 40));
    // The offset is kept in page units, so the pixel distance is divided by the page scale: at a
    // scale of 0.5, 30 pixels would be 60 units. This holds while the view itself is not zoomed.
    EXPECT_NEAR(first->offset.x() - before.x(), 30 / s, 0.5);
    EXPECT_NEAR(first->offset.y() - before.y(), 40 / s, 0.5);
    EXPECT_EQ(editor().comments().selectedCommentId(), first->id());

    // The anchor of the second, dragged beyond the page's left edge: every card pinned,
    // the anchor inside the page; undo unpins.
    series::CanvasNode* anchor = canvas().commentViews()->anchor(second->id());
    ASSERT_TRUE(anchor);
    const QPointF at = anchor->deviceTransform().map(QPointF(0, 0));
    mouseDrag(at, at + QPointF(-2000, 10));
    // Moving one anchor gives both cards a fixed position, not only the card whose anchor was
    // dragged.
    EXPECT_TRUE(first->cardPosition && second->cardPosition);
    EXPECT_EQ(second->anchor->x(), 0);
    editor().history(true);
    // Reads the comments from the page again instead of using first and second, so the check
    // covers what the page holds after the undo. A single undo step must unpin them all.
    for (const ObjectCommentPtr& each : page()->comments)
        EXPECT_FALSE(each->cardPosition);
}

TEST_F(EditorCommentsInputTest, ResizingARightCardFromALeftCornerWidensItAndMovesTheOffset) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("x"));
    series::CanvasNode* handle = canvas().commentViews()->resizeHandle({-1, 1});
    ASSERT_TRUE(handle);
    const double s = canvas().layout().pageScale;
    const QPointF at = handle->deviceTransform().map(QPointF(0, 0));
    // The distance is multiplied by the page scale so that the drag is 50 page units at whatever
    // size the page is laid out.
    mouseDrag(at, at + QPointF(-50 * s, 0));
    // The width grows from 260 to 310 while the offset goes from about 0 to -50. The right edge
    // therefore stays in place, at -50 + 310 = 260.
    EXPECT_NEAR(comment->width, 310, 1);
    EXPECT_NEAR(comment->offset.x(), -50, 1);
    EXPECT_FALSE(editor().comments().editingCommentId()) << "a handle ends typing";
    EXPECT_EQ(editor().comments().selectedCommentId(), comment->id());
}

TEST_F(EditorCommentsInputTest, TheDeleteActionRemovesTheCommentAndTheConnectorsFollow) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("x"));
    ASSERT_EQ(canvas().commentViews()->connectors()->comments().size(), 1);
    QAbstractButton* remove = action(comment, QStringLiteral("コメントを削除"));
    ASSERT_TRUE(remove);
    remove->click();
    EXPECT_TRUE(page()->comments.isEmpty());
    EXPECT_TRUE(canvas().commentViews()->connectors()->comments().isEmpty());
    // The test still holds the comment, so its id can be looked up after the page has dropped it;
    // the view must be gone too.
    EXPECT_FALSE(cardOf(comment));
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {
namespace {

TEST_F(EditorCommentsInputTest, ThePlacingHintShowsAtTheTopAndItsCloseButtonEndsPlacing) {
    editor().comments().addObjectComment();
    auto* hint = editor().findChild<QWidget*>(QStringLiteral("comment-placement-hint"));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->y(), 78);
    // Compares the middle of the hint with the middle of the editor. Dividing by 2.0 keeps the
    // half pixel of odd widths.
    EXPECT_NEAR(hint->x() + hint->width() / 2.0, editor().width() / 2.0, 1);
    auto* close = hint->findChild<QAbstractButton*>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), QStringLiteral("コメントの対象選択を終了"));
    close->click();
    EXPECT_FALSE(editor().comments().placingComment());
    // Accepts either outcome, a hint that no longer exists or one that is only hidden.
    EXPECT_FALSE(editor().findChild<QWidget*>(QStringLiteral("comment-placement-hint")) &&
                 editor().findChild<QWidget*>(QStringLiteral("comment-placement-hint"))->isVisible());
}

TEST_F(EditorCommentsInputTest, ANewCardOutsideTheFreeAreaIsBroughtIntoViewWithoutZoomingIn) {
    // Zoomed in on the page's left part: a card on the right lies off screen.
    canvas().setViewTransform(QTransform::fromScale(3, 3));
    editor().comments().addObjectComment();
    // Goes from page units to canvas pixels in two steps: the layout's page scale and page origin
    // first, then the view transform with its zoom of 3.
    const QPointF at = canvas().viewTransform().map(canvas().layout().pageBox.topLeft() +
                                                     QPointF(420, 200) * canvas().layout().pageScale);
    click(at);
    ASSERT_EQ(page()->comments.size(), 1);
    // Waits for the zoom to drop below its start value before waiting for the movement to end.
    // With the second wait alone, the test could go on before any movement had begun.
    testing_support::waitUntil([&] { return canvas().viewTransform().m11() < 2.99; }, 5000);
    testing_support::waitUntil([&] { return !editor().viewport().zooming(); }, 5000);
    EXPECT_LE(canvas().viewTransform().m11(), 3.0);
    InlineCommentCard* card = canvas().commentViews()->card(page()->comments[0]->id());
    ASSERT_TRUE(card);
    // Maps the whole card, not just its origin, so the check below fails if any edge lies outside
    // the canvas.
    const QRectF onScreen = card->deviceTransform().mapRect(QRectF(QPointF(0, 0), card->cardSize()));
    EXPECT_TRUE(QRectF(canvas().rect()).contains(onScreen)) << onScreen.x() << " " << onScreen.right();
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {
namespace {

TEST_F(EditorCommentsInputTest, ErasingOnACardRemovesOrSplitsStrokesInTheirOrder) {
    for (const EraserMode mode : {EraserMode::stroke, EraserMode::partial}) {
        SCOPED_TRACE(mode == EraserMode::stroke ? "stroke" : "partial");
        // Drops the editor of the previous pass, so each eraser mode starts with its own notebook,
        // comment and undo history.
        editors.clear();
        open(blankNotebook());
        const ObjectCommentPtr comment = placeAt({600, 300});
        commit(QStringLiteral("x"));
        // Builds a level stroke in body fractions with points at 0.1, 0.5 and 0.9, one pressure
        // for each point. The middle point lies exactly where the eraser will cross.
        auto across = [](double y) {
            return std::make_shared<Ink>(QList<QPointF>{{0.1, y}, {0.5, y}, {0.9, y}}, 0xFF000000, 2.0 / 236,
                                         InkOptions{.pressures = {1, 1, 1}});
        };
        const InkPtr top = across(0.2), middle = across(0.5), bottom = across(0.8);
        comment->drawing = {top, middle, bottom};
        editor().comments().completeObjectComment();
        editor().tools().setEraserMode(mode);
        editor().chooseTool(Tool::eraser);
        const qsizetype undoSteps = editor().undoHistory().undoEntries().size();
        // A short sweep across the middle stroke only (body: 12..248 x 28..168).
        mouseDrag(onCard(comment, {130, 28 + 60}), onCard(comment, {130, 28 + 80}));
        // The drag sends several moves, but the whole sweep must count as one undo step.
        EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoSteps + 1);
        if (mode == EraserMode::stroke) {
            // Compares the pointers, so the two remaining strokes must be the same objects in the
            // same order, not equal copies.
            EXPECT_EQ(comment->drawing, (QList<InkPtr>{top, bottom}));
        } else {
            // Three strokes become four, because the middle one is replaced in its place by a left
            // and a right piece. The checks below confirm a gap around 0.5 between them.
            ASSERT_EQ(comment->drawing.size(), 4);
            EXPECT_EQ(comment->drawing.first(), top);
            EXPECT_EQ(comment->drawing.last(), bottom);
            EXPECT_LT(comment->drawing[1]->points.last().x(), 0.5);
            EXPECT_GT(comment->drawing[2]->points.first().x(), 0.5);
            EXPECT_EQ(top->points.size(), 3);
        }
    }
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {
namespace {

TEST_F(EditorCommentsInputTest, ALongPressOnAThumbnailRemovesThatImage) {
    const ObjectCommentPtr comment = placeAt({600, 300});
    commit(QStringLiteral("x"));
    editor().comments().completeObjectComment();
    editor().setState([&] { comment->images = {QStringLiteral("bm90IGFuIGltYWdl"), QStringLiteral("!")}; });
    InlineCommentCard* card = cardOf(comment);
    ASSERT_TRUE(card);
    // Counted after the images are set, so only a step made by the long press is measured.
    const qsizetype undoSteps = editor().undoHistory().undoEntries().size();
    // Index 1 is the second thumbnail. Pressing that one shows that the removal goes by the
    // thumbnail under the pointer and does not simply take the first image.
    const QPointF second = onCard(comment, card->thumbRect(1).center());
    script().wait(1000);
    script().mousePress(second);
    // Holds still for 700 ms with no move events, which is what makes this a long press and not a
    // click.
    script().wait(700);
    script().mouseRelease(second);
    EXPECT_EQ(comment->images, QStringList{QStringLiteral("bm90IGFuIGltYWdl")});
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoSteps + 1);
}

}  // namespace
}  // namespace notes::testing
