/*
 * Opens notebooks in real workspaces and checks which kind of pane each one gets, how splits host
 * their chrome, and how closing a pane reaches the route and the caller's future. The usual path
 * is to install the pane factory, show a navigator on an empty home page, open a notebook above
 * it, and read the panes by ids such as note-0. The factory is process-wide, so it is installed
 * before a workspace is built and cleared when the test is done. With QV_EDITOR_SHOTS naming a
 * folder, two of the tests also hold their window on screen and save a picture.
 */
#include "app/EditorOpening.h"
#include "app/LibraryServicesSetup.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/WhiteboardScreen.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/WelcomeNotebook.h"
#include "support/TestSupport.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/NotesDesktopDocument.h"
#include "workspace/SplitNotePicker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace notes;

// The future from openNotebookEditor follows the route: it stays unfinished while the workspace
// shows and finishes after the pane asks to close everything.
TEST(EditorOpening, TheWelcomeNotebookOpensInAWorkspaceWhosePaneClosesTheRoute) {
    installEditorPanes();
    series::SeriesNavigator navigator;
    navigator.resize(1280, 800);
    auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
    // With no transition the home page is in place at once, so the routes counted and measured
    // below are not caught halfway through an animation.
    home->settings().transitionMs = 0;
    navigator.push(home);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    testing_support::drainPostedEvents();

    QFuture<QVariant> closed = openNotebookEditor(home->content(), welcomeNotebook());
    // The route is pushed before openNotebookEditor returns, so the workspace can be taken from
    // the top route without waiting.
    ASSERT_EQ(navigator.routes().size(), 2);
    auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->paneIds(), QStringList{u"note-0"_qs});
    // The workspace gets its full size only after layout, and the canvas measurements below depend
    // on it, so the size is waited for first, up to 3 s.
    EXPECT_TRUE(testing_support::waitUntil([&] { return workspace->size() == QSize(1280, 800); }, 3000));
    auto* editor = qobject_cast<EditorScreenState*>(workspace->pane(u"note-0"_qs));
    ASSERT_NE(editor, nullptr);
    PageCanvas* canvas = editor->canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(editor->size(), QSize(1280, 800));
    EXPECT_EQ(canvas->height(), 800);
    // The page fitted and centred.
    EXPECT_NEAR(canvas->layout().fitScale, 792.0 / 1132, 1e-9);
    // The horizontal centre is worked out from the canvas's actual width, which is not checked
    // against the window's. The height was checked to be 800, so the vertical centre is simply
    // 400.
    EXPECT_NEAR(canvas->layout().pageBox.center().x(), canvas->width() / 2.0, 1e-9);
    EXPECT_NEAR(canvas->layout().pageBox.center().y(), 400, 1e-9);
    EXPECT_GE(canvas->pageLayerNodes().size(), 7) << "six text boxes and the highlighter";

    const QByteArray shots = qgetenv("QV_EDITOR_SHOTS");
    if (!shots.isEmpty()) {
        // Held on screen for a while, so that a screenshot of the display can be taken too.
        testing_support::waitUntil([] { return false; }, 4000);
        navigator.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(u"editor-canvas-welcome.png"_qs));
    }

    // Checked before the close is asked for, so that the finish seen below can only come from
    // onCloseAll. The future and the route are waited for separately, which leaves open which of
    // the two ends first.
    EXPECT_FALSE(closed.isFinished());
    editor->screen().onCloseAll();
    EXPECT_TRUE(testing_support::waitUntil([&] { return closed.isFinished(); }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return navigator.routes().size() == 1; }));
    EditorWorkspace::setPaneFactory({});
}

