// Panes of one notebook in the application's workspace: the real editors, the real library
// and the workspace that wires them.

#include "app/EditorOpening.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/TestSupport.h"
#include "workspace/EditorWorkspace.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::drainPostedEvents;
using testing_support::waitFor;

namespace {

class WorkspacePanes : public ::testing::Test {
protected:
    void SetUp() override {
        installEditorPanes();
        LocalStoreOptions options;
        options.supportFolder = [path = folder.path()] { return path; };
        library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(std::move(options))});
        window.resize(1280, 800);
        series::SeriesOverlay::attach(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        delete workspace;
        drainPostedEvents();
        waitFor(library->whenIdle());
        EditorWorkspace::setPaneFactory({});
    }

    static NotebookPtr notebook(int pages) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>();
        auto note = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
        note->autoSave = false;
        return note;
    }

    EditorScreenState& editorOf(const QString& id) {
        auto* editor = qobject_cast<EditorScreenState*>(workspace->pane(id));
        EXPECT_NE(editor, nullptr) << id.toStdString();
        return *editor;
    }

    // What the library's change notice clears in an editor that reloads its page.
    static void giveHistory(EditorScreenState& editor) {
        editor.undoHistory().push(std::shared_ptr<NotePage>(editor.page()->copy()));
        editor.selection().select({0}, {});
    }
    static bool reloaded(const EditorScreenState& editor) {
        return editor.undoHistory().undoEntries().isEmpty() && editor.selection().selectedInks().isEmpty();
    }

    QTemporaryDir folder;
    std::shared_ptr<Library> library;
    QWidget window;
    QPointer<EditorWorkspace> workspace;
};

// Two panes of one notebook and one of another: a library change reloads only the
// unselected pane of the selected pane's notebook, which finds its page again by id; a
// change that comes while that pane has a contact reloads it when the contact ends.
TEST_F(WorkspacePanes, ALibraryChangeReloadsOnlyTheUnselectedPaneOfTheSameNotebook) {
    const NotebookPtr note = notebook(3);
    const NotebookPtr elsewhere = notebook(2);
    workspace = new EditorWorkspace(note, library, 1, &window);
    workspace->setGeometry(window.rect());
    workspace->show();
    drainPostedEvents();
    const QString first = QString::fromLatin1(EditorWorkspace::kFirstPane);
    const QString second = workspace->attach(
        note, 1, DockProposal{.target = first, .axis = DockAxis::Horizontal, .before = false, .rect = {}});
    const QString third = workspace->attach(
        elsewhere, 1, DockProposal{.target = second, .axis = DockAxis::Vertical, .before = false, .rect = {}});
    ASSERT_FALSE(second.isEmpty());
    ASSERT_FALSE(third.isEmpty());
    workspace->selectPane(first);
    drainPostedEvents();

    EditorScreenState& selected = editorOf(first);
    EditorScreenState& same = editorOf(second);
    EditorScreenState& other = editorOf(third);
    ASSERT_NE(&selected, &same);
    EXPECT_EQ(selected.document().index(), 1);
    EXPECT_EQ(same.document().index(), 1);
    const QString shownId = note->pages[1]->id;
    for (EditorScreenState* each : {&selected, &same, &other})
        giveHistory(*each);

    // The selected pane's notebook gains a page in front (its page operations change the
    // notebook in place) and the library reports the change.
    note->pages.insert(0, std::make_shared<NotePage>());
    Q_EMIT library->changed();
    EXPECT_TRUE(reloaded(same));
    EXPECT_EQ(same.document().index(), 2) << "the same page, at its new place";
    EXPECT_EQ(same.page()->id, shownId);
    EXPECT_FALSE(reloaded(selected)) << "the selected pane is the one that changed it";
    EXPECT_EQ(selected.document().index(), 1);
    EXPECT_FALSE(reloaded(other)) << "another notebook is left alone";

    // A finger pans the unselected pane while the change comes: it reloads at the lift.
    giveHistory(same);
    same.tools().setTool(Tool::hand);
    PageCanvas* canvas = same.canvas();
    ASSERT_NE(canvas, nullptr);
    series::PointerEvent down;
    down.pointer = 41;
    down.kind = series::PointerKind::Touch;
    down.phase = series::PointerPhase::Down;
    down.position = QPointF(100, 100);
    down.screenPosition = canvas->mapToGlobal(QPoint(100, 100));
    down.timestamp = 5'000'000;
    down.target = canvas;
    PagePointer onPage{down, canvas->layout().laidOutWidth};
    canvas->handlers().pointer(down, &onPage);
    ASSERT_TRUE(same.pointerRouter().contactPointer());
    note->pages.insert(0, std::make_shared<NotePage>());
    Q_EMIT library->changed();
    drainPostedEvents();
    EXPECT_FALSE(reloaded(same)) << "not under the finger";
    EXPECT_EQ(same.document().index(), 2);

    series::PointerEvent up = down;
    up.phase = series::PointerPhase::Up;
    up.timestamp += 80'000;
    onPage.event = up;
    canvas->handlers().pointer(up, &onPage);
    drainPostedEvents();
    EXPECT_TRUE(reloaded(same));
    EXPECT_EQ(same.document().index(), 3);
    EXPECT_EQ(same.page()->id, shownId);
}

}  // namespace
