// Pointer routing of the editor: finger taps, the stylus's priority over fingers, palm
// rejection, pinches and the tap anchor.

#include "EditorInputFixture.h"
#include "model/NoteText.h"

#include <QLineF>

#include <functional>

using namespace notes;
using namespace notes::testing;

namespace {

// The editor --------------------------------------------------------------------------------

class EditorRoutingTest : public EditorInputFixture {
protected:
    // Like send(), but the event itself has the position in canvas coordinates, as the
    // canvas's own listener hands it; the page part has page-box coordinates.
    void route(series::PointerEvent e, bool onPage = true) {
        // The page part keeps the event's own position, in page-box coordinates, and adds the
        // width the page is laid out at. The copy made after it gets its position from the window
        // position. Without a page part the canvas hears of a pointer beside the page.
        PagePointer page{e, canvas().layout().laidOutWidth};
        series::PointerEvent wide = e;
        wide.position = canvas().mapFrom(window.get(), e.windowPosition);
        canvas().handlers().pointer(wide, onPage ? &page : nullptr);
    }

    const PointerRouter& router() { return editor().pointerRouter(); }

    // A finger at a page point.
    void finger(Phase phase, QPointF at, double ms, qint64 pointer) {
        route(event(Kind::Touch, phase, at, ms, pointer));
    }
    // A finger at a point of the canvas (whatever the view).
    void fingerAt(Phase phase, QPointF onCanvas, double ms, qint64 pointer) {
        // The canvas point is turned into a page point with the view as it is at this moment. In a
        // pinch the view changes between the calls, so a page point worked out beforehand would
        // land elsewhere on the canvas.
        route(event(Kind::Touch, phase, canvas().toPage(onCanvas), ms, pointer));
    }

    // A stylus stroke across the page that ends at `ms` + 80.
    void writeStroke(double ms, double y = 300) {
        // Eleven samples 8 ms apart go from x 100 to x 300, the first of them the pointer-down.
        // The last move and the lift share the time ms + 80, which is the moment the tests on
        // resting pens count from. The stylus is pointer 50.
        for (int i = 0; i <= 10; ++i)
            route(event(Kind::Stylus, i == 0 ? Phase::Down : Phase::Move, QPointF(100 + 20 * i, y), ms + 8 * i, 50));
        route(event(Kind::Stylus, Phase::Up, QPointF(300, y), ms + 80, 50));
    }

    // A tap of `count` fingers landing 40 ms apart from `ms`, all lifted by `ms` + 300.
    void fingerTap(int count, double ms, qint64 firstPointer = 10) {
        // The fingers stand 60 units apart and lift 30 ms after each other. With four of them the
        // last lands at ms + 120 and lifts at ms + 290. Their pointers count up from firstPointer,
        // so a test can give a later tap fresh ones.
        for (int i = 0; i < count; ++i)
            finger(Phase::Down, QPointF(200 + 60 * i, 600), ms + 40 * i, firstPointer + i);
        for (int i = 0; i < count; ++i)
            finger(Phase::Up, QPointF(200 + 60 * i, 600), ms + 200 + 30 * i, firstPointer + i);
    }

    // The horizontal scale of the view transform, which is 1 when the view is at rest.
    double zoom() const { return editors.back()->viewport().viewTransform()->value().m11(); }
};

TEST_F(EditorRoutingTest, TwoFingerTapUndoesOnceAndLeavesNoDotThreeRedoFourNothing) {
    open(blankNotebook());
    writeStroke(1000);
    writeStroke(1200, 400);
    ASSERT_EQ(page()->ink.size(), 2);
    ASSERT_EQ(editor().undoHistory().undoEntries().size(), 2);

    // With the pen chosen the first finger starts to write at 3000 and the second joins at 3040.
    // The first finger's contact has to be taken back before the undo runs; otherwise the undo
    // would remove its dot and leave both strokes.
    fingerTap(2, 3000);
    EXPECT_EQ(page()->ink.size(), 1) << "one undo, and the first finger's dot is gone";
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    EXPECT_EQ(editor().undoHistory().redoEntries().size(), 1);
    EXPECT_FALSE(editor().liveInk());
    EXPECT_FALSE(editor().pointerRouter().contactPointer());
    EXPECT_FALSE(editor().undoHistory().inkRecord()) << "the first finger's record was taken back";

    // Three fingers put the stroke back from the redo list. The fingers before the third must
    // leave no new edit, since that would empty the list they are about to use.
    fingerTap(3, 4000);
    EXPECT_EQ(page()->ink.size(), 2);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 2);
    EXPECT_TRUE(editor().undoHistory().redoEntries().isEmpty());

    // Four fingers land as two and then three on their way, so neither the undo nor the redo may
    // run before the number of fingers is settled.
    fingerTap(4, 5000);
    EXPECT_EQ(page()->ink.size(), 2);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 2);
    EXPECT_TRUE(editor().undoHistory().redoEntries().isEmpty());
    EXPECT_TRUE(router().pointerPositions().isEmpty());
    EXPECT_TRUE(router().touchPointers().isEmpty());
}

TEST_F(EditorRoutingTest, LateSecondFingerOrSlideDoesNotUndo) {
    open(blankNotebook());
    writeStroke(1000);
    ASSERT_EQ(page()->ink.size(), 1);

    // 200 ms apart.
    finger(Phase::Down, QPointF(200, 600), 3000, 10);
    // The whole gesture is over within 300 ms and neither finger moves, so the 200 ms between the
    // landings is all that sets it apart from a tap. The first finger's dot must not stay either.
    finger(Phase::Down, QPointF(300, 600), 3200, 11);
    finger(Phase::Up, QPointF(200, 600), 3250, 10);
    finger(Phase::Up, QPointF(300, 600), 3300, 11);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);

    // A 13 px slide of the second finger.
    const double px = 1.0 / canvas().layout().pageScale;
    // Dividing by the page scale makes this slide 13 canvas pixels long whatever size the page is
    // laid out at. The fingers land 50 ms apart and are up after 250 ms, so only the slide can
    // spoil the tap.
    finger(Phase::Down, QPointF(200, 600), 4000, 12);
    finger(Phase::Down, QPointF(300, 600), 4050, 13);
    finger(Phase::Move, QPointF(300 + 13 * px, 600), 4100, 13);
    finger(Phase::Up, QPointF(200, 600), 4200, 12);
    finger(Phase::Up, QPointF(300 + 13 * px, 600), 4250, 13);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    EXPECT_TRUE(editor().undoHistory().redoEntries().isEmpty());
}

TEST_F(EditorRoutingTest, FingerTapIgnoredWhileBusyOrInReadingMode) {
    open(blankNotebook());
    writeStroke(1000);
    writeStroke(1200, 400);
    // A busy editor lets the whole tap go by: neither the undo nor a dot may change the page.
    editor().setBusy(true);
    fingerTap(2, 3000);
    editor().setBusy(false);
    EXPECT_EQ(page()->ink.size(), 2);

    // Fingers that lift in reading mode undo nothing, and later taps still work.
    finger(Phase::Down, QPointF(200, 600), 4000, 20);
    finger(Phase::Down, QPointF(300, 600), 4040, 21);
    // The mode changes between the landings and the lifts, so the tap that began as an undo is
    // judged again when the fingers leave.
    editor().tools().setEditing(false);
    finger(Phase::Up, QPointF(200, 600), 4100, 20);
    finger(Phase::Up, QPointF(300, 600), 4120, 21);
    EXPECT_EQ(page()->ink.size(), 2);
    editor().tools().setEditing(true);
    // A new tap with new pointers undoes as usual, which shows that the one abandoned in reading
    // mode left no state behind.
    fingerTap(2, 5000, 30);
    EXPECT_EQ(page()->ink.size(), 1);
}

