// The home view driven through the screen's state: destinations, search, sort, the
// manual reorder, the empty states, the selection bar, the back button and the create
// card's answer.

#include "design/GlassButton.h"
#include "design/NotesIcon.h"
#include "design/NotesRevealSidebar.h"
#include "design/NotePeek.h"
#include "design/NotesGlassChoices.h"
#include "library/AnimatedNoteGrid.h"
#include "library/LibraryHome.h"
#include "library/LibraryEmptyState.h"
#include "library/LibraryGlyph.h"
#include "library/LibraryLayoutSwitch.h"
#include "library/LibraryNavRow.h"
#include "library/LibraryPillButton.h"
#include "library/LibraryProgress.h"
#include "library/LibrarySearchFrame.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/HiddenNotesAccess.h"
#include "engine/Futures.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using namespace notes::library_destination;

// Runs a real LibraryScreen over a store in a temporary folder. A test calls start(), optionally
// with a seed, then changes the returned state or taps a row, and checks both the state's fields
// and the widgets found by object name. Fields set directly reach the widgets only through
// build(), so tests call it after changing them.
class LibraryHomeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    QString support = dir.filePath(QStringLiteral("support"));
    NotesAppearance appearance;
    // Read through a callback on each call, so a change made while the screen is running takes
    // effect.
    std::optional<bool> routeCurrent = true;
    // A hidden-notes gate of the test's own.
    bool gatePasses = true;
    // The lambda reads gatePasses when the gate asks, not when it is built, so a test can turn the
    // answer around after start().
    HiddenNotesAccess gate{[this] { return engine::readyFuture(gatePasses); }};
    std::shared_ptr<Library> library;
    std::unique_ptr<LibraryScreen> screen;

    void SetUp() override {
        appearance.setSupportFolder(support);
        appearance.handedness = QStringLiteral("right");
        // The lifecycle object is shared by the whole process. Setting it here keeps a state left
        // by an earlier test from leaking into this one.
        series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
        gate.setResumeWait(std::chrono::milliseconds(0));
    }

    // The screen goes first because it holds plain pointers to appearance and the gate and shares
    // the library. The drain then runs what the two left in the queue while the other members
    // still exist.
    void TearDown() override {
        screen.reset();
        library.reset();
        testing_support::drainPostedEvents();
    }

    // A catalogue with notebooks written before the screen starts.
    LibraryScreenState& start(const std::function<void(Library&)>& seed = {}, QSize size = QSize(1280, 800)) {
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = support] { return path; };
        {
            // A first library writes the seed and is destroyed at the end of this scope. The
            // screen's library then opens the same folder, so what the tests see has been through
            // the store and is not a set of objects left in memory.
            Library earlier(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});
            testing_support::waitFor(earlier.load());
            if (seed)
                seed(earlier);
            // Lets work posted by the seed finish while this library is still alive.
            testing_support::drainPostedEvents();
        }
        library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});
        LibraryScreenOptions options;
        options.library = library;
        options.appearance = &appearance;
        options.services = services;
        options.routeCurrent = [this] { return routeCurrent; };
        // An already finished future takes the place of the review, so nothing waits for it or
        // opens over the screen.
        options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QtFuture::makeReadyFuture(); };
        screen = std::make_unique<LibraryScreen>(std::move(options));
        screen->resize(size);
        screen->show();
        LibraryScreenState& state = screen->state();
        // The state may not have made its home parts yet. They are created only when absent, so
        // parts already in use are kept and just the gate is replaced.
        if (!state.homeParts)
            state.homeParts = std::make_shared<LibraryScreenState::HomeParts>();
        state.homeParts->gate = &gate;
        EXPECT_TRUE(testing_support::waitUntil([&] { return state.ready; }));
        // The gate was put in after show(), so the home is built once more when the state is
        // ready. Tests then start from widgets that match the state with the test's gate in place.
        state.build();
        testing_support::drainPostedEvents();
        return state;
    }

    // Looked up on each call and not stored, because a test may replace the screen with a second
    // start().
    LibraryHome* home() const { return screen->findChild<LibraryHome*>(); }

    // Copied into the screen's options by start(), so a test must fill it in before that call;
    // later changes do not reach a running screen.
    LibraryServices services;

    // Searches the whole widget tree by object name and type. The result is null when nothing
    // matches, which tests also use to prove that a control is absent.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return screen->findChild<T*>(key);
    }

    // Takes the library as an argument because seeds run on the earlier one, before start() has
    // assigned the fixture's own member.
    static NotebookPtr save(Library& into, const QString& title, NotebookOptions options = {}) {
        auto notebook = std::make_shared<Notebook>(title, std::move(options));
        EXPECT_TRUE(testing_support::waitFor(into.save(notebook)));
        return notebook;
    }
};

