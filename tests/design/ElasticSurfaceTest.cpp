/*
 * Drives an elastic surface with scripted pointers and checks that its child leans and stretches
 * once a pressed finger leaves the box, then springs home on release. Two values matter
 * throughout: overshoot() follows the finger at once, while currentOvershoot() and look() are
 * animated and catch up only as the manual driver advances time. A test therefore moves the
 * pointer, advances the driver, and then reads the look. Clicks are read from a static haptics
 * counter rather than from the surface, so the fixture also holds a counter reset.
 */
#include "corvelle_notes/design/NotesElasticSurface.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "corvelle_ui/support/TappableBox.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using notes::NotesElasticSurface;
using series::HapticKind;
using series::SeriesHaptics;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using testing_support::HapticsCounterReset;
using testing_support::ManualAnimationDriver;
using testing_support::ReducedMotionScope;
using testing_support::TappableBox;
using Kind = PointerScript::Kind;

namespace {

// A white window with an elastic surface (120 x 60 at 100,100) around a red box.
class ElasticTest : public ::testing::Test {
protected:
    // The surface is placed away from the window's edges, so a stretched child still has white
    // pixels around it that a rendered image can be checked against.
    void SetUp() override {
        top = std::make_unique<QWidget>();
        top->resize(400, 300);
        top->setAutoFillBackground(true);
        top->setPalette(QPalette(Qt::white));
        box = new TappableBox;
        surface = new NotesElasticSurface(box, 1, false, top.get());
        surface->setGeometry(100, 100, 120, 60);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    // Destroys the window while the driver and timers, which are members of the fixture, still
    // exist.
    void TearDown() override { top.reset(); }

    int clicks() const { return SeriesHaptics::count(HapticKind::SelectionClick); }
    // 800 ms is longer than the slowest spring tested here, 460 ms at stretch 2.4, so the surface
    // is at rest afterwards.
    void settle() { driver.advanceInSteps(800); }

    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    HapticsCounterReset haptics;
    std::unique_ptr<QWidget> top;
    TappableBox* box = nullptr;
    NotesElasticSurface* surface = nullptr;
    // Middle of the 120 x 60 surface in its own coordinates. A finger at x = 200 is thus 80 px
    // past the right edge, not 140.
    const QPointF centre{60, 30};
};

struct LookCase {
    const char* name;
    // Higher values resist more: the same 80 px pull moves the child 5.6 px at 1 and about 3.3 px
    // at 2.4.
    double stretch;
    // When set, the child does not move; it stretches from the edge opposite the pull.
    bool anchored;
    QPointF finger;  // where the finger ends, surface coordinates
    QPointF move;
    QSizeF scale;
    // Fixed point of the scaling, in surface coordinates.
    QPointF origin;
};

// The expected numbers share one factor e: the move is 11.2 * e and the scale along the pull is 1
// + 0.16 * e. For 80 px at stretch 1, e is 0.5, giving 5.6 and 1.08; for 100 px vertically it is
// 0.625, giving 7 and 1.1. The other axis shrinks by one over the square root of that scale.
TEST_F(ElasticTest, FingerPastTheEdgeLeansAndStretchesTheChild) {
    const double r108 = std::sqrt(1.08);
    const double r110 = std::sqrt(1.1);
    const double e24 = 80.0 / (80 * 2.4 + 80);  // 80 px at stretch 2.4: a move of about 3.3 px
    const LookCase cases[] = {
        {"80 right, stretch 1", 1, false, {200, 30}, {5.6, 0}, {1.08, 1 / r108}, {60, 30}},
        {"80 left, stretch 1", 1, false, {-80, 30}, {-5.6, 0}, {1.08, 1 / r108}, {60, 30}},
        {"80 right, stretch 2.4", 2.4, false, {200, 30}, {11.2 * e24, 0},
         {1 + 0.16 * e24, 1 / std::sqrt(1 + 0.16 * e24)}, {60, 30}},
        {"100 below", 1, false, {60, 160}, {0, 7}, {1 / r110, 1.1}, {60, 30}},
        {"100 above", 1, false, {60, -100}, {0, -7}, {1 / r110, 1.1}, {60, 30}},
        {"anchored, 100 below", 1, true, {60, 160}, {0, 0}, {1 / r110, 1.1}, {60, 0}},
        {"anchored, 100 above", 1, true, {60, -100}, {0, 0}, {1 / r110, 1.1}, {60, 60}},
    };
    // The cases reuse one surface, so each must end at rest before the next changes stretch and
    // anchoring.
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface->setStretch(c.stretch);
        surface->setAnchored(c.anchored);
        PointerScript script(surface, PointerScript::Route::Window);
        script.press(Kind::Mouse, centre);
        script.moveTo(Kind::Mouse, c.finger);
        // After 70 ms the look has caught up with the finger, which is why it can be compared to
        // within 1e-9.
        driver.advanceBy(70);
        const NotesElasticSurface::Look look = surface->look();
        EXPECT_NEAR(look.move.x(), c.move.x(), 1e-9);
        EXPECT_NEAR(look.move.y(), c.move.y(), 1e-9);
        EXPECT_NEAR(look.scale.width(), c.scale.width(), 1e-9);
        EXPECT_NEAR(look.scale.height(), c.scale.height(), 1e-9);
        EXPECT_EQ(look.origin, c.origin);
        EXPECT_EQ(surface->geometry(), QRect(100, 100, 120, 60)) << "nothing is laid out while the finger moves";
        EXPECT_EQ(box->geometry(), QRect(0, 0, 120, 60));
        script.release(Kind::Mouse, c.finger);
        settle();
        EXPECT_TRUE(surface->isAtRest());
        // The effect exists only for the stretch; at rest none may be left on the widget.
        EXPECT_EQ(surface->graphicsEffect(), nullptr);
    }
}

TEST_F(ElasticTest, OneClickPerPressOnceTheFingerIsMoreThan16PixelsOut) {
    PointerScript script(surface, PointerScript::Route::Window);
    // Inside: no movement, no click.
    script.press(Kind::Pen, centre);
    // Both points lie 2 px inside opposite corners, so even a wide move within the box counts as
    // no overshoot.
    script.moveTo(Kind::Pen, {2, 2});
    script.moveTo(Kind::Pen, {118, 58});
    settle();
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(surface->overshoot(), QPointF());
    EXPECT_TRUE(surface->isAtRest());
    // 16 px out is not yet more than 16.
    script.moveTo(Kind::Pen, {136, 30});
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(surface->overshoot(), QPointF(16, 0));
    // 137 is 17 px past the right edge at 120, the first whole pixel beyond the limit.
    script.moveTo(Kind::Pen, {137, 30});
    EXPECT_EQ(clicks(), 1);
    // The path goes far out, back under the limit, fully inside and out again past a corner, so
    // neither re-entering nor crossing the limit again re-arms the click.
    for (QPointF p : {QPointF(180, 30), QPointF(125, 30), QPointF(60, 30), QPointF(150, 90)})
        script.moveTo(Kind::Pen, p);
    EXPECT_EQ(clicks(), 1) << "no more until the next press";
    script.release(Kind::Pen, {150, 90});

    script.press(Kind::Pen, centre);
    // 17.5 px above the top edge: the limit holds for negative overshoot too.
    script.moveTo(Kind::Pen, {60, -17.5});
    EXPECT_EQ(clicks(), 2) << "the next press clicks again";
    script.release(Kind::Pen, {60, -17.5});
}

TEST_F(ElasticTest, AnchoredSurfaceStretchesDownFromItsTopEdge) {
    surface->setAnchored(true);
    PointerScript script(surface, PointerScript::Route::Window);
    script.press(Kind::Mouse, centre);
    script.moveTo(Kind::Mouse, {60, 110});
    driver.advanceBy(70);
    const QTransform t = surface->childTransform();
    EXPECT_EQ(t.map(QPointF(60, 0)), QPointF(60, 0)) << "the top edge stays";
    // The finger is 50 px below the box. The bottom edge, at 60 when at rest, must come out more
    // than 3 px lower.
    EXPECT_GT(t.map(QPointF(60, 60)).y(), 63);
    const QImage image = testing_support::renderToImage(top.get());
    // Window coordinates: the surface starts at (100, 100), so x = 160 is its middle and row 162
    // is 2 px below its resting bottom edge.
    EXPECT_EQ(QColor(image.pixel(160, 99)), QColor(Qt::white)) << "nothing above the top edge";
    EXPECT_EQ(QColor(image.pixel(160, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(160, 162)), QColor(Qt::red)) << "the bottom reaches below its box";
    script.release(Kind::Mouse, {60, 110});
}

struct SpringCase {
    const char* name;
    double stretch;
    // Time from release until rest, exact to the millisecond: still moving at homeMs - 1, at rest
    // at homeMs.
    int homeMs;
};

TEST_F(ElasticTest, ReleaseSpringsHomeInTheTimeOfItsStretch) {
    const SpringCase cases[] = {{"stretch 1", 1, 340}, {"stretch 2.4", 2.4, 460}};
    for (const SpringCase& c : cases) {
        SCOPED_TRACE(c.name);
        surface->setStretch(c.stretch);
        PointerScript script(surface, PointerScript::Route::Window);
        script.press(Kind::Mouse, centre);
        script.moveTo(Kind::Mouse, {200, 30});
        driver.advanceBy(69);
        EXPECT_FALSE(surface->isAtRest());
        driver.advanceBy(1);
        EXPECT_EQ(surface->currentOvershoot(), QPointF(80, 0)) << "follows the finger in 70 ms";
        script.release(Kind::Mouse, {200, 30});
        // The target drops to zero on release at once; the visible overshoot takes homeMs to
        // follow.
        EXPECT_EQ(surface->overshoot(), QPointF());
        driver.advanceBy(c.homeMs - 1);
        EXPECT_FALSE(surface->isAtRest());
        driver.advanceBy(1);
        EXPECT_TRUE(surface->isAtRest());
    }
}

TEST_F(ElasticTest, SecondFingerEndsTheStretch) {
    PointerScript script(surface, PointerScript::Route::Window);
    script.touchDown(0, centre);
    script.touchMove(0, {160, 30});
    ASSERT_EQ(surface->overshoot(), QPointF(40, 0));
    // The second finger lands inside the box, so it is its mere arrival that ends the tracking,
    // not its position.
    script.touchDown(1, {30, 30});
    EXPECT_FALSE(surface->trackedPointer());
    EXPECT_EQ(surface->overshoot(), QPointF());
    script.touchMove(0, {200, 30});
    script.touchMove(1, {200, 30});
    EXPECT_EQ(surface->overshoot(), QPointF()) << "neither finger is followed";
    script.touchUp(0, {200, 30});
    script.touchUp(1, {200, 30});
}

// The finger goes 100 px out, far beyond the 16 px click limit, so a missing click shows that the
// haptics are skipped along with the motion.
TEST_F(ElasticTest, ReducedMotionIgnoresTheFinger) {
    ReducedMotionScope reduced;
    PointerScript script(surface, PointerScript::Route::Window);
    script.press(Kind::Mouse, centre);
    script.moveTo(Kind::Mouse, {220, 30});
    EXPECT_EQ(surface->overshoot(), QPointF());
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(surface->graphicsEffect(), nullptr);
    script.release(Kind::Mouse, {220, 30});
}

TEST_F(ElasticTest, ChildKeepsItsTaps) {
    for (Kind kind : {Kind::Touch, Kind::Mouse, Kind::Pen}) {
        PointerScript script(surface, PointerScript::Route::Window);
        script.tap(kind, centre);
    }
    // One tap per pointer kind: the surface watches the pointer without keeping press and release
    // from its child.
    EXPECT_EQ(box->taps, 3);
}

}  // namespace
