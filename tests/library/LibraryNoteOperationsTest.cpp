// The library screen's note operations on a running screen: card taps, the favourite
// toggle and its roll-back, trash and restore, the purge confirmation, the hidden-notes
// gate, opening a notebook through the editor route, shortcut links, and the exports and
// printing of the note menu.

#include "library/LibraryHiddenGate.h"
#include "library/LibraryNoteCard.h"
#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "library/NotesEditorRoute.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "design/NotesSwitchRow.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "shell/PdfExportProgress.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/MethodChannel.h"

#include "LibraryTestPieces.h"
#include "ManualLibraryClock.h"
#include "model/LibraryTestSupport.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCborMap>
#include <QFile>
#include <QPdfDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using library_testing::localTime;
using library_testing::visibleIn;
using library_testing::FaultyStore;
using library_testing::ManualLibraryClock;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

// A failing store that also reports every save as it starts.
class WatchedStore : public FaultyStore {
public:
    using FaultyStore::FaultyStore;
    // Runs synchronously inside save(), so a test can read the screen's state at that exact
    // moment. Left empty, it does nothing.
    std::function<void()> watch;
    QFuture<void> save(const QString& id, const QByteArray& text) override {
        if (watch)
            watch();
        // The base class comes after the callback, so the callback sees the state before this save
        // has succeeded or failed.
        return FaultyStore::save(id, text);
    }
};

// One call of the editor page the application would install.
struct EditorCall {
    NotebookPtr notebook;
    int page;
    bool keyboard;
    // Copied when the editor page is requested. The notebook itself is shared and may load later,
    // so asking it afterwards would not prove that its content was there in time.
    bool summaryOnly;
};

// Runs a real library screen inside a navigator, over a temporary folder and a clock that moves by
// hand. A test calls seed() first and start() second, because the screen's library reads the
// folder that seed() has filled. Channel answers and the hidden gate are installed before start()
// as well.
class LibraryNoteOperationsTest : public ::testing::Test {
protected:
    // Declared ahead of support, whose initialiser calls it. Members are destroyed in reverse
    // order, so the folder also outlives the library, the store and the screen.
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    ManualLibraryClock clock;
    NotesAppearance appearance;
    // The answer to the screen's question whether its route is in front. It is read through a
    // callback, so a test can change it while the screen runs; pushing a route does not change it.
    std::optional<bool> routeCurrent = true;
    int syncs = 0;  // cloud-sync entries (each refreshes the avatar)
    QList<EditorCall> editorCalls;
    // The same object that the library under test writes through, kept here so that a test can
    // make saves fail after the screen is up.
    std::shared_ptr<WatchedStore> store;
    std::shared_ptr<Library> library;
    std::unique_ptr<series::SeriesNavigator> navigator;
    // The screen lives in the navigator's route. A QPointer becomes null when the widget is
    // deleted, where a raw pointer would dangle.
    QPointer<LibraryScreen> screen;

    // The lifecycle object is reached through a static instance and outlives a single test, so the
    // resumed state is set afresh each time.
    void SetUp() override {
        appearance.setSupportFolder(support);
        appearance.handedness = QStringLiteral("right");
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    }

    // The navigator goes first because its screen works on the library. The gate is global and has
    // to be emptied, or the next test would inherit callbacks that capture this test's locals.
    // Draining last lets deferred deletions finish while the fixture's members still exist.
    void TearDown() override {
        navigator.reset();
        library.reset();
        LibraryHiddenGate::install({});
        testing_support::drainPostedEvents();
    }

    LocalStoreOptions storeOptions() const {
        LocalStoreOptions options;
        options.supportFolder = [path = support] { return path; };
        return options;
    }

    std::shared_ptr<Library> makeLibrary(std::shared_ptr<LocalStore> with) {
        LibraryOptions options;
        options.store = std::move(with);
        // Library and screen take their time from the same manual clock, so a stamp can be
        // compared for equality and not merely for closeness.
        options.clock = [this] { return localTime(clock.now()); };
        return std::make_shared<Library>(std::move(options));
    }

