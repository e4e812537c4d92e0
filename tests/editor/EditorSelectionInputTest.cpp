// The selection's controls on a running editor: the lasso, the frame, its handles and the
// rotate button, driven by pointer events through the router.

#include "editor/EditorInputFixture.h"
#include "editor/LassoPreviewNode.h"
#include "editor/SelectionFrameNode.h"
#include "editor/SelectionRotateButton.h"
#include "ink/LassoPathCache.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QTest>

#include <numbers>

using notes::testing::EditorInputFixture;
using namespace notes;

namespace {

class EditorSelectionInput : public EditorInputFixture {
protected:
    // Two strokes on a blank page, the first lassoed.
    EditorScreenState& selectFirst() {
        // Opens a blank notebook and lassoes the first of two strokes. The loop spans 80 to 320
        // across and 80 to 280 down: the stroke from (100, 100) to (300, 250) is inside, the one
        // starting at (400, 400) is not.
        open(blankNotebook());
        EditorScreenState& e = editor();
        page()->ink = {std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 250}}, 0xFF000000, 3),
                       std::make_shared<Ink>(QList<QPointF>{{400, 400}, {440, 410}}, 0xFF000000, 3)};
        e.setState([&] { e.tools().setTool(Tool::select); });
        // The gesture returns the time at which it ended, and later events count on from there, so
        // that the clock never runs backwards.
        ms = stroke(Kind::Stylus, {QPointF(80, 80), QPointF(320, 80), QPointF(320, 280), QPointF(80, 280)}, ms);
        // An EXPECT because googletest's ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_EQ(e.selection().selectedInks(), QSet<int>{0});
        return e;
    }
    // The time of the last event in milliseconds. Tests add to it as they send, typically 8
    // between the moves of one gesture and 100 before a new press.
    double ms = 1000;
};

}  // namespace

// Follows one drag from press to undo: the frame loses its border while the selection moves, and
// all the moves together make a single undo step.
TEST_F(EditorSelectionInput, TheFrameDragsTheSelectionAsOneUndoStep) {
    EditorScreenState& e = selectFirst();
    SelectionFrameNode* frame = canvas().selectionFrameNode();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->shown());
    EXPECT_TRUE(frame->borderShown());
    // The keys carry the signs of the corner they belong to. Their order is part of the check.
    QStringList keys;
    for (const SelectionFrameNode::Handle& handle : frame->handles())
        keys << handle.key;
    EXPECT_EQ(keys, (QStringList{"selection-resize--1.0--1.0", "selection-resize-1.0--1.0",
                                 "selection-resize--1.0-1.0", "selection-resize-1.0-1.0"}));
    // The frame measures in page units, so sizes are divided by the zoom. Hit areas stay 44 and
    // marks 9 screen units at any zoom.
    const double z = frame->zoom();
    EXPECT_NEAR(frame->handles().first().hit.width(), 44 / z, 1e-9);
    EXPECT_NEAR(frame->handles().first().mark.width(), 9 / z, 1e-9);
    // The lasso stays, dashed and closed.
    EXPECT_FALSE(e.selection().lassoPathCache().solid());

    const QRectF before = *e.selection().selectionRect();
    const int entries = int(e.undoHistory().undoEntries().size());
    // (200, 175) lies inside the frame and away from its corners, so the press takes hold of the
    // selection and not of a handle.
    send(event(Kind::Stylus, Phase::Down, {200, 175}, ms += 100, 3));
    EXPECT_TRUE(e.selection().movingSelection());
    EXPECT_FALSE(frame->borderShown()) << "no border while dragged";
    // The two moves are (10, 10) and (20, 10), (30, 20) in all, which takes the first point from
    // (100, 100) to (130, 120).
    send(event(Kind::Stylus, Phase::Move, {210, 185}, ms += 8, 3));
    send(event(Kind::Stylus, Phase::Move, {230, 195}, ms += 8, 3));
    send(event(Kind::Stylus, Phase::Up, {230, 195}, ms += 8, 3));
    EXPECT_FALSE(e.selection().movingSelection());
    EXPECT_TRUE(frame->borderShown());
    EXPECT_EQ(page()->ink[0]->points.first(), QPointF(130, 120));
    EXPECT_EQ(page()->ink[1]->points.first(), QPointF(400, 400)) << "the other stroke stays";
    EXPECT_EQ(*e.selection().selectionRect(), before.translated(30, 20));
    EXPECT_EQ(int(e.undoHistory().undoEntries().size()), entries + 1);
    // Had the router taken the pointer as a contact as well, the same movement could also have
    // been handled as a stroke or a scroll.
    EXPECT_FALSE(e.pointerRouter().contactPointer()) << "the frame's pointer never became a contact";
    EXPECT_EQ(e.tools().tool(), Tool::hand);
    EXPECT_TRUE(page()->ink.size() == 2);

    // One step back is enough to undo both moves.
    e.history(true);
    EXPECT_EQ(page()->ink[0]->points.first(), QPointF(100, 100));
}

