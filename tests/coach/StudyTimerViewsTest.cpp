/*
 * Drives the study timer's views in a real window against a fake service and a hand-moved clock:
 * the panel that starts a session, the bar that shows and controls it, and the floating timer that
 * can be dragged to a side and tucked away. The views share one study model, so tests change that
 * model, press controls or call view methods, wait for the asynchronous work to end, then compare
 * texts, sizes and the requests received. Each fixture builds on the one before it: the window
 * comes first, then a running session with a floating timer. Teardown removes the views before the
 * model.
 */
#include "StudyFixture.h"

#include "coach/DraggableStudyTimer.h"
#include "coach/NotesStudyBar.h"
#include "coach/StudyIcons.h"
#include "coach/StudyRecords.h"
#include "coach/StudyTimerPanel.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace study_testing;
using notes::DraggableStudyTimer;
using notes::NotesStudy;
using notes::NotesStudyBar;
using notes::StudyTimerDock;
using notes::StudyTimerLayout;
using notes::StudyTimerPanel;
using testing_support::turnEventLoop;
using testing_support::waitUntil;

namespace {
// The waits of these tests are generous: under a loaded parallel run a file write with its
// sync can take seconds.
bool waitLong(const std::function<bool()>& condition, int timeoutMs = 30000) {
    // The timeout is a floor, not a limit the caller can lower: the 20000 passed by settleModel
    // still waits up to 30000. A condition that holds early ends the wait early, so the long limit
    // costs time only when something fails.
    return waitUntil(condition, std::max(timeoutMs, 30000));
}
}  // namespace

namespace {

// The study model's tests with a shown window: a navigator whose page holds an anchor.
class StudyViews : public StudyTest {
protected:
    // Runs the base set-up first because the views read the study model as soon as they exist. The
    // builder given to the route fills `anchor`, so the anchor is there only once the navigator
    // has built the page.
    void SetUp() override {
        StudyTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            auto* page = new QWidget;
            anchor = new QWidget(page);
            anchor->setGeometry(600, 20, 40, 40);
            return page;
        });
        // Set before the push, so the page is in place at once and no transition is still moving
        // it when a test begins.
        route->settings().transitionMs = 0;
        navigator->push(route);
        series::SeriesOverlay::attach(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        turnEventLoop();
    }
    // The order matters. Deleting the window first takes the views with it, so nothing new is
    // started from them; the event loop then handles what they had posted, and settleModel lets
    // the requests under way end before the base fixture takes down the model and the server.
    void TearDown() override {
        window.reset();
        turnEventLoop();
        settleModel();
        StudyTest::TearDown();
    }
    // What the views started (the refresh that watching begins) has ended: the model is
    // idle and the service has been asked nothing more for several turns.
    void settleModel() {
        // The first turn can't count as calm, since no request count equals -1. Any new request or
        // any activity in the model sets the count back to 0, so eight calm turns in a row, 50 ms
        // each, are needed. One idle moment is not enough: a follow-up request may be about to
        // start.
        int seen = -1;
        int calm = 0;
        waitLong([&] {
            const int now = server.requestCount();
            const bool idle = !study()->syncing() && !study()->polling() && !study()->busy();
            calm = now == seen && idle ? calm + 1 : 0;
            seen = now;
            QTest::qWait(50);
            return calm >= 8;
        }, 20000);
    }

    // A panel shown on its own in the window.
    StudyTimerPanel* shownPanel() {
        // The window is the parent and so the owner; tests use the pointer freely but never delete
        // it.
        auto* panel = new StudyTimerPanel(nullptr, window.get());
        panel->resize(360, 600);
        panel->show();
        return panel;
    }

    // Signs in and loads the catalog before a panel is made, so the panel's first build already
    // has the choices. The two categories are the base for the heights checked later.
    void signInWithCatalog() {
        signIn("u1");
        ASSERT_EQ(run(study()->refresh()), QStringLiteral("<success>"));
        ASSERT_EQ(study()->categories().size(), 2);
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window, so this pointer is stale once TearDown has reset `window`. `anchor` is
    // a QPointer and becomes null by itself when its page is deleted.
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> anchor;
};

}  // namespace

// --- Panel --------------------------------------------------------------------------------