    // Stores a notebook through a library of its own that is dropped on return, so the screen
    // learns of it from the folder alone. The edit runs before the save and is therefore part of
    // what is stored. The returned object is the seeding copy: its ids match, but changes made by
    // the screen show up in the object that find() returns.
    NotebookPtr seed(const QString& title, const std::function<void(Notebook&)>& edit = {}) {
        const std::shared_ptr<Library> earlier = makeLibrary(std::make_shared<LocalStore>(storeOptions()));
        testing_support::waitFor(earlier->load());
        // The notebook gets 3 pages, the number that the PDF and printing tests read back.
        NotebookPtr notebook = library_testing::makeNotebook(title, 3);
        if (edit)
            edit(*notebook);
        EXPECT_TRUE(testing_support::waitFor(earlier->save(notebook)));
        // The cover preview a first showing stores: the cards show it and leave the
        // notebook known only by its summary.
        testing_support::waitFor(
            earlier->store().writeLibraryPreview(notebook->id(), notebook->updated.toIso8601(), "cover"));
        testing_support::drainPostedEvents();
        return notebook;
    }

    // Builds the screen and returns its state once it is ready. The reference belongs to the
    // screen and ends with it, at the latest when TearDown resets the navigator.
    LibraryScreenState& start() {
        {
            // A scan before the screen's own caches the summaries: the screen then lists
            // the seeded notebooks without their content.
            const std::shared_ptr<Library> scan = makeLibrary(std::make_shared<FaultyStore>(storeOptions()));
            testing_support::waitFor(scan->load());
            testing_support::drainPostedEvents();
        }
        // From here on the library is a new one with its own store; the scanning library above has
        // already gone out of scope.
        store = std::make_shared<WatchedStore>(storeOptions());
        library = makeLibrary(store);
        LibraryScreenOptions options;
        options.library = library;
        options.clock = &clock;
        options.appearance = &appearance;
        LibraryServices services;
        // Completes at once, so a sync is a mere count and needs no network.
        services.refreshAvatar = [this] {
            ++syncs;
            return engine::readyFuture();
        };
        services.editorPage = [this](const std::shared_ptr<Library>&, const NotebookPtr& notebook, int page,
                                     bool keyboard) {
            // The call is recorded before the page is built, and a plain label stands in for the
            // editor, so opening can be tested without any editor code.
            editorCalls.append({notebook, page, keyboard, notebook->summaryOnly()});
            auto* page_ = new QLabel(QStringLiteral("editor"));
            page_->setObjectName(QStringLiteral("test-editor"));
            return page_;
        };
        options.services = services;
        options.routeCurrent = [this] { return routeCurrent; };
        // The review visit is answered with a finished future and leaves nothing pending.
        options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return engine::readyFuture(); };
        navigator = std::make_unique<series::SeriesNavigator>();
        navigator->resize(1000, 800);
        navigator->overlay();  // where the screen's notices show
        navigator->show();
        // The builder holds its own copy of the options and fills in the screen pointer as it
        // runs.
        navigator->push(new series::SeriesPageRoute([this, options](series::SeriesRoute&) {
            screen = new LibraryScreen(options);
            return screen.data();
        }));
        // The pointer is tested before the state because the route may not have built its page
        // when push() returns. A test that went on before ready would race with the first load.
        EXPECT_TRUE(testing_support::waitUntil([&] { return screen && screen->state().ready; }));
        testing_support::drainPostedEvents();
        return screen->state();
    }

    // Looks the notebook up in the library's present list, or gives null for an unknown id. Tests
    // look again after an operation that may put another object in the list, as purging does.
    NotebookPtr find(const QString& id) const {
        for (const NotebookPtr& notebook : library->notebooks()) {
            if (notebook->id() == id)
                return notebook;
        }
        return nullptr;
    }

    // Collects the message of each snack bar widget that exists in the process, whether visible or
    // not. The order of allWidgets() means nothing, so tests ask whether a text is contained, or
    // compare counts from before and after to show that nothing was added.
    QStringList notices() const {
        QStringList texts;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* bar = qobject_cast<NotesSnackBar*>(widget))
                texts << bar->message();
        }
        return texts;
    }

    // Judges by the type of the top route, after checking that there is one at all.
    bool editorOpen() const { return navigator->top() && qobject_cast<NotesEditorRoute*>(navigator->top()); }

    // The extra drain lets events posted at the end of an operation arrive before the test looks
    // at the result.
    void waitIdle(LibraryScreenState& state) {
        EXPECT_TRUE(testing_support::waitUntil([&] { return !state.busy; }));
        testing_support::drainPostedEvents();
    }
};