TEST_F(EditorRoutingTest, StylusTakesBackTheFingerStroke) {
    open(blankNotebook());
    writeStroke(1000);
    const QList<EditorUndoEntry> undoBefore = editor().undoHistory().undoEntries();
    // A redo entry is planted by hand. The stylus's stroke is a new edit and has to clear it,
    // which an empty list could not show.
    editor().undoHistory().setEntriesForTesting(editor().undoHistory().undoEntries(), {page()->copy()});
    const QList<EditorUndoEntry> redoBefore = editor().undoHistory().redoEntries();
    const QTransform viewBefore = editor().viewport().viewTransform()->value();

    // A finger writes...
    finger(Phase::Down, QPointF(100, 500), 3000, 10);
    for (int i = 1; i <= 5; ++i)
        finger(Phase::Move, QPointF(100 + 20 * i, 500), 3000 + 10 * i, 10);
    // The contact must be writing already; without live ink there would be nothing for the stylus
    // to take back.
    ASSERT_TRUE(editor().liveInk());
    ASSERT_EQ(editor().pointerRouter().contactPointer(), 10);

    // ...until the stylus lands: the finger's stroke is gone, the stylus writes.
    route(event(Kind::Stylus, Phase::Down, QPointF(400, 700), 3100, 50));
    EXPECT_EQ(editor().pointerRouter().contactPointer(), 50);
    EXPECT_EQ(router().stylusPointer(), 50);
    ASSERT_TRUE(editor().liveInk());
    EXPECT_EQ(editor().liveInk()->points.first(), QPointF(400, 700));
    // One entry more, not two: the finger's record is withdrawn before the stylus makes its own.
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoBefore.size() + 1) << "the stylus's own record only";
    EXPECT_TRUE(router().touchPointers().isEmpty());
    EXPECT_EQ(router().pointerPositions().keys(), QList<qint64>{50});

    // The finger neither writes, pans nor pinches any more; a second finger is a palm.
    finger(Phase::Move, QPointF(300, 500), 3110, 10);
    // This finger lands while the stylus is down, so it is a palm. Its move of 50 units would
    // pinch or pan the view if the router had taken it, or the first finger, as a touch.
    finger(Phase::Down, QPointF(600, 500), 3115, 11);
    finger(Phase::Move, QPointF(650, 550), 3120, 11);
    EXPECT_EQ(editor().viewport().viewTransform()->value(), viewBefore);
    route(event(Kind::Stylus, Phase::Move, QPointF(450, 700), 3130, 50));
    route(event(Kind::Stylus, Phase::Move, QPointF(500, 720), 3140, 50));
    finger(Phase::Up, QPointF(300, 500), 3150, 10);
    finger(Phase::Up, QPointF(650, 550), 3150, 11);
    route(event(Kind::Stylus, Phase::Up, QPointF(500, 720), 3160, 50));

    ASSERT_EQ(page()->ink.size(), 2);
    // The kept stroke begins where the stylus landed and not at (100, 500), where the finger
    // began, so none of the finger's points went into it.
    EXPECT_EQ(page()->ink.last()->points.first(), QPointF(400, 700));
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoBefore.size() + 1);
    EXPECT_TRUE(editor().undoHistory().redoEntries().isEmpty()) << "the stylus's stroke is a new edit";
    EXPECT_FALSE(router().stylusPointer());
    EXPECT_TRUE(router().pointerPositions().isEmpty());

    // The fingers pushed aside do not spoil later finger taps.
    fingerTap(2, 5000, 20);
    // The tap undoes the stylus's stroke and the first one stays. Had the pushed-aside fingers
    // still been counted, this would have been a tap of four, which does nothing.
    EXPECT_EQ(page()->ink.size(), 1);
}

TEST_F(EditorRoutingTest, PalmRejection) {
    open(blankNotebook());
    // After a stylus lift the strong mode refuses a finger for a while: at 600 ms it is refused,
    // at 700 ms accepted. The standard mode accepts one after a single millisecond. With the laser
    // on, a finger at 600 ms is accepted even in the strong mode.
    struct Case {
        const char* mode;
        double afterLiftMs;
        bool laser;
        bool rejected;
    };
    const Case cases[] = {
        {"strong", 600, false, true}, {"strong", 700, false, false}, {"standard", 1, false, false},
        {"strong", 600, true, false},
    };
    double ms = 10000;
    for (const Case& c : cases) {
        NotesAppearance::instance().palmRejection = QString::fromLatin1(c.mode);
        editor().tools().setLaserOn(c.laser);
        writeStroke(ms);
        const double lift = ms + 80;
        // The start time serves as the pointer's number, so each case has one of its own: 10000,
        // 15000 and so on. The 5000 ms between the cases keep one case's lift from counting in the
        // next.
        const qint64 pointer = qint64(ms);
        const qsizetype strokes = page()->ink.size();
        finger(Phase::Down, QPointF(500, 800), lift + c.afterLiftMs, pointer);
        // A rejected finger never enters the router's positions, so its absence there is the sign
        // of a rejection.
        EXPECT_EQ(!router().pointerPositions().contains(pointer), c.rejected) << c.mode << " " << c.afterLiftMs;
        finger(Phase::Up, QPointF(500, 800), lift + c.afterLiftMs + 20, pointer);
        EXPECT_TRUE(router().pointerPositions().isEmpty());
        if (!c.laser) {
            EXPECT_EQ(page()->ink.size(), strokes + (c.rejected ? 0 : 1)) << "an accepted finger writes a dot";
        }
        ms += 5000;
    }

    // While a stylus is down every touch is a palm, whatever the preference; with the
    // laser on none is.
    NotesAppearance::instance().palmRejection = QStringLiteral("standard");
    editor().tools().setLaserOn(false);
    // The stylus lands beside the page and is handed over without a page part. It writes nothing
    // there, yet it counts as down.
    route(event(Kind::Stylus, Phase::Down, QPointF(-20, 500), ms, 99), false);
    ASSERT_EQ(router().stylusPointer(), 99);
    series::PointerEvent touch = event(Kind::Touch, Phase::Down, QPointF(10, 10), ms);
    // The question is put to the router directly and the touch is not sent, so nothing has to be
    // lifted afterwards.
    EXPECT_TRUE(router().rejectPalm(touch));
    // A mouse is not taken for a palm even while the stylus is down.
    EXPECT_FALSE(router().rejectPalm(event(Kind::Mouse, Phase::Down, QPointF(10, 10), ms)));
    editor().tools().setLaserOn(true);
    EXPECT_FALSE(router().rejectPalm(touch));
    editor().tools().setLaserOn(false);
    route(event(Kind::Stylus, Phase::Up, QPointF(-20, 500), ms + 10, 99), false);
    EXPECT_FALSE(router().stylusPointer());
}

TEST_F(EditorRoutingTest, PinchZoomStaysWithinHalfAndFive) {
    open(blankNotebook());
    // Spread far apart: the zoom stops at 5.
    fingerAt(Phase::Down, QPointF(490, 350), 1000, 10);
    // The fingers start 20 pixels apart and end 800 apart, which would be a zoom of 40. The pinch
    // counts from the second landing, before either finger has moved.
    fingerAt(Phase::Down, QPointF(510, 350), 1020, 11);
    EXPECT_TRUE(router().viewGestures().pinched());
    fingerAt(Phase::Move, QPointF(100, 350), 1040, 10);
    fingerAt(Phase::Move, QPointF(900, 350), 1060, 11);
    EXPECT_DOUBLE_EQ(zoom(), 5.0);
    fingerAt(Phase::Up, QPointF(100, 350), 1080, 10);
    fingerAt(Phase::Up, QPointF(900, 350), 1090, 11);
    EXPECT_TRUE(page()->ink.isEmpty()) << "a pinch writes nothing";
    EXPECT_TRUE(editor().undoHistory().undoEntries().isEmpty());
    EXPECT_FALSE(router().viewGestures().pinched());

    // Pinched together: it stops at 0.5; spread again it follows the fingers.
    editor().viewport().viewTransform()->setValue(QTransform());
    fingerAt(Phase::Down, QPointF(200, 350), 2000, 12);
    // 600 pixels apart at first and 20 at the end would be a zoom of 1/30, so the lower bound
    // holds it at 0.5.
    fingerAt(Phase::Down, QPointF(800, 350), 2020, 13);
    fingerAt(Phase::Move, QPointF(490, 350), 2040, 12);
    fingerAt(Phase::Move, QPointF(510, 350), 2060, 13);
    EXPECT_DOUBLE_EQ(zoom(), 0.5);
    // Now 300 of the first 600 pixels lie between the fingers, which is 0.5 again. The zoom is
    // measured against the distance at the start and not against the point where it met the bound;
    // otherwise this spread would already have enlarged the page.
    fingerAt(Phase::Move, QPointF(350, 350), 2080, 12);
    fingerAt(Phase::Move, QPointF(650, 350), 2090, 13);
    EXPECT_NEAR(zoom(), 0.5, 1e-9);
    // Back at the starting distance the zoom is 1 again. Both fingers are 50 pixels higher than
    // where they began, so only the shift of the view is left.
    fingerAt(Phase::Move, QPointF(200, 300), 2100, 12);
    fingerAt(Phase::Move, QPointF(800, 300), 2110, 13);
    EXPECT_NEAR(zoom(), 1.0, 1e-9);
    // The pinch's midpoint moved 50 px up: so did the view.
    EXPECT_NEAR(editor().viewport().viewTransform()->value().dy(), -50, 1e-9);
    fingerAt(Phase::Up, QPointF(200, 300), 2120, 12);
    fingerAt(Phase::Up, QPointF(800, 300), 2130, 13);
}

