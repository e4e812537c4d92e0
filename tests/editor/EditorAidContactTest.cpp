// Drafting aids under the pointers: a finger holds an aid, the hand tool drags it, two
// fingers move, turn and scale it, and a pen draws over it. Real Qt touch, tablet and mouse
// events go to the canvas.

#include "EditorInputFixture.h"
#include "editor/InkContact.h"
#include "support/ManualAppClock.h"

#include <QScopeGuard>

#include "editor/EditorAids.h"
#include "editor/AidContact.h"
#include "editor/AidTrace.h"
#include "editor/EditorHandwriting.h"
#include "editor/PointerRouter.h"
#include "editor/WritingAidControls.h"
#include "design/SelectionButton.h"
#include "shell/NotesFonts.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>
#include <numbers>

using namespace notes;
using namespace notes::testing;

namespace {

class EditorAidContactTest : public EditorInputFixture {
protected:
    // A ruler of length 300 with its zero end at (200, 500): its measuring edge runs along
    // y = 500 from x = 200 to 500.
    static DraftingAid ruler() {
        DraftingAid ruler;
        ruler.id = 5;
        ruler.x = 200;
        ruler.y = 500;
        ruler.length = 300;
        return ruler;
    }
    // That ruler on a blank page, active.
    DraftingAid& placeRuler() {
        open(blankNotebook());
        page()->draftingAids = {ruler()};
        editor().aids().select(5);
        editor().setState();
        return page()->draftingAids[0];
    }
    series::testing::PointerScript& input() {
        series::testing::PointerScript& s = script();
        s.setTime(5000);
        return s;
    }
};

TEST_F(EditorAidContactTest, AFingerWithThePenHoldsTheAidWithoutMovingItOrWriting) {
    DraftingAid& ruler = placeRuler();
    series::testing::PointerScript& s = input();
    s.touchDown(1, toCanvas(QPointF(300, 520)));
    EXPECT_TRUE(editor().aidContactActive());
    s.wait(16);
    s.touchMove(1, toCanvas(QPointF(360, 580)));
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(360, 580)));
    EXPECT_EQ(QPointF(ruler.x, ruler.y), QPointF(200, 500));
    EXPECT_TRUE(page()->ink.isEmpty()) << "the finger wrote nothing";
    EXPECT_FALSE(editor().aidContactActive());
    EXPECT_TRUE(editor().pointerRouter().pointerPositions().isEmpty());

    // A finger beside the aid writes as before.
    s.wait(600);
    s.touchDown(2, toCanvas(QPointF(300, 200)));
    s.wait(16);
    s.touchMove(2, toCanvas(QPointF(360, 220)));
    s.wait(16);
    s.touchUp(2, toCanvas(QPointF(360, 220)));
    EXPECT_EQ(page()->ink.size(), 1);
}

TEST_F(EditorAidContactTest, APenDrawsOverTheAidAndTheHandDragsIt) {
    DraftingAid& ruler = placeRuler();
    series::testing::PointerScript& s = input();
    s.penDown(toCanvas(QPointF(260, 530)), series::testing::PenSample(0.5));
    for (int i = 1; i <= 5; ++i) {
        s.wait(8);
        s.penMove(toCanvas(QPointF(260 + 10 * i, 540)), series::testing::PenSample(0.5));
    }
    s.wait(8);
    s.penUp(toCanvas(QPointF(310, 540)), series::testing::PenSample(0));
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(QPointF(ruler.x, ruler.y), QPointF(200, 500));

    editor().chooseTool(Tool::hand);
    s.wait(800);
    s.mousePress(toCanvas(QPointF(300, 520)));
    s.wait(16);
    s.mouseMove(toCanvas(QPointF(340, 570)));
    s.wait(16);
    s.mouseRelease(toCanvas(QPointF(340, 570)));
    EXPECT_NEAR(ruler.x, 240, 1e-6);
    EXPECT_NEAR(ruler.y, 550, 1e-6);
    EXPECT_EQ(page()->ink.size(), 1);
}