// A change while a page covers the library (the first-run introduction, say) does not
// rebuild it then; popping that page does, so the screen never stays on a stale view.
TEST_F(LibraryNoteOperationsTest, AChangeWhileCoveredRebuildsOnceThePageAboveIsGone) {
    seed(QStringLiteral("seen"));
    LibraryScreenState& state = start();
    // A card whose cover has no stored preview reads its notebook's body, and that read's
    // notice may come late on a busy machine: every body is read here, before the counts.
    for (const NotebookPtr& notebook : library->notebooks())
        testing_support::waitFor(library->ensureLoaded(notebook));
    {
        // What the start still brings (the catalogue's and its activity's late notices, on a
        // busy machine) lands first: the counts below are of the covered change alone.
        QSignalSpy settling(&state, &LibraryScreenState::rebuilt);
        // Ends after five rounds in a row without a rebuild; any rebuild sets quiet back to 0. The
        // limit of 200 rounds of 50 ms stops the wait after roughly ten seconds if things never
        // settle.
        for (int quiet = 0, rounds = 0; quiet < 5 && rounds < 200; ++rounds) {
            const qsizetype before = settling.count();
            QTest::qWait(50);
            testing_support::drainPostedEvents();
            quiet = settling.count() == before ? quiet + 1 : 0;
        }
    }
    auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget(); });
    // Without a transition the page covers and uncovers the library at once, so no animation
    // overlaps the counting.
    page->settings().transitionMs = 0;
    navigator->push(page);
    // The fixture answers for the route, so the covering has to be stated by hand. The spy comes
    // after it and counts nothing that the push itself may have caused.
    routeCurrent = false;
    QSignalSpy rebuilt(&state, &LibraryScreenState::rebuilt);
    state.refresh();
    testing_support::drainPostedEvents();
    EXPECT_EQ(rebuilt.count(), 0);

    // Set before the pop, because the return is when the screen decides about the rebuild it put
    // off; it has to find itself in front by then.
    routeCurrent = true;
    navigator->pop();
    EXPECT_TRUE(testing_support::waitUntil([&] { return rebuilt.count() == 1; }));
    // Nothing was skipped since: the next page over the library and back rebuilds nothing.
    auto* other = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget(); });
    other->settings().transitionMs = 0;
    navigator->push(other);
    navigator->pop();
    testing_support::drainPostedEvents();
    // Still 1, since the first return used up the postponed rebuild.
    EXPECT_EQ(rebuilt.count(), 1);
}

TEST_F(LibraryNoteOperationsTest, CardTapsOpenToggleSelectionOrDoNothing) {
    const QString openId = seed(QStringLiteral("open"))->id();
    const QString trashId = seed(QStringLiteral("trash"), [](Notebook& n) { n.deleted = true; })->id();
    LibraryScreenState& state = start();
    auto tap = [&](const QString& id) {
        // noteCard() gives a card without an owner here, hence the unique_ptr. A new card is built
        // for each tap, so it reflects the busy and selecting flags of that moment.
        std::unique_ptr<QWidget> card(state.noteCard(find(id)));
        card->resize(180, 240);
        QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(90, 100));
    };

    tap(trashId);  // in the trash, nothing selected: nothing
    testing_support::drainPostedEvents();
    EXPECT_TRUE(editorCalls.isEmpty());

    // While an operation runs, a tap on a notebook that could otherwise be opened is dropped, not
    // queued: clearing the flag below does not open it later.
    state.busy = true;
    tap(openId);
    testing_support::drainPostedEvents();
    EXPECT_TRUE(editorCalls.isEmpty());
    state.busy = false;

    // In selection mode the trashed notebook does react to taps. The first adds its id and the
    // second removes it.
    state.selecting = true;
    tap(trashId);
    EXPECT_EQ(state.selection, QSet<QString>{trashId});
    tap(trashId);
    EXPECT_TRUE(state.selection.isEmpty());
    {
        // While selecting, the star selects instead of marking a favourite.
        std::unique_ptr<QWidget> card(state.noteCard(find(openId)));
        qobject_cast<QAbstractButton*>(static_cast<LibraryNoteCard*>(card.get())->favoriteButton())->click();
        EXPECT_EQ(state.selection, QSet<QString>{openId});
        EXPECT_FALSE(find(openId)->favorite);
        state.selection.clear();
    }
    // With selection mode off again, the same kind of tap opens the notebook. Opening is
    // asynchronous, so the editor route is waited for.
    state.selecting = false;

    tap(openId);
    ASSERT_TRUE(testing_support::waitUntil([&] { return editorOpen(); }));
    ASSERT_EQ(editorCalls.size(), 1);
    EXPECT_EQ(editorCalls[0].notebook->id(), openId);
    EXPECT_FALSE(editorCalls[0].keyboard);
}