TEST_F(EditorRoutingTest, OneFingerPansWhenItMayNotWrite) {
    open(blankNotebook());
    struct Case {
        const char* name;
        Tool tool;
        bool editing;
        bool onPage;
        bool pans;
    };
    const Case cases[] = {
        {"hand tool beside the page", Tool::hand, true, false, true},
        {"reading mode on the page", Tool::pen, false, true, true},
        {"pen beside the page", Tool::pen, true, false, false},
    };
    double ms = 1000;
    for (const Case& c : cases) {
        editor().viewport().viewTransform()->setValue(QTransform());
        editor().chooseTool(c.tool);
        editor().tools().setEditing(c.editing);
        // A point with x at -20 lies to the left of the page, which is why those cases go without
        // a page part.
        const QPointF at = c.onPage ? QPointF(400, 500) : QPointF(-20, 500);
        route(event(Kind::Touch, Phase::Down, at, ms, 10), c.onPage);
        series::PointerEvent move = event(Kind::Touch, Phase::Move, at - QPointF(0, 20), ms + 10, 10);
        // The delta is made different from the 20 units between the positions, so the expected
        // shift of -30 shows that a pan adds up the deltas.
        move.delta = QPointF(0, -30);
        route(move, c.onPage);
        // The pen beside the page does neither: it may write, so the finger is no pan, and off the
        // page it leaves no ink.
        EXPECT_EQ(router().viewGestures().panned(), c.pans) << c.name;
        route(event(Kind::Touch, Phase::Up, at - QPointF(0, 20), ms + 400, 10), c.onPage);
        // The lift comes 390 ms after the move and leaves the view exactly where the pan put it.
        EXPECT_EQ(editor().viewport().viewTransform()->value(), c.pans ? QTransform::fromTranslate(0, -30) : QTransform()) << c.name;
        EXPECT_FALSE(router().viewGestures().panned());
        ms += 1000;
    }
    editor().tools().setEditing(true);
    EXPECT_TRUE(page()->ink.isEmpty());
}

TEST_F(EditorRoutingTest, EachAcceptedPointerGetsItsOwnerAtItsDown) {
    open(blankNotebook());
    struct Case {
        const char* name;
        Kind kind;
        Tool tool;
        bool editing;
        // No value means that the pointer belongs to nobody, as with a stylus in reading mode: it
        // may neither write nor pan.
        std::optional<PointerOwner> owner;
    };
    const Case cases[] = {
        {"a pen contact", Kind::Stylus, Tool::pen, true, PointerOwner::pageContact},
        {"a finger that writes", Kind::Touch, Tool::pen, true, PointerOwner::pageContact},
        {"a finger pan of the hand tool", Kind::Touch, Tool::hand, true, PointerOwner::viewGestures},
        {"a stylus pan of the hand tool", Kind::Stylus, Tool::hand, true, PointerOwner::viewGestures},
        {"a finger in reading mode", Kind::Touch, Tool::pen, false, PointerOwner::viewGestures},
        {"a stylus in reading mode", Kind::Stylus, Tool::pen, false, std::nullopt},
    };
    double ms = 1000;
    for (const Case& c : cases) {
        editor().chooseTool(c.tool);
        editor().tools().setEditing(c.editing);
        route(event(c.kind, Phase::Down, QPointF(400, 500), ms, 10));
        // The owner is settled by the pointer-down alone, from the kind, the tool and the mode;
        // the lift releases it, so the same pointer number can serve every case.
        EXPECT_EQ(router().ownerOf(10), c.owner) << c.name;
        route(event(c.kind, Phase::Up, QPointF(400, 500), ms + 50, 10));
        EXPECT_FALSE(router().ownerOf(10)) << c.name;
        ms += 1000;
    }
    editor().tools().setEditing(true);
    editor().chooseTool(Tool::pen);
    const qsizetype strokes = page()->ink.size();

    // A second finger starts a pinch: both fingers are the view gestures' and the first
    // finger's contact is taken back.
    finger(Phase::Down, QPointF(300, 500), ms, 20);
    ASSERT_EQ(router().ownerOf(20), PointerOwner::pageContact);
    ASSERT_TRUE(editor().pointerRouter().contactPointer());
    // The second landing changes the owner of a pointer that is already down: finger 20 passes
    // from the page contact to the view gestures. Its contact and live ink have to go in the same
    // step, or the finger would go on writing while it pinches.
    finger(Phase::Down, QPointF(500, 500), ms + 20, 21);
    EXPECT_EQ(router().ownerOf(20), PointerOwner::viewGestures);
    EXPECT_EQ(router().ownerOf(21), PointerOwner::viewGestures);
    EXPECT_FALSE(editor().pointerRouter().contactPointer());
    EXPECT_FALSE(editor().liveInk());
    finger(Phase::Move, QPointF(200, 500), ms + 60, 20);
    finger(Phase::Move, QPointF(600, 500), ms + 80, 21);
    finger(Phase::Up, QPointF(200, 500), ms + 200, 20);
    finger(Phase::Up, QPointF(600, 500), ms + 220, 21);
    // The two fingers drew apart before they lifted, so they are a pinch and no two-finger tap:
    // the strokes are neither added to nor undone.
    EXPECT_EQ(page()->ink.size(), strokes);
    EXPECT_FALSE(router().ownerOf(20));
}

TEST_F(EditorRoutingTest, RestoreTapInkTakesBackTheTapsOfADoubleTap) {
    open(blankNotebook());
    writeStroke(1000);
    const QList<EditorUndoEntry> undoBefore = editor().undoHistory().undoEntries();

    // Two pen taps: both are taken back to the anchor of the first.
    route(event(Kind::Stylus, Phase::Down, QPointF(500, 500), 3000, 51));
    route(event(Kind::Stylus, Phase::Up, QPointF(500, 500), 3050, 51));
    // The first tap leaves the anchor, which holds the state from before its own dot. The second
    // tap must not replace it, or only one of the two dots could be taken back.
    ASSERT_TRUE(router().doubleTap().tapAnchor());
    route(event(Kind::Stylus, Phase::Down, QPointF(502, 501), 3150, 52));
    route(event(Kind::Stylus, Phase::Up, QPointF(502, 501), 3200, 52));
    // The written stroke and the dots of the two taps.
    ASSERT_EQ(page()->ink.size(), 3);
    editor().document().restoreTapInk(editor().pointerRouter().doubleTap());
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().undoHistory().undoEntries(), undoBefore);

    // A page copy: the page gets its ink back and the undo list its length.
    const InkPtr kept = page()->ink.first();
    // Here the anchor is a copy of the page together with the length of the undo list. The
    // checkpoint then adds an entry and the ink is cleared, so the restore has two things to put
    // right.
    editor().pointerRouter().doubleTap().anchorCopy(page()->copy(), {}, int(editor().undoHistory().undoEntries().size()));
    editor().checkpoint();
    page()->ink.clear();
    editor().document().restoreTapInk(editor().pointerRouter().doubleTap());
    ASSERT_EQ(page()->ink.size(), 1);
    // The points are compared and not the objects, since the ink comes back out of a copy of the
    // page.
    EXPECT_EQ(page()->ink.first()->points.items(), kept->points.items());
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), router().doubleTap().tapUndoLength());

    // An anchor of another page changes nothing.
    auto other = std::make_shared<NotePage>();
    // The anchor names a page that is not the one shown. Restoring it must not write over the
    // current page, so the ink cleared after it stays away.
    editor().pointerRouter().doubleTap().anchorCopy(other, {}, 0);
    page()->ink.clear();
    editor().document().restoreTapInk(editor().pointerRouter().doubleTap());
    EXPECT_TRUE(page()->ink.isEmpty());
}

