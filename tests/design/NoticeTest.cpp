/*
 * Exercises three kinds of passing notice over one shown window: snack bars that can be pulled
 * away, a tool notice that replaces its predecessor, and a toast whose future finishes when it
 * goes. Time moves only through advance(), so durations are checked to the millisecond without
 * waiting. A notice is reached through the entry its show function returns, through the current
 * tool notice, or through the overlay's list of entries. Expected positions rest on the 400 x 700
 * window and the insets the fixture gives it.
 */
#include "design/GlassToast.h"
#include "design/ToolStateNotice.h"
#include "design/TopSnackBar.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace notes;
using series::SeriesOverlay;
using series::SeriesOverlayEntry;

namespace {

using testing_support::turnEventLoop;

// Left, top, right, bottom: 24 at the top and 20 at the bottom, to which the notices add their own
// margins.
constexpr QMarginsF kSafe(0, 24, 0, 20);

// A shown root host with safe-area padding, a button near the top centre, an overlay, and
// the clocks of timers and animations under the test's control.
class Root : public ::testing::Test {
protected:
    void SetUp() override {
        // The clocks are made before the widgets and dropped after them in TearDown, so a timer or
        // animation held by a widget does not outlive its clock.
        driver = std::make_unique<testing_support::ManualAnimationDriver>();
        timers = std::make_unique<series::testing::ManualGestureTimers>();
        window = std::make_unique<QWidget>();
        window->resize(400, 700);
        series::SeriesMedia media;
        media.padding = kSafe;
        series::SeriesMedia::track(window.get(), media);
        page = new QWidget(window.get());
        page->setGeometry(window->rect());
        button = new QPushButton(QStringLiteral("下"), page);
        button->setGeometry(150, 30, 100, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        overlay = SeriesOverlay::attach(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The window goes first, and the event loop then turns while both clocks still exist, so
        // that work posted by the dying widgets can still use them.
        window.reset();
        turnEventLoop();
        timers.reset();
        driver.reset();
    }
    // Moves both clocks on.
    void advance(int ms) {
        // Timers move before animations, and the event loop turns last so that posted work is done
        // before the test looks at the result.
        timers->advance(ms);
        driver->advanceBy(ms);
        turnEventLoop();
    }
    // The QPointer turns null when its entry is destroyed, so a deleted entry and one merely taken
    // out of the overlay both count as not shown.
    static bool shown(const QPointer<SeriesOverlayEntry>& entry) { return entry && entry->isInserted(); }
    // The entry must still exist, as it is dereferenced here; the result is null if it holds
    // another kind of widget.
    TopSnackBarView* viewOf(SeriesOverlayEntry* entry) { return qobject_cast<TopSnackBarView*>(entry->widget()); }
    void clickButton() {
        // The click goes to the native window and not to the button, so Qt picks the receiver and
        // a notice lying above could take it. The page fills the window from its origin, so the
        // button's geometry already is in window coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }

    std::unique_ptr<testing_support::ManualAnimationDriver> driver;
    std::unique_ptr<series::testing::ManualGestureTimers> timers;
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
    SeriesOverlay* overlay = nullptr;
    int clicks = 0;
};

}  // namespace

using NoticeTest = Root;

// A snack bar stays its duration (3 s for a zero one), then slides out and goes.
TEST_F(NoticeTest, ASnackBarStaysItsDuration) {
    struct Case {
        int duration;
        int stays;
    };
    const Case cases[] = {{0, 3000}, {TopSnackBar::kDefaultDurationMs, 4000}, {1500, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        QPointer<SeriesOverlayEntry> entry = showTopSnackBar(page, {.message = QStringLiteral("保存できませんでした"), .durationMs = c.duration});
        // The stay is counted from the moment of showing and includes the slide in. With a
        // duration of 0 the bar still rests after 2,999 ms and starts to leave at 3,000.
        advance(c.stays - 1);
        ASSERT_TRUE(shown(entry));
        EXPECT_FALSE(viewOf(entry)->isDismissing());
        advance(1);
        EXPECT_TRUE(viewOf(entry)->isDismissing());
        advance(TopSnackBarView::kExitMs);
        EXPECT_FALSE(shown(entry));
    }
}

// Pulled up by less than 24 pixels the card returns and goes 2 s later; from 24 on it goes
// at once. Only upward movement counts, and never beyond 120.
TEST_F(NoticeTest, PullingTheCardUp) {
    struct Case {
        const char* name;
        std::vector<double> moves;
        double offset;  // before the release
        bool goesAtOnce;
    };
    // The moves are steps, not positions. In the third case 50 up and 30 down would leave only 20,
    // short of the threshold, but the downward step is ignored, so the offset stays at -50 and the
    // card goes. In the fourth the steps add up to 200 and are held at 120.
    const Case cases[] = {
        {"23 up", {-23}, -23, false},
        {"24 up", {-24}, -24, true},
        {"50 up then 30 down", {-50, 30}, -50, true},
        {"200 up", {-80, -80, -40}, -120, true},
        {"down only", {40}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<SeriesOverlayEntry> entry = showTopSnackBar(page, {.message = QStringLiteral("同期しました")});
        // The slide in has to be over before the geometry can be taken as the resting place.
        advance(TopSnackBarView::kEnterMs);
        TopSnackBarView* view = viewOf(entry);
        const QRect rest = entry->widget()->geometry();
        view->dragStart();
        // Taking hold of the card stops its countdown, so it cannot leave while it is held.
        EXPECT_FALSE(view->timerActive());
        for (double dy : c.moves)
            view->dragUpdate(dy);
        EXPECT_EQ(view->dragOffset(), c.offset);
        EXPECT_EQ(entry->widget()->y(), rest.y() + int(c.offset));
        view->dragEnd();
        if (c.goesAtOnce) {
            EXPECT_TRUE(view->isDismissing());
            advance(TopSnackBarView::kExitMs);
            EXPECT_FALSE(shown(entry));
            continue;
        }
        // No clock has moved since the release, so the card is expected back in its place at once,
        // without an animation.
        EXPECT_EQ(view->dragOffset(), 0);
        EXPECT_EQ(entry->widget()->geometry(), rest);
        // The release starts a fresh countdown; what was left of the first one is not resumed.
        EXPECT_EQ(view->pendingTimeoutMs(), TopSnackBarView::kAfterDragMs);
        advance(TopSnackBarView::kAfterDragMs - 1);
        EXPECT_FALSE(view->isDismissing());
        advance(1);
        EXPECT_TRUE(view->isDismissing());
        advance(TopSnackBarView::kExitMs);
        EXPECT_FALSE(shown(entry));
    }
}

// A finger pulling the card up through the window drives the same drag.
TEST_F(NoticeTest, AFingerSwipesTheCardAway) {
    QPointer<SeriesOverlayEntry> entry = showTopSnackBar(page, {.message = QStringLiteral("同期しました")});
    advance(TopSnackBarView::kEnterMs);
    QWidget* card = entry->widget();
    using Kind = series::testing::PointerScript::Kind;
    series::testing::PointerScript script(card, series::testing::PointerScript::Route::Window);
    const QPointF start(card->width() / 2.0, card->height() / 2.0);
    const QPointF startInWindow = card->mapTo(window.get(), start.toPoint());
    script.press(Kind::Touch, start);
    // Six steps of 10 lift the finger 60 pixels. That leaves 36 to spare over the 24 needed, for
    // travel used up before the drag is recognised.
    for (int i = 1; i <= 6; ++i) {
        script.wait(16);
        // The script takes positions relative to the card, but the card moves with the finger.
        // Each target is therefore fixed in window coordinates and mapped into the card where it
        // stands now; adding up offsets in the card would count its own movement as well.
        script.moveTo(Kind::Touch, card->mapFrom(window.get(), (startInWindow - QPointF(0, 10 * i)).toPoint()));
    }
    script.release(Kind::Touch, card->mapFrom(window.get(), (startInWindow - QPointF(0, 60)).toPoint()));
    EXPECT_TRUE(viewOf(entry)->isDismissing());
}

// The card slides down from 1.15 times its height and top margin above its place, inside
// the top and side safe area with margins 12, 10, 12.
TEST_F(NoticeTest, TheCardSlidesIntoItsPlace) {
    QPointer<SeriesOverlayEntry> entry = showTopSnackBar(page, {.message = QStringLiteral("同期しました")});
    QWidget* card = entry->widget();
    const int height = card->height();
    EXPECT_EQ(card->x(), 12);
    EXPECT_EQ(card->width(), 400 - 24);
    // For a card 50 high the resting place is y = 34 and the start is 34 - 1.15 * 60 = -35.
    EXPECT_EQ(card->y(), int(std::lround(24 + 10 - 1.15 * (height + 10))));
    advance(TopSnackBarView::kEnterMs);
    EXPECT_EQ(card->geometry(), QRect(12, 24 + 10, 376, height));
    EXPECT_EQ(height, viewOf(entry)->heightForWidth(376));
}

// Unlike the tool notice, a snack bar leaves earlier ones in place. The overlay lists its entries
// from the bottom up, so the later one comes last.
TEST_F(NoticeTest, EverySnackBarHasItsOwnEntryTheLaterOnTop) {
    SeriesOverlayEntry* first = showTopSnackBar(page, {.message = QStringLiteral("一つ目")});
    SeriesOverlayEntry* second = showTopSnackBar(page, {.message = QStringLiteral("二つ目")});
    EXPECT_TRUE(first->isInserted());
    EXPECT_TRUE(second->isInserted());
    EXPECT_EQ(overlay->entries(), (QList<SeriesOverlayEntry*>{first, second}));
}

// Two spaces part the name from its state, and without a state the name stands alone with nothing
// after it.
TEST_F(NoticeTest, ToolStateTexts) {
    struct Case {
        std::optional<bool> on;
        QString text;
    };
    const Case cases[] = {
        {true, QStringLiteral("ペンのみ入力  オン")},
        {false, QStringLiteral("ペンのみ入力  オフ")},
        {std::nullopt, QStringLiteral("ペンのみ入力")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolStateNotice::textFor(QStringLiteral("ペンのみ入力"), c.on), c.text);
}

// A second notice replaces the first at once and stays its own full 1,700 ms.
TEST_F(NoticeTest, ASecondToolStateNoticeReplacesTheFirst) {
    QPointer<SeriesOverlayEntry> first = showToolStateNotice(page, QStringLiteral("ペンのみ入力"), true);
    EXPECT_EQ(ToolStateNotice::current()->text(), QStringLiteral("ペンのみ入力  オン"));
    advance(1000);
    QPointer<SeriesOverlayEntry> second = showToolStateNotice(page, QStringLiteral("なぐり書きで消去"), false);
    EXPECT_FALSE(shown(first));
    EXPECT_TRUE(shown(second));
    EXPECT_EQ(ToolStateNotice::currentEntry(), second.data());
    // The second notice was shown at 1,000 ms, so a countdown left over from the first would fire
    // 700 ms later. Surviving for 1,699 ms shows that the old one no longer counts.
    advance(ToolStateNotice::kLifetimeMs - 1);
    EXPECT_TRUE(shown(second));
    advance(1);
    EXPECT_FALSE(shown(second));
    // Once the notice has gone there is no current one, so the result has to be checked wherever a
    // notice may have run out.
    EXPECT_EQ(ToolStateNotice::current(), nullptr);
}

// The fade takes 140 ms from the moment of showing: nothing is visible at 0, about half at 70, and
// the end value is exactly 1.
TEST_F(NoticeTest, AToolStateNoticeFadesIn) {
    showToolStateNotice(page, QStringLiteral("保存しました"));
    EXPECT_EQ(ToolStateNotice::current()->opacity(), 0);
    advance(70);
    EXPECT_NEAR(ToolStateNotice::current()->opacity(), 0.5, 0.01);
    advance(70);
    EXPECT_EQ(ToolStateNotice::current()->opacity(), 1);
}

TEST_F(NoticeTest, TheToolStateNoticeKeepsClearOfObstacles) {
    const QSizeF overlaySize(400, 700);
    const QSizeF capsule(160, 36);
    const QMarginsF padding(0, 24, 0, 20);
    // The capsule is centred across the overlay: (400 - 160) / 2 = 120.
    const double x = 120;
    struct Case {
        const char* name;
        QList<QRectF> obstacles;
        double y;
    };
    // Obstacles count when they come closer than 10 to the capsule. One ending at x = 100 leaves
    // 20 free beside it, one ending at 111 leaves only 9 and pushes it down. The capsule ends at y
    // = 72, so an obstacle from 82 is just far enough. In the stacked case clearing the upper
    // obstacle puts the capsule at 92 to 128, which runs into the lower one, so it moves on to 152
    // whatever the order of the list.
    const Case cases[] = {
        {"none", {}, 24 + 12},
        {"under the top centre", {QRectF(100, 30, 200, 50)}, 80 + 12},
        {"to the side", {QRectF(0, 30, 100, 50)}, 36},
        {"within 10 of the side", {QRectF(0, 30, 111, 50)}, 80 + 12},
        {"just below, beyond 10", {QRectF(100, 36 + 36 + 10, 200, 40)}, 36},
        {"stacked, given lowest first", {QRectF(150, 100, 100, 40), QRectF(100, 30, 200, 50)}, 140 + 12},
        {"down to the bottom", {QRectF(100, 30, 200, 670)}, 700 - 20 - 36 - 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An obstacle ending at 700 would send the capsule to 712, out of the overlay. The
        // position is capped at 632 instead, which keeps it visible even though it then covers the
        // obstacle.
        const QRectF placed = ToolStateNoticeLayout{c.obstacles, padding}.place(overlaySize, capsule);
        EXPECT_EQ(placed, QRectF(QPointF(x, c.y), capsule));
    }
    // The capsule never grows beyond the overlay less padding and margins.
    EXPECT_EQ(ToolStateNoticeLayout({}, QMarginsF(10, 24, 10, 20)).maxSize(QSizeF(100, 60)), QSizeF(48, 0));
}

TEST_F(NoticeTest, TheToolStateNoticeSitsBelowTheTopInsetOrItsObstacle) {
    showToolStateNotice(page, QStringLiteral("ペンのみ入力"), true);
    ToolStateNotice* notice = ToolStateNotice::current();
    EXPECT_EQ(notice->objectName(), QStringLiteral("tool-state-notice"));
    EXPECT_EQ(notice->capsuleGeometry().y(), 24 + 12);
    // The centre of a QRect is a whole pixel, so a perfectly centred capsule can read 199.
    EXPECT_NEAR(notice->capsuleGeometry().center().x(), 200, 1);
    EXPECT_EQ(notice->capsuleGeometry().size(), notice->sizeHint());
    showToolStateNotice(page, QStringLiteral("ペンのみ入力"), true, {QRectF(button->geometry())});
    // The second call replaced the notice, so the current one is asked for again. QRect::bottom()
    // is the last row inside the button, here 69, hence the 1 added to reach its edge at 70; the
    // capsule starts at 82.
    EXPECT_EQ(ToolStateNotice::current()->capsuleGeometry().y(), button->geometry().bottom() + 1 + 12);
}

// Notices take no pointer: a click on them reaches the control beneath.
TEST_F(NoticeTest, TapsPassThroughNoticesToTheControlBeneath) {
    button->setGeometry(100, 330, 200, 40);  // under the toast in the middle
    SeriesOverlayEntry* toast = nullptr;
    (void)glassToast(page);
    // The toast's function returns a future and no entry, so the toast is taken from the end of
    // the overlay's list, where the newest stands.
    toast = overlay->entries().last();
    // Without this overlap the click would reach the button even if the toast swallowed pointers,
    // and the test would prove nothing.
    ASSERT_TRUE(qobject_cast<GlassToast*>(toast->widget())->capsuleGeometry().intersects(button->geometry()));
    clickButton();
    EXPECT_EQ(clicks, 1);

    button->setGeometry(150, 30, 100, 40);  // under the tool notice at the top
    showToolStateNotice(page, QStringLiteral("ペンのみ入力"), true);
    ASSERT_TRUE(ToolStateNotice::current()->capsuleGeometry().intersects(button->geometry()));
    clickButton();
    EXPECT_EQ(clicks, 2);
}

// The toast goes to the nearest overlay, shows its sentence for 1,100 ms, then finishes.
TEST_F(NoticeTest, AGlassToastShowsForItsTime) {
    auto* pane = new QWidget(page);
    pane->setGeometry(0, 100, 400, 300);
    SeriesOverlay* inner = SeriesOverlay::attach(pane);
    auto* inside = new QWidget(pane);
    // A child added to a window already shown stays hidden until it is shown itself.
    pane->show();
    QFuture<void> done = glassToast(inside);
    ASSERT_EQ(inner->entries().size(), 1);
    EXPECT_TRUE(overlay->entries().isEmpty());
    auto* toast = qobject_cast<GlassToast*>(inner->entries().first()->widget());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(GlassToast::message(), QStringLiteral("すでに追加済みです"));
    // The capsule is placed in the pane's own coordinates, so the pane's offset of 100 in the page
    // does not appear.
    EXPECT_EQ(toast->capsuleGeometry().center(), QRect(0, 0, 400, 300).center());
    advance(GlassToast::kShownMs - 1);
    EXPECT_EQ(inner->entries().size(), 1);
    EXPECT_FALSE(done.isFinished());
    // The entry goes and the future finishes within the same millisecond; no time for an exit is
    // added.
    advance(1);
    EXPECT_TRUE(inner->entries().isEmpty());
    EXPECT_TRUE(done.isFinished());
}

// The toast's time is not up and no clock moves, yet the future has to be finished as soon as the
// pane is deleted. Otherwise a caller waiting on it would never go on.
TEST_F(NoticeTest, AToastFinishesWhenItsOverlayGoes) {
    auto* pane = new QWidget(page);
    SeriesOverlay::attach(pane);
    QFuture<void> done = glassToast(pane);
    EXPECT_FALSE(done.isFinished());
    delete pane;
    EXPECT_TRUE(done.isFinished());
}