TEST_F(LibraryNoteOperationsTest, AFavouriteToggleWithAFailingStoreRollsBackAndShowsTheLibrarysError) {
    const QString id = seed(QStringLiteral("star"))->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    // The body is loaded beforehand, so the toggle has no load left to wait for and the watcher
    // below sees the toggle's own save.
    testing_support::waitFor(library->ensureLoaded(notebook));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !notebook->summaryOnly() && !state.busy; }));
    testing_support::drainPostedEvents();
    store->failSaves.insert(id);
    std::unique_ptr<QWidget> card(state.noteCard(notebook));
    card->resize(180, 240);
    auto* star = qobject_cast<QAbstractButton*>(static_cast<LibraryNoteCard*>(card.get())->favoriteButton());
    ASSERT_NE(star, nullptr);
    bool saving = false, busyWhileSaving = false, quietWhileSaving = false, changedWhileSaving = false;
    // The flags are captured inside the save because they no longer hold afterwards: the failure
    // undoes the favourite, and busy and quiet are cleared.
    store->watch = [&] {
        saving = true;
        busyWhileSaving = state.busy;
        quietWhileSaving = state.quiet;
        changedWhileSaving = notebook->favorite;  // changed in memory while the save runs
    };
    star->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return saving; }));
    EXPECT_TRUE(busyWhileSaving);
    EXPECT_TRUE(quietWhileSaving);
    EXPECT_TRUE(changedWhileSaving);
    waitIdle(state);
    // The callback refers to local variables of this test, so it is removed before a later save
    // could call it after they are gone.
    store->watch = {};
    EXPECT_FALSE(notebook->favorite);
    EXPECT_FALSE(state.quiet);
    // The notice must carry the library's own error text, so it is compared with that value and
    // not with a fixed string.
    ASSERT_TRUE(library->error().has_value());
    EXPECT_TRUE(notices().contains(*library->error()));

    // The same with a working store keeps the change.
    store->failSaves.clear();
    EXPECT_TRUE(testing_support::waitFor(state.updateNoteMetadata(notebook, [](Notebook& n) { n.favorite = true; })));
    EXPECT_TRUE(notebook->favorite);
}

TEST_F(LibraryNoteOperationsTest, MetadataChangesAreRefusedWhileBusyAndRenamesRollBack) {
    const QString id = seed(QStringLiteral("old title"))->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    // A refused change yields false and must not run its edit at all, otherwise the title would
    // read "x".
    state.busy = true;
    EXPECT_FALSE(testing_support::waitFor(state.updateNoteMetadata(notebook, [](Notebook& n) { n.title = "x"; })));
    EXPECT_EQ(notebook->title, QStringLiteral("old title"));
    state.busy = false;

    // Here the edit does run and the save fails: the result is false again, the old title is back,
    // and busy is released on the failure path too.
    store->failSaves.insert(id);
    EXPECT_FALSE(
        testing_support::waitFor(state.updateNoteMetadata(notebook, [](Notebook& n) { n.title = QStringLiteral("new"); })));
    EXPECT_EQ(notebook->title, QStringLiteral("old title"));
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryNoteOperationsTest, TrashStampsTheTimeAndRestoreClearsIt) {
    const QString id = seed(QStringLiteral("t"))->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    // The action "trash" works in both directions. This first call moves the notebook in, the
    // second one below takes it out.
    testing_support::waitFor(state.noteAction(notebook, QStringLiteral("trash")));
    EXPECT_TRUE(notebook->deleted);
    QStringList offered;
    for (const series::SeriesChoiceOption& entry : state.noteChoices(notebook)) {
        EXPECT_TRUE(entry.enabled);
        offered << entry.label.text();
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("復元する"), QStringLiteral("今すぐ削除")}));
    ASSERT_TRUE(notebook->trashedAt.has_value());
    // Exact equality holds because the manual clock stands still between the action and this
    // check. With no time passed, all 30 days remain.
    EXPECT_EQ(*notebook->trashedAt, localTime(clock.now()));
    EXPECT_EQ(notebook->trashDaysRemaining(localTime(clock.now())), 30);

    testing_support::waitFor(state.noteAction(notebook, QStringLiteral("trash")));
    EXPECT_FALSE(notebook->deleted);
    EXPECT_FALSE(notebook->trashedAt.has_value());
}