TEST_F(EditorAidContactTest, ASecondFingerMovesTurnsAndScalesTheAid) {
    DraftingAid& ruler = placeRuler();
    series::testing::PointerScript& s = input();
    // Two fingers 100 apart along the ruler, the second then swung a quarter turn about
    // the first and moved out to 200.
    s.touchDown(1, toCanvas(QPointF(250, 520)));
    s.wait(16);
    s.touchDown(2, toCanvas(QPointF(350, 520)));
    s.wait(16);
    s.touchMove(2, toCanvas(QPointF(250, 720)));
    const double pi = std::numbers::pi;
    EXPECT_NEAR(ruler.angle, pi / 2, 1e-6);
    EXPECT_NEAR(ruler.length, 600, 1e-6);
    // The ruler turned and grew about the fingers' middle: its zero end, 100 left of the
    // first middle (300, 520) and 20 above, is now 200 above and 40 right of (250, 620).
    EXPECT_NEAR(ruler.x, 250 + 40, 1e-6);
    EXPECT_NEAR(ruler.y, 620 - 200, 1e-6);
    s.wait(16);
    s.touchUp(2, toCanvas(QPointF(250, 720)));
    // The finger left behind no longer moves it.
    s.wait(16);
    s.touchMove(1, toCanvas(QPointF(280, 560)));
    EXPECT_NEAR(ruler.x, 290, 1e-6);
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(280, 560)));
    EXPECT_FALSE(editor().aidContactActive());
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_FALSE(editor().pointerRouter().viewGestures().pinched());
}

TEST_F(EditorAidContactTest, TwoFingersNeverScaleAnAidBeyondWhatDocumentsAccept) {
    DraftingAid& ruler = placeRuler();
    series::testing::PointerScript& s = input();
    s.touchDown(1, toCanvas(QPointF(300, 520)));
    s.wait(16);
    s.touchDown(2, toCanvas(QPointF(301, 520)));
    s.wait(16);
    s.touchMove(2, toCanvas(QPointF(780, 520)));
    EXPECT_LE(ruler.length, 1132);
    s.wait(16);
    s.touchMove(2, toCanvas(QPointF(300.5, 520)));
    EXPECT_GE(ruler.length, AidContact::kMinPinchLength);
    s.wait(16);
    s.touchUp(2, toCanvas(QPointF(300.5, 520)));
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(300, 520)));
}

// An aid contact over aids of their own, without an editor.
struct AidContactHarness {
    NotePagePtr page = std::make_shared<NotePage>(NotePageOptions{.width = 1000, .height = 1000});
    int persisted = 0;
    int rebuilds = 0;
    bool strokeLive = false;
    QList<QPointF> marks;
    EditorAids aids{[this] {
        EditorAidsView v;
        v.page = [this] { return page; };
        v.viewScale = [] { return 1.0; };
        v.persist = [this](const QString&) { ++persisted; };
        return v;
    }()};

    AidContactView view() {
        AidContactView v;
        v.aids = &aids;
        v.markProtractor = [this](QPointF point) { marks << point; };
        v.rebuild = [this] { ++rebuilds; };
        v.strokeLive = [this] { return strokeLive; };
        return v;
    }
    static series::PointerEvent touch(qint64 pointer, series::PointerPhase phase) {
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = series::PointerKind::Touch;
        e.phase = phase;
        return e;
    }
};

