// The library screen's folders and bulk operations on a running screen: drops into
// folders, item counts, the highlighted branch, renaming, deleting and starring folders,
// the experiments taps, the sidebar's layout, and moving, sharing and deleting several
// notebooks at once.

#include "design/NotesFormSheet.h"
#include "library/AnimatedNoteGrid.h"
#include "design/NotesSheetDialog.h"
#include "design/NotesWorkspaceSheet.h"
#include "design/SlideNavigation.h"
#include "library/LibraryHiddenGate.h"
#include "library/LibraryHome.h"
#include "library/LibraryHomeLayout.h"
#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "library/LibrarySidebar.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/AskText.h"
#include "shell/HiddenNotesAccess.h"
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
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using library_testing::localTime;
using library_testing::tombstone;
using library_testing::visibleIn;
using library_testing::FaultyStore;
using library_testing::ManualLibraryClock;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

// Runs a real LibraryScreen in a navigator over a store in a temporary folder. SetUp builds the
// store and the library but loads nothing; add() and folder() load on first use, and start() opens
// the screen. Tests usually prepare their data first, call start(), and then drive the returned
// state directly or through visible widgets.
class LibraryFolderOperationsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, which must therefore stay declared above it.
    QString support = dir.filePath(QStringLiteral("support"));
    ManualLibraryClock clock;
    NotesAppearance appearance;
    // The screen's routeCurrent callback reads this on each call, so a test can change the answer
    // while the screen is running.
    std::optional<bool> routeCurrent = true;
    int experiments = 0;
    // Tests make writes fail through failSaves, which is keyed by notebook id, and
    // failFolderWrites, and count saves in its log.
    std::shared_ptr<FaultyStore> store;
    std::shared_ptr<Library> library;
    std::unique_ptr<series::SeriesNavigator> navigator;
    // A QPointer, because the screen belongs to the navigator's side: it turns null when the
    // widget is destroyed.
    QPointer<LibraryScreen> screen;

    void SetUp() override {
        appearance.setSupportFolder(support);
        appearance.handedness = QStringLiteral("right");
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        LocalStoreOptions options;
        // Copies the path into the lambda, so the option does not depend on the fixture's own
        // string.
        options.supportFolder = [path = support] { return path; };
        store = std::make_shared<FaultyStore>(options);
        LibraryOptions libraryOptions;
        libraryOptions.store = store;
        // Timestamps come from the manual clock, so they stand still until a test advances it and
        // can be compared exactly.
        libraryOptions.clock = [this] { return localTime(clock.now()); };
        libraryOptions.welcomeNotebook = tombstone;
        library = std::make_shared<Library>(std::move(libraryOptions));
    }

    // The screen goes before the library that it uses. The name entry hook is global and tests
    // install lambdas that capture their locals by reference, so it must be cleared before the
    // next test; the hidden gate is reset for the same reason of shared state.
    void TearDown() override {
        navigator.reset();
        library.reset();
        setNameEntrySheet({});
        LibraryHiddenGate::install({});
        testing_support::drainPostedEvents();
    }

    // The returned reference points into the screen and is valid until the navigator is reset. The
    // options take the library as it is now, so a test that replaces it must do so before this
    // call.
    LibraryScreenState& start(QSize size = QSize(1200, 800)) {
        LibraryScreenOptions options;
        options.library = library;
        options.clock = &clock;
        options.appearance = &appearance;
        LibraryServices services;
        // The outside services answer at once or merely count, so nothing in a test waits on them
        // or opens another screen.
        services.refreshAvatar = [] { return engine::readyFuture(); };
        services.openExperiments = [this](QWidget*) { ++experiments; };
        services.openSettings = [](QWidget*, const std::shared_ptr<Library>&) {};
        options.services = services;
        options.routeCurrent = [this] { return routeCurrent; };
        options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return engine::readyFuture(); };
        navigator = std::make_unique<series::SeriesNavigator>();
        navigator->resize(size);
        navigator->overlay();
        navigator->show();
        // The builder captures the options by value, because it belongs to the route and must not
        // refer to this function's locals.
        navigator->push(new series::SeriesPageRoute([this, options](series::SeriesRoute&) {
            screen = new LibraryScreen(options);
            return screen.data();
        }));
        EXPECT_TRUE(testing_support::waitUntil([&] { return screen && screen->state().ready; }));
        testing_support::drainPostedEvents();
        return screen->state();
    }

    // A notebook saved before the screen starts (or while it runs).
    NotebookPtr add(const QString& title, const std::function<void(Notebook&)>& edit = {}) {
        // Every notebook gets two pages. Later tests rely on it: a moved notebook must still have
        // 2, and a PDF of four notebooks must have 4 × 2 = 8.
        NotebookPtr notebook = library_testing::makeNotebook(title, 2);
        for (const NotePagePtr& page : notebook->pages)
            page->image.reset();
        // Runs before the save, so flags and folders set here reach the store and not just the
        // object in memory.
        if (edit)
            edit(*notebook);
        // Whichever of add() and folder() comes first loads the library; later calls skip this.
        if (!library->loaded())
            testing_support::waitFor(library->load());
        EXPECT_TRUE(testing_support::waitFor(library->save(notebook)));
        return notebook;
    }

    QString folder(const QString& title, const QString& parent = QString()) {
        if (!library->loaded())
            testing_support::waitFor(library->load());
        // Returns the new folder's key, or an empty string if it could not be created. Empty also
        // stands for the top level elsewhere, so a failure here would look like that.
        return testing_support::waitFor(library->createFolderWithId(title, 0xFF85A99C, parent)).value_or(QString());
    }

    // Collects the text of every snack bar that still exists, visible or not. A bar from an
    // earlier step can still be in the list, so tests look for a certain text or compare counts.
    QStringList notices() const {
        QStringList texts;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* bar = qobject_cast<NotesSnackBar*>(widget))
                texts << bar->message();
        return texts;
    }

    // Moves and deletes keep the state busy while they save. The drain afterwards lets posted
    // rebuilds land before widgets are inspected.
    void waitIdle(LibraryScreenState& state) {
        EXPECT_TRUE(testing_support::waitUntil([&] { return !state.busy; }));
        testing_support::drainPostedEvents();
    }

    // Clicks the visible button of that name once it shows.
    void press(const QString& name) {
        QAbstractButton* button = nullptr;
        // The wait assigns button as it searches, so the pointer is set once the wait succeeds. A
        // failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(testing_support::waitUntil([&] { return (button = visibleIn<QAbstractButton>(navigator.get(), name)); }))
            << name.toStdString();
        button->click();
    }

    // The title of the visible sheet dialog.
    QString dialogTitle() {
        QString title;
        // Waits because the sheet opens asynchronously. If none shows in time, the title stays
        // empty and the caller's comparison fails.
        testing_support::waitUntil([&] {
            for (NotesSheetDialog* dialog : navigator->findChildren<NotesSheetDialog*>())
                if (dialog->isVisible())
                    title = dialog->options().title;
            return !title.isEmpty();
        });
        return title;
    }

    // Matches the whole label text, not a part of it, and returns an empty string if no visible
    // label has it in time.
    QString visibleText(const QString& text) {
        QLabel* found = nullptr;
        testing_support::waitUntil([&] {
            for (QLabel* label : navigator->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == text)
                    found = label;
            return found != nullptr;
        });
        return found ? found->text() : QString();
    }

    // Null when the home widget is gone or is of another type.
    LibraryHome* home(LibraryScreenState& state) const { return qobject_cast<LibraryHome*>(state.homeParts->home.data()); }
};

