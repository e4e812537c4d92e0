// Drawing with the drafting aids: turning the compass draws a circle, taps on a
// protractor's arc set dots and read angles, and moved aids pin to dots and snap onto
// other aids' edges. Real Qt touch, tablet and mouse events go to the canvas.

#include "EditorInputFixture.h"

#include "design/NotesHapticSlider.h"
#include "editor/AidContact.h"
#include "editor/DraftingAidNodes.h"
#include "editor/EditorAids.h"
#include "documents/CvLeafCodec.h"
#include "editor/EditorHistory.h"
#include "editor/WritingAidControls.h"
#include "design/ToolBubble.h"
#include "design/SelectionButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QToolTip>
#include <QImage>
#include <QLabel>

#include <cmath>
#include <numbers>

using namespace notes;
using namespace notes::testing;

namespace {

constexpr double kPi = std::numbers::pi;

class EditorAidDrawingTest : public EditorInputFixture {
protected:
    DraftingAid& place(const QString& kind, QPointF centre, double length, qint64 id = 5) {
        if (editors.empty())
            open(blankNotebook());
        DraftingAid aid;
        aid.id = id;
        aid.kind = kind;
        aid.x = centre.x();
        aid.y = centre.y();
        aid.length = length;
        page()->draftingAids.append(aid);
        editor().aids().select(id);
        editor().setState();
        return page()->draftingAids.last();
    }
    series::testing::PointerScript& input() {
        series::testing::PointerScript& s = script();
        s.setTime(5000);
        return s;
    }
    // The page point at a distance from a centre in a direction (radians, clockwise).
    static QPointF at(QPointF centre, double radius, double angle) {
        return centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    }
    double scale() { return editor().aids().aidScreenScale(); }
};

TEST(CompassArc, AddsAPointPerDegreeAndStopsAtAFullTurn) {
    struct Case {
        QList<double> moves;  // degrees, in order
        qsizetype points;
        double sweep;  // degrees
    };
    const QList<Case> cases{
        {{90}, 91, 90},
        {{0.3}, 2, 0.3},                  // a small move adds one point
        {{90, 180, 270, 359, 90, 120}, 361, 360},  // nothing past one full turn
        {{-45}, 46, -45},
        {{90, 45}, 136, 45},              // turning back retraces
    };
    for (const Case& c : cases) {
        CompassArc arc(QPointF(100, 100), 50, 0);
        for (const double degrees : c.moves)
            arc.move(degrees * kPi / 180);
        EXPECT_EQ(arc.points.size(), c.points) << c.moves.size();
        EXPECT_NEAR(arc.sweep, c.sweep * kPi / 180, 1e-9);
        for (const QPointF& p : arc.points)
            EXPECT_NEAR(QLineF(p, QPointF(100, 100)).length(), 50, 1e-9);
    }
    // The drawing stops growing at 1500 points.
    CompassArc arc(QPointF(), 10, 0);
    for (int i = 0; i < 40; ++i)
        arc.move((i % 2 ? 0.0 : 350.0) * kPi / 180);
    EXPECT_LE(arc.points.size(), CompassArc::kMaxPoints);
}

TEST_F(EditorAidDrawingTest, TurningTheCompassDrawsOneUndoableCircle) {
    const QPointF centre(400, 500);
    DraftingAid& compass = place(u"compass"_qs, centre, 150);
    series::testing::PointerScript& s = input();
    // A finger on the pencil leg, far from the needle.
    s.touchDown(1, toCanvas(at(centre, 140, 0)));
    s.wait(16);
    s.touchMove(1, toCanvas(at(centre, 140, 0.01)));
    EXPECT_FALSE(editor().aids().compassInk()) << "under 0.015 rad nothing is drawn";
    s.wait(16);
    s.touchMove(1, toCanvas(at(centre, 140, kPi / 2)));
    ASSERT_TRUE(editor().aids().compassInk());
    EXPECT_EQ(editor().aids().compassInk()->points.size(), 91);
    EXPECT_NEAR(compass.angle, kPi / 2, 1e-6) << "the compass follows the finger";
    s.wait(16);
    s.touchUp(1, toCanvas(at(centre, 140, kPi / 2)));
    EXPECT_FALSE(editor().aids().compassInk());
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 91);
    EXPECT_NEAR(QLineF(page()->ink[0]->points[45], centre).length(), 150, 1e-6);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);

    // A second finger discards the circle and turns the compass instead.
    s.wait(600);
    s.touchDown(1, toCanvas(at(centre, 140, kPi / 2)));
    s.wait(16);
    s.touchMove(1, toCanvas(at(centre, 140, kPi)));
    ASSERT_TRUE(editor().aids().compassInk());
    s.wait(16);
    s.touchDown(2, toCanvas(at(centre, 20, 0)));
    EXPECT_FALSE(editor().aids().compassInk());
    s.wait(16);
    s.touchUp(2, toCanvas(at(centre, 20, 0)));
    s.wait(16);
    s.touchUp(1, toCanvas(at(centre, 140, kPi)));
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);

    // A finger near the needle only holds the compass.
    s.wait(600);
    s.touchDown(3, toCanvas(at(centre, 30, kPi)));
    s.wait(16);
    s.touchMove(3, toCanvas(at(centre, 30, kPi / 2)));
    EXPECT_FALSE(editor().aids().compassInk());
    s.wait(16);
    s.touchUp(3, toCanvas(at(centre, 30, kPi / 2)));
}