TEST_F(StudyViews, SignedOutThePanelOffersNoChoiceAndStartsALocalSession) {
    StudyTimerPanel* panel = shownPanel();
    EXPECT_FALSE(panel->categoryChoice());
    EXPECT_FALSE(panel->bookChoice());
    EXPECT_EQ(panel->bodyHeight(800), StudyTimerPanel::kIdleHeight);
    // Connected before the click, because a signal spy counts only what is emitted after it was
    // made.
    QSignalSpy closing(panel, &StudyTimerPanel::closeRequested);
    // Clicked once the study file is read (the panel is then built for it) and laid out.
    ASSERT_TRUE(waitLong([&] {
        // The size is checked along with visibility because mouseClick aims at the widget's
        // centre; a button without a layout has no useful centre to hit.
        return study()->owner() && !study()->busy() && panel->startButton() && panel->startButton()->isVisible() &&
               !panel->startButton()->size().isEmpty();
    }));
    testing_support::drainPostedEvents();
    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    // The streamed values are evaluated only when the wait fails. They tell apart a click that
    // never arrived from a start that was refused or is still running.
    ASSERT_TRUE(waitLong([&] { return closing.count() == 1; }))
        << "busy " << study()->busy() << " owner " << study()->owner().value_or(QStringLiteral("-")).toStdString()
        << " running " << study()->hasUnfinishedTimer() << " enabled " << panel->startButton()->isEnabled()
        << " error " << panel->error().value_or(QStringLiteral("-")).toStdString() << " starting " << panel->startButton()->text().toStdString();
    ASSERT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_TRUE(study()->activeSession().at("local_only").as_bool());
    EXPECT_EQ(study()->owner(), NotesStudy::kGuestOwner);
    // A signed-out start stays on the device: the guest owner holds the session, it is marked
    // `local_only`, and the server has seen no request at all.
    EXPECT_EQ(server.requestCount(), 0);
    // Running: the header and the embedded bar.
    EXPECT_EQ(panel->bodyHeight(800), StudyTimerPanel::kRunningHeight);
    ASSERT_TRUE(panel->bar());
    EXPECT_TRUE(panel->bar()->embedded());
}

TEST_F(StudyViews, TheBodyGrowsWithItsChoicesAndTheError) {
    signInWithCatalog();
    StudyTimerPanel* panel = shownPanel();
    // Two categories (a non-map entry skipped) and a book of the first (its id 1 matches "1").
    ASSERT_TRUE(panel->categoryChoice());
    ASSERT_TRUE(panel->bookChoice());
    EXPECT_EQ(panel->categoryChoice()->selectedLabel(), QStringLiteral("数学"));
    EXPECT_EQ(panel->bookChoice()->selectedLabel(), StudyTimerPanel::kNoBook);
    struct Case {
        const char* name;
        double screen;
        int body;
    };
    // The wanted height is 220 plus 80 for each of the two choices, 380. It is held to three
    // quarters of the screen but never goes below 220: 800 allows 600, so 380 stands; 400 allows
    // 300, which cuts it; 200 would allow 150, and the floor of 220 wins.
    const Case wide[] = {{"room", 800, 220 + 80 + 80}, {"three quarters", 400, 300}, {"tiny", 200, 220}};
    for (const Case& c : wide) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel->bodyHeight(c.screen), c.body);
    }
    // The second category has no book: no book choice.
    panel->selectCategory(QStringLiteral("2"));
    EXPECT_FALSE(panel->bookChoice());
    EXPECT_EQ(panel->bodyHeight(800), 220 + 80);

    // A refused start shows the service's sentence, 48 px more, and the panel stays.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        // Only the start is overridden; an empty optional leaves every other action to the fake
        // room's own answer.
        if (action == QLatin1String("start_session"))
            return HttpResponse::json(409, R"({"message":"このカテゴリーは使えません。"})");
        return std::nullopt;
    };
    QSignalSpy closing(panel, &StudyTimerPanel::closeRequested);
    panel->startSession();
    ASSERT_TRUE(waitLong([&] { return !panel->starting(); }));
    EXPECT_EQ(panel->error(), QStringLiteral("このカテゴリーは使えません。"));
    // The second category is still chosen, so only one choice is counted: 220 + 80 + 48 = 348,
    // well under the 600 that this screen allows.
    EXPECT_EQ(panel->bodyHeight(800), 220 + 80 + 48);
    EXPECT_EQ(closing.count(), 0);
    EXPECT_FALSE(study()->hasUnfinishedTimer());
}

