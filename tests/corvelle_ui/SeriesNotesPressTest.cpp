/*
 * Checks a press effect wrapped around a child widget: touching it grows the child slightly, a
 * hold of 280 ms grows it further with one haptic tick, and a slide beyond 12 px turns the press
 * into a rubber-band drag that springs home on release. Two clocks are moved by hand: timers
 * decides when the hold fires and driver moves the animations, so a test changes the state first
 * and calls settle() before it measures the resting look. Haptic counts are read and reset through
 * static calls, so loops over cases that count ticks reset them for each case.
 */
#include "corvelle_ui/controls/SeriesNotesPress.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesGlassPane.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "corvelle_ui/support/TappableBox.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace series;
using namespace series::testing;
using testing_support::HapticsCounterReset;
using testing_support::ManualAnimationDriver;
using testing_support::ReducedMotionScope;
using testing_support::TappableBox;
using Kind = PointerScript::Kind;

namespace {

// A white window with a press (120 x 60 at 100,100) around a tappable red box.
class PressTest : public ::testing::Test {
protected:
    // The press takes over the box and the window owns the press, so resetting top frees all three
    // while timers and driver still exist.
    void SetUp() override {
        top = std::make_unique<QWidget>();
        top->resize(400, 300);
        top->setAutoFillBackground(true);
        top->setPalette(QPalette(Qt::white));
        box = new TappableBox;
        press = new SeriesNotesPress(box, top.get());
        press->setGeometry(100, 100, 120, 60);
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    void TearDown() override { top.reset(); }

    int impacts() const { return SeriesHaptics::count(HapticKind::MediumImpact); }
    // Runs every animation to its end.
    void settle() { driver.advanceInSteps(600); }

    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    HapticsCounterReset haptics;
    std::unique_ptr<QWidget> top;
    TappableBox* box = nullptr;
    SeriesNotesPress* press = nullptr;
    const QPointF centre{60, 30};
};

struct HoldCase {
    const char* name;
    Kind kind;
    double strength;
    int holdMs;
    bool held;
};

TEST_F(PressTest, HoldTicksOnceAtExactly280MsAndPopsTheChild) {
    const HoldCase cases[] = {
        {"touch 279 ms", Kind::Touch, 1, 279, false},  {"touch 280 ms", Kind::Touch, 1, 280, true},
        {"mouse 279 ms", Kind::Mouse, 1, 279, false},  {"pen 280 ms", Kind::Pen, 1, 280, true},
        {"gentle 279 ms", Kind::Touch, 0.45, 279, false}, {"gentle 280 ms", Kind::Touch, 0.45, 280, true},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesHaptics::resetCounts();
        press->setStrength(c.strength);
        PointerScript script(press, PointerScript::Route::Window);
        script.press(c.kind, centre);
        EXPECT_TRUE(press->isPressed());
        timers.advance(c.holdMs);
        settle();
        EXPECT_EQ(impacts(), c.held ? 1 : 0);
        EXPECT_EQ(press->isHeld(), c.held);
        const double growth = c.held ? 0.16 : 0.025;
        EXPECT_NEAR(press->currentScale(), 1 + growth * c.strength, 1e-9);
        EXPECT_NEAR(press->childScale().width(), 1 + growth * c.strength, 1e-9);
        script.release(c.kind, centre);
        EXPECT_FALSE(press->isPressed());
        EXPECT_FALSE(press->isHeld());
        timers.advance(1000);
        settle();
        EXPECT_EQ(impacts(), c.held ? 1 : 0) << "no tick after the release";
        EXPECT_EQ(press->currentScale(), 1);
        EXPECT_TRUE(press->isAtRest());
        EXPECT_EQ(press->graphicsEffect(), nullptr) << "the effect leaves once the look is at rest";
    }
}

struct SlideCase {
    const char* name;
    Kind kind;
    QPointF by;
    bool drags;
};

TEST_F(PressTest, SlidingUpTo12PixelsKeepsThePressBeyondItTheChildFollows) {
    // The slop is a straight-line distance and includes its limit: 7.2 and 9.6 give the root of
    // 51.84 + 92.16, which is 12, so the diagonal still counts as a press while 12.1 along one
    // axis is a drag.
    const SlideCase cases[] = {
        {"mouse 12 right", Kind::Mouse, {12, 0}, false},
        {"mouse 13 right", Kind::Mouse, {13, 0}, true},
        {"pen 12.1 right", Kind::Pen, {12.1, 0}, true},
        {"pen 12 diagonal", Kind::Pen, {7.2, -9.6}, false},
        {"pen 12.1 up", Kind::Pen, {0, -12.1}, true},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesHaptics::resetCounts();
        PointerScript script(press, PointerScript::Route::Window);
        script.press(c.kind, centre);
        script.moveTo(c.kind, centre + c.by);
        EXPECT_EQ(press->isPressed(), !c.drags);
        if (c.drags) {
            // The offset is the full travel from the press point. The 12 px of slop are not taken
            // off, so 13 px right reads as 13.
            EXPECT_NEAR(press->dragOffset().x(), c.by.x(), 1e-6);
            EXPECT_NEAR(press->dragOffset().y(), c.by.y(), 1e-6);
        } else {
            EXPECT_EQ(press->dragOffset(), QPointF());
        }
        timers.advance(400);
        EXPECT_EQ(impacts(), c.drags ? 0 : 1) << "a drag stops the hold";
        EXPECT_EQ(press->isHeld(), !c.drags);
        // Back inside the slop the drag goes on: the offset is no longer zero.
        if (c.drags) {
            script.moveTo(c.kind, centre + QPointF(1, 0));
            EXPECT_NEAR(press->dragOffset().x(), 1, 1e-6);
            EXPECT_FALSE(press->isPressed());
        }
        script.release(c.kind, centre);
        settle();
        EXPECT_TRUE(press->isAtRest());
    }
}

struct BandCase {
    const char* name;
    double strength;
    QPointF drag;
    QPointF move;
    QSizeF scale;
};

TEST_F(PressTest, RubberBandLeansAndStretchesKeepingTheArea) {
    const double r108 = std::sqrt(1.08);
    const double r110 = std::sqrt(1.1);
    // At 80 px sideways half of the 0.16 limit is reached, so full strength gives a width of 1.08
    // and a height of about 0.962. Strength 0.45 reduces growth and move alike: 1.036 wide, and
    // 2.52 px instead of 5.6.
    const double g = 1 + 0.5 * 0.16 * 0.45;  // gentle, 80 px
    const BandCase cases[] = {
        {"80 right", 1, {80, 0}, {5.6, 0}, {1.08, 1 / r108}},
        {"80 left", 1, {-80, 0}, {-5.6, 0}, {1.08, 1 / r108}},
        {"100 down", 1, {0, 100}, {0, 7}, {1 / r110, 1.1}},
        {"100 up", 1, {0, -100}, {0, -7}, {1 / r110, 1.1}},
        {"gentle 80 right", 0.45, {80, 0}, {5.6 * 0.45, 0}, {g, 1 / std::sqrt(g)}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        press->setStrength(c.strength);
        PointerScript script(press, PointerScript::Route::Window);
        script.press(Kind::Mouse, centre);
        script.moveTo(Kind::Mouse, centre + c.drag);
        // The slide has ended the press, so this lets the small pressed growth run out and leaves
        // only the rubber band in the figures.
        settle();
        EXPECT_NEAR(press->childMove().x(), c.move.x(), 1e-9);
        EXPECT_NEAR(press->childMove().y(), c.move.y(), 1e-9);
        EXPECT_NEAR(press->childScale().width(), c.scale.width(), 1e-9);
        EXPECT_NEAR(press->childScale().height(), c.scale.height(), 1e-9);
        EXPECT_EQ(press->geometry(), QRect(100, 100, 120, 60)) << "nothing is laid out while the finger moves";
        EXPECT_EQ(box->geometry(), QRect(0, 0, 120, 60));
        script.release(Kind::Mouse, centre + c.drag);
        // Springs home in 340 ms, overshooting on the way (ease-out back).
        driver.advanceBy(200);
        const QPointF now = press->currentOffset();
        // A negative dot product means the offset points against the drag, which works for both
        // axes and both directions.
        EXPECT_LT(QPointF::dotProduct(now, c.drag), 0) << "past home before settling";
        driver.advanceBy(200);
        EXPECT_EQ(press->currentOffset(), QPointF());
        EXPECT_TRUE(press->isAtRest());
    }
}

TEST_F(PressTest, SecondFingerCancelsThePressAtOnce) {
    PointerScript script(press, PointerScript::Route::Window);
    script.touchDown(0, centre);
    timers.advance(280);
    settle();
    ASSERT_TRUE(press->isHeld());
    ASSERT_EQ(impacts(), 1);
    script.touchDown(1, centre + QPointF(30, 10));
    EXPECT_FALSE(press->isPressed());
    EXPECT_FALSE(press->isHeld());
    // The target is checked because the animation back to 1 has not been advanced yet.
    EXPECT_EQ(press->targetScale(), 1);
    // Cancelling ends the press but not the counting: both fingers have to lift before the count
    // is back at 0.
    EXPECT_EQ(press->pointerCount(), 2);
    // Neither finger brings the press back.
    script.touchMove(0, centre + QPointF(40, 0));
    EXPECT_EQ(press->dragOffset(), QPointF()) << "the primary pointer was cleared";
    script.touchUp(1, centre + QPointF(30, 10));
    script.touchUp(0, centre + QPointF(40, 0));
    EXPECT_EQ(press->pointerCount(), 0);

    // A second finger before the hold: no tick at all.
    SeriesHaptics::resetCounts();
    script.touchDown(0, centre);
    timers.advance(100);
    script.touchDown(1, centre + QPointF(30, 10));
    timers.advance(400);
    EXPECT_EQ(impacts(), 0);
    script.touchUp(1, centre + QPointF(30, 10));
    script.touchUp(0, centre);
}

TEST_F(PressTest, ReducedMotionKeepsTheChildStillButStillTicks) {
    // SetUp has already built the press, so the setting has to be looked up while the press runs,
    // not just at construction.
    ReducedMotionScope reduced;
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Mouse, centre);
    timers.advance(280);
    EXPECT_TRUE(press->isHeld());
    EXPECT_EQ(impacts(), 1);
    EXPECT_EQ(press->currentScale(), 1);
    script.moveTo(Kind::Mouse, centre + QPointF(60, 40));
    // The slide of about 72 px still ends the hold although the child does not follow: the gesture
    // rules stay and the visible motion is dropped.
    EXPECT_FALSE(press->isHeld());
    EXPECT_EQ(press->dragOffset(), QPointF());
    EXPECT_EQ(press->currentOffset(), QPointF());
    EXPECT_EQ(press->childTransform(), QTransform());
    EXPECT_EQ(press->graphicsEffect(), nullptr);
    script.release(Kind::Mouse, centre + QPointF(60, 40));
}

TEST_F(PressTest, OwnMotionSwitchKeepsTheChildStill) {
    // This switch belongs to one press. Like reduced motion, it leaves the hold timer and its tick
    // running.
    press->setAnimated(false);
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Mouse, centre);
    timers.advance(280);
    EXPECT_EQ(impacts(), 1);
    EXPECT_EQ(press->currentScale(), 1);
    script.release(Kind::Mouse, centre);
}

TEST_F(PressTest, DisabledPressNeitherReactsNorScalesButTheChildStillTaps) {
    press->setPressEnabled(false);
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Touch, centre);
    EXPECT_FALSE(press->isPressed());
    timers.advance(400);
    settle();
    EXPECT_EQ(impacts(), 0);
    EXPECT_EQ(press->currentScale(), 1);
    EXPECT_EQ(press->graphicsEffect(), nullptr);
    script.release(Kind::Touch, centre);
    EXPECT_EQ(box->taps, 1);

