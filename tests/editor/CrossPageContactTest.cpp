// Writing over the strip of pages: a stroke over a page border leaves one piece per page and
// one undo step, a pen on a neighbouring page writes there, and the shape hold (on one page
// and over two). Real tablet events through the canvas; the hold's rest clock is moved by
// hand.

#include "EditorInputFixture.h"

#include "editor/EditorHandwriting.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorHistory.h"
#include "editor/InkContact.h"
#include "editor/ShapeHold.h"
#include "model/AppClock.h"
#include "support/ManualAppClock.h"

#include <QLineF>

#include <cmath>

namespace notes::testing {
namespace {

// Gives the tests strokes in page units over a strip of pages. The helpers turn them into canvas
// points for the pointer script, so the events take the same route through the canvas as real
// ones.
class CrossPageContactTest : public EditorInputFixture {
protected:
    // A point of page i (page units) in the canvas's coordinates, where the strip shows it.
    QPointF onPage(int i, QPointF pagePoint) {
        // The page point is scaled first, then moved by the page's place in the strip and the page
        // box's origin, and the view transform comes last. The result holds only for the layout
        // and scroll of this moment: after a resize or a page change the point has to be asked for
        // again.
        const CanvasLayout& layout = canvas().layout();
        const QRectF rect = canvas().pageRect(i);
        return canvas().viewTransform().map(layout.pageBox.topLeft() + rect.topLeft() + pagePoint * layout.pageScale);
    }

    // Opens a notebook of blank pages scrolled so that the border between pages 0 and 1
    // lies in the middle of the canvas.
    void openAtBorder(int pages = 3) {
        open(blankNotebook(pages));
        const double pitch = page()->height * canvas().layout().fitScale + 10;
        // The shift is set straight on the view transform, about half a page up, and must not make
        // page 1 current by itself: the tests count on starting from page 0 with page 1 already in
        // reach of the pen.
        editor().viewport().viewTransform()->setValue(QTransform::fromTranslate(0, -pitch / 2 + 40));
        ASSERT_FALSE(editor().viewport().settleContinuousPage());
        ASSERT_EQ(editor().document().index(), 0);
    }

    // A pen stroke through the canvas points, one sample every 8 ms.
    void penStroke(const QList<QPointF>& points, bool lift = true) {
        // These waits space the pointer events only. The rest that turns a stroke into a shape is
        // timed by the ManualAppClock, which a test has to advance itself.
        series::testing::PointerScript& input = script();
        input.wait(500);
        input.penDown(points.first());
        for (qsizetype i = 1; i < points.size(); ++i) {
            input.wait(8);
            input.penMove(points[i]);
        }
        // With `lift` false the pen stays down after the last point, so a test can look at the
        // running stroke; it then has to send the penUp itself.
        if (lift) {
            input.wait(8);
            input.penUp(points.last());
        }
    }

    // A circle of radius 150 about (400, 500) on the page, closed, in the canvas's coordinates.
    QList<QPointF> circlePath() {
        QList<QPointF> circle;
        // The last step, 48, comes back to the angle of step 0, so the 49 samples start and end at
        // (550, 500).
        for (int i = 0; i <= 48; ++i) {
            const double a = 2 * M_PI * i / 48;
            circle << toCanvas(QPointF(400 + 150 * std::cos(a), 500 + 150 * std::sin(a)));
        }
        return circle;
    }

