// The library screen's state: the trash timer, the sort-mode correction after the load,
// the store-review visit and the end of the screen, on a hand-moved clock.

#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "shell/NotesSnackBar.h"

#include "LibraryTestPieces.h"
#include "ManualLibraryClock.h"
#include "model/LibraryTestSupport.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using library_testing::localTime;
using library_testing::ManualLibraryClock;
using library_testing::ManualLibraryTimer;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

// One day in milliseconds. It is also the longest interval these tests expect the trash timer to
// be armed with, however far ahead the due time lies.
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kSecondMs = 1000;

// Runs a LibraryScreen over a real Library and LocalStore in a temporary folder, while time, route
// state, sign-in and notifications are plain members that a test changes directly. The callbacks
// handed to the screen capture `this` and read those members at each call, so a change made in
// mid-test takes effect at once. Timers move only through `clock`, whereas loads and saves finish
// through the event loop, which is why tests mix clock.advance() with waitUntil().
class LibraryScreenStateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from `dir`, so it must stay declared after it: members are initialised in declaration
    // order.
    QString support = dir.filePath(QStringLiteral("support"));
    ManualLibraryClock clock;
    NotesAppearance appearance;
    HiddenNotesAccess access{[] { return engine::readyFuture(true); }};
    // Three answers: true for on top, false for covered by another page, nullopt for no route at
    // all. Only true lets the screen ask for a review.
    std::optional<bool> routeCurrent = true;
    QList<QDateTime> visits;
    int avatarRefreshes = 0;
    bool signedIn = false;
    // Filled when the screen subscribes to notifications; calling it then plays an arriving push
    // message. It is empty before that.
    std::function<void(std::optional<QString>)> deliver;
    std::shared_ptr<Library> library;
    std::unique_ptr<LibraryScreen> screen;

    // The lifecycle object is shared by the whole process, so each test starts by putting it into
    // `resumed`. Handedness has to be set too, because mayAskForReview() answers false while it is
    // empty.
    void SetUp() override {
        appearance.setSupportFolder(support);
        appearance.handedness = QStringLiteral("right");
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    }

    // The screen goes before the catalogue it works on, and events still queued are run while the
    // clock, appearance and gate exist. The lifecycle is put back for the next test, since it
    // outlives this fixture.
    void TearDown() override {
        screen.reset();
        library.reset();
        testing_support::drainPostedEvents();
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    }

    LocalStoreOptions storeOptions() const {
        LocalStoreOptions options;
        options.supportFolder = [path = support] { return path; };
        return options;
    }

    // Every call gives a new catalogue over the same folder, so a second one finds what the first
    // has saved. It takes its time from `clock`, like the screen, so both agree on when a trashed
    // notebook is due.
    std::shared_ptr<Library> makeLibrary() {
        LibraryOptions options;
        options.store = std::make_shared<LocalStore>(storeOptions());
        options.clock = [this] { return localTime(clock.now()); };
        return std::make_shared<Library>(std::move(options));
    }

    // Notebooks written before the screen starts, by an earlier catalogue on the folder.
    void seed(const std::function<void(Library&)>& write) {
        // Kept apart from the `library` member: the screen must later read the notebooks from the
        // folder through its own catalogue, not find them already in memory.
        const std::shared_ptr<Library> earlier = makeLibrary();
        testing_support::waitFor(earlier->load());
        write(*earlier);
        testing_support::drainPostedEvents();
    }

    LibraryScreenOptions screenOptions() {
        library = makeLibrary();
        LibraryScreenOptions options;
        options.library = library;
        options.clock = &clock;
        options.appearance = &appearance;
        options.hiddenAccess = &access;
        LibraryServices services;
        services.refreshAvatar = [this] {
            ++avatarRefreshes;
            return engine::readyFuture();
        };
        services.signedIn = [this] { return signedIn; };
        services.subscribeNotifications = [this](QObject*, std::function<void(std::optional<QString>)> message) {
            deliver = std::move(message);
            return QMetaObject::Connection();
        };
        options.services = services;
        // Only the time of the visit is recorded. The predicate passed along is ignored, so the
        // tests of its conditions call mayAskForReview() directly.
        options.reviewVisit = [this](const QDateTime& now, std::function<bool()>) {
            visits.append(now);
            return engine::readyFuture();
        };
        return options;
    }

    // Returns while the load may still be running, so `ready` can be either value. The reference
    // belongs to the screen and dangles after screen.reset().
    LibraryScreenState& start() {
        LibraryScreenOptions options = screenOptions();
        options.routeCurrent = [this] { return routeCurrent; };
        screen = std::make_unique<LibraryScreen>(std::move(options));
        return screen->state();
    }

    LibraryScreenState& startLoaded() {
        LibraryScreenState& state = start();
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void. After
        // a timeout the test therefore goes on with an unloaded state.
        EXPECT_TRUE(testing_support::waitUntil([&] { return state.ready; }));
        return state;
    }

    // A notebook in the trash whose 30 days run out `dueInMs` from now.
    NotebookPtr trash(Library& into, const QString& title, qint64 dueInMs) {
        NotebookPtr notebook = library_testing::makeNotebook(title, 1);
        notebook->deleted = true;
        // Works backwards from the wanted due time: for dueInMs = 5000 the notebook was trashed 30
        // days less 5 seconds ago. A negative value makes it overdue, and 40 days puts the
        // trashing 10 days into the future.
        notebook->trashedAt =
            localTime(clock.now().addMSecs(dueInMs).addSecs(-LibraryScreenState::kTrashSeconds));
        EXPECT_TRUE(testing_support::waitFor(into.save(notebook)));
        return notebook;
    }

    void emptyTrash() {
        // Iterates over its own copy of the list, because purging takes notebooks out of the
        // catalogue during the loop.
        const QList<NotebookPtr> notebooks = library->notebooks();
        for (const NotebookPtr& notebook : notebooks)
            if (notebook->deleted && !notebook->purged) {
                EXPECT_TRUE(testing_support::waitFor(library->purge(notebook)));
            }
    }

    // Compares pointers, not ids: it is true only for the very object that was saved into this
    // catalogue.
    bool holds(const NotebookPtr& notebook) const { return library->notebooks().contains(notebook); }
};