// Seeds one notebook for each flag plus one inside a folder, then walks through the destinations.
// The hidden one is also checked while its gate is locked and after it is left.
TEST_F(LibraryHomeTest, DestinationsThroughTheStateShowOnlyTheirNotebooks) {
    QString hiddenId, trashedId, purgedId, innerId;
    LibraryScreenState& state = start([&](Library& into) {
        const QString folder = *testing_support::waitFor(into.createFolderWithId(QStringLiteral("授業"), 0xFF85A99C, {}));
        hiddenId = save(into, QStringLiteral("hidden"), {.hidden = true})->id();
        trashedId = save(into, QStringLiteral("trashed"), {.deleted = true})->id();
        purgedId = save(into, QStringLiteral("purged"), {.deleted = true, .purged = true})->id();
        innerId = save(into, QStringLiteral("inner"), {.folder = folder})->id();
    });
    QStringList all = state.shownItems();
    EXPECT_TRUE(all.contains(innerId));
    // The notebook inside the folder is listed among all notes, yet the folder itself is not an
    // item there.
    for (const QString& absent : {hiddenId, trashedId, purgedId, folderItemKey(QStringLiteral("授業"))})
        EXPECT_FALSE(all.contains(absent));

    find<LibraryNavRow>(QStringLiteral("library-destination-ゴミ箱"))->tap();
    // Comparing the whole list matters: the purged notebook is marked deleted as well, and must
    // still stay out of the trash.
    EXPECT_EQ(state.shownItems(), QStringList{trashedId});

    auto* hiddenRow = find<LibraryNavRow>(QStringLiteral("library-destination-非表示"));
    ASSERT_NE(hiddenRow, nullptr);
    hiddenRow->tap();
    // The gate answers with a future, so the destination may change only after tap() has returned.
    ASSERT_TRUE(testing_support::waitUntil([&] { return state.hiddenDestination; }));
    EXPECT_EQ(state.view, kHidden);
    EXPECT_EQ(state.shownItems(), QStringList{hiddenId});
    EXPECT_EQ(gate.protectedCount(), 1);

    // The gate locks: the destination stays but shows nothing; "閉じる" leaves it.
    gate.lock();
    EXPECT_TRUE(state.shownItems().isEmpty());
    EXPECT_EQ(state.view, kHidden);
    testing_support::waitFor(gate.leave());
    // view and hiddenDestination are separate fields, and leaving has to reset both.
    EXPECT_EQ(state.view, kAllNotes);
    EXPECT_FALSE(state.hiddenDestination);
}

TEST_F(LibraryHomeTest, TheSyncButtonShowsOnlyWhereASyncServiceIsOffered) {
    start();
    EXPECT_EQ(find(QStringLiteral("library-cloud-sync")), nullptr);
    // The service was copied when the first screen started, so offering one needs a new screen.
    screen.reset();
    services.showDriveSync = [](QWidget*, const std::shared_ptr<Library>&) {};
    start();
    EXPECT_NE(find(QStringLiteral("library-cloud-sync")), nullptr);
}