// The library opens notebooks through the page the application installs: a workspace
// whose editor works on the library's catalogue and starts at the page asked for.
TEST(EditorOpening, TheLibrarysEditorPageIsAWorkspaceOrTheKeyboardViewOverItsCatalogueAtThePageAskedFor) {
    installEditorPanes();
    // Declared before the library, so the folder is deleted only after the library and its store
    // are gone. It keeps the test away from the user's own notebooks.
    QTemporaryDir support;
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [path = support.path()] { return path; };
    LibraryOptions options;
    options.store = std::make_shared<LocalStore>(std::move(storeOptions));
    auto library = std::make_shared<Library>(std::move(options));

    // The services are read and called directly, never installed, so there is nothing to undo for
    // them at the end.
    const LibraryServices services = applicationLibraryServices();
    ASSERT_TRUE(bool(services.editorPage));
    {
        // A keyboard opening types into the notebook's pages.
        const NotebookPtr note = welcomeNotebook();
        // The last argument picks the view: true gives the document typed into by keyboard, false
        // the workspace with its panes. The page comes back without a parent, so the unique_ptr
        // owns it and deletes it at the end of the block.
        std::unique_ptr<QWidget> page(services.editorPage(library, note, 2, true));
        auto* document = qobject_cast<NotesDesktopDocument*>(page.get());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->notebook(), note);
        // The document limits the page asked for to the last one: index 2 stays 2 with three or
        // more pages, but becomes 0 in a notebook with a single page.
        EXPECT_EQ(document->currentPage(), std::min(2, int(note->pages.size()) - 1));
    }
    {
        std::unique_ptr<QWidget> page(services.editorPage(library, welcomeNotebook(), 2, false));
        auto* workspace = qobject_cast<EditorWorkspace*>(page.get());
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(workspace->library(), library);
        auto* editor = qobject_cast<EditorScreenState*>(workspace->pane(u"note-0"_qs));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->screen().library, library.get());
        // Here the index asked for is expected as it is, with no limit by the number of pages.
        EXPECT_EQ(editor->screen().initialPage, 2);
    }
    EditorWorkspace::setPaneFactory({});
}

// Further panes of the notebook: two side by side, four in a grid. Every editor's chrome
// is hosted and only the selected one's is drawn over the panes.
TEST(EditorOpening, SplitPanesOfTheSameNotebookHostTheirChrome) {
    installEditorPanes();
    // Each count gets its own navigator and workspace, so the pane ids start again at note-0.
    for (const int count : {2, 4}) {
        SCOPED_TRACE(count);
        series::SeriesNavigator navigator;
        navigator.resize(1280, 800);
        auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        home->settings().transitionMs = 0;
        navigator.push(home);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
        const NotebookPtr note = welcomeNotebook();
        openNotebookEditor(home->content(), note);
        auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
        ASSERT_NE(workspace, nullptr);
        testing_support::drainPostedEvents();
        // Two side by side, then each stacked over a second one: a grid of four.
        const DockProposal places[] = {
            {u"note-0"_qs, DockAxis::Horizontal, false, {}},
            {u"note-0"_qs, DockAxis::Vertical, false, {}},
            {u"note-1"_qs, DockAxis::Vertical, false, {}},
        };
        // The workspace opens with one pane, so count - 1 more are attached: one for 2, three for
        // 4.
        for (int i = 0; i + 1 < count; ++i)
            workspace->attach(note, 0, places[i]);
        // Selected explicitly, so that the check below does not depend on which pane attaching
        // leaves selected.
        workspace->selectPane(u"note-0"_qs);
        EXPECT_TRUE(testing_support::waitUntil([&] { return workspace->paneIds().size() == count; }));
        EXPECT_EQ(workspace->selected(), u"note-0"_qs);
        // Every split adds one divider. The grid of four has three: one between the columns and
        // one inside each column.
        EXPECT_EQ(workspace->dividerHandles().size(), count - 1);
        for (const QString& id : workspace->paneIds()) {
            auto* editor = qobject_cast<EditorScreenState*>(workspace->pane(id));
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->note(), note);
            EXPECT_TRUE(editor->screen().hostedChrome);
            EXPECT_FALSE(editor->pageRailOpen()) << "a split closes every rail";
            EXPECT_FALSE(workspace->paneFrame(id)->isHidden());
        }
        testing_support::drainPostedEvents();
        const QByteArray shots = qgetenv("QV_EDITOR_SHOTS");
        if (!shots.isEmpty()) {
            // The condition never holds, so this handles events for the full 4 s while the window
            // stays visible.
            testing_support::waitUntil([] { return false; }, 4000);
            navigator.grab().save(
                QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("workspace-%1-panes.png").arg(count)));
        }
        // Taken off and drained while the navigator still exists, so that the workspace's delayed
        // cleanup runs before the next count builds its own.
        navigator.removeRoute(navigator.top());
        testing_support::drainPostedEvents();
    }
    EditorWorkspace::setPaneFactory({});
}