TEST_F(StudyViews, AVanishedCategoryFallsBackToTheFirstWithoutABook) {
    signInWithCatalog();
    StudyTimerPanel* panel = shownPanel();
    // A book is chosen first so that the fall-back has something to drop. The chosen ids are kept
    // as given, and effectiveCategory and effectiveBook work out what they still mean in the
    // catalog: "9" matches nothing, so category 1 is used and the book doesn't carry over.
    panel->selectBook(QStringLiteral("book:5"));
    ASSERT_TRUE(panel->effectiveBook());
    panel->selectCategory(QStringLiteral("9"));  // not in the catalog (any more)
    ASSERT_TRUE(panel->effectiveCategory());
    EXPECT_EQ(notes::study_records::asText(panel->effectiveCategory()->at("id")), QStringLiteral("1"));
    EXPECT_FALSE(panel->effectiveBook());
    ASSERT_TRUE(panel->bookChoice());
    EXPECT_EQ(panel->bookChoice()->selectedLabel(), StudyTimerPanel::kNoBook);
    // Choosing the book through its list selects it; the start sends both.
    panel->bookChoice()->toggle();
    panel->bookChoice()->choose(1);
    ASSERT_TRUE(panel->effectiveBook());
    panel->startSession();
    ASSERT_TRUE(waitLong([&] { return study()->isRemote(); }));
    const QList<boost::json::object> starts = room.bodies(QStringLiteral("start_session"));
    ASSERT_EQ(starts.size(), 1);
}

TEST_F(StudyViews, OneCategoryIsUsedWithoutAChoice) {
    // Set before the refresh, since the catalog comes from the `bootstrap` answer. With a single
    // category and no materials there is nothing to pick: the body stays at 220 without any choice
    // row, yet effectiveCategory still yields the one category for the start.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        if (action == QLatin1String("bootstrap"))
            return HttpResponse::json(200, R"({"ok":true,"categories":[{"id":"7","name":"物理"}],"materials":[]})");
        return std::nullopt;
    };
    signIn("u1");
    ASSERT_EQ(run(study()->refresh()), QStringLiteral("<success>"));
    StudyTimerPanel* panel = shownPanel();
    EXPECT_FALSE(panel->categoryChoice());
    EXPECT_FALSE(panel->bookChoice());
    ASSERT_TRUE(panel->effectiveCategory());
    EXPECT_EQ(panel->bodyHeight(800), 220);
}

TEST_F(StudyViews, OpeningTheTimerLoadsTheSignedInOwnerFirst) {
    signIn("u1");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    EXPECT_EQ(study()->owner(), QStringLiteral("u1"));
    // The model has loaded u1 and isn't told of the change here. Opening the timer has to notice
    // it and load u2 before the panel appears; otherwise the panel would show and start sessions
    // for the previous owner.
    signIn("u2");
    QFuture<void> open = notes::openStudyTimer(anchor, anchor);
    ASSERT_TRUE(waitLong([&] { return window->findChild<StudyTimerPanel*>() != nullptr; }));
    EXPECT_EQ(study()->owner(), QStringLiteral("u2"));
    StudyTimerPanel* panel = window->findChild<StudyTimerPanel*>();
    // The future covers the whole time the panel is open, so it finishes only after the close
    // request, not when the panel is first shown.
    Q_EMIT panel->closeRequested();
    ASSERT_TRUE(waitLong([&] { return open.isFinished(); }));
}

// --- Bar ----------------------------------------------------------------------------------