TEST_F(LibraryNoteOperationsTest, PurgingAsksFirstAndDeletesOnlyOnYes) {
    const QString id = seed(QStringLiteral("p"), [](Notebook& n) { n.deleted = true; })->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    auto purgeWith = [&](const QString& button) {
        // The future stays unfinished while the question is open, so it is kept and waited for
        // after the button is clicked; waiting for it here would block the answer.
        QFuture<void> done = state.noteAction(notebook, QStringLiteral("purge"));
        QLabel* text = nullptr;
        EXPECT_TRUE(testing_support::waitUntil([&] {
            for (QLabel* label : navigator->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == QStringLiteral("完全に削除すると、ゴミ箱から復元できなくなります。"))
                    text = label;
            }
            return text != nullptr;
        }));
        // The sheet of an earlier round may still be leaving: take the visible button.
        QAbstractButton* answer = nullptr;
        for (QAbstractButton* candidate : navigator->findChildren<QAbstractButton*>(button)) {
            if (candidate->isVisible())
                answer = candidate;
        }
        EXPECT_NE(answer, nullptr);
        // A failed EXPECT does not stop the test, so the pointer is checked again before it is
        // used.
        if (answer)
            answer->click();
        testing_support::waitFor(done);
        testing_support::drainPostedEvents();
    };
    purgeWith(QStringLiteral("purge-cancel"));
    EXPECT_FALSE(find(id)->purged);
    // Selected on purpose, to show that a purge also takes the id out of the selection.
    state.selection.insert(id);
    purgeWith(QStringLiteral("purge-confirm"));
    EXPECT_TRUE(find(id)->purged);  // a tombstone in its place
    EXPECT_FALSE(state.selection.contains(id));
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryNoteOperationsTest, HidingLocksTheGateAgainUnlessTheHiddenViewIsShown) {
    const QString id = seed(QStringLiteral("h"))->id();
    int locks = 0;
    bool allow = true;
    // This gate reports itself locked at all times, so access depends on unlock() alone. Because
    // allow is captured by reference, the test can switch from granting to refusing midway.
    LibraryHiddenGate::install({.unlocked = [] { return false; },
                                .unlock = [&] { return engine::readyFuture(allow); },
                                .lock = [&] { ++locks; },
                                .lastError = [] { return std::optional<QString>(); }});
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    state.selection.insert(id);
    // Hidden from the ordinary view, the notebook leaves the list, so its id leaves the selection
    // too, and the gate is locked once.
    testing_support::waitFor(state.noteAction(notebook, QStringLiteral("hidden")));
    EXPECT_TRUE(notebook->hidden);
    EXPECT_FALSE(state.selection.contains(id));
    EXPECT_EQ(locks, 1);

    // With the hidden view in front the count stays at 1: locking now would shut the view that the
    // user is working in.
    state.hiddenDestination = true;
    testing_support::waitFor(state.noteAction(notebook, QStringLiteral("hidden")));
    EXPECT_FALSE(notebook->hidden);
    EXPECT_EQ(locks, 1);

    // A refusal leaves the flag as it was and tells the user why.
    allow = false;
    testing_support::waitFor(state.noteAction(notebook, QStringLiteral("hidden")));
    EXPECT_FALSE(notebook->hidden);
    EXPECT_TRUE(notices().contains(QStringLiteral("生体認証が必要です。")));

    // A hidden notebook does not open while the gate refuses, and shows no notice.
    notebook->hidden = true;
    // The earlier refusal's bar may still exist, so its text proves nothing here. An unchanged
    // count shows that opening added no notice.
    const int shown = notices().size();
    testing_support::waitFor(state.open(notebook));
    EXPECT_TRUE(editorCalls.isEmpty());
    EXPECT_EQ(notices().size(), shown);
}