// The trash timer -------------------------------------------------------------------

TEST_F(LibraryScreenStateTest, TheTrashTimerAimsAtTheEarliestDueTimeWithinItsBounds) {
    struct Case {
        const char* name;
        qint64 dueInMs;
        qint64 armedMs;
    };
    // An overdue notebook waits 30 seconds, a future one exactly its remaining time up to one day.
    // The 30 seconds are no general minimum, as the five-second case shows.
    const Case cases[] = {
        {"already due", -2 * kDayMs, 30 * kSecondMs},
        {"five seconds ahead", 5 * kSecondMs, 5 * kSecondMs},
        {"just under a day", kDayMs - 1, kDayMs - 1},
        {"forty days ahead", 40 * kDayMs, kDayMs},
    };
    routeCurrent = false;  // no rebuilds, no sync after the load
    LibraryScreenState& state = startLoaded();
    EXPECT_EQ(state.trashTimer, nullptr);
    EXPECT_FALSE(state.trashDue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the notebook of the previous case could stay the earliest: the one two days
        // overdue would hide the one due in five seconds.
        emptyTrash();
        // The later notebook is saved first, so the timer has to move forward when the earlier one
        // arrives. In the overdue case this one falls due in one day, the other two days ago.
        const NotebookPtr later = trash(*library, QStringLiteral("later"), c.dueInMs + 3 * kDayMs);
        const NotebookPtr first = trash(*library, QStringLiteral("first"), c.dueInMs);
        const QDateTime due = clock.now().addMSecs(c.dueInMs);
        ASSERT_TRUE(testing_support::waitUntil([&] { return state.trashDue == due; }));
        ASSERT_NE(state.trashTimer, nullptr);
        EXPECT_TRUE(state.trashTimer->isActive());
        EXPECT_EQ(state.trashTimer->interval(), c.armedMs);
    }
    // A catalogue without trashed notebooks sets no timer.
    emptyTrash();
    state.refresh();
    EXPECT_EQ(state.trashTimer, nullptr);
    EXPECT_FALSE(state.trashDue);
}