// A notebook whose first page is a whiteboard page opens on the board, also in every pane
// of a split, which hosts the chrome of the selected board; any other opens in the page
// editor.
TEST(EditorOpening, AWhiteboardNotebookOpensOnTheBoardInEveryPane) {
    installEditorPanes();
    // One pane and then two, because who draws the chrome depends on whether the workspace is
    // split.
    for (const int count : {1, 2}) {
        SCOPED_TRACE(count);
        series::SeriesNavigator navigator;
        navigator.resize(1280, 800);
        auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        home->settings().transitionMs = 0;
        navigator.push(home);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
        auto board = std::make_shared<NotePage>(NotePageOptions{.whiteboard = true});
        const auto note = std::make_shared<Notebook>(u"ボード"_qs, NotebookOptions{.pages = {board}});
        openNotebookEditor(home->content(), note);
        auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
        ASSERT_NE(workspace, nullptr);
        testing_support::drainPostedEvents();
        if (count > 1)
            workspace->attach(note, 0, {u"note-0"_qs, DockAxis::Horizontal, false, {}});
        EXPECT_TRUE(testing_support::waitUntil([&] { return workspace->paneIds().size() == count; }));
        for (const QString& id : workspace->paneIds()) {
            auto* shown = qobject_cast<WhiteboardScreenState*>(workspace->pane(id));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->note(), note);
            // A single board keeps its own chrome, so hostedChrome is false and ownChrome is set.
            // In a split it is the other way round: the workspace hosts the chrome and the board
            // has none of its own.
            EXPECT_EQ(shown->screen().hostedChrome, count > 1);
            EXPECT_EQ(shown->ownChrome() == nullptr, count > 1);
            EXPECT_EQ(qobject_cast<EditorScreenState*>(workspace->pane(id)), nullptr);
        }
        navigator.removeRoute(navigator.top());
        testing_support::drainPostedEvents();
    }
    // The flag of a later page does not count.
    const auto mixed = std::make_shared<Notebook>(
        u"ノート"_qs, NotebookOptions{.pages = {std::make_shared<NotePage>(),
                                              std::make_shared<NotePage>(NotePageOptions{.whiteboard = true})}});
    series::SeriesNavigator navigator;
    navigator.resize(1280, 800);
    auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
    home->settings().transitionMs = 0;
    navigator.push(home);
    navigator.show();
    // The pane is built during the opening itself, so its type can be read without waiting for the
    // window to be exposed.
    openNotebookEditor(home->content(), mixed);
    auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
    ASSERT_NE(workspace, nullptr);
    EXPECT_NE(qobject_cast<EditorScreenState*>(workspace->pane(u"note-0"_qs)), nullptr);
    navigator.removeRoute(navigator.top());
    testing_support::drainPostedEvents();
    EditorWorkspace::setPaneFactory({});
}

// "画面分割" shows on a tablet at least 650 wide; its tap opens the split picker over the
// library's notebooks.
TEST(EditorOpening, TheSplitButtonShowsOnATablet650OrMoreWideAndOpensThePicker) {
    installEditorPanes();
    QTemporaryDir support;
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [path = support.path()] { return path; };
    LibraryOptions options;
    options.store = std::make_shared<LocalStore>(std::move(storeOptions));
    auto library = std::make_shared<Library>(std::move(options));
    struct Case {
        QSize size;
        bool shown;
    };
    // 650 and 649 sit on either side of the limit, which shows that 650 itself counts as wide
    // enough; 480 is well below it.
    const Case cases[] = {{QSize(650, 800), true}, {QSize(649, 800), false}, {QSize(480, 800), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        series::SeriesNavigator navigator;
        navigator.resize(c.size);
        // Filled in by the route's builder, so the check after showing the navigator also proves
        // that the builder ran. The route's widget tree owns the workspace, and the pointer turns
        // null if it is destroyed.
        QPointer<EditorWorkspace> workspace;
        auto* route = new series::SeriesPageRoute([&](series::SeriesRoute&) -> QWidget* {
            workspace = new EditorWorkspace(welcomeNotebook(), library, 0);
            return workspace;
        });
        route->settings().transitionMs = 0;
        navigator.push(route);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
        testing_support::drainPostedEvents();
        ASSERT_TRUE(workspace);
        QWidget* split = nullptr;
        // A button that should show gets up to 5 s and ends the wait as soon as it is visible.
        // Absence cannot be waited for, so the other sizes allow 300 ms for a button to turn up
        // wrongly.
        testing_support::waitUntil([&] {
            split = workspace->findChild<QWidget*>(QStringLiteral("editor-split"));
            return split && split->isVisible();
        }, c.shown ? 5000 : 300);
        EXPECT_EQ(split && split->isVisible(), c.shown);
        if (c.shown && split) {
            // The click goes to the window at the button's position, not straight to the button,
            // so anything lying over it would take the click and the picker would not open.
            QTest::mouseClick(navigator.windowHandle(), Qt::LeftButton, {},
                              split->mapTo(&navigator, split->rect().center()));
            EXPECT_TRUE(testing_support::waitUntil([&] { return navigator.findChild<SplitNotePicker*>() != nullptr; }));
        }
    }
    EditorWorkspace::setPaneFactory({});
    // This hook is static like the pane factory and would otherwise outlast the test.
    SplitNotePicker::setCreateNotebookHook({});
}