TEST_F(LibraryNoteOperationsTest, OpeningLoadsTheContentFirstAndSyncsTwoSecondsAfterTheReturn) {
    const QString id = seed(QStringLiteral("summary"))->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    ASSERT_TRUE(notebook->summaryOnly());

    // The arguments after the notebook are the keyboard flag and the page index; both arrive
    // unchanged in the recorded call.
    QFuture<void> done = state.open(notebook, false, 2);
    ASSERT_TRUE(testing_support::waitUntil([&] { return editorOpen(); }));
    ASSERT_EQ(editorCalls.size(), 1);
    // The notebook was a bare summary before open(), so this shows that its content was loaded
    // before the editor page was requested.
    EXPECT_FALSE(editorCalls[0].summaryOnly);
    EXPECT_EQ(editorCalls[0].page, 2);

    QSignalSpy rebuilt(&state, &LibraryScreenState::rebuilt);
    const int syncsBefore = syncs;
    navigator->pop();
    testing_support::waitFor(done);
    testing_support::drainPostedEvents();
    EXPECT_GE(rebuilt.count(), 1);  // at once, not after the sync
    ASSERT_NE(state.syncTimer, nullptr);
    // Tests both sides of the limit: one millisecond short of the delay nothing happens, and the
    // next one triggers the sync. The manual clock makes this exact and free of real waiting.
    clock.advance(LibraryScreenState::kSyncDelayMs - 1);
    EXPECT_EQ(syncs, syncsBefore);
    clock.advance(1);
    EXPECT_EQ(syncs, syncsBefore + 1);
    // The timer is cleared once it has fired, so a pending sync can be told from a finished one.
    EXPECT_EQ(state.syncTimer, nullptr);

    // Back again while another screen is in front: no sync.
    done = state.open(notebook, true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return editorOpen(); }));
    EXPECT_TRUE(editorCalls.last().keyboard);
    EXPECT_EQ(editorCalls.last().page, 0);  // never opened before: page 0
    navigator->pop();
    testing_support::waitFor(done);
    // Set after the return, when the delay has already begun: whether the screen is in front is
    // decided when the delay ends, not when it starts.
    routeCurrent = false;
    clock.advance(LibraryScreenState::kSyncDelayMs);
    EXPECT_EQ(syncs, syncsBefore + 1);
}

TEST_F(LibraryNoteOperationsTest, ADamagedNotebookShowsTheLoadNoticeAndNothingOpens) {
    const QString id = seed(QStringLiteral("damaged"))->id();
    LibraryScreenState& state = start();
    const NotebookPtr notebook = find(id);
    // The test depends on this: with the content already in memory, opening would not need to read
    // the damaged file.
    ASSERT_TRUE(notebook->summaryOnly());
    const QString file = support + QStringLiteral("/notes_v1/") + id + QStringLiteral(".json");
    QFile damaged(file);
    // Overwritten after the screen has listed the notebook, so the damage is met on opening and
    // not during the first load.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{not json");
    damaged.close();

    testing_support::waitFor(state.open(notebook));
    testing_support::drainPostedEvents();
    EXPECT_TRUE(editorCalls.isEmpty());
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(notices().contains(QStringLiteral("ノートを読み込めませんでした。元データは保持しています。")));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The notice promises that the original data is kept, so the unreadable file must stay byte
    // for byte as it was.
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
}

