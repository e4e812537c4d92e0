/*
 * Runs an EditorWorkspace in real windows with fake editors and checks the ways a note or page
 * gets into it: added directly, as a search hit, by a shortcut link, dragged from a page rail or
 * chosen in the split picker. Most of that work finishes through futures and posted events, so
 * tests wait or drain the event queue before reading the fakes' logs. Placement of the search card
 * is checked as plain arithmetic. A second fixture drives the SplitNotePicker alone over a library
 * in a temporary folder and collects the choices it answers with.
 */
#include "workspace/DockPreview.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/PageSearchCard.h"
#include "workspace/SplitNotePicker.h"
#include "workspace/WorkspaceChromeLayer.h"
#include "workspace/WorkspaceSearchChrome.h"

#include "WorkspaceFakePane.h"

#include "design/NotePeek.h"
#include "design/NotesGlassChoices.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/TopSnackBar.h"
#include "documents/NotesShortcuts.h"
#include "documents/PreviewScheduler.h"
#include "ink/InkActivity.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/HiddenNotesAccess.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;
using testing_workspace::FakePane;
using testing_workspace::FakePanes;

// Ids the workspace gives its note panes in order of creation, which need not be their order in
// the dock.
const QString kNote0 = QStringLiteral("note-0");
const QString kNote1 = QStringLiteral("note-1");
const QString kNote2 = QStringLiteral("note-2");

// Pages are empty and told apart by index or id; with the default of three the valid indexes are 0
// to 2. Two calls give different notebooks even with equal titles.
NotebookPtr makeNotebook(const QString& title = QStringLiteral("ノート"), int pages = 3, bool hidden = false,
                         const QString& folder = {}) {
    QList<NotePagePtr> list;
    for (int i = 0; i < pages; ++i)
        list << std::make_shared<NotePage>();
    auto note = std::make_shared<Notebook>(title, NotebookOptions{.folder = folder, .pages = list});
    note->hidden = hidden;
    return note;
}

// Texts of the snack bars now in the window's root overlay. Entries that are not snack bars, or
// whose content is not a plain label, are passed over.
QStringList notices(QWidget* window) {
    QStringList texts;
    for (series::SeriesOverlayEntry* entry : series::SeriesOverlay::root(window)->entries())
        if (auto* view = qobject_cast<TopSnackBarView*>(entry->widget()))
            if (auto* label = qobject_cast<QLabel*>(view->content()))
                texts << label->text();
    return texts;
}

// The page search card's stand-in: it keeps the inputs it was made with.
struct StandInCards {
    StandInCards() {
        EditorWorkspace::setPageSearchCardFactory([this](QWidget* parent, const PageSearchCardOptions& options) {
            // Keeps a copy of the options with their callbacks, so a test can play the card's part
            // and report drags and drops itself.
            inputs << options;
            auto* card = new QWidget(parent);
            made << card;
            return card;
        });
    }
    // The factory captures this object and is shared by the program, so it is taken back before
    // the object goes.
    ~StandInCards() { EditorWorkspace::setPageSearchCardFactory({}); }
    QList<PageSearchCardOptions> inputs;
    // The cards belong to their parent widget; a pointer here turns null once the workspace has
    // let its card go.
    QList<QPointer<QWidget>> made;
};

// Builds a workspace either as a window of its own or as a route of a navigator. The workspace
// gets bare pointers to `gate` and `shortcuts`, so those members are declared before it and
// outlive it.
class WorkspaceOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        library = std::make_shared<Library>(
            LibraryOptions{.store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }})});
    }
    // Widgets go first, then the queue is drained, so that deferred deletions and late callbacks
    // still find the library, gate and shortcuts alive.
    void TearDown() override {
        delete navigator;
        workspace.reset();
        drainPostedEvents();
    }

    // May be called again within a test: the new workspace is built before the assignment destroys
    // the old one, and the fakes' table then holds the newer pane under each reused id.
    EditorWorkspace& open(NotebookPtr note, QSize size = QSize(1000, 800), int startPage = 0) {
        workspace = std::make_unique<EditorWorkspace>(std::move(note), library, startPage, nullptr, &gate, &shortcuts);
        workspace->resize(size);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        // Laid out again where the window came to lie.
        workspace->setState();
        drainPostedEvents();
        return *workspace;
    }

    // A workspace as the page route of a navigator over a home page.
    EditorWorkspace& openInNavigator(NotebookPtr note) {
        navigator = new series::SeriesNavigator;
        navigator->resize(1000, 800);
        auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        // No transition time, so a push or pop does not leave the test waiting for an animation.
        home->settings().transitionMs = 0;
        navigator->push(home);
        auto* route = new series::SeriesPageRoute([this, note](series::SeriesRoute&) -> QWidget* {
            // Only watched here, not deleted by the fixture: the widget is handed to the route,
            // and TearDown deletes the navigator.
            routed = new EditorWorkspace(note, library, 0, nullptr, &gate, &shortcuts);
            return routed;
        });
        route->settings().transitionMs = 0;
        navigator->push(route);
        navigator->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator));
        drainPostedEvents();
        return *routed;
    }

    QTemporaryDir folder;
    std::shared_ptr<Library> library;
    // Says yes at once if asked to unlock, so a hidden note that stays closed was refused without
    // the answer being used.
    HiddenNotesAccess gate{[] { return engine::readyFuture(true); }};
    NotesShortcuts shortcuts{InkActivity::instance(), &PreviewScheduler::shared()};
    FakePanes panes;
    std::unique_ptr<EditorWorkspace> workspace;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<EditorWorkspace> routed;
};