TEST_F(LibraryHomeTest, ARefusedUnlockStaysWhereItWas) {
    LibraryScreenState& state = start();
    gatePasses = false;
    find<LibraryNavRow>(QStringLiteral("library-destination-非表示"))->tap();
    // Nothing is expected to change, so there is no condition to wait for. Draining gives a wrong
    // switch the chance to happen before the checks.
    testing_support::drainPostedEvents();
    EXPECT_EQ(state.view, kAllNotes);
    EXPECT_FALSE(state.hiddenDestination);
}

TEST_F(LibraryHomeTest, ChoosingADestinationClearsSearchAndSelection) {
    QString id;
    LibraryScreenState& state = start([&](Library& into) { id = save(into, QStringLiteral("Alpha"))->id(); });
    // The field's text and the query are set separately, since choosing a destination has to clear
    // both. No title contains "zzz", so the empty state appears first.
    state.searchField->setText(QStringLiteral("zzz"));
    state.query = QStringLiteral("zzz");
    state.selection = {id};
    state.build();
    auto* empty = qobject_cast<LibraryEmptyState*>(home()->emptyState());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("該当するノートがありません"));

    find<LibraryNavRow>(QStringLiteral("library-destination-お気に入り"))->tap();
    EXPECT_EQ(state.view, kFavorites);
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_TRUE(state.searchField->text().isEmpty());
    EXPECT_TRUE(state.selection.isEmpty());
}

// Checks which message wins when a destination has nothing to show. A query comes before the
// destination's own text and adds the clear button, while the icon still follows the destination.
TEST_F(LibraryHomeTest, EmptyStatesInTheirOrder) {
    LibraryScreenState& state = start();
    struct Case {
        QString view;
        bool hidden;
        QString query;
        QString text;
        QString icon;
        bool clearButton;
    };
    // The trash appears twice to show the effect of the query: with "x" it reports no match and
    // offers the button, without it the trash's own message appears and there is no button.
    const Case cases[] = {
        {kTrash, false, QStringLiteral("x"), QStringLiteral("該当するノートがありません"), QStringLiteral("trash-open"), true},
        {kTrash, false, {}, QStringLiteral("ゴミ箱は空です"), QStringLiteral("trash-open"), false},
        {kHidden, true, {}, QStringLiteral("非表示はありません"), QStringLiteral("hidden-notes-open"), false},
        {kFavorites, false, {}, QStringLiteral("お気に入りはありません"), QStringLiteral("favorite"), false},
        {kFavorites, false, QStringLiteral("x"), QStringLiteral("該当するノートがありません"), QStringLiteral("favorite"), true},
    };
    for (const Case& c : cases) {
        state.view = c.view;
        state.hiddenDestination = c.hidden;
        state.query = c.query;
        state.build();
        auto* empty = qobject_cast<LibraryEmptyState*>(home()->emptyState());
        ASSERT_NE(empty, nullptr) << c.text.toStdString();
        EXPECT_EQ(empty->text(), c.text);
        auto* icon = qobject_cast<NotesIcon*>(empty->icon());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->name(), c.icon);
        EXPECT_EQ(icon->iconSize(), 56);
        EXPECT_EQ(empty->button() != nullptr, c.clearButton);
    }
    // "検索をクリア" empties the field and the query.
    state.view = kTrash;
    state.hiddenDestination = false;
    state.query = QStringLiteral("x");
    state.searchField->setText(QStringLiteral("x"));
    state.build();
    // Presses the button the widget really shows, so its connection to the search field and the
    // query is tested too.
    static_cast<LibraryPillButton*>(static_cast<LibraryEmptyState*>(home()->emptyState())->button())->press();
    testing_support::drainPostedEvents();
    EXPECT_TRUE(state.query.isEmpty());
    EXPECT_TRUE(state.searchField->text().isEmpty());
    EXPECT_EQ(static_cast<LibraryEmptyState*>(home()->emptyState())->text(), QStringLiteral("ゴミ箱は空です"));
}