TEST(AidContactView, ATapOnTheProtractorArcMarksItAndADragOnlyReads) {
    struct Case {
        const char* name;
        QPointF drag;
        qsizetype marks;
    };
    const QList<Case> cases{{"a tap", QPointF(), 1}, {"a drag", QPointF(0, 30), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AidContactHarness h;
        DraftingAid protractor;
        protractor.id = 2;
        protractor.kind = u"protractor"_qs;
        protractor.x = 400;
        protractor.y = 500;
        protractor.length = 150;
        h.page->draftingAids = {protractor};
        const double angle = -std::numbers::pi / 3;
        const QPointF onArc = QPointF(400, 500) + QPointF(std::cos(angle), std::sin(angle)) * 150;
        AidContact contact(h.view(), 2, false);
        EXPECT_EQ(h.aids.selectedAidId(), 2) << "the held aid becomes the active one";
        contact.measure(AidContactHarness::touch(1, series::PointerPhase::Down), onArc);
        EXPECT_TRUE(contact.measuring());
        if (!c.drag.isNull())
            contact.move(AidContactHarness::touch(1, series::PointerPhase::Move), onArc + c.drag);
        contact.end(AidContactHarness::touch(1, series::PointerPhase::Up));
        EXPECT_TRUE(contact.empty());
        ASSERT_EQ(h.marks.size(), c.marks);
        EXPECT_EQ(h.rebuilds, 1);
        if (c.marks) {
            EXPECT_NEAR(h.marks[0].x(), onArc.x(), 1e-6);
            EXPECT_NEAR(h.marks[0].y(), onArc.y(), 1e-6);
            ASSERT_TRUE(h.page->draftingAids[0].reference);
            EXPECT_NEAR(*h.page->draftingAids[0].reference, angle, 1e-9);
        } else {
            EXPECT_FALSE(h.page->draftingAids[0].reference);
        }
    }
}

TEST(AidContactView, TwoFingersMoveTheAidOnlyWhileNoStrokeIsLive) {
    for (const bool strokeLive : {false, true}) {
        SCOPED_TRACE(strokeLive);
        AidContactHarness h;
        h.strokeLive = strokeLive;
        DraftingAid ruler;
        ruler.id = 4;
        ruler.x = 300;
        ruler.y = 300;
        ruler.length = 200;
        h.page->draftingAids = {ruler};
        AidContact contact(h.view(), 4, false);
        ASSERT_TRUE(contact.down(AidContactHarness::touch(1, series::PointerPhase::Down), QPointF(320, 320)));
        ASSERT_TRUE(contact.down(AidContactHarness::touch(2, series::PointerPhase::Down), QPointF(460, 320)));
        EXPECT_EQ(contact.pointers(), (QList<qint64>{1, 2}));
        contact.move(AidContactHarness::touch(2, series::PointerPhase::Move), QPointF(480, 380));
        const DraftingAid& held = h.page->draftingAids[0];
        EXPECT_EQ(held.x != 300 || held.y != 300, !strokeLive);
        EXPECT_EQ(held.angle != 0, !strokeLive);
        contact.end(AidContactHarness::touch(2, series::PointerPhase::Up));
        contact.end(AidContactHarness::touch(1, series::PointerPhase::Up));
        EXPECT_TRUE(contact.empty());
        EXPECT_EQ(h.persisted, 2) << "every lift saves the aids";
    }
}

TEST(WritingAidControls, TheBarFloatsAboveTheAidAndStaysOnScreen) {
    struct Case {
        std::optional<QPointF> anchor;
        QRect expected;
    };
    const QSizeF editor(1000, 700);
    const QList<Case> cases{
        {QPointF(500, 400), QRect(370, 338, 260, 48)},
        {QPointF(990, 400), QRect(1000 - 268, 338, 260, 48)},  // near the right edge
        {QPointF(20, 400), QRect(8, 338, 260, 48)},
        {QPointF(500, 30), QRect(370, 20 + 70, 260, 48)},  // near the top: below the inset
        {QPointF(500, 900), QRect(370, 700 - 170, 260, 48)},
        {std::nullopt, QRect(370, 98, 260, 48)},  // no page box: (W / 2, 160)
    };
    for (const Case& c : cases)
        EXPECT_EQ(WritingAidControls::placement(c.anchor, editor, 20), c.expected);
}

// A pen dock along the top leaves the bar room below it; a dock it does not touch, or one
// standing along a side, leaves the bar where it floats.
TEST(WritingAidControls, TheBarSitsBelowAPenDockAlongTheTop) {
    struct Case {
        QPointF anchor;
        QRectF dock;
        QRect expected;
    };
    const QSizeF editor(1000, 700);
    const QRectF top(250, 57, 500, 48);
    const QList<Case> cases{
        {QPointF(500, 30), top, QRect(370, 57 + 48 + 10, 260, 48)},
        {QPointF(500, 200), top, QRect(370, 138, 260, 48)},
        {QPointF(900, 30), QRectF(250, 57, 400, 48), QRect(1000 - 268, 90, 260, 48)},
        {QPointF(100, 30), QRectF(0, 40, 48, 500), QRect(8, 90, 260, 48)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WritingAidControls::placement(c.anchor, editor, 20, c.dock), c.expected)
            << c.anchor.x() << "," << c.anchor.y();
}

// The read-out keeps its width while its digits change, even in a font whose own digits
// differ in width.
TEST(WritingAidControls, TheReadoutIsSemiBoldInTabularFigures) {
    ASSERT_TRUE(loadBundledFonts(QStringLiteral(QV_SOURCE_DIR "/assets")).contains(u"Yusei Magic"_qs));
    WritingAidControls bar({}, {}, {});
    QFont font = bar.font();
    font.setFamilies({u"Yusei Magic"_qs});
    bar.setFont(font);
    EXPECT_EQ(bar.readout()->font().weight(), QFont::DemiBold);
    const QList<std::pair<QString, QString>> cases{
        {u"3.20 cm"_qs, u"1.11 cm"_qs},
        {u"15.00 cm"_qs, u"11.71 cm"_qs},
        {u"45°"_qs, u"17°"_qs},
    };
    for (const auto& [wide, narrow] : cases) {
        SCOPED_TRACE(wide.toStdString());
        const QFontMetricsF plain(bar.readout()->font());
        ASSERT_GT(plain.horizontalAdvance(wide), plain.horizontalAdvance(narrow) + 2) << "the font's digits differ";
        bar.setContent({.readout = wide});
        const int width = bar.readout()->sizeHint().width();
        bar.setContent({.readout = narrow});
        EXPECT_EQ(bar.readout()->sizeHint().width(), width);
        EXPECT_EQ(bar.readout()->text(), narrow);
    }
}

TEST_F(EditorAidContactTest, TheBarDeletesTheActiveAidOnlyWhileNothingTouchesTheCanvas) {
    placeRuler();
    WritingAidControls* bar = editor().chromeState().aidControls();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_FALSE(bar->readout()->isVisible());
    EXPECT_FALSE(bar->resetButton()->isVisible()) << "only a protractor with a reference resets";
    QAbstractButton* remove = bar->deleteButton()->button();
    EXPECT_EQ(remove->toolTip(), u"選択中の製図道具を削除"_qs);
    EXPECT_EQ(bar->deleteButton()->drawnIcon(), u"trash"_qs);

    series::testing::PointerScript& s = input();
    s.touchDown(1, toCanvas(QPointF(300, 520)));
    EXPECT_FALSE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(page()->draftingAids.size(), 1);
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(300, 520)));
    EXPECT_TRUE(remove->isEnabled());

    // A protractor with a reference shows the reset; the bar follows the readout.
    DraftingAid protractor;
    protractor.id = 8;
    protractor.kind = u"protractor"_qs;
    protractor.reference = -1.0;
    page()->draftingAids.append(protractor);
    editor().aids().select(8);
    editor().aids().aidReadout().setValue(u"45°"_qs);
    EXPECT_TRUE(bar->resetButton()->isVisible());
    EXPECT_EQ(bar->readout()->text(), u"45°"_qs);
    bar->resetButton()->click();
    EXPECT_FALSE(page()->draftingAids.last().reference);
    EXPECT_FALSE(bar->resetButton()->isVisible());

    remove->click();
    EXPECT_EQ(page()->draftingAids.size(), 1);
    EXPECT_EQ(editor().aids().selectedAidId(), 5) << "the last aid left is selected";
    remove->click();
    EXPECT_TRUE(page()->draftingAids.isEmpty());
    EXPECT_FALSE(bar->isVisible()) << "no aid, no bar";
}