// With snapping on, the drag ends at the nearby corner instead of at the pointer: the frame moves
// by (33, 18), not by the pointer's (30, 20).
TEST_F(EditorSelectionInput, WithObjectSnappingTheDraggedFrameMeetsABoxCorner) {
    EditorScreenState& e = selectFirst();
    const QRectF before = *e.selection().selectionRect();
    // A box whose lower right corner lies 3 right and 2 up of where the drag of (30, 20)
    // takes the frame's upper left corner.
    const QPointF corner = before.topLeft() + QPointF(33, 18);
    // Placed 60 left and 40 above `corner` with just that size, so its lower right corner is
    // `corner` itself.
    page()->texts << std::make_shared<NoteText>(QStringLiteral("箱"), 0xFF000000, corner.x() - 60, corner.y() - 40,
                                                NoteTextOptions{.width = 60, .height = 40});
    // The setting sits in an instance shared beyond this test, so it has to be switched off again
    // before the end.
    NotesAppearance::instance().snapObjects = true;
    send(event(Kind::Stylus, Phase::Down, {200, 175}, ms += 100, 3));
    send(event(Kind::Stylus, Phase::Move, {210, 185}, ms += 8, 3));
    send(event(Kind::Stylus, Phase::Move, {230, 195}, ms += 8, 3));
    send(event(Kind::Stylus, Phase::Up, {230, 195}, ms += 8, 3));
    const QRectF after = *e.selection().selectionRect();
    EXPECT_NEAR(after.left(), corner.x(), 1e-6);
    EXPECT_NEAR(after.top(), corner.y(), 1e-6);
    // The width shows that the frame was moved to the corner and not stretched to it.
    EXPECT_NEAR(after.width(), before.width(), 1e-6);
    // The strokes follow the snapped frame: the first point ends at (133, 118).
    EXPECT_EQ(page()->ink[0]->points.first(), QPointF(100, 100) + (corner - before.topLeft()));

    // Off again: the next drag follows the pointer.
    NotesAppearance::instance().snapObjects = false;
    // The press must hit the frame where it now lies, after the first drag. The following (10, 10)
    // goes through unchanged although the box is still near.
    send(event(Kind::Stylus, Phase::Down, {240, 200}, ms += 100, 3));
    send(event(Kind::Stylus, Phase::Move, {250, 210}, ms += 8, 3));
    send(event(Kind::Stylus, Phase::Up, {250, 210}, ms += 8, 3));
    EXPECT_EQ(*e.selection().selectionRect(), after.translated(10, 10));
}

// A cancel ends a resize much like a release: the new size stays and the page is handed over for
// saving, so a gesture the system breaks off loses no work.
TEST_F(EditorSelectionInput, ACancelledDragIsQueuedForSaving) {
    EditorScreenState& e = selectFirst();
    const QString id = page()->id;
    const QRectF r = *e.selection().selectionRect();
    // The bottom-right handle, then a cancel mid-drag.
    send(event(Kind::Touch, Phase::Down, r.bottomRight(), ms += 100, 4));
    // The page counts as changed from the press on, before anything has moved.
    EXPECT_TRUE(e.saves().dirtyPageIds().contains(id)) << "the press took its undo step";
    send(event(Kind::Touch, Phase::Move, r.bottomRight() + QPointF(40, 20), ms += 8, 4));
    // Pulling the bottom right handle by (40, 20) leaves the opposite corner where it is, so the
    // width grows by exactly 40.
    EXPECT_NEAR(e.selection().selectionRect()->width(), r.width() + 40, 1e-9);
    send(event(Kind::Touch, Phase::Cancel, r.bottomRight() + QPointF(40, 20), ms += 8, 4));
    EXPECT_FALSE(e.saves().dirtyPageIds().contains(id)) << "the change went to the save queue";
    EXPECT_FALSE(e.selection().movingSelection());
    EXPECT_NEAR(e.selection().selectionRect()->width(), r.width() + 40, 1e-9) << "a cancel keeps the change";
}