// The input script drives the canvas here instead of route(), so the canvas's own listener turns
// the events into pointers. The pen writes one stroke, and two fingers 60 ms apart tap it away.
TEST_F(EditorRoutingTest, RealTouchEventsTapUndoThroughTheCanvas) {
    open(blankNotebook());
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    input.penDown(toCanvas(QPointF(100, 300)), series::testing::PenSample(0.5));
    for (int i = 1; i <= 10; ++i) {
        input.wait(8);
        input.penMove(toCanvas(QPointF(100 + 20 * i, 300)), series::testing::PenSample(0.5));
    }
    input.wait(8);
    input.penUp(toCanvas(QPointF(300, 300)), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);

    // The fingers come almost two seconds after the pen has lifted, so no mode of the palm
    // rejection can take them for a palm.
    input.setTime(3000);
    input.touchDown(1, toCanvas(QPointF(200, 600)));
    input.wait(60);
    input.touchDown(2, toCanvas(QPointF(300, 600)));
    input.wait(120);
    input.touchUp(1, toCanvas(QPointF(200, 600)));
    input.wait(20);
    input.touchUp(2, toCanvas(QPointF(300, 600)));
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_TRUE(editor().undoHistory().undoEntries().isEmpty());
    EXPECT_EQ(editor().undoHistory().redoEntries().size(), 1);
    EXPECT_TRUE(router().pointerPositions().isEmpty());
}

TEST_F(EditorRoutingTest, OnePenSampleThroughTheCanvasIsJudgedOncePerEvent) {
    open(blankNotebook());
    // A copy of the counters, because the router's own go on counting; the lambda below gives the
    // difference since this moment.
    const PointerRouter::Judgements before = router().judgements();
    auto judged = [&] {
        const PointerRouter::Judgements& now = router().judgements();
        return std::pair(now.stylusPriority - before.stylusPriority, now.palmRejection - before.palmRejection);
    };
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    input.penDown(toCanvas(QPointF(100, 300)), series::testing::PenSample(0.5));
    EXPECT_EQ(judged(), std::pair(1, 1)) << "stylus priority and palm rejection, once each";
    input.wait(8);
    input.penMove(toCanvas(QPointF(140, 300)), series::testing::PenSample(0.5));
    // The stylus's priority is settled when it lands, so a move raises only the palm count. A
    // sample that passed through the router twice would raise it by two.
    EXPECT_EQ(judged(), std::pair(1, 2)) << "a move is judged for a palm once";
    input.wait(8);
    input.penUp(toCanvas(QPointF(140, 300)), series::testing::PenSample(0));
    EXPECT_EQ(judged(), std::pair(1, 3)) << "and so is the lift";
    EXPECT_EQ(page()->ink.size(), 1) << "the sample became a stroke";
}

// What the view runs (a fling, a zoom with its indicator) stops when a pen goes down on the
// page, and the pen writes.
TEST_F(EditorRoutingTest, APenDownStopsAFlingAndAZoomAndWrites) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    const struct {
        const char* name;
        std::function<void()> start;
        // Each case brings its own way to start the movement and to tell whether it is still
        // running. The zoom counts as running while its indicator is shown, so both have to stop.
        std::function<bool()> running;
    } cases[] = {
        {"a fling", [&] { e.viewport().flingViewport(QPointF(0, -3000)); }, [&] { return e.viewport().flinging(); }},
        {"a zoom", [&] { e.viewport().animateZoom(QTransform::fromScale(1.5, 1.5)); },
         [&] { return e.viewport().zooming() || e.viewport().zoomIndicatorShown(); }},
    };
    qsizetype strokes = page()->ink.size();
    double y = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        ASSERT_TRUE(c.running());
        input.wait(400);
        // Worked out only now, because the running fling or zoom has changed the view since the
        // start of the case.
        const QPointF at = toCanvas(QPointF(100, y));
        input.penDown(at, series::testing::PenSample(0.5));
        // Checked straight after the pen lands and before it moves: the landing itself has to stop
        // the movement.
        EXPECT_FALSE(c.running());
        input.wait(8);
        input.penMove(at + QPointF(40, 0), series::testing::PenSample(0.5));
        input.wait(8);
        input.penUp(at + QPointF(40, 0), series::testing::PenSample(0));
        EXPECT_EQ(page()->ink.size(), ++strokes);
        // The next stroke goes 100 units lower, clear of this one.
        y += 100;
    }
}

TEST_F(EditorRoutingTest, APalmBesideAWritingPenIsJudgedOncePerEventThroughTheCanvas) {
    open(blankNotebook());
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    const struct {
        const char* name;
        std::function<void()> send;
        // The judgements that one step adds. A landing is judged for both, for the palm as well as
        // for the pen; a move or a lift is judged for a palm only.
        std::pair<int, int> judged;  // stylus priority, palm rejection
    } steps[] = {
        {"the pen goes down", [&] { input.penDown(toCanvas(QPointF(100, 300)), series::testing::PenSample(0.5)); }, {1, 1}},
        {"a palm lands", [&] { input.touchDown(1, toCanvas(QPointF(400, 600))); }, {1, 1}},
        {"the pen moves", [&] { input.penMove(toCanvas(QPointF(140, 300)), series::testing::PenSample(0.5)); }, {0, 1}},
        {"the palm moves", [&] { input.touchMove(1, toCanvas(QPointF(410, 610))); }, {0, 1}},
        {"the pen moves on", [&] { input.penMove(toCanvas(QPointF(180, 300)), series::testing::PenSample(0.5)); }, {0, 1}},
        {"the palm lifts", [&] { input.touchUp(1, toCanvas(QPointF(410, 610))); }, {0, 1}},
        {"the pen lifts", [&] { input.penUp(toCanvas(QPointF(180, 300)), series::testing::PenSample(0)); }, {0, 1}},
    };
    for (const auto& step : steps) {
        // Read anew before every step, so the expected numbers are those of one event and not a
        // running sum.
        const PointerRouter::Judgements before = router().judgements();
        input.wait(8);
        step.send();
        const PointerRouter::Judgements& now = router().judgements();
        EXPECT_EQ(std::pair(now.stylusPriority - before.stylusPriority, now.palmRejection - before.palmRejection),
                  step.judged)
            << step.name;
    }
    ASSERT_EQ(page()->ink.size(), 1) << "the pen wrote one stroke and the palm nothing";
    // The stroke starts where the pen landed, so the palm's points at (400, 600) did not mix with
    // it.
    EXPECT_EQ(page()->ink.first()->points.first(), QPointF(100, 300));
    EXPECT_TRUE(router().pointerPositions().isEmpty());
}