// The tree is 学校 > 数学 > 演習 with 趣味 beside 学校, which gives a parent, a descendant and an unrelated
// folder to drop on.
TEST_F(LibraryFolderOperationsTest, DropsFollowTheFolderTreeAndTheTrash) {
    const QString school = folder(QStringLiteral("学校"));
    const QString math = folder(QStringLiteral("数学"), school);
    const QString deep = folder(QStringLiteral("演習"), math);
    const QString other = folder(QStringLiteral("趣味"));
    const NotebookPtr loose = add(QStringLiteral("loose"));
    const NotebookPtr trashed = add(QStringLiteral("trashed"), [](Notebook& n) { n.deleted = true; });
    LibraryScreenState& state = start();
    // The prefix marks a dragged folder; a bare id is a notebook. As a target, an empty string is
    // the top level.
    const QString f = QStringLiteral("folder:");
    struct Case {
        QString data;
        QString target;
        bool accepted;
    };
    const QList<Case> cases{
        {f + math, math, false},       // onto itself
        {f + school, deep, false},     // onto its own subfolder
        {f + math, school, false},     // onto its parent
        {f + math, QString(), true},   // onto "すべてのノート": the top level
        {f + school, QString(), false},  // already at the top level
        {f + math, other, true},
        {loose->id(), math, true},
        {trashed->id(), math, false},
        {trashed->id(), QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state.acceptsFolderDrop(c.data, c.target), c.accepted)
            << c.data.toStdString() << " -> " << c.target.toStdString();
    // The same drop was accepted in the table above, so the refusal here comes from busy alone.
    state.busy = true;
    EXPECT_FALSE(state.acceptsFolderDrop(loose->id(), math));
    state.busy = false;

    // Repeats an accepted case as a real move, then checks the link from both ends: the folder has
    // no parent, and the top level lists it.
    testing_support::waitFor(state.moveIntoFolder(f + math, QString()));
    waitIdle(state);
    EXPECT_TRUE(library->parentOf(math).isEmpty());
    EXPECT_TRUE(library->childrenOf(QString()).contains(math));
}

TEST_F(LibraryFolderOperationsTest, ANotebookDroppedOnItsOwnFolderIsNotSavedAndAFailedSaveGoesBack) {
    const QString school = folder(QStringLiteral("学校"));
    const QString other = folder(QStringLiteral("趣味"));
    const NotebookPtr inside = add(QStringLiteral("inside"), [&](Notebook& n) { n.folder = school; });
    LibraryScreenState& state = start();
    // add() has already logged a save, so the test compares with this baseline and not with zero.
    const int saves = int(store->log.count(QStringLiteral("save:") + inside->id()));
    testing_support::waitFor(state.moveIntoFolder(inside->id(), school));
    EXPECT_EQ(store->log.count(QStringLiteral("save:") + inside->id()), saves);
    bool toast = false;
    // Finds the toast by its class name in the meta-object. contains() is used because className()
    // includes any namespace.
    for (QWidget* widget : QApplication::allWidgets())
        toast = toast || QString::fromLatin1(widget->metaObject()->className()).contains(QLatin1String("GlassToast"));
    EXPECT_TRUE(toast);

    // Selected beforehand so that the failed move can be seen to drop it from the selection. A
    // failed bulk move, by contrast, keeps its selection.
    state.selection.insert(inside->id());
    // Makes the save of this one notebook fail. The folder must then read 学校 again, so the change
    // in memory is undone along with the notice.
    store->failSaves.insert(inside->id());
    testing_support::waitFor(state.moveIntoFolder(inside->id(), other));
    waitIdle(state);
    EXPECT_EQ(inside->folder, school);
    EXPECT_TRUE(notices().contains(LibraryScreenState::kMoveFailed));
    EXPECT_FALSE(state.selection.contains(inside->id()));

    // The same move now succeeds, which shows that the failure left neither the state busy nor the
    // notebook stuck.
    store->failSaves.clear();
    testing_support::waitFor(state.moveIntoFolder(inside->id(), other));
    waitIdle(state);
    EXPECT_EQ(inside->folder, other);
}

TEST_F(LibraryFolderOperationsTest, AGridDragLetGoOverASidebarRowMovesTheNotebookThere) {
    const QString school = folder(QStringLiteral("学校"));
    const NotebookPtr notebook = add(QStringLiteral("dragged"));
    LibraryScreenState& state = start();
    AnimatedNoteGrid* grid = home(state)->grid();
    ASSERT_NE(grid, nullptr);
    auto* row = visibleIn<LibrarySidebarFolderRow>(navigator.get(), QStringLiteral("folder-drop-") + school);
    ASSERT_NE(row, nullptr);
    QWidget* window = grid->window();
    QWidget* cell = grid->cellOf(notebook->id());
    ASSERT_NE(cell, nullptr);
    // The drag calls take points in window coordinates, so the cell and the sidebar row are both
    // mapped to their common window; the grid and the sidebar are separate widgets.
    const QPointF start = QPointF(cell->mapTo(window, cell->rect().center()));
    const QPointF over = QPointF(row->mapTo(window, row->rect().center()));
    ASSERT_TRUE(grid->startDrag(notebook->id(), start));
    grid->dragUpdate(over);
    EXPECT_TRUE(row->holding());
    // dropHover is a pointer, so it is asserted before its value is read. During the drag the
    // value is the dragged notebook's id.
    ASSERT_TRUE(state.dropHover);
    EXPECT_EQ(state.dropHover->value(), std::optional<QString>(notebook->id()));
    grid->endDrag(over);
    // endDrag() starts the move without waiting for it, so the new folder is polled for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return notebook->folder == school; }));
    waitIdle(state);
    // The hover value must be empty again after the drop, or a row could go on looking like a
    // target.
    EXPECT_FALSE(state.dropHover->value().has_value());
}

TEST_F(LibraryFolderOperationsTest, AGridDragLetGoOverItsOwnFolderSaysItIsAlreadyThere) {
    const QString school = folder(QStringLiteral("学校"));
    const NotebookPtr notebook = add(QStringLiteral("dragged"), [&](Notebook& n) { n.folder = school; });
    LibraryScreenState& state = start();
    AnimatedNoteGrid* grid = home(state)->grid();
    auto* row = visibleIn<LibrarySidebarFolderRow>(navigator.get(), QStringLiteral("folder-drop-") + school);
    ASSERT_NE(row, nullptr);
    QWidget* window = grid->window();
    QWidget* cell = grid->cellOf(notebook->id());
    ASSERT_NE(cell, nullptr);
    const QPointF start = QPointF(cell->mapTo(window, cell->rect().center()));
    const QPointF over = QPointF(row->mapTo(window, row->rect().center()));
    ASSERT_TRUE(grid->startDrag(notebook->id(), start));
    grid->dragUpdate(over);
    grid->endDrag(over);
    // Here the toast must also be visible, and it is waited for because the drop is handled after
    // endDrag() returns.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (QString::fromLatin1(widget->metaObject()->className()).contains(QLatin1String("GlassToast")) &&
                widget->isVisible())
                return true;
        return false;
    }));
}

