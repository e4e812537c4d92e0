// The arithmetic of moving, pinching and turning a page object, and the clip that cuts an
// object along its page's edge.

#include "editor/ObjectTransformSession.h"
#include "editor/PageObjectClipper.h"

#include <gtest/gtest.h>

#include <numbers>

namespace notes {
namespace {

NoteTextPtr sizedBox() {
    auto object = std::make_shared<NoteText>(QStringLiteral("abc"), 0xFF000000, 100, 200,
                                             NoteTextOptions{.width = 200, .height = 100, .fontSize = 20});
    object->selection = {0, 1};
    object->decorate(QStringLiteral("size"), 30.0);
    return object;
}

TEST(ObjectTransformSession, APinchStopsAtItsBoundsAndFontsStopWithIt) {
    struct Case {
        double scale;
        double expected;
    };
    for (const Case c : {Case{0.05, 0.15}, Case{0.5, 0.5}, Case{2, 2}, Case{20, 8}}) {
        SCOPED_TRACE(c.scale);
        const NoteTextPtr object = sizedBox();
        // Page origin at (10, 20), two screen pixels per unit; the focal point on the centre.
        const QPointF centreOnScreen = QPointF(10, 20) + QPointF(200, 250) * 2;
        ObjectTransformSession session(object, centreOnScreen, {10, 20}, 2);
        session.update(centreOnScreen, c.scale, 0);
        EXPECT_DOUBLE_EQ(object->width, 200 * c.expected);
        EXPECT_DOUBLE_EQ(object->height, 100 * c.expected);
        EXPECT_DOUBLE_EQ(object->x + object->width / 2, 200) << "the centre stays under the fingers";
        EXPECT_DOUBLE_EQ(object->fontSize, 20 * c.expected);
        EXPECT_DOUBLE_EQ(object->styles.find(0)->numberValue(u"size").value_or(0), 30 * c.expected);
        // A second step takes the fonts from the first, not again from the start.
        session.update(centreOnScreen, 1, 0);
        EXPECT_DOUBLE_EQ(object->fontSize, 20);
    }
}

TEST(ObjectTransformSession, TheObjectFollowsTheFocalPointAndTurnsAboutIt) {
    const NoteTextPtr object = sizedBox();
    // Fingers on the box's top-left corner, turning a quarter about it.
    ObjectTransformSession session(object, {100, 200}, {0, 0}, 1);
    session.update({100, 200}, 1, std::numbers::pi / 2);
    // The centre (200, 250) turns to (100 - 50, 200 + 100).
    EXPECT_NEAR(object->x + object->width / 2, 50, 1e-9);
    EXPECT_NEAR(object->y + object->height / 2, 300, 1e-9);
    EXPECT_NEAR(object->angle, std::numbers::pi / 2, 1e-12) << "not snapped";
    session.update({130, 240}, 1, 0);
    EXPECT_NEAR(object->x, 130, 1e-9);
    EXPECT_NEAR(object->y, 240, 1e-9);
}

TEST(ObjectTransformSession, PairsCloserThanAPixelTurnWithoutScaling) {
    EXPECT_DOUBLE_EQ(ObjectTransformSession::pairScale({0.5, 0}, {0, 40}), 1);
    EXPECT_NEAR(ObjectTransformSession::foldedTurn({0.5, 0}, {0, 40}), std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(ObjectTransformSession::pairScale({10, 0}, {0, 40}), 4);
    // Past half a turn the difference folds into (-pi, pi].
    EXPECT_NEAR(ObjectTransformSession::foldedTurn({-1, 0.01}, {-1, -0.01}), 0.02, 1e-4);
}

TEST(PageObjectClipper, ATurnedObjectIsCutAlongThePageEdge) {
    // An object of 100 x 50 at the page's top-left corner, turned by 90 degrees.
    const PageObjectClipper clipper{{800, 1000}, {0, 0}, {100, 50}, std::numbers::pi / 2, 2};
    const QPainterPath clip = clipper.getClip();
    // In the object's own frame the page's corner (0, 0) lies where the turn takes it.
    // Its turn about the centre (50, 25) by -90 degrees maps (0, 0) to (25, 75).
    EXPECT_TRUE(clip.contains(QPointF(25, 75) * 2 + QPointF(1, -1)));
    EXPECT_NEAR(clip.elementAt(0).x, 50, 1e-9);
    EXPECT_NEAR(clip.elementAt(0).y, 150, 1e-9);
    // The box's left end turns above the page (page y < 0) and is cut; its right end stays.
    EXPECT_FALSE(clip.contains(QPointF(10, 25) * 2));
    EXPECT_TRUE(clip.contains(QPointF(90, 25) * 2));
    EXPECT_TRUE(clipper.shouldReclip(PageObjectClipper{{800, 1000}, {0, 0}, {100, 50}, 0, 2}));
    EXPECT_FALSE(clipper.shouldReclip(clipper));
}

}  // namespace
}  // namespace notes