TEST_F(EditorAidDrawingTest, TheDrawHandleTurnsTheCompassWithThePenAndKeepsItsSizeOnScreen) {
    const QPointF centre(400, 500);
    DraftingAid& compass = place(u"compass"_qs, centre, 150);
    DraftingAidLayer* layer = canvas().aidLayer();
    ASSERT_EQ(layer->handleNodes().size(), 1);
    const CompassHandleNode* handle = layer->handleNodes().first();
    EXPECT_EQ(handle->key(), u"compass-draw-handle-5"_qs);
    EXPECT_EQ(handle->toolTip(), u"コンパスを回して描く"_qs);
    // 44 x 44 on screen at any zoom: 22 x 22 canvas units at a zoom of 2.
    EXPECT_EQ(CompassHandleNode::box(QPointF(100, 100), 2), QRectF(89, 89, 22, 22));
    EXPECT_NEAR(handle->bounds().width() * canvas().viewTransform().m11(), 44, 1e-6);
    // Hovering it shows the tooltip.
    const QPoint over = toCanvas(at(centre, 150, 0)).toPoint();
    QHelpEvent help(QEvent::ToolTip, over, canvas().mapToGlobal(over));
    EXPECT_TRUE(QApplication::sendEvent(&canvas(), &help));
    EXPECT_EQ(QToolTip::text(), u"コンパスを回して描く"_qs);
    QToolTip::hideText();

    // A pen on the handle turns the compass from its pencil point on.
    series::testing::PointerScript& s = input();
    s.penDown(toCanvas(at(centre, 150, 0)), series::testing::PenSample(0.5));
    EXPECT_TRUE(editor().aidContactActive());
    s.wait(8);
    s.penMove(toCanvas(at(centre, 150, kPi / 4)), series::testing::PenSample(0.5));
    s.wait(8);
    s.penMove(toCanvas(at(centre, 150, kPi / 2)), series::testing::PenSample(0.5));
    s.wait(8);
    s.penUp(toCanvas(at(centre, 150, kPi / 2)), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 91);
    EXPECT_NEAR(compass.angle, kPi / 2, 1e-6);

    // Reading mode hides the handle.
    editor().setState([&] { editor().tools().setEditing(false); });
    EXPECT_TRUE(layer->handleNodes().isEmpty());
}

TEST_F(EditorAidDrawingTest, WhileAFingerHoldsTheCompassItsOpeningCannotBeAdjusted) {
    place(u"compass"_qs, QPointF(400, 500), 96);
    WritingAidControls* bar = editor().chromeState().aidControls();
    ASSERT_TRUE(bar && bar->openingButton()->isVisible());
    series::testing::PointerScript& s = input();
    s.touchDown(1, toCanvas(QPointF(420, 490)));
    EXPECT_FALSE(bar->openingButton()->isEnabled());
    EXPECT_FALSE(bar->deleteButton()->button()->isEnabled());
    s.wait(16);
    s.touchUp(1, toCanvas(QPointF(420, 490)));
    EXPECT_TRUE(bar->openingButton()->isEnabled());
}