TEST_F(LibraryFolderOperationsTest, AMoveOfASummaryOnlyNotebookKeepsItsPages) {
    const QString school = folder(QStringLiteral("学校"));
    // Keeps only the id: the object belongs to the first library, which is replaced below.
    const QString id = add(QStringLiteral("summary"))->id();
    // A fresh catalogue lists the notebook from its summary, without its pages.
    LibraryOptions options;
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [path = support] { return path; };
    // The new store reads the same support folder, so the new library sees what the first one
    // saved, and the key in school still names the same folder.
    store = std::make_shared<FaultyStore>(storeOptions);
    options.store = store;
    options.clock = [this] { return localTime(clock.now()); };
    options.welcomeNotebook = tombstone;
    // Left unloaded on purpose; the screen loads it in start(), so the notebook reaches the move
    // without its pages having been asked for.
    library = std::make_shared<Library>(std::move(options));
    LibraryScreenState& state = start();
    NotebookPtr notebook;
    // The move changes the object held by the new catalogue, so that object has to be looked up by
    // id.
    for (const NotebookPtr& each : library->notebooks())
        if (each->id() == id)
            notebook = each;
    ASSERT_NE(notebook, nullptr);
    testing_support::waitFor(state.moveIntoFolder(id, school));
    waitIdle(state);
    EXPECT_EQ(notebook->folder, school);

    LibraryOptions again;
    // A third library over a plain LocalStore rereads the files, so the checks below concern what
    // was written and not what is still in memory.
    again.store = std::make_shared<LocalStore>(storeOptions);
    auto reread = std::make_shared<Library>(std::move(again));
    testing_support::waitFor(reread->load());
    for (const NotebookPtr& each : reread->notebooks()) {
        if (each->id() != id)
            continue;
        // load() brings in summaries, so the pages have to be fetched before they are counted. Two
        // pages prove that the move did not write an empty page list over them.
        testing_support::waitFor(reread->ensureLoaded(each));
        EXPECT_EQ(each->folder, school);
        EXPECT_EQ(each->pages.size(), 2);
    }
}