TEST_F(LibraryNoteOperationsTest, ShortcutLinksOpenTheirPageOrTellWhatIsMissing) {
    const NotebookPtr written = seed(QStringLiteral("linked"));
    testing_support::FakePlatform platform;
    QString link;
    // The answer reads link at each call, so assigning it sets what the next receiveShortcut()
    // gets. It is empty during start(), which means that no shortcut is waiting.
    platform.answer(QStringLiteral("corvelle.notes/shortcuts"), [&](const engine::MethodCall&) {
        return link.isEmpty() ? engine::MethodResult::success() : engine::MethodResult::success(link);
    });
    LibraryScreenState& state = start();
    const QString base = QStringLiteral("corvellenotes://open?note=") + written->id();

    link = base + QStringLiteral("&page=missing");
    testing_support::waitFor(state.receiveShortcut());
    testing_support::drainPostedEvents();
    EXPECT_TRUE(editorCalls.isEmpty());
    EXPECT_TRUE(notices().contains(QStringLiteral("指定されたノートまたはページが見つかりません。")));

    const int shown = notices().size();
    // A link without a notebook id is ignored silently, unlike one that names a missing page. The
    // notice from above may still be up, hence the comparison of counts.
    link = QStringLiteral("corvellenotes://open?page=") + written->pages[1]->id;
    testing_support::waitFor(state.receiveShortcut());
    testing_support::drainPostedEvents();
    EXPECT_EQ(notices().size(), shown);

    // The link carries a page id and the editor receives an index: the id of pages[1] turns into
    // page 1.
    link = base + QStringLiteral("&page=") + written->pages[1]->id;
    QFuture<void> done = state.receiveShortcut();
    ASSERT_TRUE(testing_support::waitUntil([&] { return editorOpen(); }));
    ASSERT_EQ(editorCalls.size(), 1);
    EXPECT_EQ(editorCalls[0].page, 1);
    // The future covers the whole visit, so the editor has to be left before it can finish.
    navigator->pop();
    testing_support::waitFor(done);
}

// Pages without background pictures, so that every page renders.
void plainPages(Notebook& notebook) {
    for (const NotePagePtr& page : notebook.pages)
        page->image.reset();
}

