/*
 * Drives a control that answers a tap with a staged action and a hold with a capsule menu naming
 * the page it leads to. Tests either push whole pages through MotionTest, whose back controls pop
 * them, or put one control straight on the window and count its runs in a local variable. Input
 * comes from a PointerScript, and time from two clocks moved by hand: `timers` for holds and
 * waits, `driver` for animations. An animation begun by a timer needs the timer moved first and
 * the driver second; the event loop is turned where routes or deletions have to settle.
 */
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/controls/SeriesDestinationMenu.h"
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace series;
using namespace series::testing;
using testing_support::HapticsCounterReset;
using testing_support::ManualAnimationDriver;
using testing_support::ReducedMotionScope;
using testing_support::turnEventLoop;
using Kind = PointerScript::Kind;

namespace {

// The builder's content: a grey box that hands its taps to the motion.
QWidget* tappableContent(SeriesGlassNavigationMotion& motion) {
    auto* box = new QWidget;
    box->setAutoFillBackground(true);
    box->setPalette(QPalette(Qt::gray));
    auto* tap = new TapRecognizer;
    PointerArea::attach(box)->addRecognizer(tap);
    // The motion is the connection's context object, so Qt drops the connection when the motion is
    // destroyed and the captured reference is not used after that.
    QObject::connect(tap, &TapRecognizer::tap, &motion, [&motion] { motion.performAction(); });
    return box;
}

// Pages on a 400 x 300 navigator watched by the navigation history; each page holds a
// 50 x 50 back control at the given place that pops its page.
class MotionTest : public HistoryNavigatorFixture {
protected:
    // `back` turns null when its page's content is deleted, while `route` is a plain pointer that
    // a pop does not clear, so leave it alone once the page is gone.
    struct Page {
        SeriesRoute* route = nullptr;
        QPointer<SeriesGlassNavigationMotion> back;
    };

    // Pushes a page titled `title` whose back control lies at `at`.
    Page push(const QString& title, QPoint at = QPoint(20, 20), SeriesGlassNavigationMotion::Options options = {},
              bool navigation = true) {
        // Shared between this call and the builder, which the route keeps and which fills in
        // `back` when it runs; a local Page captured by reference would dangle.
        auto page = std::make_shared<Page>();
        page->route = new SeriesPageRoute(
            [this, page, at, options, navigation](SeriesRoute& route) {
                auto* content = new QWidget;
                SeriesGlassNavigationMotion::Options o = options;
                o.isNavigationControl = navigation;
                // The action can outlive the route, so it holds a guarded pointer and pops nothing
                // once the route is deleted.
                QPointer<SeriesRoute> self(&route);
                // An action given by the test replaces this one entirely: `actions` is then not
                // counted and the page is not popped.
                if (!o.onPressed)
                    o.onPressed = [this, self] {
                        ++actions;
                        if (self)
                            navigator->popRoute(self);
                    };
                page->back = new SeriesGlassNavigationMotion(o, &tappableContent, content);
                page->back->setGeometry(QRect(at, QSize(50, 50)));
                return content;
            },
            QStringLiteral("/") + title);
        // With no transition the page is in place without moving `driver`. It has to be set before
        // the push that would start the transition.
        page->route->settings().transitionMs = 0;
        navigator->push(page->route);
        turnEventLoop();
        // Naming goes through the back control, which exists only after the builder has run, hence
        // after the push and the turn of the event loop.
        SeriesNavigationHistory::namePage(page->back, title);
        return *page;
    }

    // Empty when no menu is open, which lets the hold cases compare against an empty string to
    // mean "no menu".
    QString capsuleLabel() const {
        QWidget* c = capsule();
        QWidget* label = c ? c->findChild<QWidget*>("series-destination-label") : nullptr;
        return label ? label->accessibleName() : QString();
    }