TEST_F(WorkspaceOpeningTest, EveryPaneCanSplitAndHandPagesOut) {
    open(makeNotebook());
    ASSERT_TRUE(panes[kNote0]);
    EXPECT_TRUE(panes[kNote0]->options.onChooseSplit) << "so the editor shows its split button";
    EXPECT_TRUE(panes[kNote0]->options.onPageDragged);
    EXPECT_TRUE(panes[kNote0]->options.onPageDropped);
    EXPECT_TRUE(panes[kNote0]->options.onTogglePageSearch) << "the workspace's own page search card";
    StandInCards cards;
    EditorWorkspace& ws = open(makeNotebook());
    EXPECT_TRUE(panes[kNote0]->options.onTogglePageSearch);

    // The hosted chrome's controls take pointers through the search chrome above them.
    waitFor(ws.addNote(ws.notebook(), 1));
    drainPostedEvents();
    ASSERT_NE(ws.chromeLayer()->chrome(), nullptr);
    // (30, 30) lies within the fake control at 20, 20 sized 60 x 40. Getting that control back
    // shows that the layer above it does not swallow the pointer.
    QWidget* hit = ws.chromeLayer()->childAt(30, 30);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->objectName(), "chrome-control");
}

// Each size gets a new workspace, so ids start again at note-0. The split runs along the longer
// side of the pane: side by side for 1000 x 800, stacked for 700 x 1000.
TEST_F(WorkspaceOpeningTest, ANewNoteDocksAfterTheSelectedPaneAlongTheLongerSideAtItsPage) {
    struct Case {
        const char* name;
        QSize size;
        DockAxis axis;
    };
    const Case cases[] = {{"wider than tall", QSize(1000, 800), DockAxis::Horizontal},
                          {"taller than wide", QSize(700, 1000), DockAxis::Vertical}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotebookPtr note = makeNotebook();
        EditorWorkspace& ws = open(note, c.size);
        const NotebookPtr other = makeNotebook(QStringLiteral("別"));
        waitFor(ws.addNote(other, 2));
        EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kNote1}));
        // A dynamic cast, because the root would still be a leaf if the note had not docked; the
        // null check then stops the test cleanly.
        auto* branch = dynamic_cast<DockBranch*>(ws.dock().root().get());
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(branch->axis, c.axis);
        EXPECT_EQ(ws.selected(), kNote1);
        // addNote() is done before the page change is sent, which waits in the event queue.
        // Draining it delivers the change to page 2.
        EXPECT_TRUE(panes[kNote1]->pageChanges.isEmpty()) << "the page comes after the frame";
        drainPostedEvents();
        EXPECT_EQ(panes[kNote1]->pageChanges, QList<int>{2});
        EXPECT_EQ(panes[kNote1]->options.notebook, other);

        // Right after the selected pane, not at the end.
        ws.selectPane(kNote0);
        waitFor(ws.addNote(other));
        EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kNote2, kNote1}));
        drainPostedEvents();
        EXPECT_TRUE(panes[kNote2]->pageChanges.isEmpty()) << "no page given, no page change";
    }
}