TEST_F(LibraryScreenStateTest, RefreshesWithTheSameDueTimeKeepTheTimer) {
    routeCurrent = false;
    LibraryScreenState& state = startLoaded();
    trash(*library, QStringLiteral("a"), 10 * kSecondMs);
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.trashTimer != nullptr; }));
    // The address identifies the timer: a replaced timer would show up as a different pointer,
    // even with the same interval.
    LibraryTimer* const timer = state.trashTimer;
    state.refresh();
    state.refresh();
    EXPECT_EQ(state.trashTimer, timer);
    EXPECT_TRUE(timer->isActive());
    // A later notebook leaves the earliest due time, and the timer, as they are.
    trash(*library, QStringLiteral("b"), 20 * kSecondMs);
    testing_support::drainPostedEvents();
    EXPECT_EQ(state.trashTimer, timer);
}

TEST_F(LibraryScreenStateTest, ANotebookDueWhileTheScreenIsOpenIsPurgedWhenTheTimerFires) {
    // With the screen covered, the load is not followed by a sync. The sync brings a trash pass of
    // its own, which could purge a due notebook before the timer gets its chance.
    routeCurrent = false;
    LibraryScreenState& state = startLoaded();
    const NotebookPtr due = trash(*library, QStringLiteral("due"), 5 * kSecondMs);
    const NotebookPtr kept = trash(*library, QStringLiteral("kept"), 2 * kDayMs);
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.trashTimer != nullptr; }));
    // Stops at 4999 ms, one short of the due time. Draining the queue then gives a purge started
    // too early the chance to show.
    clock.advance(5 * kSecondMs - 1);
    testing_support::drainPostedEvents();
    EXPECT_TRUE(holds(due));
    clock.advance(1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !holds(due); }));
    EXPECT_TRUE(holds(kept));
    // The refresh after the pass aims at the next notebook, a day at most ahead.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return state.trashDue && *state.trashDue == clock.now().addMSecs(2 * kDayMs - 5 * kSecondMs); }));
    // The kept notebook is now due in two days less five seconds, 172,795,000 ms, so the interval
    // is capped at 86,400,000 while trashDue still holds the full time.
    EXPECT_EQ(state.trashTimer->interval(), kDayMs);
}

TEST_F(LibraryScreenStateTest, AOneDayTimerForAFarDueTimePurgesNothingAndArmsAgain) {
    routeCurrent = false;
    LibraryScreenState& state = startLoaded();
    const NotebookPtr far = trash(*library, QStringLiteral("far"), 40 * kDayMs);
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.trashTimer != nullptr; }));
    LibraryTimer* const first = state.trashTimer;
    EXPECT_EQ(first->interval(), kDayMs);
    QSignalSpy changed(library.get(), &Library::changed);
    // The capped timer fires with 39 days still to go. The pass must leave the notebook alone, yet
    // a new timer has to follow, or nothing would watch the remaining time.
    clock.advance(kDayMs);
    EXPECT_TRUE(testing_support::waitUntil([&] { return state.trashTimer != first && state.trashTimer; }));
    EXPECT_TRUE(holds(far));
    EXPECT_FALSE(far->purged);
    EXPECT_TRUE(state.trashTimer->isActive());
    EXPECT_EQ(state.trashTimer->interval(), kDayMs);
    // The due time itself has not moved: 39 days from the advanced clock is the same moment as 40
    // days from the start.
    EXPECT_EQ(*state.trashDue, clock.now().addMSecs(39 * kDayMs));
}