TEST_F(StudyViews, TheBarShowsItsLinesAndTicksOneMillisecondAfterEachSecond) {
    // The target of 3723 s is 1 h 2 min 3 s. With `base_ms` at 0 and the run starting at the
    // clock's present time, nothing has elapsed yet, so the bar begins at 1:02:03.
    boost::json::object record{{"client_id", "c1"},     {"mode", "timer"},          {"timer_target_seconds", 3723},
                               {"category_name", "数学"}, {"seconds", 0},             {"base_ms", 0},
                               {"running_since_ms", clock.nowMs()}};
    study()->setActiveSession(record);
    // A child of the window, but on the stack: it is destroyed at the end of the test body, before
    // TearDown deletes the window, so the window no longer has it as a child to delete.
    NotesStudyBar bar(nullptr, false, window.get());
    bar.resize(380, NotesStudyBar::kAloneHeight);
    bar.show();
    turnEventLoop();
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:02:03"));
    EXPECT_EQ(bar.firstLine(), QStringLiteral("タイマー · 数学"));
    // Counted from here to show that the bar rebuilds once per displayed second. At 1000 ms the
    // old text still stands; at 1001 ms one whole second is gone and the text becomes 1:02:02. The
    // next change comes at 2001 ms, after the steps of 999 and 1.
    const int before = bar.rebuilds();
    clock.advance(1000);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:02:03"));
    clock.advance(1);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:02:02"));
    EXPECT_EQ(bar.rebuilds(), before + 1);
    clock.advance(999);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:02:02"));
    clock.advance(1);
    EXPECT_EQ(bar.timeText(), QStringLiteral("1:02:01"));
    EXPECT_TRUE(bar.tickPending());

    // Paused: the first line says so; an unplanned timer stops at zero, a planned one counts on.
    record.erase("running_since_ms");
    // Without a running start and a base, the elapsed time comes from `seconds` alone. 3800 is 77
    // past the target of 3723, which an unplanned timer shows as 0:00:00; with a plan task, 3753
    // is 30 past it and shows as +0:00:30.
    record.erase("base_ms");
    record["seconds"] = 3800;
    study()->setActiveSession(record);
    // The bar follows the model's `changed` signal, so the test emits it after replacing the
    // record under a bar that already exists. The first record needed no signal, as the bar was
    // built after it was set.
    Q_EMIT study()->changed();
    EXPECT_EQ(bar.firstLine(), QStringLiteral("タイマー · 一時停止中 · 数学"));
    EXPECT_EQ(bar.timeText(), QStringLiteral("0:00:00"));
    record["plan_task_id"] = "task-1";
    record["seconds"] = 3753;
    study()->setActiveSession(record);
    Q_EMIT study()->changed();
    EXPECT_EQ(bar.timeText(), QStringLiteral("+0:00:30"));
}

TEST_F(StudyViews, TwoQuickPressesSendOneCommandAndALocalPauseKeepsWholeSeconds) {
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    NotesStudyBar bar(nullptr, true, window.get());
    bar.resize(360, NotesStudyBar::kEmbeddedHeight);
    bar.show();
    // 10.8 s, chosen so that a fraction is left over: the pause keeps 10 s and drops the 800 ms.
    // The clock moves only by hand, so after the resume exactly 10'000 ms remain, with no real
    // time added.
    clock.advance(10'800);
    int commands = 0;
    auto counted = [&] {
        ++commands;
        return study()->pauseResume();
    };
    // The first call makes the bar busy until its future ends, and a call made while busy never
    // runs the command it is given. The counter is inside the command, so it shows what was run
    // rather than how often control was called.
    bar.control(counted);
    bar.control(counted);
    EXPECT_EQ(commands, 1);
    EXPECT_TRUE(bar.busy());
    ASSERT_TRUE(waitLong([&] { return !bar.busy(); }));
    EXPECT_FALSE(study()->running());
    EXPECT_EQ(bar.timeText(), QStringLiteral("0:00:10"));
    EXPECT_EQ(bar.pauseButton()->toolTip(), QStringLiteral("再開"));
    QTest::mouseClick(bar.pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return !bar.busy() && study()->running(); }));
    EXPECT_EQ(study()->elapsedMilliseconds(), 10'000);
}

TEST_F(StudyViews, AConfirmedSessionPausesAndResumesThroughTheService) {
    signIn("u1");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    ASSERT_EQ(run(study()->start(category())), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->isRemote());
    NotesStudyBar bar(nullptr, false, window.get());
    bar.show();
    bar.pauseOrResume();
    // Needed between the two presses: a press while the first command is still under way would be
    // dropped and no resume would be sent.
    ASSERT_TRUE(waitLong([&] { return !bar.busy(); }));
    bar.pauseOrResume();
    ASSERT_TRUE(waitLong([&] { return !bar.busy(); }));
    EXPECT_EQ(room.bodies(QStringLiteral("pause_session")).size(), 1);
    EXPECT_EQ(room.bodies(QStringLiteral("resume_session")).size(), 1);

    // During a rest the same button goes to the rest control.
    FakeStudyRoom::Timer rest;
    rest.id = QStringLiteral("rest-x");
    rest.mode = QStringLiteral("pomodoro");
    rest.rest = true;
    rest.restParent = QStringLiteral("x");
    rest.runningSince = clock.nowMs();
    // Clears the fake service's own session so that the rest started elsewhere is the one it
    // reports. The poll then brings it into the model, and the bar picks its command from that
    // record: the rest is running, so the same button sends `pause`.
    room.current.reset();
    room.startElsewhere(rest);
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->activeSession().contains("pomodoro_rest"));
    bar.pauseOrResume();
    ASSERT_TRUE(waitLong([&] { return !bar.busy(); }));
    const QList<boost::json::object> rests = room.bodies(QStringLiteral("timer_rest_control"));
    ASSERT_EQ(rests.size(), 1);
    EXPECT_EQ(text(rests[0].at("command")), QStringLiteral("pause"));
}

