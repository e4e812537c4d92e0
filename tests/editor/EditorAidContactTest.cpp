// Drafting aids under the pointers: a finger holds an aid, the hand tool drags it, two
// fingers move, turn and scale it, and a pen draws over it. Real Qt touch, tablet and mouse
// events go to the canvas.

#include "EditorInputFixture.h"

#include "editor/EditorAids.h"
#include "editor/AidContact.h"
#include "editor/PointerRouter.h"

#include <cmath>
#include <numbers>

using namespace notes;
using namespace notes::testing;

namespace {

class EditorAidContactTest : public EditorInputFixture {
protected:
    // A ruler of length 300 with its zero end at (200, 500), active.
    DraftingAid& placeRuler() {
        open(blankNotebook());
        DraftingAid ruler;
        ruler.id = 5;
        ruler.x = 200;
        ruler.y = 500;
        ruler.length = 300;
        page()->draftingAids = {ruler};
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
    EXPECT_FALSE(editor().pointerRouter().pinched());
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

}  // namespace