TEST_F(EditorRoutingTest, APointerDownOnTheSelectionsFrameIsJudgedForAPalmOnce) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    // The ink is put on the page directly, without an undo entry; its points span (100, 100) to
    // (300, 250).
    page()->ink = {std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 250}}, 0xFF000000, 3)};
    e.setState([&] { e.tools().setTool(Tool::select); });
    // The path runs around the ink at a distance of 20 to 30 units and so selects it. The call
    // gives back the time, from which the cases below count on.
    double ms = stroke(Kind::Stylus, {QPointF(80, 80), QPointF(320, 80), QPointF(320, 280), QPointF(80, 280)}, 1000);
    ASSERT_EQ(e.selection().selectedInks(), QSet<int>{0});
    const struct {
        const char* name;
        Kind kind;
        bool drags;
    } cases[] = {{"a stylus on the frame", Kind::Stylus, true},
                 {"a finger on the frame", Kind::Touch, true},
                 {"a finger while a stylus is down is a palm", Kind::Touch, false}};
    for (const auto& c : cases) {
        // Only the palm case does not drag, so it is the one that needs a stylus down beforehand,
        // at (500, 600), well away from the selection.
        const bool stylusDown = !c.drags;
        if (stylusDown)
            route(event(Kind::Stylus, Phase::Down, {500, 600}, ms += 100, 60));
        // Taken after the stylus has landed, so that its own judgement is not counted as the
        // finger's.
        const int before = router().judgements().palmRejection;
        // (200, 175) is the middle of the ink's bounds, so the pointer lands inside the selection.
        // The check of the selection's frame and the normal routing must share one judgement;
        // asking in both places would count two.
        route(event(c.kind, Phase::Down, {200, 175}, ms += 100, 7));
        EXPECT_EQ(router().judgements().palmRejection - before, 1) << c.name;
        EXPECT_EQ(e.selection().movingSelection(), c.drags) << c.name;
        route(event(c.kind, Phase::Up, {200, 175}, ms += 8, 7));
        if (stylusDown)
            route(event(Kind::Stylus, Phase::Up, {500, 600}, ms += 8, 60));
    }
}

TEST_F(EditorRoutingTest, InterruptedStylusStrokeIsCommitted) {
    open(blankNotebook());
    // Another stylus pointer lands while the first writes: the first stroke is kept.
    for (int i = 0; i <= 5; ++i)
        route(event(Kind::Stylus, i == 0 ? Phase::Down : Phase::Move, QPointF(100 + 20 * i, 300), 1000 + 8 * i, 50));
    // The first stylus has sent no lift. The new landing ends its stroke as if it had lifted, and
    // pointer 50 is dropped from the positions.
    route(event(Kind::Stylus, Phase::Down, QPointF(100, 500), 1100, 51));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink.first()->points.first(), QPointF(100, 300));
    EXPECT_EQ(editor().pointerRouter().contactPointer(), 51);
    EXPECT_EQ(router().stylusPointer(), 51);
    EXPECT_EQ(router().pointerPositions().keys(), QList<qint64>{51});

    // The application leaving the screen ends the second one the same way.
    route(event(Kind::Stylus, Phase::Move, QPointF(200, 500), 1110, 51));
    // Leaving the screen also ends a contact for which no lift has come. Each stroke has made its
    // own undo entry, which gives the two at the end.
    editor().didChangeAppLifecycleState(series::AppLifecycleState::inactive);
    ASSERT_EQ(page()->ink.size(), 2);
    EXPECT_FALSE(editor().pointerRouter().contactPointer());
    EXPECT_FALSE(router().stylusPointer());
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 2);
}

TEST_F(EditorRoutingTest, DoubleTapZoomWaitsForThePenToRest) {
    open(blankNotebook());
    writeStroke(1000);  // lifted at 1080
    editor().chooseTool(Tool::hand);
    route(event(Kind::Touch, Phase::Down, QPointF(-20, 500), 1529, 10), false);
    // The intent is judged when the finger lands, so reading it after this lift still gives the
    // judgement from 1529.
    route(event(Kind::Touch, Phase::Up, QPointF(-20, 500), 1529, 10), false);
    EXPECT_FALSE(editor().pointerRouter().writingIntent().doubleTapZoom) << "449 ms after the pen lifted";
    route(event(Kind::Touch, Phase::Down, QPointF(-20, 500), 1530, 11), false);
    // One millisecond later the rest is long enough. The hand tool and a point beside the page
    // keep ink out of the test, so only the time since the pen's lift at 1080 decides.
    EXPECT_TRUE(editor().pointerRouter().writingIntent().doubleTapZoom) << "450 ms after the pen lifted";
    route(event(Kind::Touch, Phase::Up, QPointF(-20, 500), 1540, 11), false);
}

TEST_F(EditorRoutingTest, PullOnTheLastPageShowsProgress) {
    open(blankNotebook());
    editor().chooseTool(Tool::hand);
    const QPointF start(500, 650);
    fingerAt(Phase::Down, start, 1000, 10);
    ASSERT_TRUE(router().viewGestures().pullStart());
    // The slack is the way the finger has to go before the pull begins to count, so the distances
    // below are measured from it.
    const double slack = router().viewGestures().pullSlack();
    EXPECT_GE(slack, 0.0);
    // 60 pixels beyond the slack are half a pull, so a whole one takes 120. The 130 pixels sent
    // later would be more than that, and the progress stays at 1.
    fingerAt(Phase::Move, start - QPointF(0, slack + 60), 1020, 10);
    EXPECT_NEAR(router().viewGestures().pullProgress(), 0.5, 1e-6);
    // Sideways more than upward: no pull.
    fingerAt(Phase::Move, start + QPointF(slack + 200, -(slack + 60)), 1040, 10);
    EXPECT_EQ(router().viewGestures().pullProgress(), 0.0);
    fingerAt(Phase::Move, start - QPointF(0, slack + 130), 1060, 10);
    EXPECT_EQ(router().viewGestures().pullProgress(), 1.0);
    fingerAt(Phase::Up, start - QPointF(0, slack + 130), 1300, 10);
    EXPECT_EQ(router().viewGestures().pullProgress(), 0.0);
    EXPECT_FALSE(router().viewGestures().pullStart());
    // The page is added at the lift and becomes the current one; the progress and the start of the
    // pull are cleared by then.
    EXPECT_EQ(lastNote->pages.size(), 2) << "a full pull adds a page";
    EXPECT_EQ(editor().document().index(), 1);

    // Not on the pen: a finger that writes pulls nothing.
    editor().chooseTool(Tool::pen);
    fingerAt(Phase::Down, start, 2000, 11);
    // With the pen the finger's contact is a stroke, so no pull starts even at the same spot on
    // the last page.
    EXPECT_FALSE(router().viewGestures().pullStart());
    fingerAt(Phase::Up, start, 2010, 11);
}

TEST_F(EditorRoutingTest, ThreeFingersSwipedUpwardDuplicateThePage) {
    struct Case {
        QPointF move;
        int pages;
    };
    // 70 pixels upward duplicate the page and 60 are too few. A swipe that goes 46 pixels sideways
    // while it rises 66 does not duplicate it either.
    const Case cases[] = {{{0, -70}, 2}, {{0, -60}, 1}, {{-46, -66}, 1}};
    for (const Case& c : cases) {
        open(blankNotebook());
        editor().chooseTool(Tool::hand);
        double ms = 1000;
        // The three fingers land one millisecond apart, 60 pixels from each other.
        for (qint64 finger = 20; finger < 23; ++finger)
            fingerAt(Phase::Down, QPointF(300 + 60 * (finger - 20), 500), ms++, finger);
        // The moves are dealt out finger by finger in four steps, as a hand would send them, so
        // the fingers stay together on the way up. The twelve moves take 120 ms.
        for (int step = 1; step <= 4; ++step)
            for (qint64 finger = 20; finger < 23; ++finger)
                fingerAt(Phase::Move, QPointF(300 + 60 * (finger - 20), 500) + c.move * step / 4, ms += 10, finger);
        for (qint64 finger = 20; finger < 23; ++finger)
            fingerAt(Phase::Up, QPointF(300 + 60 * (finger - 20), 500) + c.move, ms += 10, finger);
        EXPECT_EQ(lastNote->pages.size(), c.pages) << c.move.x() << " " << c.move.y();
    }
}