TEST_F(LibraryFolderOperationsTest, CountsHighlightsAndTheFavouriteStar) {
    const QString school = folder(QStringLiteral("学校"));
    const QString math = folder(QStringLiteral("数学"), school);
    const QString deep = folder(QStringLiteral("演習"), math);
    folder(QStringLiteral("英語"), school);
    add(QStringLiteral("a"), [&](Notebook& n) { n.folder = school; });
    add(QStringLiteral("b"), [&](Notebook& n) { n.folder = school; });
    // The comma joins two assignments in one statement; both flags of the notebook are set before
    // it is saved.
    add(QStringLiteral("hidden"), [&](Notebook& n) { n.folder = school, n.hidden = true; });
    add(QStringLiteral("trashed"), [&](Notebook& n) { n.folder = school, n.deleted = true; });
    add(QStringLiteral("deep"), [&](Notebook& n) { n.folder = deep; });
    LibraryScreenState& state = start();
    // The hidden and trashed notebooks are left out, and so is the one in 演習, since only direct
    // members count.
    EXPECT_EQ(state.folderItemCount(school), 4);  // two notebooks, two subfolders
    EXPECT_EQ(state.folderItemCounts().value(school), 4);
    // 数学 holds no notebook of its own; its one item is the subfolder 演習.
    EXPECT_EQ(state.folderItemCounts().value(math), 1);
    EXPECT_EQ(state.folderItemCounts().value(deep), 1);

    state.openFolder(deep);
    testing_support::drainPostedEvents();
    // Opening the innermost folder marks its ancestors too, so the path stays visible in the
    // sidebar.
    EXPECT_TRUE(state.folderBranchSelected(school));
    EXPECT_TRUE(state.folderBranchSelected(deep));
    auto* row = visibleIn<LibrarySidebarFolderRow>(navigator.get(), QStringLiteral("folder-drop-") + school);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->selected());
    // Set directly, without a rebuild: folderBranchSelected() is asked about the state itself. In
    // the hidden view no folder branch counts as selected.
    state.view = LibraryScreenState::kHidden;
    state.hiddenDestination = true;
    EXPECT_FALSE(state.folderBranchSelected(school));

    // The star: gold when a favourite, and a failed save says so.
    state.hiddenDestination = false;
    // Back to an ordinary view before the star is tested, with a rebuild because the fields were
    // changed by hand.
    state.view = LibraryScreenState::kAllNotes;
    state.rebuild();
    testing_support::waitFor(state.toggleFolderFavorite(school));
    EXPECT_TRUE(library->folderFavorite(school));
    // The card is created without a place in the screen, so the test owns it and deletes it.
    std::unique_ptr<QWidget> card(state.folderDropTarget(school, false, true));
    auto* folderCard = qobject_cast<LibraryFolderCard*>(card.get());
    ASSERT_NE(folderCard, nullptr);
    EXPECT_EQ(folderCard->countText(), QStringLiteral("4項目"));
    EXPECT_EQ(folderCard->favoriteButton()->toolTip(), QStringLiteral("お気に入りを解除"));
    EXPECT_EQ(LibraryFolderCard::kFavoriteGold, 0xFFC49B30u);
    // The folder is a favourite by now, so the failing write is the one that would remove the
    // star.
    store->failFolderWrites = true;
    testing_support::waitFor(state.toggleFolderFavorite(school));
    EXPECT_TRUE(notices().contains(LibraryScreenState::kFavoriteSaveFailed));
}

