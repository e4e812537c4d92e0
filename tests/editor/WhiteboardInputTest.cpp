// The whiteboard's input: pen and highlighter strokes, erasing, pinch and wheel zoom, the
// shape hold, the layer rules and reading mode.

#include "WhiteboardFixture.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <cmath>

namespace notes::testing {
namespace {

using Whiteboard = WhiteboardFixture;

TEST_F(Whiteboard, StartsWithTheBoardsDefaults) {
    open();
    EXPECT_EQ(board().boardOrigin, QPointF(40, 100));
    EXPECT_EQ(board().boardScale, 1.0);
    EXPECT_EQ(board().strokeWidth, 3.0);
    EXPECT_EQ(board().strokeColor, 0xFF202C32u);
    EXPECT_EQ(board().boardTool, BoardTool::pen);
    EXPECT_EQ(board().boardFilter.lag(), 0.35);
    EXPECT_EQ(board().world(QPointF(140, 300)), QPointF(100, 200));
}

// Real tablet input through the canvas: the pen writes a ballpoint stroke, the
// highlighter a marker six times as wide, each saved at once.
TEST_F(Whiteboard, PenAndHighlighterWriteStrokesThatSave) {
    open();
    for (const BoardTool tool : {BoardTool::pen, BoardTool::marker}) {
        board().chooseTool(tool);
        script().penDown(QPointF(100, 200));
        for (int i = 1; i <= 10; ++i) {
            script().wait(8);
            script().penMove(QPointF(100 + 10 * i, 200 + 3 * i));
        }
        script().wait(8);
        script().penUp(QPointF(200, 230));
    }
    ASSERT_EQ(page().ink.size(), 2);
    const InkPtr pen = page().ink[0];
    const InkPtr marker = page().ink[1];
    EXPECT_EQ(pen->penStyle(), u"ballpoint"_qs);
    EXPECT_EQ(pen->width(), 3.0);
    EXPECT_FALSE(pen->marker());
    EXPECT_TRUE(pen->smooth());
    EXPECT_EQ(pen->color(), 0xFF202C32u);
    EXPECT_EQ(pen->points.first(), board().world(QPointF(100, 200)));
    EXPECT_GE(pen->points.size(), 5);
    EXPECT_EQ(pen->pressures.size(), pen->points.size());
    EXPECT_EQ(marker->penStyle(), u"marker"_qs);
    EXPECT_TRUE(marker->marker());
    EXPECT_EQ(marker->width(), 18.0);
    EXPECT_GT(marker->z(), pen->z());
    EXPECT_EQ(board().boardHistory().undoCount(), 2);
    EXPECT_EQ(library->saves, 2);
    EXPECT_FALSE(board().boardLiveInk);
}

// A stylus's pressure gives the width factor (0.6 around 1 for the pen, 0.15 for the
// highlighter) and the contact pressure; mouse and touch have none.
TEST_F(Whiteboard, PressureComesFromAStylusWithARange) {
    open();
    struct Case {
        Kind kind;
        double pressure, low, high;
        BoardTool tool;
        double contact, factor;
    };
    const Case cases[] = {
        {Kind::Stylus, 1.0, 0, 1, BoardTool::pen, 1.0, 1.6},
        {Kind::Stylus, 0.0, 0, 1, BoardTool::pen, 0.0, 0.4},
        {Kind::Stylus, 0.5, 0, 1, BoardTool::marker, 0.5, 1.0},
        {Kind::Stylus, 1.0, 0, 1, BoardTool::marker, 1.0, 1.15},
        {Kind::Stylus, 0.3, 1, 1, BoardTool::pen, 1.0, 1.0},
        {Kind::Touch, 0.2, 0, 1, BoardTool::pen, 1.0, 1.0},
        {Kind::Mouse, 0.0, 1, 1, BoardTool::pen, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        board().chooseTool(c.tool);
        series::PointerEvent e = event(Phase::Down, QPointF(300, 300), 7, c.kind);
        e.pressure = c.pressure;
        e.pressureMin = c.low;
        e.pressureMax = c.high;
        EXPECT_NEAR(WhiteboardScreenState::contactPressure(e), c.contact, 1e-9);
        board().start(e);
        EXPECT_NEAR(board().widthFactor, c.factor, 1e-9);
        cancel(QPointF(300, 300), 7);
    }
    EXPECT_TRUE(page().ink.isEmpty());
}

// Erasing removes every stroke the sweep touches; undo puts them back at their former
// indexes and redo takes them out again.
TEST_F(Whiteboard, EraseThenUndoPutsTheStrokesBackWhereTheyWere) {
    const QList<InkPtr> strokes{strokeAt(0, 0), strokeAt(0, 100), strokeAt(0, 200), strokeAt(0, 300), strokeAt(500, 0)};
    open(whiteboardNotebook(strokes));
    board().chooseTool(BoardTool::eraser);
    // Up across strokes 3, 2, 1 and 0 in one contact (screen = board + (40, 100)).
    drag({QPointF(50, 400), QPointF(50, 300), QPointF(50, 200), QPointF(50, 100)});
    EXPECT_EQ(page().ink, (QList<InkPtr>{strokes[4]}));
    EXPECT_EQ(board().boardHistory().undoCount(), 1);
    EXPECT_TRUE(board().pendingErasures.isEmpty());
    board().history(true);
    EXPECT_EQ(page().ink, strokes);
    board().history(false);
    EXPECT_EQ(page().ink, (QList<InkPtr>{strokes[4]}));
    board().history(true);
    EXPECT_EQ(page().ink, strokes);
    EXPECT_EQ(library->saves, 4) << "the erasure, two undos and a redo";
}

// A cancelled contact keeps neither its stroke nor its erasures and files no undo step,
// so a later undo undoes the change before it.
TEST_F(Whiteboard, ACancelledContactLeavesThePageAsBefore) {
    const InkPtr first = strokeAt(0, 0);
    open(whiteboardNotebook({first}));
    board().chooseTool(BoardTool::pen);
    drag({QPointF(100, 400), QPointF(150, 420), QPointF(200, 440)});
    ASSERT_EQ(page().ink.size(), 2);
    const QList<InkPtr> before = page().ink;
    for (const BoardTool tool : {BoardTool::eraser, BoardTool::pen}) {
        board().chooseTool(tool);
        down(QPointF(50, 100));
        moveTo(QPointF(150, 420));
        moveTo(QPointF(60, 100));
        cancel(QPointF(60, 100));
        EXPECT_EQ(page().ink, before);
        EXPECT_TRUE(board().pendingErasures.isEmpty());
        EXPECT_FALSE(board().boardLiveInk);
        EXPECT_EQ(board().boardHistory().undoCount(), 1);
    }
    board().history(true);
    EXPECT_EQ(page().ink, (QList<InkPtr>{first}));
    EXPECT_FALSE(board().boardHistory().canUndo());
}

// The undo list keeps 40 changes; a new change clears the redo list.
TEST_F(Whiteboard, FortyOneChangesLeaveFortyUndoSteps) {
    open();
    for (int i = 0; i < 41; ++i)
        drag({QPointF(100, 100 + 5 * i), QPointF(150, 100 + 5 * i), QPointF(200, 100 + 5 * i)});
    EXPECT_EQ(page().ink.size(), 41);
    EXPECT_EQ(board().boardHistory().undoCount(), 40);
    for (int i = 0; i < 40; ++i)
        board().history(true);
    EXPECT_EQ(page().ink.size(), 1) << "the oldest change can no longer be undone";
    board().history(true);
    EXPECT_EQ(page().ink.size(), 1);
    EXPECT_EQ(board().boardHistory().redoCount(), 40);
    drag({QPointF(100, 600), QPointF(200, 600)});
    EXPECT_EQ(board().boardHistory().redoCount(), 0);
    EXPECT_EQ(board().boardHistory().undoCount(), 1);
}

// A second finger while the first writes or erases drops the stroke, brings the erased
// strokes back and pinches; the finger left after the pinch does nothing until all lift.
TEST_F(Whiteboard, ASecondFingerDropsTheStrokeRestoresErasuresAndPinches) {
    const QList<InkPtr> strokes{strokeAt(0, 0), strokeAt(0, 100)};
    open(whiteboardNotebook(strokes));
    for (const BoardTool tool : {BoardTool::pen, BoardTool::eraser}) {
        board().resetZoom();
        board().chooseTool(tool);
        down(QPointF(50, 100), 1);
        moveTo(QPointF(55, 150), 1);
        moveTo(QPointF(50, 200), 1);
        if (tool == BoardTool::eraser)
            EXPECT_EQ(page().ink.size(), 0);
        else
            EXPECT_TRUE(board().boardLiveInk);
        down(QPointF(250, 200), 2);
        EXPECT_FALSE(board().boardLiveInk);
        EXPECT_EQ(page().ink, strokes);
        EXPECT_TRUE(board().pendingErasures.isEmpty());
        ASSERT_TRUE(board().pinchCenter);
        // The fingers spread to twice their distance about the same midpoint.
        const QPointF middle(150, 200);
        const QPointF underMiddle = board().world(middle);
        moveTo(QPointF(-50, 200), 1);
        moveTo(QPointF(350, 200), 2);
        EXPECT_NEAR(board().boardScale, 2.0, 1e-9);
        EXPECT_NEAR(QLineF(board().world(middle), underMiddle).length(), 0, 0.5);
        up(QPointF(350, 200), 2);
        const QPointF origin = board().boardOrigin;
        moveTo(QPointF(0, 300), 1);
        EXPECT_EQ(board().boardOrigin, origin);
        EXPECT_FALSE(board().boardLiveInk);
        up(QPointF(0, 300), 1);
        EXPECT_FALSE(board().pinchCenter);
        EXPECT_EQ(page().ink, strokes);
        EXPECT_FALSE(board().boardHistory().canUndo());
    }
    EXPECT_EQ(library->saves, 0);
}

// Pinch and wheel stay within 10 % to 800 %, with the board point under the fingers or
// the pointer kept in place.
TEST_F(Whiteboard, PinchAndWheelZoomStayWithinTheirRangeAboutThePointer) {
    open();
    board().chooseTool(BoardTool::hand);
    for (const double spread : {100.0, 0.01}) {
        board().resetZoom();
        down(QPointF(400, 300), 1);
        down(QPointF(500, 300), 2);
        moveTo(QPointF(450 - 50 * spread, 300), 1);
        moveTo(QPointF(450 + 50 * spread, 300), 2);
        EXPECT_EQ(board().boardScale, spread > 1 ? 8.0 : 0.1);
        up(QPointF(0, 0), 1);
        up(QPointF(0, 0), 2);
    }
    struct Case {
        QPoint pixel;
        QPoint angle;
        double factor;
    };
    const Case wheels[] = {
        // Pixel deltas scroll by themselves (down: zoom out); a notch of the wheel scrolls 50 px.
        {QPoint(0, -100), QPoint(0, 0), std::exp(-0.2)},
        {QPoint(0, 50), QPoint(0, 0), std::exp(0.1)},
        {QPoint(0, 0), QPoint(0, 120), std::exp(0.1)},
        {QPoint(0, 0), QPoint(0, -240), std::exp(-0.2)},
    };
    for (const Case& c : wheels) {
        board().resetZoom();
        const QPointF at(321, 234);
        const QPointF under = board().world(at);
        QWheelEvent wheel(at, board().canvas()->mapToGlobal(at), c.pixel, c.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(board().canvas(), &wheel);
        EXPECT_NEAR(board().boardScale, c.factor, 1e-9);
        EXPECT_NEAR(QLineF(board().world(at), under).length(), 0, 0.5);
    }
    for (const double dy : {-1e6, 1e6}) {
        board().wheel(QPointF(100, 100), dy);
        EXPECT_EQ(board().boardScale, dy < 0 ? 8.0 : 0.1);
    }
}

// The hand pans by the pointer's movement; the zoom button shows the scale and resets it.
TEST_F(Whiteboard, TheHandPansAndTheZoomButtonResets) {
    open();
    board().chooseTool(BoardTool::hand);
    drag({QPointF(100, 100), QPointF(130, 90), QPointF(160, 140)});
    EXPECT_EQ(board().boardOrigin, QPointF(100, 140));
    EXPECT_TRUE(page().ink.isEmpty());
    board().wheel(QPointF(500, 300), 200);
    testing_support::drainPostedEvents();
    auto* zoom = qobject_cast<BoardChipButton*>(chrome()->control(u"whiteboard-zoom"_qs));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(), QString::number(std::lround(std::exp(-0.4) * 100)) + u"%"_qs);
    zoom->click();
    testing_support::drainPostedEvents();
    EXPECT_EQ(zoom->text(), u"100%"_qs);
    EXPECT_EQ(board().boardScale, 1.0);
    EXPECT_EQ(board().boardOrigin, QPointF(40, 100));
}

// A hidden or locked drawing layer takes no ink and loses none.
TEST_F(Whiteboard, AHiddenOrLockedLayerTakesNoInkAndLosesNone) {
    for (const bool hide : {true, false}) {
        const InkPtr stroke = strokeAt(0, 0);
        open(whiteboardNotebook({stroke}));
        DrawingLayer& layer = page().drawingLayers.first();
        (hide ? layer.visible : layer.locked) = hide ? false : true;
        board().chooseTool(BoardTool::pen);
        down(QPointF(100, 300));
        EXPECT_FALSE(board().boardLiveInk);
        moveTo(QPointF(200, 300));
        up(QPointF(200, 300));
        board().chooseTool(BoardTool::eraser);
        drag({QPointF(50, 90), QPointF(50, 110)});
        EXPECT_EQ(page().ink, QList<InkPtr>{stroke});
        EXPECT_FALSE(board().boardHistory().canUndo());
    }
}

// Holding the pen still for 500 ms on a circle turns it into a 97-point ellipse; moving
// 3 px on commits the shape and starts a stroke at the last point.
TEST_F(Whiteboard, HoldingTheDrawnCircleMakesItsShapeAndWritingGoesOn) {
    open();
    const QPointF centre(400, 300);
    QList<QPointF> circle;
    for (int i = 0; i <= 64; ++i) {
        const double angle = 2 * M_PI * i / 64;
        circle << centre + QPointF(std::cos(angle), std::sin(angle)) * 80;
    }
    down(circle.first());
    for (qsizetype i = 1; i < circle.size(); ++i)
        moveTo(circle[i]);
    ASSERT_TRUE(board().holdWaiting());
    clock.advance(499);
    EXPECT_FALSE(board().shapeHeld);
    clock.advance(1);
    ASSERT_TRUE(board().shapeHeld);
    ASSERT_TRUE(board().boardLiveInk);
    EXPECT_EQ(board().boardLiveInk->points.size(), 97);
    EXPECT_FALSE(board().boardLiveInk->smooth());
    const InkPtr shape = board().boardLiveInk;
    const QPointF rest = circle.last();
    moveTo(rest + QPointF(2, 0));
    EXPECT_EQ(board().boardLiveInk, shape) << "within 3 px the shape waits";
    moveTo(rest + QPointF(0, 3));
    ASSERT_EQ(page().ink, QList<InkPtr>{shape});
    ASSERT_TRUE(board().boardLiveInk);
    EXPECT_NE(board().boardLiveInk, shape);
    EXPECT_EQ(board().boardLiveInk->points.first(), board().world(rest));
    EXPECT_TRUE(board().boardLiveInk->smooth());
    EXPECT_FALSE(board().shapeHeld);
    up(rest + QPointF(0, 40));
    EXPECT_EQ(page().ink.size(), 2);
    EXPECT_EQ(board().boardHistory().undoCount(), 2);
}

// Reading mode leaves the hand as the tool and restores the tool after; it is refused
// while a pointer is down.
TEST_F(Whiteboard, ReadingModeHoldsTheHandAndWaitsForPointersToLift) {
    open();
    board().chooseTool(BoardTool::marker);
    down(QPointF(100, 100));
    board().toggleReadingMode();
    EXPECT_FALSE(board().readingMode);
    up(QPointF(100, 100));
    board().toggleReadingMode();
    EXPECT_TRUE(board().readingMode);
    EXPECT_EQ(board().boardTool, BoardTool::hand);
    board().chooseTool(BoardTool::pen);
    EXPECT_EQ(board().boardTool, BoardTool::hand);
    board().toggleReadingMode();
    EXPECT_FALSE(board().readingMode);
    EXPECT_EQ(board().boardTool, BoardTool::marker);
}

// The committed strokes stay in the view's raster: pen samples repaint the live stroke's
// tail only and never draw the raster again; a commit, an erasure or a pan does.
TEST_F(Whiteboard, PenSamplesRepaintTheLiveTailOverTheRetainedRaster) {
    QList<InkPtr> strokes;
    for (int i = 0; i < 50; ++i)
        strokes << strokeAt(20 * (i % 10), 40 * (i / 10));
    open(whiteboardNotebook(strokes));
    BoardCanvas* canvas = board().canvas();
    canvas->renderView();
    const int renders = canvas->rasterRenders();
    down(QPointF(300, 400));
    for (int i = 1; i <= 40; ++i) {
        moveTo(QPointF(300 + 5 * i, 400 + 3 * std::sin(i * 0.5)));
        canvas->renderView();
        const QRect tail = canvas->lastLiveUpdate();
        EXPECT_LT(tail.width(), 80);
        EXPECT_LT(tail.height(), 80);
    }
    EXPECT_EQ(canvas->rasterRenders(), renders);
    up(QPointF(500, 400));
    canvas->renderView();
    EXPECT_EQ(canvas->rasterRenders(), renders + 1);
    board().wheel(QPointF(100, 100), 10);
    canvas->renderView();
    EXPECT_EQ(canvas->rasterRenders(), renders + 2);
    // What the view shows: the committed strokes and the new one, on the board's grid.
    const QImage view = canvas->renderView();
    EXPECT_LT(qGray(view.pixel(board().boardOrigin.toPoint() + QPoint(10, 0))), 128);
}

// A pan by whole pixels moves the raster and draws the uncovered strips: the view equals
// one drawn afresh.
TEST_F(Whiteboard, APanShowsWhatAFreshDrawingShows) {
    QList<InkPtr> strokes;
    for (int i = 0; i < 60; ++i)
        strokes << std::make_shared<Ink>(QList<QPointF>{{30.0 * (i % 12), 60.0 * (i / 12)},
                                                        {30.0 * (i % 12) + 25, 60.0 * (i / 12) + 40}},
                                         0xFF2F6FD6u, 4.0);
    open(whiteboardNotebook(strokes));
    BoardCanvas* canvas = board().canvas();
    canvas->renderView();
    board().chooseTool(BoardTool::hand);
    drag({QPointF(400, 300), QPointF(437, 271), QPointF(380, 330), QPointF(450, 360)});
    const QImage panned = canvas->renderView();
    // The same view drawn from nothing: a new board at the same place.
    const QPointF origin = board().boardOrigin;
    open(whiteboardNotebook(strokes));
    board().setState([&] { board().boardOrigin = origin; });
    const QImage fresh = board().canvas()->renderView();
    ASSERT_EQ(panned.size(), fresh.size());
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            differing += qAbs(qGray(panned.pixel(x, y)) - qGray(fresh.pixel(x, y))) > 8;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace notes::testing