    // Evenly spaced points with both ends included: 24 steps give 25 points, the last one exactly
    // `to`.
    static QList<QPointF> path(QPointF from, QPointF to, int steps = 24) {
        QList<QPointF> points;
        for (int i = 0; i <= steps; ++i)
            points << from + (to - from) * (double(i) / steps);
        return points;
    }
};

TEST(CrossPageGeometryTest, TheBorderPointOfASegment) {
    const QRectF rect(0, 0, 100, 200);
    struct Case {
        QPointF a, b;
        bool entering;
        QPointF edge;
    };
    // `entering` picks which crossing is wanted. From (50, 150) to (50, 250) the rectangle is left
    // at its bottom, y = 200; from (50, -50) to (50, 50) it is entered at its top, y = 0. A
    // segment without a crossing gives its end point, and one without length its only point.
    const QList<Case> cases{
        {{50, 150}, {50, 250}, false, {50, 200}},   // leaves through the bottom
        {{50, -50}, {50, 50}, true, {50, 0}},       // enters through the top
        {{90, 190}, {110, 210}, false, {100, 200}},  // through the corner
        {{50, 50}, {60, 60}, false, {60, 60}},       // never leaves: its end
        {{50, 50}, {50, 50}, true, {50, 50}},        // no length
    };
    for (const Case& c : cases) {
        const QPointF edge = CrossPageContact::edgeOnSegment(c.a, c.b, rect, c.entering);
        EXPECT_NEAR(edge.x(), c.edge.x(), 1e-9);
        EXPECT_NEAR(edge.y(), c.edge.y(), 1e-9);
    }
}

TEST(CrossPageContactViewTest, TheCloseFilesTheRecordsOfPagesStillThereAsOneStep) {
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    notebook->pages = {std::make_shared<NotePage>(), std::make_shared<NotePage>()};
    EditorHistory history;
    int closed = 0;
    CrossPageContactView view;
    view.notebook = [&] { return NotebookPtr(notebook); };
    view.history = &history;
    view.closed = [&] { ++closed; };
    CrossPageContact contact(view);

    // Nothing is open: the close does nothing.
    contact.finish();
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(history.undoEntries().isEmpty());

    // A record with one stroke added. An InkHistory on which record() was never called counts as
    // empty, which the last record below relies on.
    auto written = [](const QString& pageId) {
        auto record = std::make_shared<InkHistory>(pageId);
        record->record(0, {}, {std::make_shared<Ink>(QList<QPointF>{{1, 1}, {2, 2}}, 0xFF000000u, 2)});
        return record;
    };
    const std::shared_ptr<InkHistory> first = written(notebook->pages[0]->id);
    const std::shared_ptr<InkHistory> second = written(notebook->pages[1]->id);
    // The two records go onto the undo stack as well as into the contact, so the close has to take
    // both single entries off again and put one joint step in their place. Adding a step without
    // removing them would leave three.
    history.push(first);
    history.push(second);
    contact.setCrossPagePointerForTesting(7);
    contact.addCrossPageRecord(first);
    contact.addCrossPageRecord(second);
    // No page of the notebook has this id, so the record has nothing left to undo. Of the four
    // records added, the step keeps two.
    contact.addCrossPageRecord(written(QStringLiteral("gone")));
    contact.addCrossPageRecord(std::make_shared<InkHistory>(notebook->pages[0]->id));  // empty
    ASSERT_TRUE(contact.open());

    contact.finish();
    EXPECT_FALSE(contact.open());
    EXPECT_FALSE(contact.crossPagePointer());
    EXPECT_TRUE(contact.crossPageRecords().isEmpty());
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(history.undoEntries().size(), 1) << "the pushed records became one step";
    // get_if gives null when the entry is of another kind, and the shared pointer inside could be
    // null as well, so both are checked before the step is read.
    const auto* step = std::get_if<std::shared_ptr<MultiPageInkHistory>>(&history.undoEntries()[0]);
    ASSERT_TRUE(step && *step);
    EXPECT_EQ((*step)->pageIds(), (QSet<QString>{notebook->pages[0]->id, notebook->pages[1]->id}))
        << "a page that is gone and an empty record are left out";
    EXPECT_EQ((*step)->entries.size(), 2);
}

// A move of a stroke on the current page: inside that page (up to its edge) only the
// position is kept and the strip is never made; a move out of the page looks at the strip
// and ends the piece at the border; without the current page's rectangle the strip decides
// every move, as before.
TEST(CrossPageContactViewTest, TheStripIsLookedAtOnlyWhenAMoveLeavesTheCurrentPage) {
    struct Case {
        const char* name;
        QPointF at;
        bool rectKnown;
        bool stripLooked;
        bool routed;
    };
    // The page is 100 by 200. (99.5, 199.5) is still inside, but x = 100 already counts as
    // outside, although QRectF::contains would accept a point on the edge. The last case has the
    // same point as the first: without a rectangle the strip has to be asked, and it finds the pen
    // still on the page, so nothing is routed.
    const Case cases[] = {
        {"inside", {50, 100}, true, false, false},
        {"at the edge, inside", {99.5, 199.5}, true, false, false},
        {"on the right edge: outside", {100, 100}, true, true, true},
        {"below the page", {50, 203}, true, true, true},
        {"inside, no rectangle", {50, 100}, false, true, false},
    };
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"));
    notebook->pages = {std::make_shared<NotePage>(), std::make_shared<NotePage>()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHistory history;
        int strips = 0;
        int lifts = 0;
        CrossPageContactView view;
        // Global positions pass through unchanged, so the points of the cases are page coordinates
        // directly.
        view.toPageBox = [](QPointF global) { return std::optional<QPointF>(global); };
        view.strip = [&] {
            // Counts how often the contact asks for the strip; the count must stay at zero for a
            // move inside a known rectangle.
            ++strips;
            return PageStrip{.sizes = {QSizeF(100, 200), QSizeF(100, 200)}, .index = 0};
        };
        // Otherwise the callback stays unset, which the contact has to take as a rectangle it does
        // not know.
        if (c.rectKnown)
            view.currentPageRect = [] { return std::optional<QRectF>(QRectF(0, 0, 100, 200)); };
        view.notebook = [&] { return NotebookPtr(notebook); };
        view.page = [&] { return notebook->pages[0]; };
        view.currentIndex = [] { return 0; };
        view.routes = [] { return true; };
        view.contactPointer = [] { return std::optional<qint64>(7); };
        view.holdStroke = [] {};
        view.move = [](series::PointerEvent&, double) {};
        view.up = [&](series::PointerEvent&) { ++lifts; };
        view.liveInk = [] { return InkPtr(); };
        view.activatePage = [](int, bool) {};
        view.history = &history;
        CrossPageContact contact(view);

        series::PointerEvent move;
        // The same id that contactPointer returns, so the move belongs to the stroke being
        // written.
        move.pointer = 7;
        move.phase = series::PointerPhase::Move;
        move.screenPosition = c.at;
        EXPECT_EQ(contact.routeAcrossPages(move), c.routed);
        EXPECT_EQ(strips > 0, c.stripLooked);
        // The position is kept even when the move is not routed, because the next move may leave
        // the page and needs the start of its segment.
        EXPECT_EQ(contact.crossPageLastPosition(), std::optional<QPointF>(c.at)) << "the position is kept";
        EXPECT_EQ(lifts, c.routed ? 1 : 0) << "a piece ends at the border";
        EXPECT_EQ(contact.spansPages(), c.routed);
    }
}

TEST_F(CrossPageContactTest, AStrokeOverTheBorderLeavesAPieceOnEachPageAndOneUndoStep) {
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const NotePagePtr second = editor().note()->pages[1];
    penStroke(path(onPage(0, QPointF(400, 1000)), onPage(1, QPointF(420, 150))));
    ASSERT_EQ(first->ink.size(), 1);
    ASSERT_EQ(second->ink.size(), 1);
    // The pieces meet at the border.
    EXPECT_NEAR(first->ink[0]->points.last().y(), first->height, 2.0);
    // The second piece has to start on the top edge of its own page. Were the step not cut, it
    // would start at the first sample that happened to fall on page 1, leaving a visible gap under
    // the border.
    EXPECT_NEAR(second->ink[0]->points.first().y(), 0, 0.5);
    EXPECT_NEAR(first->ink[0]->points.last().x(), second->ink[0]->points.first().x(), 2.0);
    EXPECT_EQ(editor().document().index(), 1) << "the page the pen lifted on is current";
    EXPECT_FALSE(editor().crossPage().crossPagePointer());
    ASSERT_EQ(editor().undoHistory().undoEntries().size(), 1);

    // `true` undoes and `false` redoes. A single call has to clear both pages and a single call
    // has to bring both pieces back; with one entry per page, one of them would keep its ink.
    editor().history(true);
    EXPECT_TRUE(first->ink.isEmpty());
    EXPECT_TRUE(second->ink.isEmpty());
    editor().history(false);
    EXPECT_EQ(first->ink.size(), 1);
    EXPECT_EQ(second->ink.size(), 1);
}

// Samples well inside the first page reach no routing; the step that leaves it is cut at the
// border on the segment from the last of them.
TEST_F(CrossPageContactTest, AStepOutOfThePageIsCutOnTheSegmentFromTheLastSampleInside) {
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const NotePagePtr second = editor().note()->pages[1];
    // Ten short steps end at (300, 1100), still on page 0; the point added after them is one long
    // jump to (700, 120) on page 1, so the border is crossed between two samples far apart.
    QList<QPointF> points = path(onPage(0, QPointF(100, 950)), onPage(0, QPointF(300, 1100)), 10);
    points << onPage(1, QPointF(700, 120));
    penStroke(points);
    ASSERT_EQ(first->ink.size(), 1);
    ASSERT_EQ(second->ink.size(), 1);
    // Where the step from (300, 1100) on page 0 to (700, 120) on page 1 leaves page 0 and
    // enters page 1, in the page box's coordinates.
    const double scale = canvas().layout().pageScale;
    const QRectF page0 = canvas().pageRect(0);
    const QRectF page1 = canvas().pageRect(1);
    const QPointF from = page0.topLeft() + QPointF(300, 1100) * scale;
    const QPointF to = page1.topLeft() + QPointF(700, 120) * scale;
    // `out` and `in` are the fractions of the jump at which it reaches page 0's bottom and page
    // 1's top. With the pages' left edges in line, a border a quarter of the way down would give
    // 0.25 and an x of 300 + 0.25 * 400 = 400 page units. The division needs a step with some
    // height, which this one has.
    const double out = (page0.bottom() - from.y()) / (to.y() - from.y());
    const double in = (page1.top() - from.y()) / (to.y() - from.y());
    // The x value shows which sample the cut was measured from. Starting from an older one, such
    // as (100, 950), would tilt the segment and move the crossing sideways, while the y at the
    // border would look just as right.
    EXPECT_NEAR(first->ink[0]->points.last().x(), (from.x() + (to.x() - from.x()) * out - page0.left()) / scale, 2.0);
    EXPECT_NEAR(second->ink[0]->points.first().x(), (from.x() + (to.x() - from.x()) * in - page1.left()) / scale, 2.0);
    EXPECT_NEAR(second->ink[0]->points.first().y(), 0, 0.5);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
}

// A window narrowed while the pen writes lays the pages out smaller: a step onto the next page,
// still within where the first page lay at the pen-down, crosses as any other.
TEST_F(CrossPageContactTest, AStrokeCrossesThePagesAsTheyAreLaidOutAfterAResizeMidStroke) {
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const NotePagePtr second = editor().note()->pages[1];
    const double fitBefore = canvas().layout().fitScale;
    penStroke(path(onPage(0, QPointF(400, 900)), onPage(0, QPointF(400, 1000)), 6), false);
    // The pen is still down here. The events have to be processed before the next onPage() call,
    // which would otherwise read the old layout.
    editor().setGeometry(QRect(0, 0, 1000, 520));
    QCoreApplication::processEvents();
    ASSERT_LT(canvas().layout().fitScale, fitBefore * 0.9) << "the pages are laid out smaller";
    // The target on the next page lies inside the first page's box as it was laid out before.
    const QPointF target = onPage(1, QPointF(400, 100));
    const QPointF firstTop = onPage(0, QPointF(0, 0));
    // This makes the case meaningful: a contact that kept the rectangle from the pen-down would
    // take the target for a point of page 0 and never cross. If the target lay beyond the old box,
    // the test would pass even with an outdated rectangle.
    ASSERT_LT((target - firstTop).y(), first->height * fitBefore * editor().viewport().viewTransform()->value().m22());
    series::testing::PointerScript& input = script();
    // The start is worked out anew, since page point (400, 1000) now lies elsewhere on the canvas
    // than when the first half of the stroke was sent.
    for (const QPointF p : path(onPage(0, QPointF(400, 1000)), target, 12)) {
        input.wait(8);
        input.penMove(p);
    }
    input.wait(8);
    input.penUp(target);
    ASSERT_EQ(first->ink.size(), 1);
    ASSERT_EQ(second->ink.size(), 1) << "the stroke went on onto the next page";
    EXPECT_NEAR(second->ink[0]->points.first().y(), 0, 0.5);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
}

TEST_F(CrossPageContactTest, WhileTheStrokeRunsTheContactKeepsItsPiecesAndRecordsUntilTheLift) {
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const QList<QPointF> points = path(onPage(0, QPointF(400, 1000)), onPage(1, QPointF(420, 150)));
    penStroke(points, false);
    // A reference, so the checks after the lift read the same contact once it has closed.
    const CrossPageContact& contact = editor().crossPage();
    ASSERT_TRUE(contact.crossPagePointer());
    EXPECT_TRUE(contact.open());
    EXPECT_TRUE(contact.spansPages());
    EXPECT_FALSE(contact.routingGuard()) << "the flags hold for one routed move only";
    EXPECT_FALSE(contact.crossRouting());
    EXPECT_TRUE(contact.crossPageLastPosition());
    // Only the piece on page 0 is finished; the one on page 1 is still being written and is not
    // listed yet. The records are already two, because page 1 has its own as soon as the stroke
    // goes on there.
    ASSERT_EQ(contact.crossPagePieces().size(), 1);
    EXPECT_EQ(contact.crossPagePieces()[0].first, first);
    // The finished piece is already part of its page's ink before the lift, so the page shows it
    // while the pen writes on the next one.
    EXPECT_TRUE(first->ink.contains(contact.crossPagePieces()[0].second));
    EXPECT_EQ(contact.crossPageRecords().size(), 2) << "the record of each page the stroke wrote on";

    script().wait(8);
    script().penUp(points.last());
    EXPECT_FALSE(contact.open());
    EXPECT_FALSE(contact.crossPageLastPosition());
    EXPECT_TRUE(contact.crossPagePieces().isEmpty());
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
}

TEST_F(CrossPageContactTest, ALockedOrHiddenLayerTakesNoInkAndTheStrokeStopsAtTheBorder) {
    // Each round blocks the layers in one way only: first locked but visible, then hidden but
    // unlocked. A check that looks at just one of the two flags fails in the other round.
    for (const bool hide : {false, true}) {
        // Opens a new notebook for each round, so the counts of one stroke and one undo step do
        // not include those of the round before.
        openAtBorder();
        const NotePagePtr second = editor().note()->pages[1];
        ASSERT_FALSE(second->drawingLayers.isEmpty());
        for (DrawingLayer& layer : second->drawingLayers) {
            layer.locked = !hide;
            layer.visible = !hide;
        }
        penStroke(path(onPage(0, QPointF(400, 1000)), onPage(1, QPointF(420, 150))));
        EXPECT_EQ(editor().note()->pages[0]->ink.size(), 1) << "hidden: " << hide;
        EXPECT_TRUE(second->ink.isEmpty()) << "hidden: " << hide;
        EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    }
}

TEST_F(CrossPageContactTest, APenDownOnANeighbouringPageWritesThere) {
    openAtBorder();
    const NotePagePtr second = editor().note()->pages[1];
    penStroke(path(onPage(1, QPointF(200, 100)), onPage(1, QPointF(500, 180)), 10));
    EXPECT_EQ(editor().document().index(), 1);
    ASSERT_EQ(second->ink.size(), 1);
    EXPECT_TRUE(editor().note()->pages[0]->ink.isEmpty());
    // The canvas points were worked out while page 0 was current, and the pen-down makes page 1
    // current. Comparing in page units shows that this change does not shift the stroke, neither
    // at its start nor at its end.
    EXPECT_NEAR(second->ink[0]->points.first().x(), 200, 1.0);
    EXPECT_NEAR(second->ink[0]->points.first().y(), 100, 1.0);
    EXPECT_NEAR(second->ink[0]->points.last().x(), 500, 2.0) << "the moves follow the pen";
    EXPECT_NEAR(second->ink[0]->points.last().y(), 180, 2.0);
    EXPECT_FALSE(editor().crossPage().neighbourPointer());
    // One undo takes the stroke back.
    editor().history(true);
    EXPECT_TRUE(second->ink.isEmpty());
}

TEST_F(CrossPageContactTest, TheCurrentPageIsLaidOutWhereTheCanvasShowsItAndNowhereElse) {
    open(blankNotebook(2));
    const auto sizeOf = [](const NotePagePtr& page) { return QSizeF(page->width, page->height); };
    const QSizeF first = sizeOf(editor().note()->pages[0]);
    EXPECT_EQ(editor().pointerRouter().shownPageSize(), first);
    // The rectangle starts at the page box's origin and has the page's size at the fit scale,
    // without the scroll or zoom of the view transform.
    EXPECT_EQ(editor().crossPage().currentPageRect(), QRectF(QPointF(), first * editor().viewport().fitScale()));
    // The document moves on to another page before the canvas shows it.
    editor().document().setIndex(1);
    EXPECT_FALSE(editor().pointerRouter().shownPageSize());
    EXPECT_FALSE(editor().crossPage().currentPageRect());
    editor().setState();
    EXPECT_EQ(editor().pointerRouter().shownPageSize(), sizeOf(editor().note()->pages[1]));
}

TEST_F(CrossPageContactTest, PagesDeletedMeanwhileAreDroppedAtTheClose) {
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const QList<QPointF> points = path(onPage(0, QPointF(400, 1000)), onPage(1, QPointF(420, 150)));
    penStroke(points, false);
    ASSERT_TRUE(editor().crossPage().crossPagePointer());
    // Another pane deletes the first page while the pen is still down.
    editor().note()->pages.removeAll(first);
    script().wait(8);
    script().penUp(points.last());
    ASSERT_EQ(editor().undoHistory().undoEntries().size(), 1);
    const auto* multi = std::get_if<std::shared_ptr<MultiPageInkHistory>>(&editor().undoHistory().undoEntries().last());
    ASSERT_TRUE(multi);
    EXPECT_FALSE((*multi)->pageIds().contains(first->id));
}

// --- the shape hold -------------------------------------------------------------------------

TEST(ShapeHoldShapeTest, EllipsesMoveByTheirCentreLinesStayPolygonsSnapPerVertex) {
    // Snapping to a grid of 10.
    const auto snap = [](QPointF p) { return QPointF(std::round(p.x() / 10) * 10, std::round(p.y() / 10) * 10); };
    QList<QPointF> ellipse;
    // Step 96 repeats step 0, which gives 97 points. The strokes held in the tests below have the
    // same count, and it tells them from written ones.
    for (int i = 0; i <= 96; ++i) {
        const double a = 2 * M_PI * i / 96;
        ellipse << QPointF(103 + 40 * std::cos(a), 207 + 20 * std::sin(a));
    }
    const QList<QPointF> snappedEllipse = snapHeldShape(ellipse, snap);
    ASSERT_EQ(snappedEllipse.size(), 97);
    // The centre (103, 207) snaps to (100, 210), so the points move by (-3, 3). Snapping each
    // point by itself would turn the ellipse into a staircase.
    EXPECT_NEAR(snappedEllipse[0].x() - ellipse[0].x(), -3, 1e-9) << "moved as a whole";
    EXPECT_NEAR(snappedEllipse[0].y() - ellipse[0].y(), 3, 1e-9);
    const QList<QPointF> lineShape{QPointF(3, 4), QPointF(98, 57)};
    EXPECT_EQ(snapHeldShape(lineShape, snap), lineShape) << "a line is never snapped";
    // Each corner goes to its nearest grid point: (98, 7) to (100, 10) and (51, 88) to (50, 90).
    // The first and last corner are equal and snap alike, so the outline stays closed.
    const QList<QPointF> triangle{QPointF(3, 4), QPointF(98, 7), QPointF(51, 88), QPointF(3, 4)};
    EXPECT_EQ(snapHeldShape(triangle, snap),
              (QList<QPointF>{QPointF(0, 0), QPointF(100, 10), QPointF(50, 90), QPointF(0, 0)}));
}

TEST_F(CrossPageContactTest, ARestedCircleBecomesAnEllipseAndAMovingPenNever) {
    // The clock is in place before the editor opens and the pen goes down, so the rest is timed by
    // it from the stroke's first sample.
    testing_support::ManualAppClock clock;
    open(blankNotebook(1));
    const QList<QPointF> circle = circlePath();
    penStroke(circle, false);
    ASSERT_TRUE(editor().liveInk());
    clock.advance(499);
    EXPECT_FALSE(editor().pointerRouter().inkContact()->shapeHeld());
    // Wobbling by less than 3 screen pixels still rests.
    script().wait(8);
    script().penMove(circle.last() + QPointF(1, 0));
    // 499 + 1 makes the 500 ms of rest. Had the one-pixel wobble started the wait again, only 1 ms
    // would have counted and the stroke would not be held yet.
    clock.advance(1);
    EXPECT_TRUE(editor().pointerRouter().inkContact()->shapeHeld());
    ASSERT_TRUE(editor().liveInk());
    // The pen sent about 50 samples, so 97 points can only be the ellipse that has replaced them.
    // The lift then has to file this shape, not the samples.
    EXPECT_EQ(editor().liveInk()->points.size(), 97);
    script().wait(8);
    script().penUp(circle.last());
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 97);
    EXPECT_FALSE(page()->ink[0]->smooth());