TEST_F(EditorAidContactTest, AnAidAddedWhileThePageIsUnsavedShowsItsBarWithoutARebuild) {
    open(blankNotebook());
    // The page is unsaved already: saving the added aid changes nothing the screen shows.
    editor().saves().markDirty(page()->id);
    (void)editor().persist();
    ASSERT_FALSE(editor().saves().allSaved());
    EXPECT_FALSE(editor().chromeState().aidControls());
    const int builds = editor().buildCount();

    ASSERT_TRUE(editor().aids().addWritingAid(u"ruler"_qs));
    EXPECT_EQ(editor().buildCount(), builds);
    WritingAidControls* bar = editor().chromeState().aidControls();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    const QRect placed = bar->geometry();

    // A move of the aid carries the bar along, again without a rebuild.
    editor().aids().updateAidVisuals([&] { editor().aids().activeAid()->y += 100; });
    EXPECT_EQ(editor().buildCount(), builds);
    EXPECT_GT(bar->geometry().top(), placed.top());
    editor().aids().removeActiveAid();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(editor().buildCount(), builds);
}

TEST_F(EditorAidContactTest, APenStrokeFollowsTheRulerEdgeAndReadsItsLength) {
    placeRuler();
    series::testing::PointerScript& s = input();
    auto penStroke = [&](const QList<QPointF>& points) {
        s.penDown(toCanvas(points.first()), series::testing::PenSample(0.5));
        for (qsizetype i = 1; i < points.size(); ++i) {
            s.wait(8);
            s.penMove(toCanvas(points[i]), series::testing::PenSample(0.5));
        }
        s.wait(8);
        s.penUp(toCanvas(points.last()), series::testing::PenSample(0));
        s.wait(600);
    };
    // Started just above the measuring edge: every point lies on it.
    penStroke(line(QPointF(250, 494), QPointF(350, 488), 10));
    ASSERT_EQ(page()->ink.size(), 1);
    for (const QPointF& p : page()->ink[0]->points)
        EXPECT_NEAR(p.y(), 500, 1e-6);
    const double traced = page()->ink[0]->points.last().x() - page()->ink[0]->points.first().x();
    EXPECT_EQ(editor().aids().aidReadout().value(),
              QString::number(traced / 300 * 15, 'f', 2) + u" cm"_qs);

    // A free stroke that runs into the ruler goes on along its edge; what came before stays.
    penStroke(line(QPointF(300, 300), QPointF(400, 600), 20));
    ASSERT_EQ(page()->ink.size(), 2);
    EXPECT_NEAR(page()->ink[1]->points.first().y(), 300, 1.0);
    EXPECT_NEAR(page()->ink[1]->points.last().y(), 500, 1e-6);

    // The eraser never traces.
    editor().chooseTool(Tool::eraser);
    s.penDown(toCanvas(QPointF(250, 495)), series::testing::PenSample(0.5));
    EXPECT_FALSE(editor().aids().aidTrace());
    s.wait(8);
    s.penUp(toCanvas(QPointF(250, 495)), series::testing::PenSample(0));
}