TEST_F(LibraryFolderOperationsTest, RenamingTheViewedFolderKeepsTheViewAndDeletingItMovesUp) {
    const QString school = folder(QStringLiteral("学校"));
    const NotebookPtr inside = add(QStringLiteral("inside"), [&](Notebook& n) { n.folder = school; });
    LibraryScreenState& state = start();
    state.openFolder(school);
    // The spaces around the name are deliberate: the title is expected to come out as 学校2, without
    // them.
    std::optional<QString> answer = QStringLiteral("  学校2  ");
    setNameEntrySheet([&](QWidget*, const QString& title, const QString&, const QString& initial) {
        EXPECT_EQ(title, QStringLiteral("フォルダ名"));
        EXPECT_EQ(initial, QStringLiteral("学校"));
        return engine::readyFuture(answer);
    });
    testing_support::waitFor(state.renameFolder(school));
    testing_support::drainPostedEvents();
    // The view holds a key, and a rename can give the folder a new one. The check goes through the
    // title, and the current key is kept in renamed for the steps below.
    EXPECT_EQ(library->folderTitle(state.view), QStringLiteral("学校2"));
    EXPECT_NE(state.view, LibraryScreenState::kAllNotes);
    const QString renamed = state.view;

    // A failed rename is reported, never taken for a success.
    store->failFolderWrites = true;
    answer = QStringLiteral("学校3");
    // The first hook expects 学校 as the initial text, which is no longer the folder's title, so it
    // has to be replaced before the second rename.
    setNameEntrySheet([&](QWidget*, const QString&, const QString&, const QString&) { return engine::readyFuture(answer); });
    testing_support::waitFor(state.renameFolder(renamed));
    testing_support::drainPostedEvents();
    EXPECT_EQ(state.view, renamed);
    // The library's own error text takes precedence; the constant is the fallback when it has
    // none.
    EXPECT_TRUE(notices().contains(library->error().value_or(LibraryScreenState::kRenameFailed)));
    store->failFolderWrites = false;

    // The future stays pending until the dialog is answered, so it may be waited for only after
    // the confirm button is pressed.
    QFuture<void> deleting = state.deleteFolder(renamed);
    EXPECT_EQ(visibleText(QStringLiteral("フォルダだけを削除します。中のノートとフォルダは、ひとつ上の階層に残ります。")),
              QStringLiteral("フォルダだけを削除します。中のノートとフォルダは、ひとつ上の階層に残ります。"));
    press(QStringLiteral("folder-delete-confirm"));
    testing_support::waitFor(deleting);
    testing_support::drainPostedEvents();
    // The folder lay at the top level, so one level up is the view of all notes, and for the
    // notebook inside it is an empty folder key.
    EXPECT_EQ(state.view, LibraryScreenState::kAllNotes);
    EXPECT_FALSE(library->folders().contains(renamed));
    EXPECT_TRUE(inside->folder.isEmpty());
}

TEST_F(LibraryFolderOperationsTest, TheFolderEditorFollowsTheShownFolderToItsNewKey) {
    const QString shown = folder(QStringLiteral("表示中"));
    const QString other = folder(QStringLiteral("ほか"));
    LibraryScreenState& state = start();
    std::optional<LibraryCreateRequest> asked;
    std::optional<QString> answer;
    // Replaces the create card with one that records the request and answers at once. No folder is
    // really renamed; the returned key alone decides what the view does. A missing answer becomes
    // an empty result, which means cancelled.
    state.homeParts->createCard = [&](QWidget*, const LibraryCreateRequest& request) {
        asked = request;
        return engine::readyFuture(answer ? std::optional<LibraryCreateResult>(LibraryCreateResult{nullptr, answer})
                                          : std::optional<LibraryCreateResult>());
    };
    state.openFolder(shown);
    struct Case {
        QString edited;
        std::optional<QString> answer;
        QString view;
    };
    // The cases share one state and the view carries over from row to row, so the row that changes
    // it has to come last.
    const QList<Case> cases{
        {other, QStringLiteral("@renamed-other"), shown},  // not the shown folder: the view stays
        {shown, std::nullopt, shown},                      // cancelled: nothing changes
        {shown, QStringLiteral("@renamed"), QStringLiteral("@renamed")},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        testing_support::waitFor(state.editFolderCover(c.edited));
        ASSERT_TRUE(asked.has_value());
        // Editing must ask for the existing folder and leave the fields for creating a new one at
        // their defaults.
        EXPECT_EQ(asked->editFolder, std::optional<QString>(c.edited));
        EXPECT_TRUE(asked->initialFolder.isEmpty());
        EXPECT_FALSE(asked->startAsFolder);
        EXPECT_EQ(state.view, c.view) << c.edited.toStdString();
    }
}