// Four reasons to refuse a note, two of them with a notice to the user and two silent. Pane list
// and dock must both stay as they were, so that no editor is left behind without a place.
TEST_F(WorkspaceOpeningTest, RefusedNotesOpenNoPane) {
    struct Case {
        const char* name;
        int panesBefore;  // note panes of the first notebook docked before
        bool sameNotebook;
        bool hidden;
        QSize size;
        QString notice;
    };
    const Case cases[] = {
        {"the page a pane shows", 1, true, false, QSize(1000, 800), EditorWorkspace::kPageAlreadyOpen},
        {"a fifth pane", 4, false, false, QSize(1000, 800), QStringLiteral("画面分割は最大4画面です。")},
        {"a hidden notebook while locked", 1, false, true, QSize(1000, 800), QString()},
        {"phone mode", 1, false, false, QSize(480, 800), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five pages, so that the extra panes can show pages 1 to 3 of the same notebook without
        // being refused as already open.
        const NotebookPtr note = makeNotebook(QStringLiteral("ノート"), 5);
        EditorWorkspace& ws = open(note, c.size);
        for (int i = 1; i < c.panesBefore; ++i)
            waitFor(ws.addNote(note, i));
        const QStringList before = ws.dock().ids();
        ASSERT_EQ(before.size(), c.panesBefore);
        // Page 0 of the first notebook is what note-0 shows, so adding the same notebook hits the
        // duplicate rule; the other cases use a notebook that is not open.
        const NotebookPtr added = c.sameNotebook ? note : makeNotebook(QStringLiteral("別"), 1, c.hidden);
        waitFor(ws.addNote(added, 0));
        EXPECT_EQ(ws.dock().ids(), before);
        EXPECT_EQ(ws.paneIds().size(), before.size());
        // An empty text in the table means that no notice at all may appear.
        EXPECT_EQ(notices(&ws), c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    }
}

// Without a stand-in, the editors' page search opens the workspace's own search card,
// and toggling again closes it.
TEST_F(WorkspaceOpeningTest, PageSearchOpensTheSearchCard) {
    EditorWorkspace& ws = open(makeNotebook());
    ASSERT_TRUE(panes[kNote0] && panes[kNote0]->options.onTogglePageSearch);
    panes[kNote0]->options.onTogglePageSearch();
    // Waits instead of checking at once, since the card may be built, and later removed, after the
    // toggle returns.
    EXPECT_TRUE(waitUntil([&] { return ws.findChild<PageSearchCard*>() != nullptr; }));
    panes[kNote0]->options.onTogglePageSearch();
    EXPECT_TRUE(waitUntil([&] { return ws.findChild<PageSearchCard*>() == nullptr; }));
}

// A page counts as open by notebook and index together. The start page stands in until an editor
// exists; after that the editor's current page decides, so turning to page 2 frees page 1 for
// another pane.
TEST_F(WorkspaceOpeningTest, APageIsOpenWhereAnEditorShowsItOrWillStartOnIt) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note, QSize(1000, 800), 1);
    EXPECT_TRUE(ws.pageAlreadyOpen(note, 1));
    panes[kNote0]->page = 2;
    EXPECT_FALSE(ws.pageAlreadyOpen(note, 1)) << "the editor's own page counts once it is built";
    EXPECT_TRUE(ws.pageAlreadyOpen(note, 2));
    // A different notebook with the same title and page count: identity decides, not the look.
    EXPECT_FALSE(ws.pageAlreadyOpen(makeNotebook(), 2));
    waitFor(ws.addNote(note, 1));
    EXPECT_EQ(ws.dock().ids().size(), 2) << "another page of the same notebook opens";
}

// Follows one hit through refusal, replacement and docking. `first` watches the old editor, so it
// tells whether the pane was really destroyed and not just given another notebook.
TEST_F(WorkspaceOpeningTest, AHitWithoutTargetReplacesTheSelectedNoteAfterItsSavePrompt) {
    const NotebookPtr note = makeNotebook();
    const NotebookPtr other = makeNotebook(QStringLiteral("別"));
    EditorWorkspace& ws = open(note);
    StandInCards cards;

    // Refused: nothing is replaced.
    QPointer<FakePane> first = panes[kNote0];
    // Scripts the answer to prepareToClose(): the user keeps the note, so the editor must survive
    // with its notebook.
    first->answer = false;
    waitFor(ws.openSearchHit(PageSearchHit{other, 2}));
    drainPostedEvents();
    EXPECT_EQ(first->asked, 1);
    EXPECT_FALSE(first->automatic) << "the prompt may ask";
    ASSERT_TRUE(first);
    EXPECT_EQ(ws.editor(kNote0)->notebook(), note);

    // Saved: a new editor of the hit's notebook under the same id, at the hit's page.
    first->answer = true;
    // Opened beforehand so that the later check can show the hit closing it.
    ws.toggleSearch();
    ASSERT_TRUE(ws.searchOpen());
    waitFor(ws.openSearchHit(PageSearchHit{other, 2}));
    drainPostedEvents();
    EXPECT_FALSE(first) << "the old editor is gone";
    ASSERT_TRUE(panes[kNote0]);
    // The pane keeps its id while the editor behind it changes, so the dock's tree and the
    // selection need no update.
    EXPECT_EQ(panes[kNote0]->options.notebook, other);
    EXPECT_EQ(panes[kNote0]->pageChanges, QList<int>{2});
    EXPECT_EQ(ws.dock().ids(), QStringList{kNote0});
    EXPECT_FALSE(ws.searchOpen()) << "an opened hit closes the search";

    // With a target: a new pane there.
    const DockProposal below{kNote0, DockAxis::Vertical, false, {}};
    waitFor(ws.openSearchHit(PageSearchHit{note, 1}, below));
    EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kNote1}));
    EXPECT_EQ(panes[kNote1]->options.notebook, note);
}