TEST_F(EditorAidDrawingTest, ProtractorTapsSetDotsAndTheReferenceAndADragOnlyReads) {
    const QPointF centre(400, 600);
    DraftingAid& protractor = place(u"protractor"_qs, centre, 200);
    series::testing::PointerScript& s = input();
    auto tap = [&](int id, double degrees) {
        const QPointF point = at(centre, 200, -degrees * kPi / 180);
        s.touchDown(id, toCanvas(point));
        s.wait(16);
        s.touchUp(id, toCanvas(point));
        s.wait(600);
    };
    tap(1, 60);
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 1);
    EXPECT_NEAR(QLineF(page()->ink[0]->points[0], at(centre, 200, -kPi / 3)).length(), 0, 1e-6);
    ASSERT_TRUE(protractor.reference);
    EXPECT_NEAR(*protractor.reference, -kPi / 3, 1e-9);
    tap(2, 105);
    EXPECT_EQ(page()->ink.size(), 2);
    EXPECT_EQ(editor().aids().aidReadout().value(), u"45°"_qs);
    EXPECT_NEAR(*protractor.reference, -kPi / 3, 1e-9) << "the reference stays";
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 2) << "each dot is one undo step";

    // A drag along the arc reads the angle and sets no dot; a pen that comes meanwhile is
    // swallowed.
    s.touchDown(3, toCanvas(at(centre, 200, -kPi / 6)));
    s.wait(16);
    s.touchMove(3, toCanvas(at(centre, 200, -kPi / 2)));
    EXPECT_EQ(editor().aids().aidReadout().value(), u"30°"_qs);
    s.penDown(toCanvas(QPointF(200, 300)), series::testing::PenSample(0.5));
    s.wait(8);
    s.penMove(toCanvas(QPointF(260, 320)), series::testing::PenSample(0.5));
    s.wait(8);
    s.penUp(toCanvas(QPointF(260, 320)), series::testing::PenSample(0));
    s.wait(16);
    s.touchUp(3, toCanvas(at(centre, 200, -kPi / 2)));
    EXPECT_EQ(page()->ink.size(), 2);
    EXPECT_FALSE(editor().aidContactActive());

    // The reset clears the reference and saves the page, as no undo step.
    const qint64 saved = editor().saves().saveRevision();
    editor().chromeState().aidControls()->resetButton()->click();
    EXPECT_FALSE(protractor.reference);
    EXPECT_EQ(editor().saves().saveRevision(), saved + 1);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 2);
}

// The application going to the background keeps the circle drawn so far and lets go of the
// finger that turned the compass.
TEST_F(EditorAidDrawingTest, GoingInactiveKeepsTheCircleInProgress) {
    const QPointF centre(400, 500);
    DraftingAid& compass = place(u"compass"_qs, centre, 150);
    series::testing::PointerScript& s = input();
    s.touchDown(1, toCanvas(at(centre, 140, 0)));
    s.wait(16);
    s.touchMove(1, toCanvas(at(centre, 140, kPi / 2)));
    ASSERT_TRUE(editor().aids().compassInk());
    editor().didChangeAppLifecycleState(series::AppLifecycleState::inactive);
    EXPECT_FALSE(editor().aids().compassInk());
    EXPECT_FALSE(editor().aidContactActive());
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 91);
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), 1);
    // The finger's later moves turn and draw nothing.
    s.wait(16);
    s.touchMove(1, toCanvas(at(centre, 140, kPi)));
    s.wait(16);
    s.touchUp(1, toCanvas(at(centre, 140, kPi)));
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->points.size(), 91);
    EXPECT_NEAR(compass.angle, kPi / 2, 1e-6);
}

TEST_F(EditorAidDrawingTest, ADraggedProtractorPinsItsCentreToADotWithin22Pixels) {
    open(blankNotebook());
    // A dot of a few points around (500, 300).
    page()->ink << std::make_shared<Ink>(QList<QPointF>{{499, 299}, {501, 301}, {500, 300}}, 0xFF000000u, 3.0);
    DraftingAid& protractor = place(u"protractor"_qs, QPointF(300, 600), 150);
    editor().chooseTool(Tool::hand);
    series::testing::PointerScript& s = input();
    const double reach = EditorAids::kPinReach / scale();
    // Grabbed on its body and dragged so that its centre would come 0.8 x 22 px from the dot.
    const QPointF grab(300, 560);
    const QPointF target = QPointF(500, 300) + QPointF(0.8 * reach, 0);
    s.mousePress(toCanvas(grab));
    s.wait(16);
    s.mouseMove(toCanvas(grab + target - QPointF(300, 600)));
    EXPECT_NEAR(protractor.x, 500, 1e-6);
    EXPECT_NEAR(protractor.y, 300, 1e-6);
    // Farther than 22 px it follows the pointer.
    const QPointF away = QPointF(500, 300) + QPointF(1.2 * reach, 0);
    s.wait(16);
    s.mouseMove(toCanvas(grab + away - QPointF(300, 600)));
    EXPECT_NEAR(protractor.x, away.x(), 1e-6);
    s.wait(16);
    s.mouseRelease(toCanvas(grab + away - QPointF(300, 600)));
}