TEST_F(LibraryHomeTest, TheSortMenuSetsAndStoresTheMode) {
    LibraryScreenState& state = start();
    QString offered;
    // Replaces the menu with an immediate answer and records the mode it was given, which shows
    // that the current mode is passed in.
    state.homeParts->sortMenu = [&](QWidget*, const QString& current) {
        offered = current;
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("title")));
    };
    state.chooseSortMode();
    testing_support::drainPostedEvents();
    EXPECT_EQ(offered, QStringLiteral("updated"));
    EXPECT_EQ(state.sortMode, QStringLiteral("title"));
    // The choice must reach the appearance settings as well as the state, since the state goes
    // away with the screen.
    EXPECT_EQ(appearance.librarySortMode, QStringLiteral("title"));
    EXPECT_EQ(static_cast<LibraryPillButton*>(home()->sortButton())->options().text, QStringLiteral("名前順"));

    // A dismissed menu changes nothing.
    state.homeParts->sortMenu = [](QWidget*, const QString&) {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    };
    state.chooseSortMode();
    testing_support::drainPostedEvents();
    EXPECT_EQ(state.sortMode, QStringLiteral("title"));
}

// Calls the grid's reorder handler directly instead of simulating a drag. The first reorder must
// also switch the sort mode from updated to manual, or the new order would not be the one shown.
TEST_F(LibraryHomeTest, AManualReorderStoresManualAndTheFullOrder) {
    QStringList ids;
    LibraryScreenState& state = start([&](Library& into) {
        testing_support::waitFor(into.createFolderWithId(QStringLiteral("F"), 0xFF85A99C, {}));
        for (const char* title : {"a", "b", "c"})
            ids.append(save(into, QString::fromLatin1(title))->id());
    });
    ASSERT_EQ(state.sortMode, QStringLiteral("updated"));
    AnimatedNoteGrid* grid = home()->grid();
    ASSERT_NE(grid, nullptr);
    QStringList order = grid->config().items;
    // Moves the last item to the front, so x, y, z becomes z, x, y and the order is sure to differ
    // from the one shown before.
    order.move(order.size() - 1, 0);
    testing_support::waitFor(grid->config().onReorder(order));
    EXPECT_EQ(state.sortMode, QStringLiteral("manual"));
    EXPECT_EQ(appearance.librarySortMode, QStringLiteral("manual"));
    // The complete order: the folder is kept in the stored list.
    EXPECT_EQ(library->order().size(), library->folders().size() + library->orderedNotes().size()) << library->order().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(library->order().contains(folderItemKey(QStringLiteral("F"))));
    // The dragged item comes first on the screen too, so the stored order is the one being
    // displayed.
    EXPECT_EQ(state.shownItems().first(), order.first());
}

TEST_F(LibraryHomeTest, SelectionBar) {
    QStringList ids;
    LibraryScreenState& state = start([&](Library& into) {
        for (const char* title : {"apple", "apricot", "banana", "cherry"})
            ids.append(save(into, QString::fromLatin1(title))->id());
    });
    state.selecting = true;
    // Three of the four notebooks are selected, which gives the "3冊" in the label below.
    state.selection = {ids[0], ids[2], ids[3]};
    state.build();
    ASSERT_NE(home()->selectionBar(), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("library-selection-count"))->text(), QStringLiteral("3冊"));
    EXPECT_NE(find(QStringLiteral("library-bulk-move")), nullptr);
    EXPECT_EQ(home()->createButton(), nullptr);

    // "すべて選択" in a filtered view adds only the shown notebooks.
    state.selection.clear();
    state.query = QStringLiteral("ap");
    // Cherry is selected but does not match "ap". Selecting all adds apple and apricot, keeps
    // cherry although it is out of sight, and leaves banana out, hence indices 0, 1 and 3.
    state.selection.insert(ids[3]);
    state.build();
    find<LibraryPillButton>(QStringLiteral("library-select-all"))->press();
    EXPECT_EQ(state.selection, (QSet<QString>{ids[0], ids[1], ids[3]}));
    // "解除" clears the selection; selection mode stays.
    find<LibraryPillButton>(QStringLiteral("library-selection-release"))->press();
    EXPECT_TRUE(state.selection.isEmpty());
    EXPECT_TRUE(state.selecting);

    // Selection mode is still on from above, so the bar stays up. In the trash it offers delete,
    // but neither move nor share.
    state.view = kTrash;
    state.query.clear();
    state.selection = {ids[0]};
    state.build();
    EXPECT_EQ(find(QStringLiteral("library-bulk-move")), nullptr);
    EXPECT_EQ(find(QStringLiteral("library-bulk-share")), nullptr);
    EXPECT_NE(find(QStringLiteral("library-bulk-delete")), nullptr);
}