// The workspace sits on a navigator here, because whether it is the topmost route decides if a
// shortcut request is taken up.
TEST_F(WorkspaceOpeningTest, AShortcutLinkReplacesTheSelectedNoteOnlyWhenTheWorkspaceIsOnTop) {
    const NotebookPtr other = makeNotebook(QStringLiteral("共有"));
    // The link names the notebook by id, so it has to be in the library to be found.
    ASSERT_TRUE(waitFor(library->createNotebook(other)));
    testing_support::FakePlatform platform;
    // The page is given by its id, not its index; pages[1] is why page change 1 is expected below.
    const QString link = QStringLiteral("corvellenotes://open?note=%1&page=%2").arg(other->id(), other->pages[1]->id);
    platform.answer(QString::fromLatin1(NotesShortcuts::kChannel), [&](const engine::MethodCall&) {
        return engine::MethodResult::success(QCborValue(link));
    });
    EditorWorkspace& ws = openInNavigator(makeNotebook());
    QPointer<FakePane> first = panes[kNote0];

    // Under a dialog: ignored, the link is not even asked for.
    auto* dialog = new series::SeriesDialogRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
    dialog->settings().transitionMs = 0;
    navigator->push(dialog);
    drainPostedEvents();
    // Emitted by hand as if the system had announced a link. The workspace would then ask the
    // platform channel for it, so an empty call list shows that it stopped earlier.
    Q_EMIT shortcuts.requests();
    drainPostedEvents();
    EXPECT_TRUE(platform.calls(QString::fromLatin1(NotesShortcuts::kChannel)).isEmpty());
    EXPECT_TRUE(first);

    // On top: the selected note is replaced by the link's page.
    navigator->popRoute(dialog, {});
    drainPostedEvents();
    Q_EMIT shortcuts.requests();
    // The old editor has to be gone and the new one there before its page change is read.
    EXPECT_TRUE(waitUntil([&] { return !first && panes[kNote0] && panes[kNote0]->options.notebook == other; }));
    drainPostedEvents();
    EXPECT_EQ(panes[kNote0]->pageChanges, QList<int>{1});
    EXPECT_EQ(ws.dock().ids(), QStringList{kNote0});
}

// Drag points are given in the dock's coordinates, which start at the window's place on the
// screen, so each is built from `origin`. Release uses the proposal left by the last move, since
// pageDropped() takes no position.
TEST_F(WorkspaceOpeningTest, PagesDraggedOutOfARailDockWhereTheyAreDropped) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note);
    const QPointF origin = ws.dock().bounds().topLeft();
    // 200 from the right edge is far outside the 64 band, yet it proposes a place: a page goes by
    // halves of the pane.
    const QPointF rightHalf = origin + QPointF(800, 400);
    WorkspaceSearchChrome* chrome = nullptr;

    // The page the pane shows: no zones.
    ws.pageDragged(kNote0, note->pages[0]->id, rightHalf);
    EXPECT_FALSE(ws.pageDragging());
    EXPECT_FALSE(ws.dock().draggedId());

    // Another page: the preview of its place, docked on release.
    ws.pageDragged(kNote0, note->pages[2]->id, rightHalf);
    EXPECT_TRUE(ws.pageDragging());
    ASSERT_TRUE(ws.dock().proposal());
    chrome = ws.searchChrome();
    ASSERT_NE(chrome, nullptr);
    EXPECT_TRUE(chrome->pagePreview()->isVisible());
    auto* shown = chrome->pagePreview()->findChild<QWidget*>(QStringLiteral("workspace-dock-preview"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The proposal is in the dock's coordinates and the preview in the workspace's own, so the
    // origin is taken off.
    EXPECT_EQ(chrome->pagePreview()->shownRect(), ws.dock().proposal()->rect.translated(-origin));
    ws.pageDropped(kNote0, note->pages[2]->id);
    waitUntil([&] { return ws.dock().ids().size() == 2; });
    EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kNote1}));
    EXPECT_FALSE(ws.pageDragging());
    EXPECT_FALSE(ws.dock().draggedId());
    drainPostedEvents();
    EXPECT_EQ(panes[kNote1]->pageChanges, QList<int>{2});
    EXPECT_FALSE(chrome->pagePreview()->isVisible());

    // Outside every zone nothing opens.
    ws.pageDragged(kNote0, note->pages[1]->id, origin + QPointF(-300, -300));
    EXPECT_FALSE(ws.dock().proposal());
    ws.pageDropped(kNote0, note->pages[1]->id);
    drainPostedEvents();
    EXPECT_EQ(ws.dock().ids().size(), 2);
}