TEST_F(LibraryScreenStateTest, TheMinuteTickPurgesOnlyWhileTheApplicationIsInFront) {
    routeCurrent = false;
    LibraryScreenState& state = startLoaded();
    // Already overdue, so the trash timer is armed as well, for 30 seconds. The clock is never
    // advanced in this test, which leaves the fired tick as the only thing that can purge.
    const NotebookPtr due = trash(*library, QStringLiteral("due"), -kSecondMs);
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.trashTimer != nullptr; }));
    // The cast holds because the screen creates its timers through the injected
    // ManualLibraryClock; it gives access to fire(), which runs the tick without moving time.
    auto* tick = static_cast<ManualLibraryTimer*>(state.trashTick);
    ASSERT_TRUE(tick->isActive());
    EXPECT_TRUE(tick->repeating());
    EXPECT_EQ(tick->interval(), LibraryScreenState::kTrashTickMs);

    for (AppLifecycleState background : {AppLifecycleState::inactive, AppLifecycleState::hidden,
                                         AppLifecycleState::paused}) {
        SeriesAppLifecycle::instance()->simulate(background);
        tick->fire();
        // A pass would purge before a later write of the catalogue ends.
        EXPECT_TRUE(testing_support::waitFor(library->save(library_testing::makeNotebook(QStringLiteral("x"), 1))));
        // Absence can only be checked for a limited time, so this wait is expected to run out.
        EXPECT_FALSE(testing_support::waitUntil([&] { return !holds(due); }, 200));
    }
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    tick->fire();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !holds(due); }));
    // No trashed notebook is left, so the timer goes too. The notebooks saved in the loop above
    // are not in the trash and set no due time.
    EXPECT_TRUE(testing_support::waitUntil([&] { return state.trashTimer == nullptr; }));
}

// Sort mode -------------------------------------------------------------------------

TEST_F(LibraryScreenStateTest, AStoredManualOrderWithoutAPreferenceGivesManualOnceLoadedAndStoresNothing) {
    seed([&](Library& earlier) {
        const NotebookPtr a = library_testing::makeNotebook(QStringLiteral("a"), 1);
        const NotebookPtr b = library_testing::makeNotebook(QStringLiteral("b"), 1);
        ASSERT_TRUE(testing_support::waitFor(earlier.save(a)));
        ASSERT_TRUE(testing_support::waitFor(earlier.save(b)));
        ASSERT_TRUE(testing_support::waitFor(earlier.reorderItems({b->id(), a->id()})));
    });
    // start() instead of startLoaded(), so that the mode before the correction can still be seen.
    LibraryScreenState& state = start();
    // Until the load lands (which a busy machine may let happen during the start).
    if (!state.ready) {
        EXPECT_EQ(state.sortMode, QStringLiteral("updated"));
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.ready; }));
    EXPECT_EQ(state.sortMode, QStringLiteral("manual"));
    EXPECT_FALSE(appearance.librarySortMode);
    // Lets a queued write of the settings happen before the file is looked for; the correction
    // must stay in the screen's state alone.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(QFile::exists(appearance.filePath()));

    // Once only: a mode chosen later is never switched back.
    state.sortMode = QStringLiteral("title");
    state.refresh();
    testing_support::waitFor(library->load());
    state.refresh();
    EXPECT_EQ(state.sortMode, QStringLiteral("title"));
}

TEST_F(LibraryScreenStateTest, AStoredSortPreferenceWinsOverTheManualOrder) {
    seed([&](Library& earlier) {
        const NotebookPtr a = library_testing::makeNotebook(QStringLiteral("a"), 1);
        ASSERT_TRUE(testing_support::waitFor(earlier.save(a)));
        ASSERT_TRUE(testing_support::waitFor(earlier.reorderItems({a->id()})));
    });
    // Set before the screen starts, since the choice between preference and manual order is made
    // by the time the load is done.
    appearance.librarySortMode = QStringLiteral("title");
    LibraryScreenState& state = startLoaded();
    EXPECT_EQ(state.sortMode, QStringLiteral("title"));
}