// A stroke along an aid's edge, from its start or taken up on its way, never goes to the
// handwriting conversion; a free one does.
TEST_F(EditorAidContactTest, OnlyAStrokeThatFollowsNoAidGoesToTheHandwritingConversion) {
    QList<InkPtr> queued;
    EditorHandwriting::setFactory([&](EditorHandwriting::Callbacks) { return std::make_unique<QueueingHandwriting>(&queued); });
    // The editors' queues point at the list: they go, and the factory with them, however
    // the test ends.
    const auto reset = qScopeGuard([this] {
        editors.clear();
        EditorHandwriting::setFactory({});
    });
    placeRuler();
    struct Case {
        const char* name;
        QList<QPointF> points;
        bool converted;
    };
    const QList<Case> cases{
        {"along the edge from its start", line(QPointF(250, 494), QPointF(350, 488), 10), false},
        {"free", line(QPointF(250, 200), QPointF(350, 240), 10), true},
        {"running into the ruler", line(QPointF(300, 300), QPointF(400, 600), 20), false},
    };
    series::testing::PointerScript& s = input();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queued.clear();
        s.penDown(toCanvas(c.points.first()), series::testing::PenSample(0.5));
        for (qsizetype i = 1; i < c.points.size(); ++i) {
            s.wait(8);
            s.penMove(toCanvas(c.points[i]), series::testing::PenSample(0.5));
        }
        s.wait(8);
        s.penUp(toCanvas(c.points.last()), series::testing::PenSample(0));
        s.wait(600);
        ASSERT_FALSE(page()->ink.isEmpty());
        EXPECT_EQ(queued, c.converted ? QList<InkPtr>{page()->ink.last()} : QList<InkPtr>{});
    }
}

