// Swipe to trash through the library screen's state: what refuses it, the snack bar it
// shows and the undo that brings the notebook back.

#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include "LibraryTestPieces.h"
#include "ManualLibraryClock.h"
#include "model/LibraryTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using library_testing::localTime;
using library_testing::ManualLibraryClock;

// Builds a library screen on a real Library whose store lives in a temporary folder. The order of
// the members matters: support is computed from dir, and clock and appearance, which the screen is
// given by pointer, are declared before host so that they outlive it.
class TrashFromSwipe : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    ManualLibraryClock clock;
    NotesAppearance appearance;
    std::shared_ptr<Library> library;
    std::unique_ptr<QWidget> host;
    LibraryScreen* screen = nullptr;

    void SetUp() override {
        appearance.setSupportFolder(support);
        series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
        LibraryOptions options;
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = support] { return path; };
        options.store = std::make_shared<LocalStore>(storeOptions);
        // Library and screen read the same manual clock, so the time they see doesn't move during
        // a test.
        options.clock = [this] { return localTime(clock.now()); };
        library = std::make_shared<Library>(std::move(options));

        LibraryScreenOptions screenOptions;
        screenOptions.library = library;
        screenOptions.clock = &clock;
        screenOptions.appearance = &appearance;
        screenOptions.services = LibraryServices{};
        screenOptions.routeCurrent = [] { return std::optional<bool>(false); };
        screenOptions.reviewVisit = [](const QDateTime&, std::function<bool()>) { return engine::readyFuture(); };
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        series::SeriesOverlay::attach(host.get());
        screen = new LibraryScreen(std::move(screenOptions), host.get());
        screen->resize(800, 600);
        host->show();
        // The screen becomes ready some time after it is made, and the tests use its state from
        // then on. As this is an EXPECT, a timeout is recorded but the test body still runs.
        EXPECT_TRUE(testing_support::waitUntil([&] { return screen->state().ready; }));
    }

    // The screen goes first, since it was given the library, clock and appearance. Then the
    // fixture lets go of the library, and posted events are drained while dir, clock and
    // appearance still exist.
    void TearDown() override {
        host.reset();
        library.reset();
        testing_support::drainPostedEvents();
    }

    NotebookPtr saved(const QString& title) {
        NotebookPtr notebook = library_testing::makeNotebook(title, 1);
        EXPECT_TRUE(testing_support::waitFor(library->save(notebook)));
        return notebook;
    }

    // Searches from host, where the overlay is attached, and skips hidden bars, so a bar that is
    // closed but not yet destroyed isn't counted.
    QList<NotesSnackBar*> bars() const {
        QList<NotesSnackBar*> shown;
        for (NotesSnackBar* bar : host->findChildren<NotesSnackBar*>()) {
            if (bar->isVisible())
                shown.append(bar);
        }
        return shown;
    }
};

}  // namespace

TEST_F(TrashFromSwipe, TrashesShowsAPersistentUndoAndTheUndoRestores) {
    LibraryScreenState& state = screen->state();
    const NotebookPtr notebook = saved(QStringLiteral("数学"));
    // An earlier message is put up first, so finding exactly one bar afterwards shows that the
    // undo bar replaced it rather than joining it.
    showNotesSnackBar(screen, QStringLiteral("前の知らせ"));

    EXPECT_TRUE(testing_support::waitFor(state.trashFromSwipe(notebook)));
    EXPECT_TRUE(notebook->deleted);
    EXPECT_TRUE(notebook->trashedAt.has_value());
    testing_support::drainPostedEvents();
    const QList<NotesSnackBar*> shown = bars();
    ASSERT_EQ(shown.size(), 1);
    NotesSnackBar* bar = shown.front();
    EXPECT_EQ(bar->message(), QStringLiteral("1冊をゴミ箱に移動しました"));
    EXPECT_TRUE(bar->persistent());
    EXPECT_FALSE(bar->timerActive());
    ASSERT_NE(bar->actionButton(), nullptr);
    EXPECT_EQ(bar->actionButton()->text(), QStringLiteral("元に戻す"));

    bar->actionButton()->click();
    // The flag is polled because click() returns no future to wait for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !notebook->deleted; }));
    EXPECT_FALSE(notebook->trashedAt.has_value());
    testing_support::drainPostedEvents();
    EXPECT_TRUE(bars().isEmpty());
}

TEST_F(TrashFromSwipe, RefusesWhileBusyOrSelectingAndForTrashedOrLockedHiddenNotebooks) {
    LibraryScreenState& state = screen->state();
    struct Case {
        const char* name;
        std::function<void(LibraryScreenState&, Notebook&)> arrange;
    };
    // Each case sets one condition that must refuse the swipe by itself; "a selection" leaves
    // selecting false and holds another id, so a selection that isn't empty is enough.
    const Case cases[] = {
        {"busy", [](LibraryScreenState& s, Notebook&) { s.busy = true; }},
        {"selecting", [](LibraryScreenState& s, Notebook&) { s.selecting = true; }},
        {"a selection", [](LibraryScreenState& s, Notebook&) { s.selection.insert(QStringLiteral("other")); }},
        {"already in the trash", [](LibraryScreenState&, Notebook& n) { n.deleted = true; }},
        {"purged", [](LibraryScreenState&, Notebook& n) { n.purged = true; }},
        {"hidden behind the locked gate", [](LibraryScreenState&, Notebook& n) { n.hidden = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotebookPtr notebook = saved(QString::fromUtf8(c.name));
        c.arrange(state, *notebook);
        // Read after arrange(), because the trash case sets deleted itself. A refusal must leave
        // the flag as it stood: true in that case, false in the others.
        const bool wasDeleted = notebook->deleted;
        EXPECT_FALSE(testing_support::waitFor(state.trashFromSwipe(notebook)));
        EXPECT_EQ(notebook->deleted, wasDeleted);
        EXPECT_TRUE(bars().isEmpty());
        // The screen's state is shared by the cases and has to be reset, while the notebook flags
        // go with a notebook made anew in each round.
        state.busy = false;
        state.selecting = false;
        state.selection.clear();
    }
}