    // A pen that keeps moving never holds.
    penStroke(circle, false);
    // Ten moves of 10 pixels, 100 ms apart, last twice as long as the hold needs. Each goes beyond
    // the 3 pixels allowed, so the wait starts again and never gets past 100 ms.
    for (int step = 0; step < 10; ++step) {
        script().wait(100);
        script().penMove(circle.last() + QPointF(0, 10.0 * (step + 1)));
        clock.advance(100);
    }
    EXPECT_FALSE(editor().pointerRouter().inkContact()->shapeHeld());
    script().wait(8);
    script().penUp(circle.last());
}

// The hold lives with its stroke: a stroke lifted before its pen rested never turns into a
// shape afterwards, and the next stroke's hold waits from its own samples.
TEST_F(CrossPageContactTest, AStrokeLiftedBeforeItRestedNeverBecomesAShapeAndTheNextHoldStartsAfresh) {
    testing_support::ManualAppClock clock;
    open(blankNotebook(1));
    const QList<QPointF> circle = circlePath();
    penStroke(circle);
    // Four times the rest a hold needs: a wait that outlived its stroke would have ended by now
    // and changed the ink already on the page.
    clock.advance(2000);
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_TRUE(page()->ink[0]->smooth()) << "the stroke as written";
    EXPECT_NE(page()->ink[0]->points.size(), 97);

    penStroke(circle, false);
    const InkContact* ink = editor().pointerRouter().inkContact();
    ASSERT_TRUE(ink);
    EXPECT_FALSE(ink->shapeHeld());
    EXPECT_TRUE(ink->holdWaiting());
    ASSERT_TRUE(ink->holdAnchor());
    // The wait is anchored at the end of this stroke, within the 3 pixels that count as resting,
    // and not at a point left over from the stroke before.
    EXPECT_LT(QLineF(*ink->holdAnchor(), ink->rawPoints().last()).length(), 3);
    clock.advance(500);
    EXPECT_TRUE(editor().pointerRouter().inkContact()->shapeHeld());
    script().wait(8);
    script().penUp(circle.last());
    ASSERT_EQ(page()->ink.size(), 2);
    EXPECT_EQ(page()->ink[1]->points.size(), 97);
}

TEST_F(CrossPageContactTest, AStrokeQueuedForConversionNeverHolds) {
    // Handwriting conversion is on: every pen stroke goes to the conversion queue.
    QList<InkPtr> queued;
    EditorHandwriting::setFactory([&queued](EditorHandwriting::Callbacks) { return std::make_unique<QueueingHandwriting>(&queued); });
    testing_support::ManualAppClock clock;
    open(blankNotebook(1));
    const QList<QPointF> circle = circlePath();
    penStroke(circle, false);
    ASSERT_TRUE(editor().pointerRouter().inkContact() && editor().pointerRouter().inkContact()->convertStroke());
    clock.advance(2000);
    EXPECT_FALSE(editor().pointerRouter().inkContact()->shapeHeld()) << "the rest does not turn it into a shape";
    script().wait(8);
    script().penUp(circle.last());
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_GT(page()->ink[0]->points.size(), 40) << "the hand-drawn stroke as written";
    EXPECT_EQ(queued.size(), 1);
    // The factory is static and its lambda refers to the local `queued`, so it must not outlast
    // this test.
    EditorHandwriting::setFactory({});
}

TEST_F(CrossPageContactTest, AShapeHeldOverTwoPagesIsCutPerPageAndUndoneInOneStep) {
    testing_support::ManualAppClock clock;
    openAtBorder();
    const NotePagePtr first = editor().note()->pages[0];
    const NotePagePtr second = editor().note()->pages[1];
    // A circle around the border: from page 0 down into page 1 and back.
    QList<QPointF> circle;
    // Sine and cosine are swapped so that the circle starts at its top, (400, 982) on page 0. Its
    // lowest point is y = 1282 in page 0's units, beyond that page's bottom, and so falls on page
    // 1.
    for (int i = 0; i <= 64; ++i) {
        const double a = 2 * M_PI * i / 64;
        circle << onPage(0, QPointF(400 + 150 * std::sin(a), 1132 - 150 * std::cos(a)));
    }
    penStroke(circle, false);
    ASSERT_TRUE(editor().crossPage().crossPagePointer());
    clock.advance(500);
    EXPECT_TRUE(editor().pointerRouter().inkContact()->shapeHeld());
    script().wait(8);
    script().penUp(circle.last());
    EXPECT_FALSE(first->ink.isEmpty());
    EXPECT_FALSE(second->ink.isEmpty());
    // The shape is made from the whole stroke, so it has to be cut again at the border. A point
    // below the page's height would mean that page 0 was given a part belonging to page 1; the
    // small slack is for rounding.
    for (const InkPtr& ink : first->ink)
        for (const QPointF& p : ink->points)
            EXPECT_LE(p.y(), first->height + 1e-6);
    ASSERT_EQ(editor().undoHistory().undoEntries().size(), 1);
    editor().history(true);
    EXPECT_TRUE(first->ink.isEmpty());
    EXPECT_TRUE(second->ink.isEmpty());
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {
namespace {

TEST_F(CrossPageContactTest, AfterAnUndoOfAStrokeOverPagesTheNextStrokeStaysOnItsPage) {
    openAtBorder();
    penStroke(path(onPage(0, QPointF(400, 1000)), onPage(1, QPointF(420, 150))));
    ASSERT_EQ(editor().document().index(), 1);
    editor().history(true);
    // Taken after the undo, so that only a jump caused by the next stroke shows up in the
    // comparison.
    const QTransform view = editor().viewport().viewTransform()->value();
    series::testing::PointerScript& input = script();
    input.wait(500);
    const QList<QPointF> points = path(onPage(1, QPointF(300, 300)), onPage(1, QPointF(500, 500)), 12);
    // This stroke is drawn with the mouse, which has to stay on page 1 just as a pen would.
    // Anything left over from the stroke over two pages could carry it back to page 0 or scroll
    // the view.
    input.mousePress(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        input.wait(8);
        input.mouseMove(points[i]);
    }
    input.wait(8);
    input.mouseRelease(points.last());
    EXPECT_EQ(editor().document().index(), 1);
    EXPECT_EQ(editor().viewport().viewTransform()->value(), view);
    EXPECT_EQ(editor().note()->pages[1]->ink.size(), 1);
    EXPECT_TRUE(editor().note()->pages[0]->ink.isEmpty());
}

}  // namespace
}  // namespace notes::testing