TEST_F(EditorRoutingTest, APinchStartedOnACoverDoesNotOpenIt) {
    const NotebookPtr note = blankNotebook();
    // The cover runs from x 200 to x 400 at y 300 and is 20 wide, so the finger at (300, 300)
    // lands on its middle.
    const InkPtr cover = std::make_shared<Ink>(QList<QPointF>{{200, 300}, {400, 300}}, 0xff000000, 20,
                                               InkOptions{.z = 700, .penStyle = u"pen"_qs, .cover = true});
    note->pages[0]->ink.append(cover);
    open(note);
    editor().chooseTool(Tool::hand);
    series::testing::PointerScript& input = script();
    input.touchDown(1, toCanvas(QPointF(300, 300)));
    input.wait(30);
    // The second finger lands far below the cover and turns the touch into a pinch. Neither finger
    // moves, so nothing but their number keeps the first from being a tap on the cover.
    input.touchDown(2, toCanvas(QPointF(300, 700)));
    input.wait(100);
    input.touchUp(1, toCanvas(QPointF(300, 300)));
    input.touchUp(2, toCanvas(QPointF(300, 700)));
    // An opening may be held back by a timer, so the time is let pass before the cover is looked
    // at; an opening that is only late would show here.
    timers.advance(1000);
    EXPECT_FALSE(cover->revealed());
}

TEST_F(EditorRoutingTest, AFingerTapOpensACoverWithTheHandToolAlone) {
    // The same tap is made with both tools on a new notebook, so the tool is all that differs.
    // With the pen the finger writes and the cover stays shut.
    for (const auto& [tool, opens] : {std::pair{Tool::hand, true}, std::pair{Tool::pen, false}}) {
        SCOPED_TRACE(toolName(tool).toStdString());
        const NotebookPtr note = blankNotebook();
        const InkPtr cover = std::make_shared<Ink>(QList<QPointF>{{200, 300}, {400, 300}}, 0xff000000, 20,
                                                   InkOptions{.z = 700, .penStyle = u"pen"_qs, .cover = true});
        note->pages[0]->ink.append(cover);
        open(note);
        editor().chooseTool(tool);
        series::testing::PointerScript& input = script();
        input.touchDown(1, toCanvas(QPointF(300, 300)));
        input.wait(30);
        input.touchUp(1, toCanvas(QPointF(300, 300)));
        // Gives a tap that waits for a possible second one the time to be settled.
        timers.advance(1000);
        EXPECT_EQ(cover->revealed(), opens);
    }
}

TEST_F(EditorRoutingTest, ADoubleTapOfTheFingerZoomsWithoutLeavingDots) {
    open(blankNotebook());
    writeStroke(1000);
    series::testing::PointerScript& input = script();
    input.setTime(5000);
    // Both taps use this one point, each 40 ms long with 120 ms between them, and so make a double
    // tap.
    const QPointF at = toCanvas(QPointF(500, 600));
    input.tap(series::testing::PointerScript::Kind::Touch, at, 40);
    input.wait(120);
    input.tap(series::testing::PointerScript::Kind::Touch, at, 40);
    timers.advance(1000);
    EXPECT_EQ(page()->ink.size(), 1) << "the taps' dots are taken back";
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    // The anchor is used up with the zoom; if it stayed, a later restore would go back to a page
    // long out of date.
    EXPECT_FALSE(router().doubleTap().tapAnchor());
    // The zoom animates toward twice the fitted scale.
    ASSERT_TRUE(editor().viewport().zoomTween());
    // The second part of the tween is its target, so the test need not wait until the zoom has
    // run.
    EXPECT_DOUBLE_EQ(editor().viewport().zoomTween()->second.m11(), 2.0);
}

TEST_F(EditorRoutingTest, UndoAfterADoubleTapZoomStepsBackTheStrokeBeforeIt) {
    open(blankNotebook());
    writeStroke(1000);
    const QList<QPointF> written = page()->ink.first()->points.items();
    series::testing::PointerScript& input = script();
    input.setTime(5000);
    const QPointF at = toCanvas(QPointF(500, 600));
    input.tap(series::testing::PointerScript::Kind::Touch, at, 40);
    input.wait(120);
    input.tap(series::testing::PointerScript::Kind::Touch, at, 40);
    timers.advance(1000);
    ASSERT_TRUE(editor().viewport().zoomTween());

    // True steps back and false steps forward. A dot left behind in the undo list would be undone
    // here first, and the stroke would still be on the page.
    editor().history(true);
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_FALSE(editor().undoHistory().canUndo());
    EXPECT_EQ(editor().undoHistory().redoEntries().size(), 1);
    editor().history(false);
    // The redo brings back the stroke that was written before the zoom, compared by its points
    // because it may be another object.
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink.first()->points.items(), written);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    EXPECT_FALSE(editor().undoHistory().canRedo());
}

// A stroke tool's pointer-down anchors the double tap (the page as it was, for the dots a
// zooming double tap takes back) only where a double tap could zoom: once the pen has
// rested, or within the tap sequence of a tap that could.
TEST_F(EditorRoutingTest, APenDotAnchorsTheDoubleTapOnlyWhereADoubleTapCouldZoom) {
    open(blankNotebook());
    writeStroke(1000);  // lifted at 1080
    // A pen tap of 50 ms, always at the same point. The anchor is set, or not, at its
    // pointer-down.
    auto dot = [&](double ms, qint64 pointer) {
        route(event(Kind::Stylus, Phase::Down, QPointF(500, 500), ms, pointer));
        route(event(Kind::Stylus, Phase::Up, QPointF(500, 500), ms + 50, pointer));
    };
    // 449 ms after the lift and outside any tap sequence: no double tap zooms from here.
    dot(1529, 51);
    // The dot itself is still written; it is only the anchor, and with it the way back, that is
    // missing.
    EXPECT_FALSE(router().doubleTap().tapAnchor());
    EXPECT_FALSE(router().writingIntent().doubleTapZoom);
    ASSERT_EQ(page()->ink.size(), 2);

    // Rested: the dot anchors.
    dot(3000, 52);
    ASSERT_TRUE(router().doubleTap().tapAnchor());
    EXPECT_TRUE(router().writingIntent().doubleTapZoom);
    // Its anchor ran out: a dot that pairs with it (its tap sequence) anchors again, so the
    // double tap takes back that dot alone.
    editor().pointerRouter().doubleTap().forget();
    const QList<EditorUndoEntry> undoBefore = editor().undoHistory().undoEntries();
    // This dot lands 100 ms after the lift of the one before. The pen has not rested for 450 ms,
    // so the anchor it gets can only come from the tap sequence.
    dot(3150, 53);
    ASSERT_TRUE(router().doubleTap().tapAnchor());
    // The stroke and three dots. The restore takes back the last dot and no other, since the
    // anchor was renewed just before it.
    ASSERT_EQ(page()->ink.size(), 4);
    editor().document().restoreTapInk(editor().pointerRouter().doubleTap());
    EXPECT_EQ(page()->ink.size(), 3);
    EXPECT_EQ(editor().undoHistory().undoEntries(), undoBefore);
}

}  // namespace