TEST_F(EditorAidDrawingTest, ASetSquareSnapsOntoARulerEdgeAt3DegreesButNotAt6) {
    struct Case {
        double degrees;
        bool snaps;
    };
    place(u"ruler"_qs, QPointF(200, 500), 500, 1);
    DraftingAid& square = place(u"triangle45"_qs, QPointF(300, 500), 200, 2);
    for (const Case& c : {Case{3, true}, Case{6, false}}) {
        // The set square's leg along the ruler's measuring edge, turned by the angle about
        // its right-angle corner, 4 px above the edge.
        square.x = 300;
        square.y = 500 - 4 / scale();
        square.angle = c.degrees * kPi / 180;
        editor().aids().snapAidEdges(square);
        if (c.snaps) {
            EXPECT_NEAR(square.angle, 0, 1e-9) << c.degrees;
            // Its horizontal leg lies on the ruler's measuring edge.
            const WritingAidGeometry shape = WritingAidGeometry::of(square);
            EXPECT_NEAR(shape.global(QPointF(0, 0)).y(), 500, 1e-6);
            EXPECT_NEAR(shape.global(QPointF(200, 0)).y(), 500, 1e-6);
        } else {
            EXPECT_NEAR(square.angle, c.degrees * kPi / 180, 1e-12) << c.degrees;
        }
    }
}

TEST_F(EditorAidDrawingTest, AidsMovesAndAResetReferenceSurviveReopeningAndACvleafFile) {
    const NotebookPtr note = blankNotebook();
    open(note);
    EditorAids& aids = editor().aids();
    ASSERT_TRUE(aids.addWritingAid(u"ruler"_qs));
    ASSERT_TRUE(aids.addWritingAid(u"compass"_qs));
    EXPECT_TRUE(editor().undoHistory().undoEntries().isEmpty()) << "adding is no undo step";
    DraftingAid protractor;
    protractor.id = 9;
    protractor.kind = u"protractor"_qs;
    protractor.x = 400;
    protractor.y = 800;
    protractor.length = 150;
    protractor.reference = -1.0;
    page()->draftingAids.append(protractor);
    aids.select(9);
    editor().chromeState().aidControls()->resetButton()->click();
    // The hand drags the ruler.
    aids.select(page()->draftingAids[0].id);
    editor().chooseTool(Tool::hand);
    const DraftingAid ruler = page()->draftingAids[0];
    const QPointF grab = WritingAidGeometry::of(ruler).global(QPointF(ruler.length / 2, 20));
    series::testing::PointerScript& s = input();
    s.mousePress(toCanvas(grab));
    s.wait(16);
    s.mouseMove(toCanvas(grab + QPointF(30, 40)));
    s.wait(16);
    s.mouseRelease(toCanvas(grab + QPointF(30, 40)));
    EXPECT_NEAR(page()->draftingAids[0].x, ruler.x + 30, 1e-6);
    EXPECT_TRUE(editor().undoHistory().undoEntries().isEmpty()) << "nor are resetting and moving";
    testing_support::waitFor(editor().persist(EditorScreenState::PersistOptions{.force = true}));

    const NotebookPtr reopened = testing_support::waitFor(store->readNotebookModel(note->id()));
    ASSERT_TRUE(reopened);
    const QList<DraftingAid>& kept = reopened->pages[0]->draftingAids;
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].kind, u"ruler"_qs);
    EXPECT_NEAR(kept[0].x, ruler.x + 30, 1e-6);
    EXPECT_NEAR(kept[0].y, ruler.y + 40, 1e-6);
    EXPECT_EQ(kept[1].kind, u"compass"_qs);
    EXPECT_EQ(kept[2].id, 9);
    EXPECT_FALSE(kept[2].reference) << "the cleared reference is kept cleared";

    // The document checks of a cvleaf file accept the page, and the aids come back.
    const boost::json::object json = reopened->toJson();
    EXPECT_NO_THROW(CvLeafCodec::validate(json));
    QByteArray thumbnail;
    QBuffer buffer(&thumbnail);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_ARGB32).save(&buffer, "PNG");
    const QByteArray file = CvLeafCodec::encode(json, thumbnail, std::nullopt, u"firstPage"_qs);
    const NotebookPtr read = Notebook::fromJson(CvLeafCodec::decode(file, std::nullopt));
    ASSERT_EQ(read->pages[0]->draftingAids.size(), 3);
    EXPECT_NEAR(read->pages[0]->draftingAids[0].x, ruler.x + 30, 1e-6);
}

}  // namespace