// The bytes are taken by value because QBuffer needs a mutable array that outlives it. The
// document is declared last and so is destroyed before the buffer it reads from. Data that cannot
// be loaded counts 0 pages, which fails the comparison with 3.
int pdfPages(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

TEST_F(LibraryNoteOperationsTest, ThePdfIsSavedWhereTheDialogSaysOrTheCancelIsReported) {
    const QString id = seed(QStringLiteral("数学"), plainPages)->id();
    testing_support::FakePlatform platform;
    const QString selector = QString::fromLatin1(engine::channels::kFileSelector);
    // One entry per dialog: first a file name, then an empty string, which is sent as null and
    // stands for a cancelled dialog.
    QStringList answers{QStringLiteral("out.pdf"), QString()};
    platform.answer(selector, [&](const engine::MethodCall&) {
        const QString next = answers.takeFirst();
        return engine::MethodResult::success(next.isEmpty() ? QCborValue(nullptr) : QCborValue(dir.filePath(next)));
    });
    LibraryScreenState& state = start();
    const std::optional<QList<series::SeriesChoiceOption>> exports = state.noteSubmenu(find(id), QStringLiteral("export"));
    ASSERT_TRUE(exports.has_value());
    for (const series::SeriesChoiceOption& entry : *exports)
        EXPECT_TRUE(entry.enabled) << entry.value.toString().toStdString();

    // Waits up to 60 seconds, since the pages are really rendered.
    testing_support::waitFor(state.noteAction(find(id), QStringLiteral("pdf")), 60000);
    QFile saved(dir.filePath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPages(saved.readAll()), 3);
    // The suggested name is a fixed one and does not use the notebook's title.
    EXPECT_EQ(platform.calls(selector).value(0).arguments.toMap().value(QStringLiteral("suggestedName")).toString(),
              QStringLiteral("Quillvane.pdf"));
    // Each report is read while its bar shows: a bar leaves after a few seconds.
    EXPECT_TRUE(notices().contains(QStringLiteral("PDFを保存しました。")));
    testing_support::waitFor(state.noteAction(find(id), QStringLiteral("pdf")), 60000);
    EXPECT_TRUE(notices().contains(QStringLiteral("保存をキャンセルしました。")));
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryNoteOperationsTest, AQuillvaneFileOfOneNotebookIsSavedAfterItsOptions) {
    const QString id = seed(QStringLiteral("英語"), plainPages)->id();
    testing_support::FakePlatform platform;
    platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [&](const engine::MethodCall& call) {
        // Replies with the name the application proposed, placed in the temporary folder, so the
        // file's name can be checked afterwards.
        return engine::MethodResult::success(
            dir.filePath(call.arguments.toMap().value(QStringLiteral("suggestedName")).toString()));
    });
    LibraryScreenState& state = start();
    QFuture<void> done = state.noteAction(find(id), QStringLiteral("cvleaf"));
    ExportOptionsDialog* dialog = nullptr;
    // The assignment inside the condition is intended: it keeps the dialog that was found for the
    // clicks below.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (dialog = visibleIn<ExportOptionsDialog>(navigator.get())); }));
    // Busy already holds while the options are open, before any file is written.
    EXPECT_TRUE(state.busy);
    QTest::mouseClick(dialog->coverRow(), Qt::LeftButton);
    dialog->continueButton()->click();
    testing_support::waitFor(done, 60000);
    EXPECT_TRUE(notices().contains(QStringLiteral("1冊のファイルを保存しました。")));
    // The expected extension follows the current appearance setting, so the test does not depend
    // on its default.
    EXPECT_TRUE(QFile::exists(dir.filePath(appearance.zipNoteExports ? QStringLiteral("Quillvane-1.zip")
                                                                     : QStringLiteral("Quillvane-1.cvleaf"))));
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryNoteOperationsTest, PrintingHandsTheTitledJobOnAndAFailureIsReported) {
    const QString id = seed(QStringLiteral("化学ノート"), plainPages)->id();
    testing_support::FakePlatform platform;
    const QString printing = QString::fromLatin1(engine::channels::kPrinting);
    bool fail = false;
    // The fail flag is captured by reference, so the same answer serves the successful job and the
    // failing one.
    platform.answer(printing, [&](const engine::MethodCall&) {
        return fail ? engine::MethodResult::error(QStringLiteral("print-failed"))
                    : engine::MethodResult::success(QStringLiteral("printed"));
    });
    LibraryScreenState& state = start();
    const int before = int(notices().size());
    testing_support::waitFor(state.noteAction(find(id), QStringLiteral("print")), 60000);
    ASSERT_EQ(platform.calls(printing).size(), 1);
    const QCborMap job = platform.calls(printing)[0].arguments.toMap();
    // Unlike the saved PDF, a print job is named after its notebook.
    EXPECT_EQ(job.value(QStringLiteral("name")).toString(), QStringLiteral("化学ノート"));
    EXPECT_EQ(pdfPages(job.value(QStringLiteral("bytes")).toByteArray()), 3);
    EXPECT_EQ(notices().size(), before);  // a job handed on is not reported

    // An error from the platform ends in the same notice as data that could not be prepared, and
    // busy is still released.
    fail = true;
    testing_support::waitFor(state.noteAction(find(id), QStringLiteral("print")), 60000);
    EXPECT_TRUE(notices().contains(QStringLiteral("印刷データを準備できませんでした。")));
    EXPECT_FALSE(state.busy);
}

TEST_F(LibraryNoteOperationsTest, CancellingThePdfProgressShowsNothingAndClearsBusy) {
    const QString id = seed(QStringLiteral("c"), plainPages)->id();
    testing_support::FakePlatform platform;  // nothing answers: no dialog may be reached
    LibraryScreenState& state = start();
    // Both actions show the same progress card while rendering, so one loop checks that cancelling
    // ends either of them.
    for (const QString& action : {QStringLiteral("pdf"), QStringLiteral("print")}) {
        const int before = int(notices().size());
        QFuture<void> done = state.noteAction(find(id), action);
        PdfExportProgressCard* card = nullptr;
        ASSERT_TRUE(testing_support::waitUntil([&] { return (card = visibleIn<PdfExportProgressCard>(navigator.get())); }));
        card->cancelButton()->click();
        // Cancelling must still complete the future; otherwise a caller waiting for the action
        // would never continue.
        testing_support::waitFor(done, 60000);
        EXPECT_EQ(notices().size(), before);
        EXPECT_FALSE(state.busy);
        // Clears away what the first round left behind, so that the search in the second round
        // does not find the old card.
        testing_support::drainPostedEvents();
    }
}

}  // namespace