TEST_F(EditorRoutingTest, AnotherPointerNeverReachesTheContactAndASecondFingerCancelsIt) {
    const struct {
        const char* name;
        Tool tool;
        bool erases;
    } cases[] = {{"a pen", Tool::pen, false}, {"the marker", Tool::marker, false}, {"the eraser", Tool::eraser, true}};
    // The page's strokes by what they are (a stroke the eraser cut and the record put
    // back may be another object with the same points).
    auto strokes = [&] {
        QList<QList<QPointF>> points;
        for (const InkPtr& ink : page()->ink)
            points.append(ink->points.items());
        return points;
    };
    for (const auto& c : cases) {
        open(blankNotebook());
        writeStroke(1000, 300);
        writeStroke(1200, 400);
        editor().tools().setTool(c.tool);
        // The planted redo entry makes the comparison of both lists mean something: a contact that
        // begins as a new edit could clear it, and the cancel has to bring it back.
        editor().undoHistory().setEntriesForTesting(editor().undoHistory().undoEntries(), {page()->copy()});
        const QList<QList<QPointF>> inkBefore = strokes();
        const QList<EditorUndoEntry> undoBefore = editor().undoHistory().undoEntries();
        const QList<EditorUndoEntry> redoBefore = editor().undoHistory().redoEntries();

        // A finger writes (or erases) across the first stroke.
        finger(Phase::Down, QPointF(120, 280), 3000, 10);
        // The finger goes from (120, 280) to (140, 320) and so crosses the first stroke at y 300.
        for (int i = 1; i <= 4; ++i)
            finger(Phase::Move, QPointF(120 + 5 * i, 280 + 10 * i), 3000 + 10 * i, 10);
        ASSERT_EQ(router().contactPointer(), 10) << c.name;
        const QList<QList<QPointF>> inkDuring = strokes();
        // The eraser changes the page while it moves. A pen or marker stroke stays in the live ink
        // until the lift, so the page's own strokes are the same until then.
        EXPECT_EQ(inkDuring != inkBefore, c.erases) << c.name;
        // The eraser has no live ink; -1 stands for that, so its case can be compared in the same
        // way.
        const qsizetype livePoints = editor().liveInk() ? editor().liveInk()->points.size() : -1;

        // A pointer that never went down moves across the second stroke: the contact never
        // sees it.
        for (int i = 0; i <= 4; ++i)
            route(event(Kind::Mouse, Phase::Move, QPointF(200, 380 + 10 * i), 3050 + 5 * i, 77));
        // The mouse passes y 400 at x 200, right over the second stroke. If its moves reached the
        // contact, the eraser would cut that stroke and the pens would gain live points.
        EXPECT_EQ(strokes(), inkDuring) << c.name;
        EXPECT_EQ(editor().liveInk() ? editor().liveInk()->points.size() : -1, livePoints) << c.name;
        EXPECT_EQ(router().contactPointer(), 10) << c.name;

        // A second finger cancels the contact: the page and both undo lists are as they were.
        finger(Phase::Down, QPointF(600, 600), 3100, 11);
        EXPECT_FALSE(router().contactPointer()) << c.name;
        EXPECT_FALSE(router().contact()) << c.name;
        EXPECT_FALSE(editor().liveInk()) << c.name;
        // For the eraser this means that the stroke it cut is whole again.
        EXPECT_EQ(strokes(), inkBefore) << c.name;
        EXPECT_EQ(editor().undoHistory().undoEntries(), undoBefore) << c.name;
        EXPECT_EQ(editor().undoHistory().redoEntries(), redoBefore) << c.name;
        finger(Phase::Up, QPointF(600, 600), 3200, 11);
        // The first finger lifts after its contact is gone. A lift that still finished a stroke,
        // or a pair taken for a two-finger tap, would change the ink compared next.
        finger(Phase::Up, QPointF(140, 320), 3210, 10);
        EXPECT_EQ(strokes(), inkBefore) << c.name << ": the lifts add nothing";
    }
}

namespace {

// The page's strokes by their points, and the undo lists, before and after a contact.
struct PageState {
    // Points and not pointers, because a restored stroke may be a new object that looks the same.
    QList<QList<QPointF>> strokes{};
    QList<EditorUndoEntry> undo{};
    QList<EditorUndoEntry> redo{};
    // Compares all three lists, so one check covers the ink, the undo entries and the redo
    // entries.
    bool operator==(const PageState&) const = default;
};

// Takes the state by value, so later edits of the page do not reach it. The undo entries of two
// states are equal only if they are the same entries in the same order.
PageState pageState(EditorScreenState& editor) {
    PageState state{.undo = editor.undoHistory().undoEntries(), .redo = editor.undoHistory().redoEntries()};
    for (const InkPtr& ink : editor.page()->ink)
        state.strokes.append(ink->points.items());
    return state;
}

}  // namespace

TEST_F(EditorRoutingTest, ACancelKeepsOnlyAStylusStrokeThatTravelledAndOtherwiseLeavesThePageAsItWas) {
    const struct {
        const char* name;
        Kind kind;
        Tool tool;
        QList<QPointF> path;
        // Only a stylus stroke that has moved is worth keeping when the system cancels the
        // pointer. A dot may be the start of something else, and a finger or mouse stroke goes
        // whatever its length.
        bool kept;
    } cases[] = {
        {"a stylus stroke that travelled", Kind::Stylus, Tool::pen, {{100, 500}, {140, 500}, {180, 520}}, true},
        {"a stylus dot", Kind::Stylus, Tool::pen, {{100, 500}}, false},
        {"a finger stroke", Kind::Touch, Tool::pen, {{100, 500}, {140, 500}, {180, 520}}, false},
        {"a mouse stroke of the marker", Kind::Mouse, Tool::marker, {{100, 500}, {140, 500}, {180, 520}}, false},
    };
    for (const auto& c : cases) {
        open(blankNotebook());
        writeStroke(1000, 300);
        // With an entry in the redo list, a cancelled contact has to leave that list alone as
        // well.
        editor().undoHistory().setEntriesForTesting(editor().undoHistory().undoEntries(), {page()->copy()});
        editor().tools().setTool(c.tool);
        const PageState before = pageState(editor());

        // The last argument ends the path with a cancel instead of a lift.
        stroke(c.kind, c.path, 3000, 8, 7, 0.5, /*cancel=*/true);
        EXPECT_FALSE(router().contactPointer()) << c.name;
        EXPECT_FALSE(router().contact()) << c.name;
        EXPECT_FALSE(editor().liveInk()) << c.name;
        // An open record would be taken for the next contact's own, so a cancel has to close it in
        // every case.
        EXPECT_FALSE(editor().undoHistory().inkRecord()) << c.name;
        const PageState after = pageState(editor());
        if (c.kept) {
            ASSERT_EQ(after.strokes.size(), before.strokes.size() + 1) << c.name;
            // The new stroke is last in the list and is known by its first point, where the
            // pointer landed.
            EXPECT_EQ(after.strokes.last().first(), c.path.first()) << c.name;
            EXPECT_EQ(after.undo.size(), before.undo.size() + 1) << c.name;
        } else {
            EXPECT_TRUE(after == before) << c.name << ": the page and both undo lists as they were";
        }
    }
}

TEST_F(EditorRoutingTest, AContactHeldWhenTheApplicationLeavesIsFinishedOrCancelled) {
    const struct {
        const char* name;
        Kind kind;
        Tool tool;
        bool kept;
    } cases[] = {
        {"a stylus stroke is finished as if lifted", Kind::Stylus, Tool::pen, true},
        {"a finger stroke is cancelled", Kind::Touch, Tool::pen, false},
        {"a mouse stroke is cancelled", Kind::Mouse, Tool::cover, false},
        {"a finger's eraser puts back what it took", Kind::Touch, Tool::eraser, false},
    };
    for (const auto& c : cases) {
        open(blankNotebook());
        writeStroke(1000, 300);
        editor().undoHistory().setEntriesForTesting(editor().undoHistory().undoEntries(), {page()->copy()});
        editor().tools().setTool(c.tool);
        const PageState before = pageState(editor());

        // Down and moves across the stroke, then the application leaves the front.
        route(event(c.kind, Phase::Down, QPointF(150, 250), 3000, 7));
        // At x 150 the pointer moves from y 250 to y 370 and meets the stroke at y 300 between the
        // second and the third move.
        for (int i = 1; i <= 6; ++i)
            route(event(c.kind, Phase::Move, QPointF(150, 250 + 20 * i), 3000 + 8 * i, 7));
        ASSERT_EQ(router().contactPointer(), 7) << c.name;
        // Makes sure that the eraser has really cut something; otherwise the page would look
        // restored without any work.
        if (c.tool == Tool::eraser) {
            ASSERT_NE(pageState(editor()).strokes, before.strokes) << c.name << ": the eraser took the stroke";
        }
        // The pointer is still down here. A stylus stroke is finished as it stands and the others
        // are withdrawn, before the application loses the front.
        editor().didChangeAppLifecycleState(series::AppLifecycleState::inactive);
        EXPECT_FALSE(router().contactPointer()) << c.name << ": no contact is left held";
        EXPECT_FALSE(router().contact()) << c.name;
        EXPECT_FALSE(editor().liveInk()) << c.name;
        EXPECT_FALSE(editor().undoHistory().inkRecord()) << c.name;
        const PageState after = pageState(editor());
        if (c.kept) {
            EXPECT_EQ(after.strokes.size(), before.strokes.size() + 1) << c.name;
            EXPECT_EQ(after.undo.size(), before.undo.size() + 1) << c.name;
        } else {
            EXPECT_TRUE(after == before) << c.name << ": the page and both undo lists as they were";
        }
        // The lift that may still come adds nothing.
        route(event(c.kind, Phase::Up, QPointF(150, 370), 3100, 7));
        // The contact has ended, so a late lift of pointer 7 finds nothing to finish: no second
        // copy of the kept stroke and no dot.
        EXPECT_TRUE(pageState(editor()) == after) << c.name;
    }
}