// The card is centred and at most 460 x 520: (1280 - 460) / 2 = 410, or 16 from each side when
// narrow, 400 - 32 = 368. A keyboard of 300 leaves 800 - 300 - 88 = 412, of which the card takes
// 320. The same sum would give 120 on the short screen, where 160 is expected, so the height has a
// floor.
TEST(SearchCardPlacement, WidthHeightTopAndPointer) {
    struct Case {
        const char* name;
        QSizeF size;
        double keyboard;
        std::optional<QRectF> anchor;
        QRectF card;
        double pointerX;
    };
    const QPointF origin(100, 50);
    // The result is relative to `origin`: the anchor's bottom becomes 108 - 50 = 58 and the card
    // starts 4 above it, at 54. The pointer is measured from the card's left edge, 724 - 100 - 410
    // = 214, or the card's middle without an anchor.
    const QRectF anchor(700, 60, 48, 48);  // global; bottom 108, centre x 724
    const Case cases[] = {
        {"under the anchor", QSizeF(1280, 800), 0, anchor, QRectF(410, 54, 460, 520), 724 - 100 - 410},
        {"no anchor", QSizeF(1280, 800), 0, std::nullopt, QRectF(410, 88, 460, 520), 640 - 410},
        {"narrow", QSizeF(400, 800), 0, std::nullopt, QRectF(16, 88, 368, 520), 200 - 16},
        {"keyboard", QSizeF(1280, 800), 300, std::nullopt, QRectF(410, 88, 460, 320), 640 - 410},
        {"short", QSizeF(1280, 300), 0, std::nullopt, QRectF(410, 88, 460, 160), 640 - 410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchCardPlacement placed = SearchCardPlacement::place(c.size, origin, c.keyboard, 20, c.anchor);
        EXPECT_EQ(placed.card, c.card);
        EXPECT_DOUBLE_EQ(placed.pointerX, c.pointerX);
    }
}

// Plays a whole search from opening the card to dropping its result, with the test calling the
// callbacks a real card would call.
TEST_F(WorkspaceOpeningTest, TheSearchChromeHostsTheCardAndTakesItsDraggedResults) {
    StandInCards cards;
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note, QSize(1280, 800));
    const QPointF origin = ws.dock().bounds().topLeft();

    // The anchor ends 16 + 48 = 64 below the workspace's top, so the card starts at 60, by the
    // same 4 overlap as in the placement test.
    ws.setSearchAnchor(QRectF(origin + QPointF(600, 16), QSizeF(48, 48)));
    ws.toggleSearch();
    drainPostedEvents();
    ASSERT_EQ(cards.made.size(), 1);
    QPointer<QWidget> card = cards.made[0];
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(), "workspace-search-card");
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(QRectF(card->mapTo(&ws, QPoint(0, 0)), card->size()), QRectF(410, 60, 460, 520))
        << "460 x 520 under its anchor";
    // Refers into the list of inputs, so it must not be used after another card has been made; the
    // second search below takes its own reference.
    const PageSearchCardOptions& options = cards.inputs[0];
    ASSERT_FALSE(options.notebooks.isEmpty());
    EXPECT_EQ(options.notebooks[0], note) << "the open note first";
    EXPECT_EQ(options.splitAxis, DockAxis::Horizontal);
    EXPECT_TRUE(ws.chromeLayer()->hitRegion().contains(QPoint(640, 300))) << "the card takes pointers";
    // A rebuild keeps the card.
    ws.refreshChrome();
    drainPostedEvents();
    EXPECT_EQ(cards.made.size(), 1);
    EXPECT_TRUE(card);

    // A dragged result: the card fades and goes deaf, the drop target shows the place.
    options.dragging(true);
    drainPostedEvents();
    EXPECT_TRUE(ws.searchDragging());
    // The card lies above the panes and would otherwise catch the pointer on its way to the place
    // of the drop.
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    QWidget* target = ws.searchChrome()->dropTarget();
    EXPECT_EQ(target->objectName(), "workspace-search-drop-target");
    EXPECT_TRUE(target->isVisible());
    // 10 from the right edge and so within the band. Unlike a page, a search result needs to be
    // near an edge to get a proposal.
    options.dragPosition(origin + QPointF(1270, 400));
    EXPECT_EQ(ws.dock().draggedId(), QStringLiteral("search"));
    ASSERT_TRUE(ws.dock().proposal());
    EXPECT_FALSE(ws.searchChrome()->searchPreview()->shownRect().isEmpty());
    // The drop comes before the end of the drag, while the proposal is still there to dock by.
    options.drop(PageSearchHit{note, 2});
    options.dragging(false);
    EXPECT_TRUE(waitUntil([&] { return ws.dock().ids().size() == 2; }));
    drainPostedEvents();
    EXPECT_EQ(panes[kNote1]->pageChanges, QList<int>{2});
    EXPECT_FALSE(ws.searchOpen());
    EXPECT_FALSE(ws.searchDragging());
    EXPECT_TRUE(waitUntil([&] { return !card; })) << "the closed search lets its card go";

    // A search result dropped outside every zone opens nothing.
    ws.toggleSearch();
    drainPostedEvents();
    const PageSearchCardOptions& again = cards.inputs.last();
    again.dragging(true);
    // With two panes this is close to the middle of the left one, over 300 from its sides and far
    // outside the 64 band.
    again.dragPosition(origin + QPointF(320, 400));
    EXPECT_FALSE(ws.dock().proposal()) << "the middle of a pane is no place for a search result";
    again.drop(PageSearchHit{note, 1});
    again.dragging(false);
    drainPostedEvents();
    EXPECT_EQ(ws.dock().ids().size(), 2);
    EXPECT_FALSE(ws.dock().draggedId());
}