// A stroke that runs into the ruler and goes on along its edge keeps tracing however long
// it follows the edge: the rest that would tidy a free stroke into a shape never comes.
TEST_F(EditorAidContactTest, AStrokeTakenUpByAnAidIsNeverHeldIntoAShape) {
    testing_support::ManualAppClock clock;
    placeRuler();
    series::testing::PointerScript& s = input();
    // A straight run into the ruler: left free, it would rest into a straight line.
    QList<QPointF> points = line(QPointF(300, 300), QPointF(400, 600), 20);
    // Then along the edge, a step every 8 ms for well over the rest's half second.
    points += line(QPointF(402, 500), QPointF(490, 500), 90);
    s.penDown(toCanvas(points.first()), series::testing::PenSample(0.5));
    for (qsizetype i = 1; i < points.size(); ++i) {
        s.wait(8);
        clock.advance(8);
        s.penMove(toCanvas(points[i]), series::testing::PenSample(0.5));
    }
    ASSERT_TRUE(editor().aids().aidTrace());
    ASSERT_NE(editor().pointerRouter().inkContact(), nullptr);
    EXPECT_FALSE(editor().pointerRouter().inkContact()->shapeHeld());
    s.wait(8);
    s.penUp(toCanvas(points.last()), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_NEAR(page()->ink[0]->points.last().x(), 490, 1.0) << "every move along the edge was written";
    EXPECT_NEAR(page()->ink[0]->points.last().y(), 500, 1e-6);
}

// Back and forth over a stroke along the ruler's edge writes along it; the same scribble
// on a page without the ruler scratches the stroke out.
TEST_F(EditorAidContactTest, AScribbleAlongAnAidEdgeIsNoScratchOut) {
    for (const bool withRuler : {true, false}) {
        SCOPED_TRACE(withRuler);
        placeRuler();
        if (!withRuler) {
            page()->draftingAids.clear();
            editor().setState();
        }
        const InkPtr crossed = std::make_shared<Ink>(QList<QPointF>{{320, 480}, {320, 500}, {320, 520}}, 0xFF000000u, 3.0);
        page()->ink = {crossed};
        QList<QPointF> scribble;
        for (int pass = 0; pass < 5; ++pass)
            for (int step = 0; step <= 4; ++step)
                scribble << QPointF(pass % 2 ? 340 - 10 * step : 300 + 10 * step, 500);
        series::testing::PointerScript& s = input();
        s.penDown(toCanvas(scribble.first() - QPointF(0, 4)), series::testing::PenSample(0.5));
        for (qsizetype i = 1; i < scribble.size(); ++i) {
            s.wait(8);
            s.penMove(toCanvas(scribble[i]), series::testing::PenSample(0.5));
        }
        s.wait(8);
        s.penUp(toCanvas(scribble.last()), series::testing::PenSample(0));
        if (withRuler) {
            ASSERT_EQ(page()->ink.size(), 2);
            EXPECT_EQ(page()->ink[0], crossed);
            for (const QPointF& p : page()->ink[1]->points)
                EXPECT_NEAR(p.y(), 500, 1e-6);
        } else {
            EXPECT_TRUE(page()->ink.isEmpty()) << "scratched out";
        }
    }
}

// A finger that holds an aid, or measures on a protractor, keeps the editor on its page.
TEST_F(EditorAidContactTest, NoPageChangeWhileAFingerHoldsOrMeasuresOnAnAid) {
    open(blankNotebook(2));
    DraftingAid protractor;
    protractor.id = 6;
    protractor.kind = u"protractor"_qs;
    protractor.x = 600;
    protractor.y = 350;
    protractor.length = 100;
    page()->draftingAids = {ruler(), protractor};
    editor().aids().select(5);
    editor().setState();
    struct Case {
        const char* name;
        QPointF at;
        bool measures;
    };
    const double angle = -std::numbers::pi / 3;
    const QList<Case> cases{
        {"holds the ruler", QPointF(300, 520), false},
        {"measures on the protractor", QPointF(600, 350) + QPointF(std::cos(angle), std::sin(angle)) * 100, true},
    };
    series::testing::PointerScript& s = input();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.touchDown(1, toCanvas(c.at));
        ASSERT_TRUE(editor().aidContactActive());
        EXPECT_EQ(editor().aids().measuringAid(), c.measures);
        editor().changePage(1);
        EXPECT_EQ(editor().document().index(), 0);
        s.wait(16);
        s.touchUp(1, toCanvas(c.at));
        s.wait(600);
        EXPECT_FALSE(editor().aidContactActive());
    }
    editor().changePage(1);
    EXPECT_EQ(editor().document().index(), 1);
}