// While two fingers are down, a handle held by the pen does not follow, but the pen's position is
// still tracked. When the fingers lift, the resize goes on from there without a jump.
TEST_F(EditorSelectionInput, TwoFingersHoldAHandle) {
    EditorScreenState& e = selectFirst();
    const QRectF r = *e.selection().selectionRect();
    // Pointer 5 keeps the handle for the whole test; the fingers are pointers 6 and 7.
    send(event(Kind::Stylus, Phase::Down, r.topLeft(), ms += 100, 5));
    // Two fingers pinch meanwhile (moving apart, so that they make no two-finger tap).
    send(event(Kind::Touch, Phase::Down, {600, 600}, ms += 8, 6));
    send(event(Kind::Touch, Phase::Down, {650, 650}, ms += 8, 7));
    send(event(Kind::Touch, Phase::Move, {700, 700}, ms += 8, 7));
    send(event(Kind::Stylus, Phase::Move, r.topLeft() + QPointF(10, 10), ms += 8, 5));
    ASSERT_TRUE(e.selection().selectionRect()) << "the fingers leave the selection alone";
    EXPECT_EQ(*e.selection().selectionRect(), r) << "two fingers down: the handle does not follow";
    send(event(Kind::Touch, Phase::Up, {700, 700}, ms += 400, 7));
    send(event(Kind::Touch, Phase::Up, {600, 600}, ms += 8, 6));
    ASSERT_TRUE(e.selection().selectionRect());
    send(event(Kind::Stylus, Phase::Move, r.topLeft() + QPointF(20, 20), ms += 8, 5));
    // The pen has moved 20 in all, but the 10 made under the two fingers are dropped. Just the
    // step from 10 to 20 counts, so the corner shifts by 10.
    EXPECT_EQ(*e.selection().selectionRect(), QRectF(r.topLeft() + QPointF(10, 10), r.bottomRight()));
    send(event(Kind::Stylus, Phase::Up, r.topLeft() + QPointF(20, 20), ms += 8, 5));
}

// Checks where the bar with the button stands, that pressing the button keeps the selection, and
// that a drag around the centre turns it.
TEST_F(EditorSelectionInput, TheRotateButtonTurnsTheSelection) {
    EditorScreenState& e = selectFirst();
    ASSERT_TRUE(e.chromeState().selectionBar());
    EXPECT_TRUE(e.chromeState().selectionBar()->isVisible());
    auto* button = e.chromeState().selectionBar()->findChild<SelectionRotateButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->objectName(), QStringLiteral("selection-rotate-button"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("選択範囲を回転"));
    // The bar's bottom edge lies 60 screen units under the selection, centred.
    const QRectF r = *e.selection().selectionRect();
    const QPointF bottom = toCanvas(QPointF(r.center().x(), r.bottom()));
    const QRect bar = e.chromeState().selectionBar()->geometry();
    // `QRect::bottom()` is the last row inside the rectangle, hence the + 1. The tolerance of 1.5
    // allows for the widget standing on whole pixels.
    EXPECT_NEAR(bar.bottom() + 1, bottom.y() + 60, 1.5);
    EXPECT_NEAR(bar.center().x(), bottom.x(), 1.5);
    // A press on it keeps the selection.
    e.pointerRouter().editorPointerDown(std::nullopt, button->mapTo(window.get(), button->rect().center()));
    EXPECT_TRUE(e.selection().hasItems());

    // A quarter turn by the mouse, about the selection's centre.
    const int entries = int(e.undoHistory().undoEntries().size());
    // The angle is measured about this point, so the mouse has to circle it at the button's
    // distance `v`.
    const QPointF centre = toCanvas(r.center());
    const QPointF start = button->mapTo(&canvas(), QPointF(button->rect().center()));
    const QPointF v = start - centre;
    // The end of a quarter turn: (x, y) becomes (-y, x), which is what the formula in the loop
    // gives for 90°, where the cosine is 0 and the sine 1.
    const QPointF turned = centre + QPointF(-v.y(), v.x());
    series::testing::PointerScript mouse(button, series::testing::PointerScript::Route::Widget);
    mouse.mousePress(button->rect().center());
    // Six steps of 15° each, so the angle builds up along the arc as it would under a hand instead
    // of in one leap.
    for (int i = 1; i <= 6; ++i) {
        const double a = std::numbers::pi / 2 * i / 6;
        const QPointF p = centre + QPointF(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
        // Mapped back from the canvas for each step, because the events are given in the button's
        // own coordinates.
        mouse.mouseMove(button->mapFrom(&canvas(), p));
    }
    mouse.mouseRelease(button->mapFrom(&canvas(), turned));
    // The mouse positions are rounded on their way, so an angle this exact can be expected only
    // because of the snapping.
    EXPECT_NEAR(e.selection().selectionAngle(), std::numbers::pi / 2, 1e-6) << "snapped to 90°";
    EXPECT_EQ(int(e.undoHistory().undoEntries().size()), entries + 1);
    EXPECT_FALSE(e.saves().dirtyPageIds().contains(page()->id)) << "saved at the release";
}

// `editorPointerDown` decides from the position of a press whether the selection ends. The select
// tool's cell and the handles count as part of the selection's controls.
TEST_F(EditorSelectionInput, TheSelectCellKeepsTheSelectionAndAPressElsewhereDropsIt) {
    EditorScreenState& e = selectFirst();
    QWidget* cell = e.chromeState().chromeKeys().value(QStringLiteral("select-tool"));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->isVisible());
    // Positions are given in the window's coordinates, so widget points are mapped to the window,
    // and page points below go through the canvas first.
    e.pointerRouter().editorPointerDown(std::nullopt, cell->mapTo(window.get(), cell->rect().center()));
    EXPECT_TRUE(e.selection().hasItems());
    // Just outside the frame but on a handle's square: kept.
    const QRectF r = *e.selection().selectionRect();
    e.pointerRouter().editorPointerDown(9, canvas().mapTo(window.get(), toCanvas(r.topLeft() - QPointF(3, 3)).toPoint()));
    EXPECT_TRUE(e.selection().hasItems());
    // Far from the frame, its handles and the bar, so this press ends the selection.
    e.pointerRouter().editorPointerDown(9, canvas().mapTo(window.get(), toCanvas({600, 900}).toPoint()));
    EXPECT_FALSE(e.selection().hasItems());
}