TEST_F(LibraryFolderOperationsTest, TheNoteMenuMovesANotebookThroughTheChooser) {
    const QString school = folder(QStringLiteral("学校"));
    const NotebookPtr notebook = add(QStringLiteral("n"), [&](Notebook& n) { n.folder = school; });
    LibraryScreenState& state = start();
    const auto manage = state.noteSubmenu(notebook, QStringLiteral("manage"));
    ASSERT_TRUE(manage.has_value());
    for (const series::SeriesChoiceOption& entry : *manage) {
        if (entry.value.toString() == QLatin1String("folder")) {
            EXPECT_TRUE(entry.enabled);
        }
    }
    const LocalDateTime before = notebook->updated;
    // The manual clock would otherwise give the second save the same time as the first, and the
    // updated check below could not tell them apart.
    clock.advance(60'000);
    // The current folder, chosen again, saves the notebook again.
    QFuture<void> moving = state.noteAction(notebook, QStringLiteral("folder"));
    // Row 0 is the top level and the folders follow, so with a single folder row 1 is 学校, the
    // notebook's present place.
    NotesWorkspaceRow* current = nullptr;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (current = visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-1"))); }));
    EXPECT_TRUE(current->selected());
    current->tap();
    testing_support::waitFor(moving);
    waitIdle(state);
    EXPECT_EQ(notebook->folder, school);
    EXPECT_NE(notebook->updated, before);

    // Choosing the top level has to clear the folder, which is stored as an empty key.
    moving = state.noteAction(notebook, QStringLiteral("folder"));
    NotesWorkspaceRow* top = nullptr;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (top = visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-0"))); }));
    top->tap();
    testing_support::waitFor(moving);
    waitIdle(state);
    EXPECT_TRUE(notebook->folder.isEmpty());
}

TEST_F(LibraryFolderOperationsTest, ThreeQuickBackgroundTapsOpenTheExperiments) {
    LibraryScreenState& state = start();
    struct Case {
        qint64 gapMs;
        bool onTop;
        int opened;
    };
    // Three taps have two gaps between them: 400 ms each opens the experiments, 600 ms each does
    // not, and quick taps count for nothing while the route is not on top.
    for (const Case& c : {Case{400, true, 1}, Case{600, true, 0}, Case{400, false, 0}}) {
        experiments = 0;
        routeCurrent = c.onTop;
        for (int tap = 0; tap < 3; ++tap) {
            if (tap > 0)
                clock.advance(c.gapMs);
            state.homeExperimentTap();
        }
        EXPECT_EQ(experiments, c.opened) << c.gapMs << " " << c.onTop;
        // A pause longer than the gap that already failed keeps the taps of one case from joining
        // those of the next.
        clock.advance(1000);
    }
    // A tap on the bare main column counts.
    routeCurrent = true;
    experiments = 0;
    // The clock is not advanced between these clicks, so the gaps are zero. The point 5 pixels
    // from the left edge at half height is meant to miss the cards and hit the column itself.
    QWidget* main = home(state)->mainColumn();
    for (int tap = 0; tap < 3; ++tap)
        QTest::mouseClick(main, Qt::LeftButton, {}, QPoint(5, main->height() / 2));
    EXPECT_EQ(experiments, 1);
}

TEST_F(LibraryFolderOperationsTest, TheSidebarKeepsItsWidthAndItsSettingsInView) {
    LibraryScreenState& state = start();
    QWidget* permanent = visibleIn<QWidget>(navigator.get(), QStringLiteral("library-sidebar"));
    ASSERT_NE(permanent, nullptr);
    EXPECT_EQ(permanent->width(), 284);
    EXPECT_NE(visibleIn<QLabel>(navigator.get(), QStringLiteral("sidebar-no-folders")), nullptr);
    EXPECT_EQ(libraryDrawerWidth(300), 260);
    EXPECT_EQ(libraryDrawerWidth(500), 360);

    // 300 high: the upper part scrolls and the settings stay in view.
    std::unique_ptr<QWidget> sidebar(state.sidebar(false));
    sidebar->resize(284, 300);
    sidebar->show();
    testing_support::drainPostedEvents();
    auto* stack = sidebar->findChild<LibraryShortSidebarScroll*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->scrolls());
    QWidget* settings = sidebar->findChild<QWidget*>(QStringLiteral("library-settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    // Visibility alone would not show that the button is in view: isVisible() stays true for a
    // clipped widget. Its rectangle is mapped into the sidebar and must lie wholly inside.
    const QRect inSidebar(settings->mapTo(sidebar.get(), QPoint(0, 0)), settings->size());
    EXPECT_TRUE(sidebar->rect().contains(inSidebar));
    // With enough height the same sidebar must stop scrolling, so the choice follows the size and
    // is not fixed when it is built.
    sidebar->resize(284, 700);
    testing_support::drainPostedEvents();
    EXPECT_FALSE(stack->scrolls());
}

// Sixty folders: the sidebar makes the rows in view (and a screen ahead), the rest as the
// list scrolls to them; a row keeps its place in the reorder list either way.
TEST_F(LibraryFolderOperationsTest, TheSidebarMakesFolderRowsAsTheyScrollIntoView) {
    QStringList keys;
    // The number is padded to two digits, from フォルダ00 to フォルダ59, which keeps the titles distinct
    // and of equal length.
    for (int i = 0; i < 60; ++i)
        keys << folder(QStringLiteral("フォルダ%1").arg(i, 2, 10, QLatin1Char('0')));
    LibraryScreenState& state = start();
    QWidget* permanent = visibleIn<QWidget>(navigator.get(), QStringLiteral("library-sidebar"));
    ASSERT_NE(permanent, nullptr);
    // rows has one entry for each folder, and the entry is null until its row widget is made, so
    // the size is 60 from the start while this count grows.
    const auto made = [&] {
        int count = 0;
        for (const QPointer<LibrarySidebarFolderRow>& row : state.folderParts->rows)
            count += row ? 1 : 0;
        return count;
    };
    ASSERT_EQ(state.folderParts->rows.size(), 60);
    // Loose bounds, because the exact number depends on row height and window size: more than a
    // handful, yet clearly fewer than all sixty.
    EXPECT_GT(made(), 5);
    EXPECT_LT(made(), 40);
    EXPECT_EQ(state.folderParts->rows.last(), nullptr);
    auto* scroll = permanent->findChild<QScrollArea*>(QStringLiteral("sidebar-folders"));
    ASSERT_NE(scroll, nullptr);
    // Jumps straight to the end. The drain is needed because the rows for the new position are not
    // expected until posted events have run.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    testing_support::drainPostedEvents();
    ASSERT_NE(state.folderParts->rows.last(), nullptr);
    // The last entry must hold the last key of the folder order; a row made late in the wrong slot
    // would make a reorder move another folder.
    EXPECT_EQ(state.folderParts->rows.last()->folderKey(), state.library->childrenOf(QString()).last());
    EXPECT_TRUE(state.folderParts->rows.last()->isVisible());
}

TEST_F(LibraryFolderOperationsTest, BulkDeletePurgesInTheTrashAndTrashesElsewhere) {
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << add(QStringLiteral("t%1").arg(i), [](Notebook& n) { n.deleted = true; })->id();
    QStringList live;
    for (int i = 0; i < 3; ++i)
        live << add(QStringLiteral("l%1").arg(i))->id();
    // Hidden and trashed at once: it must be missed by every delete made from the ordinary trash.
    const NotebookPtr hiddenTrashed = add(QStringLiteral("ht"), [](Notebook& n) { n.deleted = true, n.hidden = true; });
    LibraryScreenState& state = start();
    // Looks the notebook up in the catalogue by id, so the checks read the library's current
    // object. Null if the id is not there.
    auto find = [&](const QString& id) {
        for (const NotebookPtr& n : library->notebooks())
            if (n->id() == id)
                return n;
        return NotebookPtr();
    };

    state.view = LibraryScreenState::kAllNotes;
    state.selection = QSet<QString>(live.begin(), live.end());
    // The view decides what a delete means: outside the trash it marks notebooks as deleted,
    // inside it purges them. The argument false takes the selection.
    QFuture<void> trashing = state.bulkDelete(false);
    EXPECT_EQ(dialogTitle(), QStringLiteral("ゴミ箱へ移動しますか？"));
    EXPECT_FALSE(visibleText(QStringLiteral("3冊をゴミ箱へ移動します。30日後に自動削除されるまで復元できます。")).isEmpty());
    press(QStringLiteral("bulk-delete-confirm"));
    testing_support::waitFor(trashing);
    waitIdle(state);
    for (const QString& id : live) {
        EXPECT_TRUE(find(id)->deleted);
        // The clock has not been advanced, so the trash time can be compared for equality.
        EXPECT_EQ(find(id)->trashedAt, localTime(clock.now()));
    }
    EXPECT_TRUE(state.selection.isEmpty());

    state.view = LibraryScreenState::kTrash;
    state.selection = QSet<QString>(ids.begin(), ids.end());
    QFuture<void> purging = state.bulkDelete(false);
    EXPECT_EQ(dialogTitle(), QStringLiteral("3冊を削除しますか？"));
    press(QStringLiteral("bulk-delete-confirm"));
    testing_support::waitFor(purging);
    waitIdle(state);
    for (const QString& id : ids)
        EXPECT_TRUE(find(id)->purged);

    // "全て削除" leaves the hidden one alone.
    QFuture<void> all = state.bulkDelete(true);
    EXPECT_EQ(dialogTitle(), QStringLiteral("3冊を削除しますか？"));
    press(QStringLiteral("bulk-delete-confirm"));
    testing_support::waitFor(all);
    waitIdle(state);
    for (const QString& id : live)
        EXPECT_TRUE(find(id)->purged);
    EXPECT_FALSE(hiddenTrashed->purged);
}

TEST_F(LibraryFolderOperationsTest, ABulkDeleteInTheHiddenViewKeepsTheTrashTimeOfTrashedNotebooks) {
    const LocalDateTime earlier = localTime(clock.now());
    const NotebookPtr trashed =
        add(QStringLiteral("old"), [&](Notebook& n) { n.deleted = true, n.hidden = true, n.trashedAt = earlier; });
    const NotebookPtr shown = add(QStringLiteral("new"), [](Notebook& n) { n.hidden = true; });
    LibraryScreenState& state = start();
    // One hour in milliseconds. Without it a renewed trash time would equal the old one and go
    // unnoticed.
    clock.advance(3'600'000);
    state.view = LibraryScreenState::kHidden;
    state.hiddenDestination = true;
    state.selection = {trashed->id(), shown->id()};
    // In the hidden view the delete moves to the trash, so trashed is already where it would go
    // and must keep its earlier time; restarting it would postpone its automatic removal.
    QFuture<void> trashing = state.bulkDelete(false);
    press(QStringLiteral("bulk-delete-confirm"));
    testing_support::waitFor(trashing);
    waitIdle(state);
    EXPECT_EQ(trashed->trashedAt, earlier);
    EXPECT_TRUE(shown->deleted);
    EXPECT_EQ(shown->trashedAt, localTime(clock.now()));
}

TEST_F(LibraryFolderOperationsTest, ABulkMoveStopsAtTheFirstFailedSaveAndKeepsTheSelection) {
    const QString target = folder(QStringLiteral("行き先"));
    QList<NotebookPtr> notebooks;
    for (int i = 0; i < 3; ++i)
        notebooks << add(QStringLiteral("m%1").arg(i));
    LibraryScreenState& state = start();
    // The bulk move follows the order of batch(), which need not be the order of creation, so the
    // test takes that order before choosing which save fails.
    const QList<NotebookPtr> order = [&] {
        for (const NotebookPtr& n : notebooks)
            state.selection.insert(n->id());
        return state.batch();
    }();
    ASSERT_EQ(order.size(), 3);
    // Failing the middle one separates the outcomes: the first has moved, the second is put back,
    // and the third is not reached.
    store->failSaves.insert(order[1]->id());
    QFuture<void> moving = state.bulkMove();
    // The chooser lists the top level first.
    NotesWorkspaceRow* first = nullptr;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (first = visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-0"))); }));
    EXPECT_EQ(first->label(), LibraryScreenState::kTopLevelLabel);
    auto* second = visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-1"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->label(), QStringLiteral("行き先"));
    second->tap();
    testing_support::waitFor(moving);
    waitIdle(state);
    EXPECT_EQ(order[0]->folder, target);
    EXPECT_TRUE(order[1]->folder.isEmpty());
    EXPECT_TRUE(order[2]->folder.isEmpty());
    // The selection stays whole, including the notebook that did move, so the user can try the
    // same move again.
    EXPECT_EQ(state.selection.size(), 3);
}

TEST_F(LibraryFolderOperationsTest, TheChooserOffersTheTopLevelEvenWithoutFoldersAndAnEmptyPickerSaysSo) {
    LibraryScreenState& state = start();
    // An empty current folder means the top level, so that row must be the selected one even
    // though no folder exists.
    QFuture<std::optional<QString>> choosing = state.chooseMoveDestination(QString());
    NotesWorkspaceRow* row = nullptr;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (row = visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-0"))); }));
    EXPECT_EQ(row->label(), LibraryScreenState::kTopLevelLabel);
    EXPECT_TRUE(row->selected());
    EXPECT_EQ(visibleIn<NotesWorkspaceRow>(navigator.get(), QStringLiteral("workspace-picker-row-1")), nullptr);
    row->tap();
    // A chosen top level is an optional that holds an empty string. It must stay distinct from no
    // value, which means closed without a choice.
    EXPECT_EQ(testing_support::waitFor(choosing), std::optional<QString>(QString()));

    // With an empty item list the picker still opens and shows a message, and its future stays
    // pending until the sheet is closed.
    QFuture<std::optional<QString>> empty = showNotesWorkspacePicker<QString>(
        screen, [](const QString&) { return nullptr; }, [](const QString& s) { return s; }, {});
    EXPECT_FALSE(visibleText(QStringLiteral("選択できる項目がありません。")).isEmpty());
    // Closed without a choice: none.
    NotesWorkspaceSheet* sheet = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (sheet = visibleIn<NotesWorkspaceSheet>(navigator.get())); }));
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("workspace-sheet-close")), nullptr);
    notesPopSheet(sheet);
    EXPECT_EQ(testing_support::waitFor(empty), std::nullopt);
}

TEST_F(LibraryFolderOperationsTest, ABulkPdfOfFourNotebooksIsNamedForThemAndACancelShowsNothing) {
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("p%1").arg(i));
    testing_support::FakePlatform platform;
    const QString selector = QString::fromLatin1(engine::channels::kFileSelector);
    // Answers the save dialog with the suggested name placed in the temporary folder, so the name
    // of the file found later is the name the export proposed.
    platform.answer(selector, [&](const engine::MethodCall& call) {
        return engine::MethodResult::success(
            dir.filePath(call.arguments.toMap().value(QStringLiteral("suggestedName")).toString()));
    });
    LibraryScreenState& state = start();
    for (const NotebookPtr& n : library->notebooks())
        if (!n->purged)
            state.selection.insert(n->id());
    // Confirms that exactly the four notebooks made here are exported; the file name and the page
    // count below depend on it.
    ASSERT_EQ(state.batch().size(), 4);
    QFuture<void> sharing = state.bulkShare();
    QWidget* pdf = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (pdf = visibleIn<QWidget>(navigator.get(), QStringLiteral("bulk-share-pdf"))); }));
    QTest::mouseClick(pdf, Qt::LeftButton);
    // The PDF is really rendered and written, so this wait gets a limit of 60 seconds.
    testing_support::waitFor(sharing, 60000);
    waitIdle(state);
    QFile saved(dir.filePath(QStringLiteral("Quillvane-4.pdf")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray bytes = saved.readAll();
    // The buffer reads from bytes and the document reads from the buffer, so they are declared in
    // this order and destroyed in reverse.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.pageCount(), 8);

    // A notice from the finished export may still exist, so the test checks that the count does
    // not change and not that it is zero.
    const int before = int(notices().size());
    QFuture<void> cancelled = state.bulkShare();
    ASSERT_TRUE(testing_support::waitUntil([&] { return (pdf = visibleIn<QWidget>(navigator.get(), QStringLiteral("bulk-share-pdf"))); }));
    QTest::mouseClick(pdf, Qt::LeftButton);
    PdfExportProgressCard* card = nullptr;
    // The card exists only while the export runs, so it has to be caught and cancelled before the
    // work ends.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (card = visibleIn<PdfExportProgressCard>(navigator.get())); }));
    card->cancelButton()->click();
    // A cancelled export still finishes its future, and waitIdle() then confirms that the state is
    // no longer busy.
    testing_support::waitFor(cancelled, 60000);
    waitIdle(state);
    EXPECT_EQ(notices().size(), before);
}

}  // namespace