TEST_F(LibraryScreenStateTest, WithoutAManualOrderTheModeStaysUpdated) {
    LibraryScreenState& state = startLoaded();
    EXPECT_EQ(state.sortMode, QStringLiteral("updated"));
}

// Review visit ----------------------------------------------------------------------

TEST_F(LibraryScreenStateTest, TheReviewVisitRunsTwoSecondsAfterTheStartAndEachReturnWhileOnTop) {
    LibraryScreenState& state = startLoaded();
    // The clock stood still during the load, so these 1999 ms count from the start of the screen,
    // however long the load really took.
    clock.advance(2 * kSecondMs - 1);
    EXPECT_TRUE(visits.isEmpty());
    clock.advance(1);
    ASSERT_EQ(visits.size(), 1);
    EXPECT_EQ(visits.last(), clock.now());
    EXPECT_TRUE(state.mayAskForReview());

    // Back in front while on top: a new visit 2 s later.
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
    // Far longer than the two-second delay, yet no visit may come from time spent in the
    // background: the count is still 1 a second after the return.
    clock.advance(10 * kSecondMs);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    clock.advance(kSecondMs);
    EXPECT_EQ(visits.size(), 1);
    clock.advance(kSecondMs);
    EXPECT_EQ(visits.size(), 2);

    // A return while another page covers the screen starts none.
    routeCurrent = false;
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::hidden);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    clock.advance(5 * kSecondMs);
    EXPECT_EQ(visits.size(), 2);

    // A resume re-arms a pending visit rather than adding one.
    routeCurrent = true;
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::inactive);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    clock.advance(kSecondMs);
    // One second into the pending visit. The second return starts the two seconds afresh, so the
    // visit comes three seconds after the first return and the total is 3; a second pending visit
    // would make it 4.
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::inactive);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    clock.advance(2 * kSecondMs);
    EXPECT_EQ(visits.size(), 3);
}

TEST_F(LibraryScreenStateTest, NoReviewVisitAfterTheScreenClosed) {
    startLoaded();
    screen.reset();
    // Covers every timer made from this clock, the repeating trash tick included. The lifecycle
    // changes below then show that a closed screen no longer reacts to a return.
    EXPECT_TRUE(clock.activeTimers().isEmpty());
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    clock.advance(10 * kSecondMs);
    EXPECT_TRUE(visits.isEmpty());
}