// Every pen-down starts its trace afresh: a trace an earlier contact left (one cut off by a
// second finger, say) never bends a stroke on a page whose aids are gone since.
TEST_F(EditorAidContactTest, ATraceLeftByAnEarlierContactNeverBendsTheNextStroke) {
    placeRuler();
    editor().aids().beginAidTrace(QPointF(250, 494));
    ASSERT_TRUE(editor().aids().aidTrace());
    page()->draftingAids.clear();
    editor().setState();
    series::testing::PointerScript& s = input();
    const QList<QPointF> points = line(QPointF(250, 400), QPointF(350, 440), 10);
    s.penDown(toCanvas(points.first()), series::testing::PenSample(0.5));
    EXPECT_FALSE(editor().aids().aidTrace());
    for (qsizetype i = 1; i < points.size(); ++i) {
        s.wait(8);
        s.penMove(toCanvas(points[i]), series::testing::PenSample(0.5));
    }
    s.wait(8);
    s.penUp(toCanvas(points.last()), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_NEAR(page()->ink[0]->points.first().y(), 400, 1.0);
    EXPECT_NEAR(page()->ink[0]->points.last().y(), 440, 1.0);
}

// A page that had no aid when the pen went down: an aid laid on it while the stroke is live
// still takes the stroke up where its last step crosses the aid's edge.
TEST_F(EditorAidContactTest, AnAidLaidDuringAStrokeTakesItUpWhereItsLastStepCrossesTheEdge) {
    open(blankNotebook());
    series::testing::PointerScript& s = input();
    s.penDown(toCanvas(QPointF(250, 300)), series::testing::PenSample(0.5));
    for (const double y : {340.0, 380.0, 420.0}) {
        s.wait(8);
        s.penMove(toCanvas(QPointF(250, y)), series::testing::PenSample(0.5));
    }
    ASSERT_FALSE(editor().aids().aidTrace());
    page()->draftingAids = {ruler()};
    s.wait(8);
    s.penMove(toCanvas(QPointF(300, 560)), series::testing::PenSample(0.5));
    const AidTrace* trace = editor().aids().aidTrace();
    ASSERT_TRUE(trace);
    // The step from (250, 420) to (300, 560) crosses y = 500 at x = 250 + 50 * 80 / 140.
    EXPECT_NEAR(trace->start().x(), 250 + 50.0 * 80 / 140, 1e-3);
    EXPECT_NEAR(trace->start().y(), 500, 1e-6);
    ASSERT_TRUE(editor().liveInk());
    EXPECT_FALSE(editor().liveInk()->smooth()) << "a traced stroke";
    EXPECT_NEAR(editor().liveInk()->points.last().y(), 500, 1e-6);
    s.wait(8);
    s.penUp(toCanvas(QPointF(300, 560)), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_NEAR(page()->ink[0]->points.first().y(), 300, 1.0) << "what came before stays";
    EXPECT_NEAR(page()->ink[0]->points.last().y(), 500, 1e-6);
}


}  // namespace