// Each kind of choice has its own effect: Split docks a note, Coach docks its card, and Open
// replaces the selected note.
TEST_F(WorkspaceOpeningTest, TheSplitPickersChoicesComeIntoTheWorkspace) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note);
    const NotebookPtr other = makeNotebook(QStringLiteral("別"));
    ws.applySplitChoice(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Split, .notebook = other});
    EXPECT_TRUE(waitUntil([&] { return ws.dock().ids().size() == 2; }));
    EXPECT_EQ(panes[kNote1]->options.notebook, other);
    ws.applySplitChoice(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Coach});
    EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kNote1, QStringLiteral("coach")}));
    ws.applySplitChoice(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Coach});
    EXPECT_EQ(ws.dock().ids().size(), 3) << "docked once";
    // note-1 is still the selected note although the coach was docked after it, so Open acts on
    // note-1.
    QPointer<FakePane> selected = panes[kNote1];
    ws.applySplitChoice(SplitNoteChoice{.kind = SplitNoteChoice::Kind::Open, .notebook = note, .page = 2});
    EXPECT_TRUE(waitUntil([&] { return !selected; }));
    drainPostedEvents();
    EXPECT_EQ(panes[kNote1]->options.notebook, note) << "in place of the selected note";
    EXPECT_EQ(panes[kNote1]->pageChanges, QList<int>{2});
}

// The picker -------------------------------------------------------------------------

class SplitNotePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        library = std::make_shared<Library>(
            LibraryOptions{.store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }})});
        // A folder "授業" holding one notebook and two subfolders; a notebook at the top; a
        // hidden one inside the folder.
        lessons = *waitFor(library->createFolderWithId(QStringLiteral("授業"), 0xFF3366CCu, QString()));
        waitFor(library->createFolderWithId(QStringLiteral("数学"), 0xFF3366CCu, lessons));
        waitFor(library->createFolderWithId(QStringLiteral("英語"), 0xFF3366CCu, lessons));
        top = makeNotebook(QStringLiteral("日記"), 2);
        inside = makeNotebook(QStringLiteral("ノートA"), 4, false, lessons);
        hidden = makeNotebook(QStringLiteral("秘密"), 1, true, lessons);
        for (const NotebookPtr& note : {top, inside, hidden})
            ASSERT_TRUE(waitFor(library->createNotebook(note)));
    }
    void TearDown() override {
        picker.reset();
        // The hook is shared by the program and captures a test's local variables, so it must not
        // stay set after that test.
        SplitNotePicker::setCreateNotebookHook({});
        drainPostedEvents();
    }

    SplitNotePicker& make(QSize size = QSize(720, 660)) {
        picker = std::make_unique<SplitNotePicker>(
            SplitNotePickerInputs{.library = library, .currentNotebookId = top->id()},
            [this](SplitNoteChoice choice) { answers << choice; }, [this] { ++closed; });
        picker->resize(size);
        picker->show();
        drainPostedEvents();
        return *picker;
    }

    // Joins title and subtitle so that order, names and counts can be compared in one go.
    QStringList titles() const {
        QStringList list;
        for (const SplitNotePicker::Tile& tile : picker->tiles())
            list << tile.title + QStringLiteral("|") + tile.subtitle;
        return list;
    }

    QTemporaryDir folder;
    std::shared_ptr<Library> library;
    QString lessons;
    NotebookPtr top, inside, hidden;
    std::unique_ptr<SplitNotePicker> picker;
    QList<SplitNoteChoice> answers;
    int closed = 0;
};