// Strokes are selected by index, and another pane can shorten the list at any time. Rotating and
// deleting must therefore pass over indices that no longer exist.
TEST_F(EditorSelectionInput, OperationsSkipStrokesThatAnotherPaneRemoved) {
    EditorScreenState& e = selectFirst();
    e.selection().select({0, 1}, {});
    // Another pane of the same notebook took the last stroke away.
    page()->ink.removeLast();
    // Read before the turn, as the point the selection is rotated about.
    const QPointF centre = e.selection().selectionRect()->center();
    e.selection().beginRotation({0, 0});
    // Half a turn takes a point p to twice the centre minus p, so (100, 100) gives the expected
    // values below.
    e.selection().rotateSelection(std::numbers::pi);
    EXPECT_NEAR(page()->ink[0]->points.first().x(), 2 * centre.x() - 100, 1e-9);
    EXPECT_NEAR(page()->ink[0]->points.first().y(), 2 * centre.y() - 100, 1e-9);
    EXPECT_TRUE(e.selection().deleteSelection());
    EXPECT_TRUE(page()->ink.isEmpty());
    // The shared-page refresh drops the selection altogether.
    e.selection().select({3}, {});
    e.refreshSharedPage();
    EXPECT_TRUE(e.selection().selectedInks().isEmpty());
}

// Uses its own setup because `selectFirst` completes its lasso in one go, while this test has to
// look in the middle of one.
TEST_F(EditorSelectionInput, AMouseLassoIsSolidWhileDrawnAndDashedAfterTheLift) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    page()->ink = {std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 250}}, 0xFF000000, 3)};
    e.setState([&] { e.tools().setTool(Tool::select); });
    series::testing::PointerScript& mouse = script();
    // The last point stops 10 short of the first, so the loop is left slightly open for the lift
    // to close.
    const QList<QPointF> corners{{80, 80}, {320, 80}, {320, 280}, {80, 280}, {80, 90}};
    mouse.mousePress(toCanvas(corners.first()));
    for (const QPointF& p : corners) {
        mouse.wait(16);
        mouse.mouseMove(toCanvas(p));
        // Painting into an image makes the canvas draw now, without waiting for the event loop, so
        // the path is drawn at each stage of the lasso.
        QImage frame(canvas().size(), QImage::Format_ARGB32_Premultiplied);
        canvas().render(&frame);
    }
    EXPECT_TRUE(e.selection().lassoPathCache().solid()) << "solid while drawn";
    mouse.mouseRelease(toCanvas(corners.last()));
    // Lets work queued by the release run before the canvas is painted again and the dashed state
    // is checked.
    QCoreApplication::processEvents();
    QImage frame(canvas().size(), QImage::Format_ARGB32_Premultiplied);
    canvas().render(&frame);
    EXPECT_EQ(e.selection().selectedInks(), QSet<int>{0});
    EXPECT_FALSE(e.selection().lassoPathCache().solid()) << "dashed once the lasso is lifted";
}