TEST_F(LibraryScreenStateTest, TheAskTestAnswersTrueOnlyWhenEveryConditionHolds) {
    LibraryScreenState& state = startLoaded();
    ASSERT_TRUE(state.mayAskForReview());
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    // Each case breaks one condition and repairs it, so a false answer can come from that
    // condition alone. Mending handedness with another value than SetUp uses shows that any choice
    // counts as a finished introduction.
    const Case cases[] = {
        {"busy", [&] { state.busy = true; }, [&] { state.busy = false; }},
        {"receiving", [&] { state.receiving = true; }, [&] { state.receiving = false; }},
        {"hidden destination", [&] { state.hiddenDestination = true; }, [&] { state.hiddenDestination = false; }},
        {"introduction not finished", [&] { appearance.handedness.reset(); },
         [&] { appearance.handedness = QStringLiteral("left"); }},
        {"not resumed", [] { SeriesAppLifecycle::instance()->simulate(AppLifecycleState::inactive); },
         [] { SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed); }},
        {"covered", [&] { routeCurrent = false; }, [&] { routeCurrent = true; }},
        {"no route", [&] { routeCurrent = std::nullopt; }, [&] { routeCurrent = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        EXPECT_FALSE(state.mayAskForReview());
        c.mend();
        EXPECT_TRUE(state.mayAskForReview());
    }
}

// Start and end ---------------------------------------------------------------------

TEST_F(LibraryScreenStateTest, TheLoadOnTopEndsWithACloudSyncAndTheEndReleasesEverything) {
    appearance.libraryCardWidth = 212.5;
    appearance.libraryGridColumns = 4;
    LibraryScreenState& state = start();
    EXPECT_EQ(state.cardWidth, 212.5);
    EXPECT_EQ(state.gridColumns, 4);
    EXPECT_EQ(avatarRefreshes, 1);
    QSignalSpy rebuilt(&state, &LibraryScreenState::rebuilt);
    // The load's completion runs the sync: another avatar refresh, a trash pass, a refresh.
    EXPECT_TRUE(testing_support::waitUntil([&] { return avatarRefreshes == 2 && rebuilt.count() > 0; }));
    EXPECT_TRUE(state.ready);

    // A change at the hidden-notes gate rebuilds the screen.
    testing_support::drainPostedEvents();
    // Counted after the queue is empty, so a late rebuild from the load is not taken for the
    // gate's.
    const int builds = rebuilt.count();
    access.notifyListeners();
    EXPECT_TRUE(testing_support::waitUntil([&] { return rebuilt.count() > builds; }));

    // The end releases the screen's place at the gate.
    access.protect(state.accessKey());
    ASSERT_TRUE(access.isProtected(screen.get()));
    // A QPointer turns null when its object is destroyed, which lets the field be checked after
    // the screen is gone. `state` must not be used past the reset.
    QPointer<QLineEdit> field = state.searchField;
    ASSERT_TRUE(field);
    screen.reset();
    EXPECT_EQ(access.protectedCount(), 0);
    EXPECT_FALSE(field);
    EXPECT_TRUE(clock.activeTimers().isEmpty());
    // The catalogue outlives the screen, and its changes reach nobody.
    ASSERT_TRUE(library);
    // A connection left behind by the screen would now run into destroyed objects.
    testing_support::waitFor(library->save(library_testing::makeNotebook(QStringLiteral("after"), 1)));
    testing_support::drainPostedEvents();
}

TEST_F(LibraryScreenStateTest, OnItsRoutePushMessagesShowWhileSignedInAndCoveredChangesDoNotRebuild) {
    QWidget window;
    window.resize(800, 600);
    auto* navigator = new series::SeriesNavigator(&window);
    navigator->setGeometry(window.rect());
    // Does not own the screen, which lives as a page inside the window. It also stays null until
    // the route's builder has run, hence the check in the wait below.
    QPointer<LibraryScreen> shown;
    auto* home = new series::SeriesPageRoute([&](series::SeriesRoute&) -> QWidget* {
        return shown = new LibraryScreen(screenOptions());
    });
    // No transition, so the page's place on the route does not depend on an animation in real
    // time.
    home->settings().transitionMs = 0;
    navigator->push(home);
    window.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown && shown->state().ready; }));
    LibraryScreenState& state = shown->state();
    EXPECT_EQ(state.routeCurrent(), std::optional<bool>(true));
    auto messages = [&] {
        QStringList texts;
        for (const NotesSnackBar* bar : window.findChildren<NotesSnackBar*>())
            texts << bar->message();
        return texts;
    };

    ASSERT_TRUE(deliver);
    deliver(QStringLiteral("本文"));
    EXPECT_TRUE(messages().isEmpty());  // nobody signed in
    signedIn = true;
    deliver(QStringLiteral("本文"));
    // A message without text still shows a bar, with the fixed kNotificationArrived wording.
    deliver(std::nullopt);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("本文"), LibraryScreenState::kNotificationArrived}));

    // Another page above the library: its changes wait for the return.
    auto* above = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget; });
    above->settings().transitionMs = 0;
    navigator->push(above);
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.routeCurrent() == std::optional<bool>(false); }));
    // Rebuilds queued before the page was covered run out here, so the spy created next counts
    // only what the refresh below causes.
    testing_support::drainPostedEvents();
    QSignalSpy rebuilt(&state, &LibraryScreenState::rebuilt);
    state.refresh();
    testing_support::drainPostedEvents();
    EXPECT_EQ(rebuilt.count(), 0);
}

}  // namespace