TEST_F(StudyViews, AFailedCommandShowsTheSnackBarAndASessionTooLongOffersToEndIt) {
    signIn("u1");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    ASSERT_EQ(run(study()->start(category())), QStringLiteral("<success>"));
    // The bar is put inside the route's page instead of directly in the window, and the page owns
    // it. Messages are therefore looked for among all labels of the window, not among the bar's
    // children.
    QWidget* page = anchor->parentWidget();
    auto* bar = new NotesStudyBar(nullptr, false, page);
    bar->show();
    room.down = true;
    bar->pauseOrResume();
    ASSERT_TRUE(waitLong([&] { return !bar->busy(); }));
    auto snack = [&](const QString& message) {
        // Compares the exact text and asks for visibility, since a label may exist before it is
        // shown or after it is hidden.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == message && label->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(waitLong([&] { return snack(NotesStudyBar::kSaveFailed); }));

    // An offline session of eight days cannot be recorded: the sentence and the way out.
    room.down = false;
    // Eight days are 691,200 s. The record has no running start, so the session is paused and its
    // length stays fixed while the test goes on.
    boost::json::object record{{"client_id", "c9"}, {"category_id", 1}, {"category_name", "数学"},
                               {"seconds", 8 * 86'400}};
    study()->setActiveSession(record);
    Q_EMIT study()->changed();
    bar->finishSession();
    ASSERT_TRUE(waitLong([&] { return !bar->busy(); }));
    EXPECT_TRUE(waitLong([&] { return snack(NotesStudyBar::kTooLong); }));
    auto* discard = window->findChild<notes::NotesActionButton*>(QStringLiteral("study-bar-discard"));
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    notes::NotesActionButton* confirm = nullptr;
    // The confirming button exists only after the discard button was pressed, so it is looked up
    // again on each turn, and it has to be visible before it can be clicked.
    ASSERT_TRUE(waitLong([&] {
        confirm = window->findChild<notes::NotesActionButton*>(QStringLiteral("study-discard-confirm"));
        return confirm && confirm->isVisible();
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return !study()->hasUnfinishedTimer(); }));
    EXPECT_TRUE(study()->pending().empty());
    EXPECT_EQ(run(study()->persist()), QStringLiteral("<success>"));  // the discard's write has ended
}

// --- Floating timer -----------------------------------------------------------------------

TEST(StudyTimerLayoutTest, WidthAndPlaceFollowTheArea) {
    struct Case {
        const char* name;
        QSizeF area;
        double width;
        QPointF first;
    };
    // The bar is at most 380 wide and keeps 12 on both sides: 1000 gives 380, centred at (1000 -
    // 380) / 2 = 310; 300 gives 300 - 24 = 276 at 12; for 10 the width would be negative and
    // becomes 0. The top inset is 20, hence the lowest allowed top of 28.
    const Case cases[] = {
        {"wide", QSizeF(1000, 700), 380, QPointF(310, 20 + 126)},
        {"narrow", QSizeF(300, 700), 276, QPointF(12, 20 + 126)},
        {"tiny", QSizeF(10, 100), 0, QPointF(12, 28)},  // top never above T + 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StudyTimerLayout l = StudyTimerLayout::of(c.area, 20, std::nullopt, std::nullopt, false);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(QPointF(l.left, l.top), c.first);
        EXPECT_GE(l.top, 28);
    }
    // A docked bar lies fully outside the area with 4 to spare: -(380 + 4) = -384 on the left,
    // 1000 + 4 = 1004 on the right. The dock supplies the height, 300.
    const StudyTimerLayout tuckedLeft = StudyTimerLayout::of(QSizeF(1000, 700), 0, {}, StudyTimerDock{true, 300}, false);
    EXPECT_EQ(QPointF(tuckedLeft.left, tuckedLeft.top), QPointF(-384, 300));
    const StudyTimerLayout tuckedRight =
        StudyTimerLayout::of(QSizeF(1000, 700), 0, {}, StudyTimerDock{false, 300}, false);
    EXPECT_EQ(tuckedRight.left, 1004);
}

class FloatingTimer : public StudyViews {
protected:
    void SetUp() override {
        StudyViews::SetUp();
        // Turns reduced motion off, whatever the machine's setting, so that tucking and blurring
        // really animate. The session is started before the timer is built, because there would be
        // no bar to drag without one.
        reduce.emplace(false);
        ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
        floating = new DraggableStudyTimer(nullptr, window.get());
        // The numbers in the tests below rest on this size: the bar is 380 wide and starts at left
        // 310, top 146.
        floating->setGeometry(0, 0, 1000, 700);
        floating->show();
        turnEventLoop();
    }
    void TearDown() override {
        // Reduced motion is a setting shared by all tests in the process, so it is put back before
        // the rest is taken down.
        reduce.reset();
        StudyViews::TearDown();
    }
    // Drags the bar by `by` and lets go at `velocity`.
    void drag(QPointF by, QPointF velocity) {
        floating->dragStart();
        floating->dragUpdate(by);
        floating->dragEnd(velocity);
    }
    void settle() {
        ASSERT_TRUE(waitLong([&] {
            return floating->bar()->isHidden() ||
                   floating->bar()->pos() == QPointF(floating->layout().left, floating->layout().top).toPoint();
        }));
    }

    // Sets the motion setting for its lifetime and restores the earlier value at the end, also
    // when an assertion leaves the test early.
    struct Reduced {
        explicit Reduced(bool on) : was(series::SeriesMotion::reduced()) { series::SeriesMotion::setReduced(on); }
        ~Reduced() { series::SeriesMotion::setReduced(was); }
        bool was;
    };
    std::optional<Reduced> reduce;
    QPointer<DraggableStudyTimer> floating;
};

TEST_F(FloatingTimer, ReleasesSettleOrTuck) {
    const double w = 380;
    const double maxLeft = 1000 - w - 12;
    struct Case {
        const char* name;
        QPointF by;
        QPointF velocity;
        std::optional<bool> tuckedLeft;  // none: settles
        double left;                     // where it settles
    };
    // A quick, mainly sideways release tucks to the side of the fling; one that is more vertical,
    // 900 against 800, does not. A slow release goes by how much is outside: moved by 538, the bar
    // is at 848 with 152 of 380 inside, so 60 % is out and it tucks. Moved by 462 it is at 772
    // with 228 inside, and it slides back to 608, the rightmost free place.
    const Case cases[] = {
        {"sideways fling right", QPointF(10, 0), QPointF(900, 100), false, 0},
        {"sideways fling left", QPointF(-10, 0), QPointF(-900, 100), true, 0},
        {"60 % past the right edge", QPointF(1000 - 310 - 0.4 * w, 0), QPointF(), false, 0},
        {"40 % past the right edge", QPointF(1000 - 310 - 0.6 * w, 0), QPointF(), std::nullopt, maxLeft},
        {"fast vertical swipe", QPointF(0, 40), QPointF(800, 900), std::nullopt, 310},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dock and the last free place outlive a case, so both are reset: the dock is cleared,
        // then a drag by the difference to (310, 146), released without speed, brings the bar to
        // the same start each time.
        study()->setTimerDock(std::nullopt);
        floating->restore();
        floating->dragStart();
        floating->dragUpdate(QPointF(310, 146) - QPointF(floating->layout().left, floating->layout().top));
        floating->dragEnd(QPointF());
        drag(c.by, c.velocity);
        if (c.tuckedLeft) {
            ASSERT_TRUE(study()->timerDock());
            EXPECT_EQ(study()->timerDock()->left, *c.tuckedLeft);
            EXPECT_TRUE(waitLong([&] { return floating->tuckHidden(); }));
            EXPECT_TRUE(floating->handle()->isVisible());
            // The blur is animated too and may reach its full value after the bar is hidden, so it
            // has a wait of its own.
            EXPECT_TRUE(waitLong([&] { return floating->blurSigma() == DraggableStudyTimer::kBlurSigma; }));
        } else {
            EXPECT_FALSE(study()->timerDock());
            EXPECT_EQ(floating->layout().left, c.left);
        }
    }
}

TEST_F(FloatingTimer, RestoreKeepsTheHeightAndANewSessionShowsFree) {
    drag(QPointF(0, 200), QPointF());  // to top 346
    const double top = floating->layout().top;
    drag(QPointF(-900, 0), QPointF());  // past the left edge
    ASSERT_TRUE(study()->timerDock());
    EXPECT_EQ(study()->timerDock()->top, top);
    ASSERT_TRUE(waitLong([&] { return floating->tuckHidden(); }));
    // The handle sits 8 below the bar's top, flush with the left edge.
    EXPECT_EQ(floating->handle()->pos(), QPoint(0, int(top) + 8));
    QTest::mouseClick(floating->handle(), Qt::LeftButton);
    EXPECT_FALSE(study()->timerDock());
    // The bar returns to the side it was tucked at, 12 from the edge, and not to the left of 310
    // it had before the drag.
    EXPECT_EQ(QPointF(floating->layout().left, floating->layout().top), QPointF(12, top));
    ASSERT_TRUE(waitLong([&] { return floating->blurSigma() == 0; }));

    // Tucked right, a second editor shows the handle at once; a new session shows free.
    drag(QPointF(900, 0), QPointF());
    ASSERT_TRUE(study()->timerDock());
    // Both timers read the dock from the shared model. The second one is built when the bar is
    // already tucked, so its handle is there without an animation, which is why nothing is waited
    // for here.
    DraggableStudyTimer second(nullptr, window.get());
    second.setGeometry(0, 0, 600, 700);
    second.show();
    EXPECT_TRUE(second.tuckHidden());
    EXPECT_TRUE(second.handle()->isVisible());
    EXPECT_TRUE(second.bar()->isHidden());
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    // Starting a new session clears the dock in the model, and the first timer follows through it:
    // its bar is back without a call to restore.
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->timerDock());
    EXPECT_FALSE(floating->tuckHidden());
    EXPECT_TRUE(floating->bar()->isVisible());
}

TEST_F(FloatingTimer, ReducedMotionTucksAndRestoresAtOnce) {
    // emplace destroys the earlier guard first, which puts the original setting back, and only
    // then builds the new one. The value restored at teardown is therefore still the original, not
    // the `false` from SetUp.
    reduce.emplace(true);
    drag(QPointF(900, 0), QPointF());
    // Checked directly after the drag, with no wait: with reduced motion, the hiding, the blur and
    // later the return to left 608 have to be complete when the calls return.
    EXPECT_TRUE(floating->tuckHidden());
    EXPECT_TRUE(floating->bar()->isHidden());
    EXPECT_EQ(floating->blurSigma(), DraggableStudyTimer::kBlurSigma);
    floating->restore();
    EXPECT_TRUE(floating->bar()->isVisible());
    EXPECT_EQ(floating->bar()->pos(), QPointF(1000 - 380 - 12, floating->layout().top).toPoint());
    EXPECT_EQ(floating->blurSigma(), 0);
}

TEST_F(FloatingTimer, TheViewTakesPointersOnlyOnTheBar) {
    // The timer covers the whole editor area, so its mask is cut to what should take the pointer;
    // a point such as (5, 5) is left to the widgets below.
    const QRegion mask = floating->mask();
    EXPECT_TRUE(mask.contains(floating->bar()->geometry().center()));
    EXPECT_FALSE(mask.contains(QPoint(5, 5)));
    // A mouse drag on the bar moves it.
    const QPoint start = floating->bar()->geometry().topLeft() + QPoint(40, 40);
    QTest::mousePress(floating->bar(), Qt::LeftButton, {}, QPoint(40, 40));
    // Built by hand to carry the held left button, as Qt reports a move during a press. The global
    // position is worked out before the bar moves, so the pointer travels exactly 100 down.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 140), floating->bar()->mapToGlobal(QPointF(40, 140)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(floating->bar(), &move);
    EXPECT_TRUE(floating->dragging());
    QTest::mouseRelease(floating->bar(), Qt::LeftButton, {}, QPoint(40, 140), 300);
    EXPECT_FALSE(floating->dragging());
    // `start` is the pressed point, 40 below the bar's old top; taking off 40 gives that top
    // again, and the drag adds 100.
    EXPECT_EQ(floating->layout().top, start.y() - 40 + 100);
}