TEST_F(LibraryHomeTest, OnlyAChildFolderHasABackButtonNamingItsParent) {
    QString top, child;
    LibraryScreenState& state = start([&](Library& into) {
        top = *testing_support::waitFor(into.createFolderWithId(QStringLiteral("数学"), 0xFF85A99C, {}));
        child = *testing_support::waitFor(into.createFolderWithId(QStringLiteral("幾何"), 0xFF85A99C, top));
    });
    state.view = top;
    state.build();
    EXPECT_EQ(find(QStringLiteral("parent-folder-back")), nullptr);
    // A folder's view lists its direct child as a folder item, under a key made from the child's
    // id.
    EXPECT_EQ(state.shownItems(), QStringList{folderItemKey(child)});
    state.view = child;
    // Going back to the parent keeps the query, unlike choosing a destination in the sidebar,
    // which clears it.
    state.query = QStringLiteral("kept");
    state.build();
    auto* back = find<GlassButton>(QStringLiteral("parent-folder-back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->options().label, QStringLiteral("数学に戻る"));
    back->options().onPressed();
    EXPECT_EQ(state.view, top);
    EXPECT_EQ(state.query, QStringLiteral("kept"));
}

// The create card is replaced by one that answers at once with a folder and no notebook. The
// request is checked first, then where the screen goes with the answer.
TEST_F(LibraryHomeTest, ACreatedFolderLeavesTheHiddenDestination) {
    LibraryScreenState& state = start();
    LibraryCreateRequest asked;
    state.homeParts->createCard = [&](QWidget*, const LibraryCreateRequest& request) {
        asked = request;
        return QtFuture::makeReadyFuture(
            std::optional<LibraryCreateResult>(LibraryCreateResult{nullptr, QStringLiteral("新しいフォルダ")}));
    };
    // Set directly, without passing the gate, because only the create request and the move to the
    // new folder matter here.
    state.view = kHidden;
    state.hiddenDestination = true;
    state.createMenu(true);
    testing_support::drainPostedEvents();
    EXPECT_TRUE(asked.createHidden);
    EXPECT_TRUE(asked.startAsFolder);
    // The hidden destination is not a folder, so its view value must not be passed on as the place
    // to create in.
    EXPECT_TRUE(asked.initialFolder.isEmpty());
    EXPECT_FALSE(state.hiddenDestination);
    EXPECT_EQ(state.view, QStringLiteral("新しいフォルダ"));

    // While busy nothing opens.
    asked = {};
    // The recorded request was reset just above, so a library that is still null afterwards means
    // the card was not asked for.
    state.busy = true;
    state.createMenu();
    testing_support::drainPostedEvents();
    EXPECT_EQ(asked.library, nullptr);
}

TEST_F(LibraryHomeTest, LayoutsByScreenSize) {
    LibraryScreenState& state = start({}, QSize(1280, 800));
    EXPECT_EQ(home()->layoutClass(), LibraryLayoutClass::Wide);
    EXPECT_EQ(home()->reveal(), nullptr);
    EXPECT_EQ(home()->createButton(), nullptr);
    EXPECT_NE(find(QStringLiteral("library-sidebar")), nullptr);
    screen->resize(480, 900);
    // The layout class is checked after a build, which lets the home arrange itself for the new
    // size.
    state.build();
    EXPECT_EQ(home()->layoutClass(), LibraryLayoutClass::Narrow);
    ASSERT_NE(home()->reveal(), nullptr);
    EXPECT_NE(home()->createButton(), nullptr);
    // At 480 wide the drawer is at its upper limit of 360.
    EXPECT_EQ(home()->reveal()->sidebarWidth(), 360);
    // Rebuilds replace the drawer's rows rather than pile them up.
    state.build();
    state.build();
    // The search covers the whole screen, so rows left over from an earlier build would be counted
    // too. Four are expected: all notes, favourites, hidden and trash.
    EXPECT_EQ(screen->findChildren<LibraryNavRow*>().size(), 4);
}

}  // namespace

// Starts the grid's drag by hand for a normal and a trashed notebook. Both get a preview with the
// note's own choices, but the trashed one cannot be opened and offers purge in place of trash.
TEST_F(LibraryHomeTest, ALongPressOnANotebookPeeksWithTheNoteMenuUnderIt) {
    QString plainId, trashedId;
    LibraryScreenState& state = start([&](Library& into) {
        plainId = save(into, QStringLiteral("plain"))->id();
        trashedId = save(into, QStringLiteral("trashed"), {.deleted = true})->id();
    });
    // Attached before the first drag starts, so the overlay is in place when a preview opens.
    series::SeriesOverlay::attach(screen.get());
    struct Case {
        QString destination;
        QString id;
        bool canOpen;
        QString destructive;
    };
    const QList<Case> cases{{QStringLiteral("すべてのノート"), plainId, true, QStringLiteral("trash")},
                            {QStringLiteral("ゴミ箱"), trashedId, false, QStringLiteral("purge")}};
    for (const Case& c : cases) {
        auto* row = find<LibraryNavRow>(QStringLiteral("library-destination-") + c.destination);
        ASSERT_NE(row, nullptr) << c.destination.toStdString();
        row->tap();
        testing_support::drainPostedEvents();
        auto* grid = home()->findChild<AnimatedNoteGrid*>();
        ASSERT_NE(grid, nullptr);
        // The handler returns the function that closes the preview, or an empty one when no
        // preview was opened.
        const std::function<void()> close = grid->config().onDragStart(c.id);
        ASSERT_TRUE(close) << c.destination.toStdString();
        NotePeek* peek = NotePeek::current();
        ASSERT_NE(peek, nullptr);
        EXPECT_EQ(peek->options().canOpen, c.canOpen);
        auto* choices = qobject_cast<NotesGlassChoices*>(peek->actionsContent());
        ASSERT_NE(choices, nullptr);
        NotebookPtr notebook;
        // Looked up by id in the screen's library, because the object saved by the seed belonged
        // to the earlier one.
        for (const NotebookPtr& candidate : library->notebooks())
            if (candidate->id() == c.id)
                notebook = candidate;
        ASSERT_TRUE(notebook);
        EXPECT_EQ(choices->options().size(), state.noteChoices(notebook).size());
        bool destructiveListed = false;
        for (const series::SeriesChoiceOption& option : choices->options())
            destructiveListed |= option.value.toString() == c.destructive;
        EXPECT_TRUE(destructiveListed) << c.destination.toStdString();
        // The grid closes it as soon as the drag moves on.
        QPointer<NotePeek> guard(peek);
        close();
        testing_support::drainPostedEvents();
        // Qt holds back deleteLater() until control returns to the event loop, so an ordinary
        // drain may leave the preview alive. Sending this event type explicitly destroys it now,
        // and the guarded pointer becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
    }
    // Folders and a busy screen get no preview.
    state.busy = true;
    // The same notebook did get a preview in the loop above, so the busy flag is what makes the
    // returned function empty.
    EXPECT_FALSE(home()->findChild<AnimatedNoteGrid*>()->config().onDragStart(trashedId));
}