// The folder holds "3項目": two subfolders and one visible notebook, the hidden one left out of the
// count. Without a create hook there is no create tile, so folders start at index 0 and notebooks
// follow.
TEST_F(SplitNotePickerTest, BrowsesFoldersAndCountsWhatTheyHold) {
    SplitNotePicker& p = make();
    EXPECT_EQ(p.location(), "すべてのノート");
    EXPECT_EQ(p.coachRow(), nullptr);
    EXPECT_EQ(p.webRow(), nullptr);
    EXPECT_EQ(titles(), (QStringList{"授業|3項目", "ノートA|4ページ · 授業", "日記|表示中"}))
        << "every listed notebook at the top level, the hidden one nowhere";
    EXPECT_TRUE(p.tiles()[0].hasItems);

    // The notebook shown in the asking pane ignores taps.
    p.tap(2);
    EXPECT_TRUE(answers.isEmpty());
    QTest::mouseClick(p.tileWidget(2), Qt::LeftButton);
    EXPECT_TRUE(answers.isEmpty());

    // Into the folder and up again.
    QTest::mouseClick(p.tileWidget(0), Qt::LeftButton);
    EXPECT_EQ(p.folder(), lessons);
    EXPECT_EQ(p.location(), "授業");
    EXPECT_EQ(titles(), (QStringList{"数学|0項目", "英語|0項目", "ノートA|4ページ · 授業"}));
    EXPECT_FALSE(p.tiles()[0].hasItems);
    ASSERT_NE(p.header()->leading(), nullptr) << "the up-folder button inside a folder";
    EXPECT_EQ(p.header()->leading()->accessibleName(), "上のフォルダへ");
    p.up();
    // Going up from a first-level folder leads to the empty id, which is the top level, where the
    // up button goes too.
    EXPECT_EQ(p.folder(), QString());
    EXPECT_EQ(p.header()->leading(), nullptr);

    // Another notebook opens beside; the close button answers nothing.
    QTest::mouseClick(p.tileWidget(1), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].kind, SplitNoteChoice::Kind::Split);
    EXPECT_EQ(answers[0].notebook, inside);
}

// The hook has to be set before the picker is built for the create tile to be offered, ahead of
// the folders. It returns `made` as it is at the time of the call: null at first, a notebook on
// the second tap.
TEST_F(SplitNotePickerTest, TheCreateTileSplitsWithTheCreatedNotebookOnly) {
    NotebookPtr made;
    QString askedFolder;
    SplitNotePicker::setCreateNotebookHook([&](QWidget*, std::shared_ptr<Library>, QString folder) {
        askedFolder = folder;
        return engine::readyFuture(made);
    });
    SplitNotePicker& p = make();
    ASSERT_EQ(p.tiles()[0].kind, SplitNotePicker::Tile::Kind::Create);
    EXPECT_EQ(p.tiles()[0].title, "新規ノートを作成");
    EXPECT_EQ(p.tiles()[0].subtitle, "作成して画面分割");
    p.openFolder(lessons);
    // A folder made instead (or a cancel) keeps the picker open.
    p.tap(0);
    drainPostedEvents();
    // The tap passes on the folder being browsed, so a new notebook lands there and not at the
    // top.
    EXPECT_EQ(askedFolder, lessons);
    EXPECT_TRUE(answers.isEmpty());
    made = makeNotebook(QStringLiteral("新しいノート"));
    p.tap(0);
    drainPostedEvents();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].kind, SplitNoteChoice::Kind::Split);
    EXPECT_EQ(answers[0].notebook, made);
}