    // Turning it off while held lets go and returns to scale 1.
    press->setPressEnabled(true);
    script.press(Kind::Touch, centre);
    timers.advance(280);
    settle();
    ASSERT_NEAR(press->currentScale(), 1.16, 1e-9);
    // The state drops at once, but the scale goes home through an animation, so settle() has to
    // run before it is read.
    press->setPressEnabled(false);
    EXPECT_FALSE(press->isPressed());
    EXPECT_FALSE(press->isHeld());
    settle();
    EXPECT_EQ(press->currentScale(), 1);
    script.release(Kind::Touch, centre);
}

// A finger that lifts while the press is off must not count as still down later.
TEST_F(PressTest, FingerLiftedWhileOffIsForgotten) {
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Touch, centre);
    ASSERT_TRUE(press->isPressed());
    press->setPressEnabled(false);
    script.release(Kind::Touch, centre);
    press->setPressEnabled(true);
    // A count left at 1 would make the next touch a second finger, which cancels a press instead
    // of starting one.
    EXPECT_EQ(press->pointerCount(), 0);
    script.press(Kind::Touch, centre);
    EXPECT_TRUE(press->isPressed()) << "a new finger is a first finger";
    timers.advance(280);
    EXPECT_EQ(impacts(), 1);
    script.release(Kind::Touch, centre);
}

