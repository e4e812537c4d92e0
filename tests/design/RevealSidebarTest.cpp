/*
 * Tests a sidebar that lies behind a screen's main surface and shows when that surface slides
 * right. The fixture puts the view on the upper of two navigator routes, so an open sidebar can be
 * checked together with the back step it adds to its route. Tests drive it by direct drag calls,
 * by open and close, or by scripted pointer events. They then let the manual animation clock run
 * until it rests before reading the position, the history entry, the haptic count or the painted
 * pixels.
 */
#include "corvelle_notes/design/NotesRevealSidebar.h"
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using notes::NotesRevealSidebar;
using series::HapticKind;
using series::SeriesHaptics;
using series::SeriesNavigator;
using series::SeriesPageRoute;
using series::SeriesRoute;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using testing_support::HapticsCounterReset;
using testing_support::ManualAnimationDriver;
using Kind = PointerScript::Kind;

namespace {

// Reveal is a fraction of this width, so the opening threshold of 0.4 lies at 120 px.
constexpr double kWidth = 300;

// A window with a navigator holding two page routes; the top one is a screen whose only
// content is a reveal sidebar 300 px wide.
class RevealSidebarTest : public series::testing::NavigatorFixture {
protected:
    RevealSidebarTest() : NavigatorFixture(QSize(800, 500)) {}

    // The base class must set up first because it supplies the navigator. The route pushed below
    // the screen gives a later back action somewhere to go.
    void SetUp() override {
        NavigatorFixture::SetUp();
        navigator->push(new SeriesPageRoute([](SeriesRoute&) { return new QWidget; }, QStringLiteral("below")));
        screenRoute = new SeriesPageRoute(
            [this](SeriesRoute&) {
                auto* main = new QWidget;
                main->setObjectName(QStringLiteral("main"));
                auto* side = new QWidget;
                side->setObjectName(QStringLiteral("side"));
                view = new NotesRevealSidebar(main, side, kWidth);
                // The route's builder hands the widget over, and the fixture keeps just a guarded
                // pointer that turns null once the view is destroyed.
                return view.data();
            },
            QStringLiteral("library"));
        navigator->push(screenRoute);
        settle();
        ASSERT_TRUE(view);
        // Cleared last, so that nothing counted while the routes were pushed adds to a test's own
        // impacts.
        SeriesHaptics::resetCounts();
    }