TEST_F(EditorRoutingTest, ClosingTheEditorEndsAHeldContactBeforeItSaves) {
    const struct {
        const char* name;
        Kind kind;
        // The count includes the stroke written beforehand: with the held one kept there are 2,
        // without it 1.
        qsizetype strokes;
    } cases[] = {{"a stylus stroke is kept", Kind::Stylus, 2}, {"a finger stroke goes", Kind::Touch, 1}};
    for (const auto& c : cases) {
        open(blankNotebook());
        writeStroke(1000, 300);
        route(event(c.kind, Phase::Down, QPointF(100, 500), 3000, 7));
        for (int i = 1; i <= 5; ++i)
            route(event(c.kind, Phase::Move, QPointF(100 + 20 * i, 500), 3000 + 8 * i, 7));
        // No lift is sent. The close has to end the contact itself, and to do it before it saves,
        // or a kept stylus stroke would be missing from what is written.
        const QFuture<bool> closed = editor().prepareToClose(true);
        ASSERT_TRUE(testing_support::waitFor(closed)) << c.name;
        EXPECT_TRUE(closed.result()) << c.name;
        EXPECT_FALSE(router().contactPointer()) << c.name;
        EXPECT_EQ(page()->ink.size(), c.strokes) << c.name;
        // An edit made by ending the contact after the save would leave the page unsaved, and this
        // check would fail.
        EXPECT_TRUE(editor().saves().allSaved()) << c.name << ": what the contact left is saved";
    }
}

TEST_F(EditorRoutingTest, ATapOnAStickyNoteOpensItAndAnyOtherContactThereIsTheToolsOwn) {
    // Paths in canvas pixels from the note's centre, with a second pointer (when `joins`)
    // landing 200 ms after the first (too late for a two-finger tap) and lifting last.
    const QList<QPointF> tap{{0, 0}, {1, 0}};
    const QList<QPointF> drag{{-30, 0}, {10, 10}, {50, 20}, {80, 30}};
    // Ends only 2 pixels from its start but has been 40 away. It is no tap, so the way travelled
    // counts and not just the distance at the lift.
    const QList<QPointF> outAndBack{{0, 0}, {20, 0}, {40, 0}, {2, 0}};
    const struct {
        const char* name;
        Kind kind;
        bool stylusOnly;
        QList<QPointF> path;
        double stepMs;
        bool joins;
        bool opens;
        qsizetype strokesAdded;
        // Whether the ink and both undo lists must be the very same as before the pointer-down; a
        // kept stroke adds an entry, so it cannot be.
        bool listsAsBefore;
        // No value leaves the view unchecked for that case.
        std::optional<bool> viewMoves;
        Phase end = Phase::Up;
    } cases[] = {
        {"a pen tap opens", Kind::Stylus, false, tap, 20, false, true, 0, true, false},
        {"a pen drag writes a stroke", Kind::Stylus, false, drag, 20, false, false, 1, false, false},
        {"a pen tap held too long writes a dot", Kind::Stylus, false, tap, 200, false, false, 1, false, false},
        {"a finger tap with stylus-only opens", Kind::Touch, true, tap, 20, false, true, 0, true, {}},
        {"a finger drag with stylus-only pans", Kind::Touch, true, drag, 20, false, false, 0, true, true},
        {"a pen stroke out and back writes", Kind::Stylus, false, outAndBack, 20, false, false, 1, false, false},
        {"a finger pan out and back is no tap", Kind::Touch, true, outAndBack, 20, false, false, 0, true, {}},
        {"a second finger makes a finger tap no tap", Kind::Touch, true, tap, 20, true, false, 0, true, {}},
        {"a second pointer makes a mouse tap no tap", Kind::Mouse, false, tap, 20, true, false, 0, false, {}},
        {"a cancelled pen stroke that travelled is kept", Kind::Stylus, false, {{0, 0}, {3, 0}, {4, 0}}, 20, false, false,
         1, false, false, Phase::Cancel},
    };
    for (const auto& c : cases) {
        open(blankNotebook());
        EditorScreenState& e = editor();
        writeStroke(1000, 600);
        // The note covers (200, 200) to (360, 360), so its centre is (280, 280). The stroke
        // written before it lies at y 600, clear of the note and of the paths.
        auto note = std::make_shared<NoteText>(QString(), 0xFF000000, 200, 200,
                                               NoteTextOptions{.z = 5, .width = 160, .height = 160, .sticky = true});
        page()->texts.append(note);
        // The redo entry shows whether opening a note counts as an edit: the list has to survive a
        // tap.
        e.undoHistory().setEntriesForTesting(e.undoHistory().undoEntries(), {page()->copy()});
        e.setStylusOnly(c.stylusOnly);
        const PageState before = pageState(e);
        const QTransform viewBefore = e.viewport().viewTransform()->value();
        const QPointF centre = toCanvas(QPointF(280, 280));

        double ms = 3000;
        route(event(c.kind, Phase::Down, canvas().toPage(centre + c.path.first()), ms, 7));
        // At 20 ms a step the tap lands at 3000 and lifts at 3040. The one held too long uses
        // steps of 200 ms and lifts at 3400, with the same movement of one pixel.
        for (const QPointF& p : c.path.mid(1))
            route(event(c.kind, Phase::Move, canvas().toPage(centre + p), ms += c.stepMs, 7));
        if (c.joins) {
            // The second pointer lands 300 pixels to the right, off the note, while the first is
            // still down. The first then lifts at 3220 and the second at 3300.
            fingerAt(Phase::Down, centre + QPointF(300, 0), 3200, 8);
            ms = 3200;
        }
        route(event(c.kind, c.end, canvas().toPage(centre + c.path.last()), ms += c.stepMs, 7));
        if (c.joins)
            fingerAt(Phase::Up, centre + QPointF(300, 0), 3300, 8);

        EXPECT_FALSE(router().contactPointer()) << c.name;
        EXPECT_FALSE(router().contact()) << c.name;
        EXPECT_EQ(e.textEdit().editedText() == note, c.opens) << c.name;
        // Opening the note also changes to the hand tool; a contact that does not open it leaves
        // the pen chosen.
        EXPECT_EQ(e.tools().tool(), c.opens ? Tool::hand : Tool::pen) << c.name;
        const PageState after = pageState(e);
        ASSERT_EQ(after.strokes.size(), before.strokes.size() + c.strokesAdded) << c.name;
        if (c.strokesAdded) {
            // The point has gone from canvas to page coordinates and may carry a rounding error,
            // so a tiny distance is allowed. It also shows that the way spent deciding between tap
            // and stroke is not cut off the stroke's beginning.
            EXPECT_LT(QLineF(page()->ink.last()->points.first(), canvas().toPage(centre + c.path.first())).length(), 1e-6)
                << c.name << ": the stroke starts where the pointer went down";
        }
        if (c.listsAsBefore) {
            EXPECT_TRUE(after == before) << c.name << ": the page and both undo lists as before the pointer-down";
        }
        if (c.viewMoves) {
            EXPECT_EQ(e.viewport().viewTransform()->value() != viewBefore, *c.viewMoves) << c.name;
        }
    }
}