// With 20 at each side a card of 720 leaves 680, too much for two tiles of at most 220, so there
// are three; 300 leaves 260, too much for one, so two. The columns fill the row exactly, which is
// why the last one ends 20 before the edge.
TEST_F(SplitNotePickerTest, TilesAreAtMost220WideAndWiderThanHighOnAShortScreen) {
    struct Case {
        const char* name;
        double width;
        double screenHeight;
        int columns;
        bool widerThanHigh;
    };
    const Case cases[] = {
        {"a wide card", 720, 800, 3, false},
        {"a narrow card", 300, 800, 2, false},
        {"a short screen", 720, 480, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitPickerGrid grid = SplitPickerGrid::compute(c.width, c.screenHeight);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_LE(grid.tile.width(), SplitPickerGrid::kMaxTileWidth);
        EXPECT_NEAR(grid.tileRect(c.columns - 1).right() + 20, c.width, 1e-9) << "20 around the grid";
        EXPECT_EQ(grid.tile.width() > grid.tile.height(), c.widerThanHigh);
    }
}

// Sixty more notebooks make the list far longer than the view. The counts are read straight after
// scrolling, with no wait, so the tiles have to be made in answer to the scroll itself.
TEST_F(SplitNotePickerTest, TilesAreMadeAsTheyScrollIntoView) {
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(waitFor(library->createNotebook(makeNotebook(QStringLiteral("N%1").arg(i), 1))));
    SplitNotePicker& p = make();
    const int first = p.builtTileCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, p.tileCount());
    p.scrollArea()->verticalScrollBar()->setValue(p.scrollArea()->verticalScrollBar()->maximum());
    EXPECT_GT(p.builtTileCount(), first);
    EXPECT_NE(p.tileWidget(p.tileCount() - 1), nullptr);
}

// A notebook tile's long press peeks at the notebook: "分割する" opens it beside (off for
// the notebook already shown), "ノートを開く" and the preview open the peeked page in place
// of the current note. A folder has no peek.
TEST_F(SplitNotePickerTest, ALongPressPeeksAndItsChoicesSplitOrOpenThePeekedPage) {
    SplitNotePicker& p = make();
    // The peek is shown in an overlay, and the picker is the window here, so one is attached to it
    // first.
    series::SeriesOverlay::attach(&p);
    // Null when the peek's actions are not the expected choices, which the assertions check before
    // using them.
    auto choicesOf = [](NotePeek* peek) { return qobject_cast<NotesGlassChoices*>(peek->actionsContent()); };

    EXPECT_FALSE(p.peek(0)) << "a folder";
    ASSERT_TRUE(p.peek(2));
    NotePeek* shown = NotePeek::current();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(choicesOf(shown));
    ASSERT_EQ(choicesOf(shown)->options().size(), 2);
    EXPECT_FALSE(choicesOf(shown)->options()[0].enabled) << "the notebook the pane shows";
    EXPECT_TRUE(choicesOf(shown)->options()[1].enabled);
    // Turns the peek to another page before choosing, so the answer must carry the peeked page and
    // not the first one.
    shown->showPage(1);
    choicesOf(shown)->choose(1);
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers[0].kind, SplitNoteChoice::Kind::Open);
    EXPECT_EQ(answers[0].notebook, top);
    EXPECT_EQ(answers[0].page, 1);

    // The first peek has to be gone, or at least marked as removed, or current() could still
    // return it in place of the second.
    ASSERT_TRUE(waitUntil([] { return NotePeek::current() == nullptr || NotePeek::current()->removed(); }));
    ASSERT_TRUE(p.peek(1));
    shown = NotePeek::current();
    ASSERT_TRUE(shown && choicesOf(shown));
    EXPECT_TRUE(choicesOf(shown)->options()[0].enabled);
    choicesOf(shown)->choose(0);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].kind, SplitNoteChoice::Kind::Split);
    EXPECT_EQ(answers[1].notebook, inside);
}

// Built without make(), as the inputs differ: the row exists just when the coach is already open,
// and the browsing test sees it missing.
TEST_F(SplitNotePickerTest, TheOpenCoachCardIsOffered) {
    picker = std::make_unique<SplitNotePicker>(
        SplitNotePickerInputs{.library = library, .coachOpen = true},
        [this](SplitNoteChoice choice) { answers << choice; }, [] {});
    picker->resize(720, 660);
    picker->show();
    ASSERT_NE(picker->coachRow(), nullptr);
    EXPECT_EQ(picker->coachRow()->accessibleName(), "開いているSagebloom");
    QTest::mouseClick(picker->coachRow(), Qt::LeftButton);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].kind, SplitNoteChoice::Kind::Coach);
}

}  // namespace
}  // namespace notes