    // Holds the control down for `ms` and lets the menu's transition finish.
    void hold(SeriesGlassNavigationMotion* control, int ms, PointerScript& script) {
        // The centre of the 50 x 50 control. The pointer is still down when this method returns,
        // so the caller decides whether to release or cancel it.
        script.press(Kind::Touch, QPointF(25, 25));
        // The timers go first because the hold has to fire before there is an opening animation
        // for the driver to finish.
        timers.advance(ms);
        driver.advanceInSteps(400);
        turnEventLoop();
        (void)control;
    }

    // Built before SetUp and destroyed after TearDown, so both clocks cover the window's whole
    // life. Moving one leaves the other where it is: a test can finish an animation without
    // letting a wait run out.
    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    HapticsCounterReset haptics;
    int actions = 0;
};

}  // namespace

// Checks the hold limit from both sides, 419 and 420 ms, on the same control. B is pushed and
// popped before C, so a history that merely remembered the last page shown would name B instead of
// A.
TEST_F(MotionTest, HoldOpensTheCapsuleNamingThePageBehind) {
    Page a = push("A");
    Page b = push("B");
    navigator->pop();
    turnEventLoop();
    Page c = push("C");

    struct Case {
        const char* name;
        SeriesGlassNavigationMotion* control;
        int holdMs;
        QString label;  // empty: no menu
    };
    // The short hold goes first and must leave the control at rest, since the second case presses
    // the same one.
    const Case cases[] = {
        {"419 ms is not a hold", c.back, 419, {}},
        {"popped B is forgotten: C names A", c.back, 420, "A"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The counts are global to SeriesHaptics, so without this a case would also see the
        // impacts of the one before.
        SeriesHaptics::resetCounts();
        PointerScript script(k.control, PointerScript::Route::Window);
        hold(k.control, k.holdMs, script);
        EXPECT_EQ(capsuleLabel(), k.label);
        EXPECT_EQ(k.control->menuOpen(), !k.label.isEmpty());
        EXPECT_EQ(SeriesHaptics::count(HapticKind::MediumImpact), k.label.isEmpty() ? 0 : 1);
        if (k.label.isEmpty())
            script.touchCancel();  // a release now would be a tap
        else
            script.release(Kind::Touch, QPointF(25, 25));
        if (capsule()) {
            // The barrier dismisses it: no action, the control back at rest.
            navigator->pop();
            driver.advanceInSteps(400);
            turnEventLoop();
        } else {
            // Lets time pass after the cancel, so that an action or a hold still pending would
            // show up in the checks below.
            timers.advance(200);
        }
        // Holds for both cases: neither a cancelled press nor a dismissed menu may run the back
        // action, which would pop C and delete the control under test.
        EXPECT_EQ(actions, 0);
        EXPECT_FALSE(k.control->menuOpen());
        EXPECT_FALSE(k.control->pressed());
        EXPECT_FALSE(k.control->held());
    }
    (void)a, (void)b;
}

// The first page has nothing below it to name, so its control falls back to a general label. A
// label set in the options is used even though the page below, "first", has a name.
TEST_F(MotionTest, TheFirstRouteNamesThePreviousScreenAndAFixedLabelWins) {
    Page first = push("first");
    EXPECT_EQ(first.back->destinationLabel(), "前の画面");
    SeriesGlassNavigationMotion::Options fixed;
    fixed.destinationLabel = QStringLiteral("ホーム");
    Page second = push("second", QPoint(20, 20), fixed);
    EXPECT_EQ(second.back->destinationLabel(), "ホーム");
    PointerScript script(first.back, PointerScript::Route::Window);
    // Uncovers the first page before the hold, so that its own control receives the press and not
    // the one at the same place on top of it.
    navigator->pop();
    turnEventLoop();
    hold(first.back, 420, script);
    EXPECT_EQ(capsuleLabel(), "前の画面");
    navigator->pop();
    driver.advanceInSteps(400);
    turnEventLoop();
}

TEST_F(MotionTest, TappingTheCapsuleRunsTheActionAndTheNextPageNamesThePageBelow) {
    Page a = push("A");
    Page b = push("B");
    PointerScript script(b.back, PointerScript::Route::Window);
    hold(b.back, 420, script);
    // Lifting the finger that opened the menu must not close it or count as a tap on it; the
    // capsule is still expected on the next line.
    script.release(Kind::Touch, QPointF(25, 25));
    ASSERT_TRUE(capsule());
    QWidget* label = capsule()->findChild<QWidget*>("series-destination-label");
    ASSERT_TRUE(label);
    PointerScript tap(label, PointerScript::Route::Window);
    tap.tap(Kind::Touch, QPointF(label->width() / 2.0, label->height() / 2.0));
    turnEventLoop();
    // The staged tap: the action at once, then the control leaves and comes back.
    EXPECT_EQ(actions, 1);
    // Well past the last step of a staged tap, which ends 540 ms after it (90 + 450).
    timers.advance(1000);
    driver.advanceInSteps(600);
    turnEventLoop();
    // The menu is a route too, so the stack was A, B and the menu. Only A is left: the action took
    // B away and the menu went with it.
    EXPECT_EQ(navigator->routes().size(), 1);
    Page c = push("C");
    EXPECT_EQ(c.back->destinationLabel(), "A");
}

// Width is the label plus 36, at least the anchor's own width and at most the screen less 24: 100
// gives 136, 10 gives 46 and so stays 50, 1000 gives 376. An anchor on the right keeps its right
// edge: 330 + 50 - 136 = 244. The result is then pushed back on screen, as 280 + 50 passes 300 and
// y becomes 250.
TEST_F(MotionTest, CapsuleGeometryFollowsTheAnchorAndTheScreen) {
    const QSizeF screen(400, 300);
    struct Case {
        const char* name;
        QRectF anchor;
        double labelWidth;
        QRectF expected;
    };
    const Case cases[] = {
        {"short label keeps the anchor", {20, 20, 50, 50}, 10, {20, 20, 50, 50}},
        {"label + 36 from the left edge", {20, 20, 50, 50}, 100, {20, 20, 136, 50}},
        {"right of the middle grows leftwards", {330, 20, 50, 50}, 100, {244, 20, 136, 50}},
        {"wider than the screen: 24 narrower", {20, 20, 50, 50}, 1000, {20, 20, 376, 50}},
        {"wider than the screen, right side", {340, 20, 50, 50}, 1000, {14, 20, 376, 50}},
        {"kept on screen on the left", {-30, 20, 50, 50}, 100, {0, 20, 136, 50}},
        {"kept on screen below", {20, 280, 50, 50}, 10, {20, 250, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeriesDestinationMenu::targetRect(c.anchor, c.labelWidth, screen), c.expected);
    }

    // On screen: a long label near the right edge.
    const QString longLabel = QString(60, QChar(0x30CE));  // ノノノ...
    SeriesGlassNavigationMotion::Options o;
    o.destinationLabel = longLabel;
    Page a = push("A");
    Page b = push("B", QPoint(340, 20), o);
    PointerScript script(b.back, PointerScript::Route::Window);
    hold(b.back, 420, script);
    ASSERT_TRUE(capsule());
    // Same sum as the table's right-side case: the control ends at x = 390, and 390 - 376 = 14.
    EXPECT_EQ(capsule()->geometry(), QRect(14, 20, 376, 50)) << "24 narrower than the screen";
    const QFont font = SeriesDestinationMenu::labelFont(b.back);
    // 340 pixels remain for the text once the 36 of padding are taken off, so this proves the
    // label really is too long for its capsule.
    EXPECT_GT(QFontMetricsF(font).horizontalAdvance(longLabel), 376 - 36) << "the text is cut by an ellipsis";
    script.release(Kind::Touch, QPointF(25, 25));
    navigator->pop();
    driver.advanceInSteps(400);
    turnEventLoop();

    // A short one near the right edge grows leftwards from the control's right edge.
    o.destinationLabel = QStringLiteral("ライブラリ");
    // setOptions replaces the whole set, and push() put its navigation flag and action into its
    // own copy. Both must be given again here or the hold would open no menu.
    o.isNavigationControl = true;
    o.onPressed = [this] { ++actions; };
    b.back->setOptions(o);
    hold(b.back, 420, script);
    ASSERT_TRUE(capsule());
    // QRect::right() is left + width - 1, so the control's edge reads 340 + 50 - 1 = 389.
    EXPECT_EQ(capsule()->geometry().right(), 389);
    EXPECT_GT(capsule()->geometry().width(), 50);
    script.release(Kind::Touch, QPointF(25, 25));
    navigator->pop();
    driver.advanceInSteps(400);
    turnEventLoop();
    (void)a;
}

// Timer marks counted from the tap: 90 ms the control starts to leave, 240 ms a press cancelled by
// a second tap ends, 540 ms an undisturbed one ends. Each mark is checked 1 ms before and on it.
TEST_F(MotionTest, StagedNavigationTapLeavesAfter90MsAndReturnsAfter450) {
    struct Case {
        const char* name;
        bool fade;
        bool tapAgain;  // a second tap while performing cancels the press: it ends after 240 ms
    };
    for (const Case& c : {Case{"fading", true, false}, Case{"not fading", false, false}, Case{"tapped again", true, true}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        SeriesGlassNavigationMotion::Options o;
        o.isNavigationControl = true;
        o.fadeOnAction = c.fade;
        o.onPressed = [&runs] { ++runs; };
        // A fresh control for each case, destroyed at the end of the pass; being a child of the
        // window, it removes itself from there first.
        SeriesGlassNavigationMotion control(o, &tappableContent, window.get());
        control.setGeometry(100, 100, 50, 50);
        control.show();
        PointerScript script(&control, PointerScript::Route::Window);
        script.tap(Kind::Mouse, QPointF(25, 25));
        EXPECT_EQ(runs, 1) << "the action runs at once";
        EXPECT_TRUE(control.performing());
        EXPECT_TRUE(control.pressed());
        EXPECT_DOUBLE_EQ(control.iconOpacity(), c.fade ? 0.38 : 1.0);
        timers.advance(89);
        EXPECT_FALSE(control.leaving());
        timers.advance(1);
        EXPECT_EQ(control.leaving(), c.fade);
        // Plays the fade-out to its end while the timers stay at 90 ms.
        driver.advanceInSteps(150);
        EXPECT_NEAR(control.opacity(), c.fade ? 0 : 1, 1e-9);
        EXPECT_NEAR(control.blurSigma(), c.fade ? 9 : 0, 1e-9);
        if (c.tapAgain) {
            script.tap(Kind::Mouse, QPointF(25, 25));
            EXPECT_EQ(runs, 1) << "a tap while performing is ignored";
        }
        // Now at 239 ms, where the press is still going on whether or not it was tapped again.
        timers.advance(149);
        EXPECT_TRUE(control.performing());
        timers.advance(1);
        EXPECT_EQ(control.performing(), !c.tapAgain);
        // Now at 539 ms, the last moment before an undisturbed press ends.
        timers.advance(299);
        EXPECT_EQ(control.performing(), !c.tapAgain);
        timers.advance(1);
        EXPECT_FALSE(control.performing());
        EXPECT_FALSE(control.leaving());
        EXPECT_FALSE(control.pressed());
        // The flags clear at once, but scale and opacity travel back by animation, so the resting
        // values can be read only after this.
        driver.advanceInSteps(400);
        EXPECT_EQ(control.scale(), 1);
        EXPECT_EQ(control.opacity(), 1);
        auto* effect = qobject_cast<SeriesMotionEffect*>(control.graphicsEffect());
        ASSERT_TRUE(effect);
        EXPECT_TRUE(effect->isIdentity()) << "at rest the control is drawn as it is";
    }
}

TEST_F(MotionTest, PressAndHoldSwellTheControlAndDimTheIcon) {
    SeriesGlassNavigationMotion::Options o;
    o.isNavigationControl = false;
    o.onPressed = [] {};
    o.onLongPress = [] {};
    SeriesGlassNavigationMotion control(o, &tappableContent, window.get());
    control.setGeometry(100, 100, 50, 50);
    control.show();
    int longPresses = 0;
    o.onLongPress = [&longPresses] { ++longPresses; };
    // Swaps the empty long-press action for the counting one on a control already shown; the count
    // below proves the new options are in use.
    control.setOptions(o);
    PointerScript script(&control, PointerScript::Route::Window);
    script.press(Kind::Touch, QPointF(25, 25));
    // Moves the animation alone, so the swelling is seen before the hold timer has had any time to
    // fire.
    driver.advanceInSteps(200);
    EXPECT_NEAR(control.scale(), 1.16, 1e-9);
    EXPECT_DOUBLE_EQ(control.iconOpacity(), 0.38);
    ASSERT_TRUE(qobject_cast<SeriesMotionEffect*>(control.graphicsEffect()));
    EXPECT_EQ(control.geometry(), QRect(100, 100, 50, 50)) << "scaled by the effect, not laid out";
    timers.advance(420);
    EXPECT_EQ(longPresses, 1) << "the long-press action replaces the menu";
    EXPECT_EQ(SeriesHaptics::count(HapticKind::MediumImpact), 1);
    EXPECT_FALSE(capsule());
    EXPECT_FALSE(control.held()) << "cleared after the long-press action";
    script.release(Kind::Touch, QPointF(25, 25));
}

TEST_F(MotionTest, ASlideBeyond12PixelsCancelsTapAndHoldAndSpringsBackOvershooting) {
    int runs = 0;
    SeriesGlassNavigationMotion::Options o;
    o.isNavigationControl = true;
    o.onPressed = [&runs] { ++runs; };
    SeriesGlassNavigationMotion control(o, &tappableContent, window.get());
    control.setGeometry(100, 100, 50, 50);
    control.show();
    PointerScript script(&control, PointerScript::Route::Window);
    script.press(Kind::Touch, QPointF(25, 25));
    script.moveTo(Kind::Touch, QPointF(37, 25));
    EXPECT_TRUE(control.pressed()) << "12 pixels keep the press";
    // From 25 to 105 is a drag of 80 pixels, well over the limit that the move to 37 just met.
    script.moveTo(Kind::Touch, QPointF(105, 25));
    EXPECT_FALSE(control.pressed());
    EXPECT_TRUE(control.moved());
    EXPECT_EQ(control.dragTarget(), QPointF(80, 0));
    // The target jumps with the pointer, but the offset follows by animation and needs this time
    // to catch up. The shift expected below is 0.07 of the 80 pixels, 5.6.
    driver.advanceInSteps(100);
    const SeriesRubberBand band = SeriesRubberBand::of(control.dragOffset());
    EXPECT_NEAR(band.move.x(), 5.6, 1e-9);
    EXPECT_NEAR(band.scaleX, 1.08 / std::sqrt(1.0), 1e-9);
    timers.advance(500);
    EXPECT_FALSE(capsule()) << "the hold no longer fires";
    script.release(Kind::Touch, QPointF(105, 25));
    EXPECT_EQ(runs, 0) << "no tap";
    // Halfway through the 400 ms return the offset has swung to the other side of zero; the second
    // half brings it to rest.
    driver.advanceBy(200);
    EXPECT_LT(control.dragOffset().x(), 0) << "past home before settling (ease-out back)";
    driver.advanceBy(200);
    EXPECT_EQ(control.dragOffset(), QPointF());
}

TEST_F(MotionTest, ReducedMotionRunsABackTapAtOnceWithoutMovingButAPlainTapStillWaits170Ms) {
    ReducedMotionScope reduced;
    struct Case {
        const char* name;
        bool navigation;
    };
    for (const Case& c : {Case{"back", true}, Case{"plain", false}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        SeriesGlassNavigationMotion::Options o;
        o.isNavigationControl = c.navigation;
        o.onPressed = [&runs] { ++runs; };
        SeriesGlassNavigationMotion control(o, &tappableContent, window.get());
        control.setGeometry(100, 100, 50, 50);
        control.show();
        PointerScript script(&control, PointerScript::Route::Window);
        script.press(Kind::Mouse, QPointF(25, 25));
        EXPECT_EQ(control.scale(), 1);
        // A 65 pixel slide cancels the press even though nothing moves on screen. The tap that
        // follows is therefore the only one that counts, and `runs` must be exactly 1.
        script.moveTo(Kind::Mouse, QPointF(90, 25));
        EXPECT_EQ(control.dragTarget(), QPointF()) << "no rubber band";
        script.release(Kind::Mouse, QPointF(90, 25));
        script.tap(Kind::Mouse, QPointF(25, 25));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(control.scale(), 1);
        EXPECT_EQ(control.blurSigma(), 0);
        // Having no effect installed is fine too; if there is one, it must change nothing.
        if (auto* effect = qobject_cast<SeriesMotionEffect*>(control.graphicsEffect())) {
            EXPECT_EQ(effect->scaleX(), 1);
            EXPECT_EQ(effect->translation(), QPointF());
            EXPECT_EQ(effect->blurSigma(), 0);
        }
        if (c.navigation) {
            EXPECT_FALSE(control.performing()) << "every wait is skipped";
            EXPECT_FALSE(control.pressed());
        } else {
            EXPECT_TRUE(control.pressed());
            timers.advance(169);
            EXPECT_TRUE(control.pressed());
            timers.advance(1);
            EXPECT_FALSE(control.pressed());
        }
    }
}

// A navigation control has its hold menu only while it has an action: without `onPressed` both
// handlers are absent, and setting it alone brings the long press back.
TEST_F(MotionTest, WithoutAnActionTheControlIsInertAndLosingItCancelsThePress) {
    SeriesGlassNavigationMotion::Options o;
    o.isNavigationControl = true;
    SeriesGlassNavigationMotion control(o, &tappableContent, window.get());
    control.setGeometry(100, 100, 50, 50);
    control.show();
    EXPECT_FALSE(control.hasTapHandler());
    EXPECT_FALSE(control.hasLongPressHandler());
    PointerScript script(&control, PointerScript::Route::Window);
    script.press(Kind::Touch, QPointF(25, 25));
    timers.advance(500);
    EXPECT_FALSE(control.pressed());
    EXPECT_FALSE(capsule());
    script.release(Kind::Touch, QPointF(25, 25));

    o.onPressed = [] {};
    control.setOptions(o);
    EXPECT_TRUE(control.hasLongPressHandler());
    script.press(Kind::Touch, QPointF(25, 25));
    EXPECT_TRUE(control.pressed());
    // Taken away while the finger is down. The 500 ms after it exceed the 420 ms hold, so a hold
    // timer left running would open the menu.
    o.onPressed = nullptr;
    control.setOptions(o);
    EXPECT_FALSE(control.pressed());
    timers.advance(500);
    EXPECT_FALSE(capsule()) << "the hold was cancelled";
    script.release(Kind::Touch, QPointF(25, 25));
}

TEST_F(MotionTest, ClosingTheControlMidActionDropsItsPendingSteps) {
    int runs = 0;
    // Allocated on the heap because its own action deletes it, and built with empty options first
    // because the action captures this pointer, which must already have its value.
    auto* control = new SeriesGlassNavigationMotion({}, &tappableContent, window.get());
    SeriesGlassNavigationMotion::Options o;
    o.isNavigationControl = true;
    o.onPressed = [&runs, control] {
        ++runs;
        // Deferred to the event loop: the control is still inside its tap handling here, and
        // deleting it directly would pull it from under the running call.
        control->deleteLater();
    };
    control->setOptions(o);
    control->setGeometry(100, 100, 50, 50);
    control->show();
    {
        // The inner block ends the script before the event loop deletes the control it points at.
        PointerScript script(control, PointerScript::Route::Window);
        script.tap(Kind::Mouse, QPointF(25, 25));
    }
    EXPECT_EQ(runs, 1);
    turnEventLoop();
    // No timer may outlive the control. Moving on by 1000 ms then passes both the 90 and the 540
    // ms marks, where a leftover step would touch a deleted object.
    EXPECT_EQ(timers.activeCount(), 0);
    timers.advance(1000);
}