TEST_F(PressTest, ChildKeepsItsTapsWhileThePressListens) {
    int pressedSeen = 0;
    // Counts the state signals that arrive while pressed. Three for three taps means one such
    // signal per tap, with no repeats.
    QObject::connect(press, &SeriesNotesPress::stateChanged, [&] { pressedSeen += press->isPressed() ? 1 : 0; });
    for (Kind kind : {Kind::Touch, Kind::Mouse, Kind::Pen}) {
        PointerScript script(press, PointerScript::Route::Window);
        script.tap(kind, centre);
    }
    EXPECT_EQ(box->taps, 3);
    EXPECT_EQ(pressedSeen, 3);
}

TEST_F(PressTest, TheWholeBoxTakesThePointerWhereTheChildTakesNone) {
    auto* plain = new QWidget;
    press->setChild(plain);  // deletes the tappable box
    box = nullptr;
    PointerScript script(press, PointerScript::Route::Window);
    // A plain QWidget ignores mouse presses, so this one has to reach the press itself. The point
    // lies near a corner to show that the area is not limited to the middle.
    script.press(Kind::Mouse, {5, 5});
    EXPECT_TRUE(press->isPressed());
    script.release(Kind::Mouse, {5, 5});
}

TEST_F(PressTest, HidingThePressStopsTheHold) {
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Touch, centre);
    timers.advance(200);
    // No release is sent, so hiding alone has to stop the timer: 200 + 200 ms would pass the 280
    // ms hold.
    press->hide();
    timers.advance(200);
    EXPECT_EQ(impacts(), 0);
    EXPECT_FALSE(press->isHeld());
}