    // Runs one second of animation in steps, then turns the event loop so that work posted by the
    // animations is done as well. Call it before checking a resting state.
    void settle() {
        driver.advanceInSteps(1000);
        testing_support::turnEventLoop();
    }
    int impacts() const { return SeriesHaptics::count(HapticKind::MediumImpact); }

    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    HapticsCounterReset haptics;
    QPointer<SeriesRoute> screenRoute;
    QPointer<NotesRevealSidebar> view;
};

struct ReleaseCase {
    const char* name;
    double drag;      // px dragged right from closed
    double velocity;  // at release, px/s
    bool open;
};

// Both limits are exclusive. Exactly 0.40 stays closed, and a speed of 450 is no fling, so the
// position decides: from 0.9 it opens, from 0.1 it closes. At 451 the direction of the fling wins
// over the position.
TEST_F(RevealSidebarTest, ReleaseOpensPastFourTenthsOrOnAFastFling) {
    const ReleaseCase cases[] = {
        {"released at 0.41", 0.41 * kWidth, 0, true},
        {"released at 0.40", 0.40 * kWidth, 0, false},
        {"leftward fling from 0.9", 0.9 * kWidth, -451, false},
        {"leftward at 450 from 0.9", 0.9 * kWidth, -450, true},
        {"rightward fling from 0.1", 0.1 * kWidth, 451, true},
        {"rightward at 450 from 0.1", 0.1 * kWidth, 450, false},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument is a distance to add, so each row relies on starting from closed. 0.41 x
        // 300 = 123 px gives a reveal of 0.41.
        view->dragUpdate(c.drag);
        EXPECT_NEAR(view->reveal(), c.drag / kWidth, 1e-12);
        view->dragEnd(c.velocity);
        settle();
        // Exact equality is meant: the settling animation must end on 0 or 1 itself, not close to
        // it.
        EXPECT_EQ(view->reveal(), c.open ? 1.0 : 0.0);
        EXPECT_EQ(view->hasHistoryEntry(), c.open);
        // Brings an opened sidebar back to closed for the next row; after a row that ended closed
        // this changes nothing.
        view->close();
        settle();
    }
}

TEST_F(RevealSidebarTest, ACancelledDragKeepsTheSideItReachedPastFourTenths) {
    view->dragUpdate(0.41 * kWidth);
    view->dragCancel();
    settle();
    EXPECT_EQ(view->reveal(), 1.0);
    // From fully open, 180 px to the left leaves 1 - 0.6 = 0.4, which is not past the threshold,
    // so the cancelled drag closes.
    view->dragUpdate(-0.6 * kWidth);
    view->dragCancel();
    settle();
    EXPECT_EQ(view->reveal(), 0.0);
}

TEST_F(RevealSidebarTest, OpeningAndClosingGiveOneMediumImpactEach) {
    view->dragUpdate(30);
    // The second update belongs to the same opening and must not give another impact.
    view->dragUpdate(30);
    EXPECT_EQ(impacts(), 1);
    // 60 px is a reveal of 0.2, too little to open by position, so the speed of 600 opens it.
    // Neither this nor the open call that follows may add an impact.
    view->dragEnd(600);
    view->open();
    settle();
    EXPECT_EQ(impacts(), 1);
    view->close();
    settle();
    EXPECT_EQ(impacts(), 2);
    // Closing what is closed gives nothing.
    view->close();
    EXPECT_EQ(impacts(), 2);
    // Leftward drags of a closed sidebar neither open it nor give feedback.
    view->dragUpdate(-40);
    EXPECT_EQ(view->reveal(), 0.0);
    EXPECT_FALSE(view->hasHistoryEntry());
    EXPECT_EQ(impacts(), 2);
}

TEST_F(RevealSidebarTest, BackClosesTheSidebarAndKeepsTheScreen) {
    view->open();
    settle();
    ASSERT_EQ(view->reveal(), 1.0);
    // The open sidebar's history entry takes this back action: the call reports it as handled and
    // the screen's route stays on top.
    EXPECT_TRUE(navigator->maybePop());
    settle();
    EXPECT_EQ(view->reveal(), 0.0);
    EXPECT_EQ(navigator->top(), screenRoute.data());
    // One impact for opening and one for closing, so closing by the back action gives the same
    // feedback as closing directly.
    EXPECT_EQ(impacts(), 2);
    // With the sidebar closed, back leaves the screen.
    EXPECT_TRUE(navigator->maybePop());
    settle();
    // The guarded pointer is null because the view was destroyed with its route.
    EXPECT_FALSE(view);
}

TEST_F(RevealSidebarTest, ATapOnTheMovedSurfaceClosesItAndGivesBackTheBackAction) {
    view->open();
    settle();
    ASSERT_TRUE(view->tapCatcher()->isVisible());
    // The surface keeps its full 800 by 500 size and is moved, not narrowed, so its right part
    // lies outside the window.
    EXPECT_EQ(view->surface()->geometry(), QRect(300, 0, 800, 500));
    PointerScript script(view->tapCatcher(), PointerScript::Route::Window);
    script.tap(Kind::Mouse, {100, 200});
    settle();
    EXPECT_EQ(view->reveal(), 0.0);
    EXPECT_FALSE(view->hasHistoryEntry());
    // Asked of the route as well as of the view: an entry left behind would swallow the next back
    // action.
    EXPECT_FALSE(screenRoute->hasLocalHistory());
    EXPECT_FALSE(view->tapCatcher()->isVisible());
}

TEST_F(RevealSidebarTest, DraggingTheScreenRevealsTheSidebarBehindIt) {
    QWidget* sidebar = view->sidebar();
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_EQ(view->surface()->objectName(), QStringLiteral("revealed-library-surface"));

    // Positions in the view, which stays put while the surface moves under the pointer.
    PointerScript script(view.data(), PointerScript::Route::Window);
    script.press(Kind::Mouse, {100, 200});
    // Fourteen moves of 10 px, 16 ms apart. The pointer ends 150 px from the press at 100, and the
    // reveal must count that whole way: 150 / 300 = 0.5.
    for (int x = 120; x <= 250; x += 10) {
        script.wait(16);
        script.moveTo(Kind::Mouse, {double(x), 200});
    }
    EXPECT_NEAR(view->reveal(), 0.5, 1e-9);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(sidebar->geometry(), QRect(0, 0, 300, 500));
    EXPECT_EQ(view->surface()->x(), 150);
    auto* effect = qobject_cast<series::SeriesMotionEffect*>(view->surface()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The corner radius grows with the reveal up to 28, so half open gives 14.
    EXPECT_DOUBLE_EQ(effect->clipRadius(), 14);
    // Held still, then released: no speed, past 0.4, so it opens.
    script.wait(100);
    script.release(Kind::Mouse, {250, 200});
    settle();
    EXPECT_EQ(view->reveal(), 1.0);
    EXPECT_EQ(view->surface()->x(), 300);

    view->close();
    settle();
    EXPECT_FALSE(sidebar->isVisible());
    // At rest in the closed state the surface carries no graphics effect, so it is painted
    // directly again.
    EXPECT_EQ(view->surface()->graphicsEffect(), nullptr);
}

TEST_F(RevealSidebarTest, TheMovedSurfaceHasRoundedCornersAndAShadowOverTheSidebar) {
    QWidget* sidebar = view->sidebar();
    // A pure red sidebar makes shading measurable: its red channel is 255 where no shadow falls.
    sidebar->setAutoFillBackground(true);
    sidebar->setPalette(QPalette(Qt::red));
    view->open();
    settle();
    const QImage image = testing_support::renderToImage(view.data());
    // The surface's top-left corner is cut away (what lies behind shows there); inside the
    // corner's curve the surface is white.
    EXPECT_NE(image.pixelColor(301, 1), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(301, 498), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(300 + 28, 28), QColor(Qt::white));
    // The shadow falls on the sidebar just left of the surface, not far from it.
    EXPECT_LT(image.pixelColor(297, 250).red(), 250);
    EXPECT_EQ(image.pixelColor(150, 250), QColor(Qt::red));
}

TEST_F(RevealSidebarTest, DraggingBlursTheSurfaceShadowOncePerWholePixelOfCornerRadius) {
    // The shadow cache is shared by the process. Emptying it keeps shadows drawn by earlier tests
    // from hiding misses here.
    series::SeriesShadow::clearCache();
    const quint64 before = series::SeriesShadow::cacheMisses();
    // The corner by the surface's left edge, painted after each of 60 pointer moves of
    // 1 px: the corner radius passes 0 .. 5.6 in steps of 0.093.
    QImage frame(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 60; ++i) {
        view->dragUpdate(1);
        view->render(&frame, QPoint(), QRegion(0, 0, 100, 100));
    }
    EXPECT_NEAR(view->reveal(), 0.2, 1e-9);
    // The radius ends at 0.2 x 28 = 5.6, so whole-pixel radii run from 0 to 6 at most, seven
    // values. A blur for each exact radius would cost up to 60 misses.
    EXPECT_LE(series::SeriesShadow::cacheMisses() - before, 8u);
}

TEST_F(RevealSidebarTest, ADisabledViewShowsTheMainSurfaceAlone) {
    view->setRevealEnabled(false);
    view->open();
    // 200 px would be a reveal of 0.67 and open an enabled view, so the zero below shows that
    // dragging is off as well as the open call.
    view->dragUpdate(200);
    settle();
    EXPECT_EQ(view->reveal(), 0.0);
    EXPECT_FALSE(view->hasHistoryEntry());
    EXPECT_FALSE(view->sidebar()->isVisible());
    EXPECT_EQ(impacts(), 0);
}

TEST_F(RevealSidebarTest, DisposingWhileOpenRemovesTheBackStepSilently) {
    view->open();
    settle();
    ASSERT_TRUE(screenRoute->hasLocalHistory());
    const int before = impacts();
    // Deletes the view directly while its route lives on. The view has to take its own history
    // entry along, or the route would keep a back step for a sidebar that is gone.
    delete view.data();
    EXPECT_FALSE(screenRoute->hasLocalHistory());
    EXPECT_EQ(impacts(), before);
}

}  // namespace