// The held child is drawn grown about its centre, beyond the press's own box.
TEST_F(PressTest, HeldChildIsPaintedScaledAboutItsCentre) {
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Touch, centre);
    timers.advance(280);
    settle();
    const QImage held = testing_support::renderToImage(top.get());
    script.release(Kind::Touch, centre);
    settle();
    const QImage rest = testing_support::renderToImage(top.get());
    // A scale of 1.16 grows the 120 x 60 box by 9.6 px left and right and 4.8 px above
    // and below.
    const QPoint outside[] = {{100 - 8, 130}, {220 + 8, 130}, {160, 100 - 4}, {160, 160 + 3}};
    // The grown box spans x 90.4 to 229.6 and y 95.2 to 164.8, and these pixels lie wholly inside
    // it. Pixel row 164 would be covered only in part, hence the 3 below instead of 4.
    for (QPoint p : outside) {
        SCOPED_TRACE(::testing::Message() << p.x() << "," << p.y());
        EXPECT_EQ(QColor(held.pixel(p)), QColor(Qt::red));
        EXPECT_EQ(QColor(rest.pixel(p)), QColor(Qt::white));
    }
    // x 89 and y 94 lie just outside the grown box, so these two checks limit the growth from
    // above.
    EXPECT_EQ(QColor(held.pixel(100 - 11, 130)), QColor(Qt::white));
    EXPECT_EQ(QColor(held.pixel(160, 100 - 6)), QColor(Qt::white));
}

// A glass child keeps sampling the blur it has: pressing, holding, dragging and
// springing home never capture or blur the backdrop again.
TEST_F(PressTest, GlassChildIsNotBlurredAgainWhileThePressMoves) {
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    // The scheduler is a shared instance, so its interval is saved here and put back at the end of
    // the test.
    const int idle = scheduler.idleInterval();
    scheduler.setIdleInterval(0);
    SeriesBackdrop::markStratum(top.get());
    auto* pane = new SeriesGlassPane(nullptr, 30, 30);
    press->setChild(pane);
    box = nullptr;
    QApplication::processEvents();
    // The first capture and blur must be done before the counters are copied, or they would be
    // counted against the press.
    scheduler.flush();
    ASSERT_TRUE(pane->backdrop()->hasImage());
    const BackdropScheduler::Counters before = scheduler.counters();

    // Plays time in 16 ms steps, rounded up: frames(100) makes 7 steps, 112 ms. Painting and
    // flushing after each step gives a capture caused by that step the chance to run and be
    // counted. The hold is on the other clock and needs timers.advance().
    auto frames = [&](int ms) {
        for (int t = 0; t < ms; t += 16) {
            driver.advanceBy(16);
            testing_support::renderToImage(top.get());
            QApplication::processEvents();
            scheduler.flush();
        }
    };
    PointerScript script(press, PointerScript::Route::Window);
    script.press(Kind::Mouse, centre);
    frames(100);
    timers.advance(280);
    frames(200);
    // The drag begins at the third position: (10, 3) is about 10.4 px away and still inside the
    // slop, (20, 6) is about 20.9. x / 3 is an integer division, so the last point is (90, 30),
    // where the release follows.
    for (int x = 0; x <= 90; x += 10) {
        script.moveTo(Kind::Mouse, centre + QPointF(x, x / 3));
        frames(16);
    }
    script.release(Kind::Mouse, centre + QPointF(90, 30));
    frames(400);
    EXPECT_TRUE(press->isAtRest());
    EXPECT_EQ(scheduler.counters().captures, before.captures);
    EXPECT_EQ(scheduler.counters().blurs, before.blurs);
    scheduler.setIdleInterval(idle);
}

}  // namespace
