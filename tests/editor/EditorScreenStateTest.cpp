/*
 * Exercises EditorScreenState against a real Library and LocalStore that write to a temporary
 * folder, checking the tool, page, PDF, save state and input role an editor holds after each step.
 * Editors opened through the fixture's open() live in a list, and removing one from that list is
 * how a test closes it. The last active editor, the PDF opener and its delay, the kept PDF
 * document, the recording factory and NotesAppearance are shared beyond a single editor, so values
 * changed there have to be put back. PDF opening, saving and chrome refreshes finish later on the
 * event loop, which is why the tests wait for them or let time pass before checking that nothing
 * happened.
 */
#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"
#include "editor/EditorDocument.h"
#include "editor/EditorAids.h"
#include "EditorNotices.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/TopSnackBar.h"
#include "documents/NoteActivity.h"
#include "documents/PdfCraft.h"
#include "documents/PdfDocumentReuse.h"
#include "documents/PdfPageWarmup.h"
#include "editor/EditorRecording.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// What lies in a folder: every file with its size and modification time.
QMap<QString, QPair<qint64, QDateTime>> folderContent(const QString& path) {
    // Keyed by path, so two snapshots compare equal only if the same files exist with the same
    // size and time. Rewriting a file with identical bytes normally still shows, through its time.
    QMap<QString, QPair<qint64, QDateTime>> files;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files.insert(info.filePath(), {info.size(), info.lastModified()});
    }
    return files;
}

// Gives each test its own folder, store, library and window, and closes the editors before any of
// these go away.
class EditorScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        // The lambda holds its own copy of the path, so it does not depend on the local variable
        // after SetUp returns.
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        // activity() relies on this factory: it casts the library's activity to NoteActivity and
        // dereferences the result without a check.
        library = std::make_unique<Library>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        // NotesAppearance is one instance for the whole process, so both stylus preferences start
        // from known values here and are put back in TearDown.
        NotesAppearance::instance().stylusOnly = false;
        NotesAppearance::instance().palmRejection = QStringLiteral("standard");
    }

    void TearDown() override {
        // Editors go first because they were given raw pointers to the library and the window, and
        // because closing them must come before the last activity record is awaited.
        editors.clear();
        // The recent-activity saves run one after another: one more waits for the others.
        if (lastNote)
            testing_support::waitFor(activity().record(lastNote, lastNote->pages[0]));
        // An opener set by a test may capture that test's locals by reference, so it must not
        // remain installed once the test has ended.
        EditorScreenState::setPdfOpenerForTesting({});
        EditorScreenState::setPdfProgressDelayForTesting(0);
        NotesAppearance::instance().stylusOnly = false;
        NotesAppearance::instance().palmRejection = QStringLiteral("standard");
    }

    // Builds a notebook of blank pages, each a separate object. TearDown and open() read pages by
    // index, so tests ask for at least one page.
    static NotebookPtr notebook(int pages) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>();
        return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
    }

    NoteActivity& activity() { return *qobject_cast<NoteActivity*>(&library->activity()); }

    // The returned reference points to the heap object, not into the vector, so it stays valid
    // when further editors are opened. It ends when that editor is erased or the list is cleared.
    EditorScreenState& open(const NotebookPtr& note, int initialPage = 0) {
        // Remembered so that TearDown has a note to record activity for; with several notes in one
        // test only the last is kept.
        lastNote = note;
        editors.push_back(std::make_unique<EditorScreenState>(
            EditorScreen{.notebook = note, .library = library.get(), .initialPage = initialPage}, window.get()));
        return *editors.back();
    }

    // The texts of the top snack bars shown.
    QStringList notices() const { return notes::testing::topNotices(window.get()); }

    // Members are destroyed in reverse order of declaration: editors before the window, library
    // and store they work with, and the folder last, after everything that writes to it.
    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<Library> library;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<EditorScreenState>> editors;
    NotebookPtr lastNote;
};

TEST_F(EditorScreenStateTest, InitialPageIsClampedToThePages) {
    const NotebookPtr note = notebook(3);
    // With three pages the valid indexes are 0 to 2, so 99 becomes 2 and -1 becomes 0, while 1 and
    // 2 pass unchanged.
    const struct {
        int initialPage;
        int index;
    } cases[] = {{99, 2}, {-1, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        EditorScreenState& editor = open(note, c.initialPage);
        EXPECT_EQ(editor.document().index(), c.index) << c.initialPage;
        EXPECT_EQ(editor.page(), note->pages[c.index]);
        EXPECT_EQ(editor.document().visitedPageId(), note->pages[c.index]->id);
        EXPECT_EQ(activity().lastPage(note->id()), note->pages[c.index]->id) << "the opening is recorded";
        // Closes this case's editor before the next one opens, so each case starts with no other
        // editor on the note.
        editors.clear();
    }
}

TEST_F(EditorScreenStateTest, CoversRevealedLastTimeAreCoveredAgain) {
    const NotebookPtr note = notebook(2);
    auto cover = std::make_shared<Ink>(QList<QPointF>{{10, 10}, {50, 50}}, 0xFF000000u, 20.0, InkOptions{.cover = true});
    auto plain = std::make_shared<Ink>(QList<QPointF>{{10, 10}, {50, 50}}, 0xFF000000u, 2.0);
    // Revealed before the revision is read, so a higher number later can only come from the editor
    // covering it again.
    cover->setRevealed(true);
    // The cover lies on the second page while the editor opens on the first: covering again must
    // reach pages that are not shown. The plain stroke beside it shows that other ink keeps its
    // revision.
    note->pages[1]->ink << cover << plain;
    const qint64 revision = cover->revision();
    const qint64 plainRevision = plain->revision();

    open(note, 0);
    EXPECT_FALSE(cover->revealed());
    EXPECT_GT(cover->revision(), revision) << "the cover's pictures must be redrawn";
    EXPECT_EQ(plain->revision(), plainRevision);
}

TEST_F(EditorScreenStateTest, SelectChosenAgainOpensTheLassoTargetMenu) {
    // (The menu itself, on a navigator: EditorSelectionTest.)
    EditorScreenState& editor = open(notebook(1));

    editor.chooseTool(Tool::select);
    EXPECT_EQ(editor.tools().tool(), Tool::select);
    // The build count is the evidence here: an unchanged count after the second choice means the
    // tool was not set anew.
    const int builds = editor.buildCount();
    editor.chooseTool(Tool::select);
    EXPECT_EQ(editor.tools().tool(), Tool::select);
    EXPECT_EQ(editor.buildCount(), builds) << "the menu replaces choosing the tool";

    // A selection rectangle also turns select into the menu, whatever the tool.
    editor.chooseTool(Tool::pen);
    // With a rectangle present, choosing select from the pen must leave the pen in place, so the
    // tool is checked to be pen and not select.
    editor.selection().setSelectionRect(QRectF(0, 0, 10, 10));
    editor.chooseTool(Tool::select);
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
    EXPECT_TRUE(editor.selection().selectionRect()) << "the menu keeps the selection";
}

TEST_F(EditorScreenStateTest, ChooseToolKeepsThePenClearsTheSelectionAndTakesInput) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& first = open(note);
    EditorScreenState& second = open(note);
    // The first editor to open takes the vacant role, and opening the second does not move it.
    // This start lets the later check show that choosing a tool moved the role.
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &first);

    second.tools().setPenColor(0xFF112233);
    second.tools().setPenWidth(5);
    second.tools().setPenKind(PenKind::fountain);
    second.tools().setLaserOn(false);
    // The page holds no ink; the indexes 0 and 1 only serve as a selection that must be gone
    // afterwards.
    second.selection().select({0, 1}, {});
    second.selection().setLassoPath({{1, 1}, {2, 2}});
    second.selection().setSelectionRect(QRectF(1, 1, 4, 4));
    second.chooseTool(Tool::eraser);
    EXPECT_EQ(second.tools().tool(), Tool::eraser);
    ASSERT_TRUE(second.tools().lastPen());
    // Colour, width and kind come from the calls above; the solid line, the sensitivity of 1.0 and
    // the pen tool were never set here, so they are the values the editor started with.
    EXPECT_EQ(*second.tools().lastPen(), (LastPen{.color = 0xFF112233,
                                        .linePattern = LineStyle{.mode = LineMode::solid},
                                        .sensitivity = 1.0,
                                        .kind = PenKind::fountain,
                                        .tool = Tool::pen,
                                        .width = 5}));
    EXPECT_TRUE(second.selection().selectedInks().isEmpty());
    EXPECT_TRUE(second.selection().lassoPath().isEmpty());
    EXPECT_FALSE(second.selection().selectionRect());
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &second);

    // Leaving a tool that is not a pen keeps the pen remembered before.
    second.chooseTool(Tool::hand);
    EXPECT_EQ(second.tools().lastPen()->tool, Tool::pen);
}

TEST_F(EditorScreenStateTest, ChooseToolIsRefusedInReadingModeAndDuringContacts) {
    EditorScreenState& other = open(notebook(1));
    EditorScreenState& editor = open(notebook(1));
    ASSERT_EQ(EditorScreenState::lastActiveEditor(), &other);

    // Reading mode must refuse everything: no tool, no rebuild and no change of the last active
    // editor. Select is chosen twice so that the path to its menu is covered as well.
    editor.tools().setEditing(false);
    const int builds = editor.buildCount();
    editor.chooseTool(Tool::marker);
    editor.chooseTool(Tool::select);
    editor.chooseTool(Tool::select);
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
    EXPECT_EQ(editor.buildCount(), builds);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &other);

    // A pen on the page takes the input, but the tool stays until it lifts.
    editor.tools().setEditing(true);
    editor.pointerRouter().holdContact(7);
    editor.chooseTool(Tool::marker);
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &editor);
    // Lifted before the next part, so that the refusal there can only come from the drafting aid.
    editor.pointerRouter().releaseContact();

    // A finger on a drafting aid refuses the tool altogether.
    EditorScreenState::setLastActiveEditor(&other);
    editor.aids().holdAidPointer(3);
    editor.chooseTool(Tool::marker);
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &other);
}

// A finger going down on an editor makes it the one that last took input, whichever was
// before, and a down on the last active one leaves it so.
TEST_F(EditorScreenStateTest, APointerDownMakesItsEditorTheLastActiveOne) {
    EditorScreenState& first = open(notebook(1));
    EditorScreenState& second = open(notebook(1));
    ASSERT_EQ(EditorScreenState::lastActiveEditor(), &first);
    // Sends Down and then Up for one touch, so no contact is left held when the next tap starts.
    // Each tap uses a new pointer number.
    auto tap = [](EditorScreenState& editor, qint64 pointer) {
        series::PointerEvent finger;
        finger.pointer = pointer;
        finger.kind = series::PointerKind::Touch;
        finger.position = QPointF(10, 10);
        for (const series::PointerPhase phase : {series::PointerPhase::Down, series::PointerPhase::Up}) {
            finger.phase = phase;
            editor.pointerRouter().route(finger, nullptr);
        }
    };
    tap(second, 1);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &second);
    tap(second, 2);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &second);
    // Moves the role away without any input on the second editor, so its next Down has to claim
    // the role again even though it was the last one touched.
    EditorScreenState::setLastActiveEditor(&first);
    tap(second, 3);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &second) << "another one chosen in between gives way";
    tap(first, 4);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &first);
}

TEST_F(EditorScreenStateTest, UseToolsFromCopiesToolsOnlyWhenTheyDiffer) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& selected = open(note);
    EditorScreenState& editor = open(note);

    const int builds = editor.buildCount();
    editor.useToolsFrom(selected);
    EXPECT_EQ(editor.buildCount(), builds) << "equal settings cause no rebuild";

    // Six settings are changed on the source editor directly, and copying them must cost the
    // receiving editor one rebuild, not one for each setting.
    selected.tools().setTool(Tool::marker);
    selected.tools().setPenKind(PenKind::marker);
    selected.tools().setPenWidth(12);
    selected.tools().setPenColor(0x80FFEE00);
    selected.tools().setLinePattern(LineStyle{.mode = LineMode::dashes});
    selected.tools().setEraserMode(EraserMode::partial);
    // Selected before the copy to show that taking over tools does not clear a selection, unlike
    // choosing a tool through chooseTool.
    editor.selection().select({2}, {});
    editor.useToolsFrom(selected);
    EXPECT_EQ(editor.buildCount(), builds + 1);
    EXPECT_EQ(editor.tools().tool(), Tool::marker);
    EXPECT_EQ(editor.tools().penKind(), PenKind::marker);
    EXPECT_EQ(editor.tools().penWidth(), 12);
    EXPECT_EQ(editor.tools().penColor(), 0x80FFEE00u);
    EXPECT_EQ(editor.tools().linePattern(), LineStyle{.mode = LineMode::dashes});
    EXPECT_EQ(editor.tools().eraserMode(), EraserMode::partial);
    EXPECT_TRUE(editor.tools().editing());
    EXPECT_EQ(editor.selection().selectedInks(), QSet<int>{2}) << "an editing pane keeps its selection";
}

TEST_F(EditorScreenStateTest, UseToolsFromAReadingEditorEndsEditingHere) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& reading = open(note);
    EditorScreenState& editor = open(note);
    reading.tools().setEditing(false);
    // From here to the last setup line the editor is put into the states that belong to editing:
    // writing zoom, text editing, selections, a selected aid and the audio panel. Ending editing
    // has to undo each of them.
    editor.writingZoom().toggle();

    auto text = std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000u, 10, 10);
    // The box has text in it, so closing the text editing must leave it on the page; the count of
    // 1 at the end checks that.
    note->pages[0]->texts << text;
    editor.textEdit().setEditedText(text);
    editor.selection().select({0}, {text});
    editor.selection().setSelectionRect(QRectF(0, 0, 5, 5));
    editor.aids().select(7);
    editor.chromeState().setAudioReview(true);

    editor.useToolsFrom(reading);
    EXPECT_FALSE(editor.tools().editing());
    EXPECT_FALSE(editor.textEdit().editedText());
    EXPECT_TRUE(editor.selection().selectedInks().isEmpty());
    EXPECT_TRUE(editor.selection().selectedTexts().isEmpty());
    EXPECT_FALSE(editor.selection().selectionRect());
    EXPECT_FALSE(editor.writingZoom().zoomPaneOpen());
    EXPECT_FALSE(editor.aids().selectedAidId());
    EXPECT_FALSE(editor.chromeState().audioReview());
    EXPECT_FALSE(editor.chromeState().railOpen());
    EXPECT_EQ(note->pages[0]->texts.size(), 1) << "a text box with text stays on the page";

    // Reading mode now: tools cannot be chosen here either.
    editor.chooseTool(Tool::eraser);
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
}

TEST_F(EditorScreenStateTest, UnreadablePdfBytesAreReportedAndTheNotebookKept) {
    const NotebookPtr note = notebook(1);
    note->pdf = QByteArray("this is not a PDF document");
    EditorScreenState& editor = open(note);
    // The PDF is opened asynchronously, so the failure arrives as a notice some time after open()
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(!notices().isEmpty(), 5000);
    EXPECT_EQ(notices(), QStringList{QStringLiteral("PDFを開けませんでした。ノート原本は保持しています。")});
    EXPECT_FALSE(editor.document().pdfDocument());
    EXPECT_FALSE(editor.document().pdfLoading());
    // The bytes must survive a failed opening unchanged, since the note would otherwise lose its
    // original at the next save.
    EXPECT_EQ(note->pdf, QByteArray("this is not a PDF document"));
}

TEST_F(EditorScreenStateTest, ReopeningANotebookReusesItsPdfAndWarmsUpTheCurrentPage) {
    const NotebookPtr note = notebook(2);
    note->pdf = doctest::craftPdf({{QSizeF(595, 842)}, {QSizeF(595, 842)}, {QSizeF(595, 842)}});
    note->pages[1]->pdfPage = 3;
    // Other tests may have opened documents already, so only the difference from this starting
    // value is meaningful.
    const qint64 opened = PdfDocument::openedDocuments();
    {
        EditorScreenState& editor = open(note, 1);
        QTRY_VERIFY_WITH_TIMEOUT(editor.document().pdfDocument(), 5000);
        ASSERT_TRUE(editor.document().pdfWarmup());
        EXPECT_EQ(editor.document().pdfWarmup()->prioritize(3), 3) << "the warm-up runs on the open document";
        editors.clear();
    }
    EXPECT_EQ(PdfDocument::openedDocuments(), opened + 1);
    // Holding this pointer keeps the object itself alive, which allows the check after the memory
    // pressure below that it was disposed.
    const PdfDocumentPtr kept = PdfDocumentReuse::instance().keptDocument();
    ASSERT_TRUE(kept) << "the closed editor's document waits to be opened again";

    // The same notebook again: the kept document, not a second parse.
    EditorScreenState& again = open(note, 1);
    QTRY_VERIFY_WITH_TIMEOUT(again.document().pdfDocument(), 5000);
    EXPECT_EQ(again.document().pdfDocument(), kept);
    EXPECT_EQ(PdfDocument::openedDocuments(), opened + 1);
    // The editor is closed first, so the document is held for reuse only, and memory pressure must
    // then dispose it.
    editors.clear();
    PdfDocumentReuse::instance().didHaveMemoryPressure();
    EXPECT_TRUE(kept->isDisposed());
}

// Every change of the current page moves the warm-up's focus to that page's PDF page (a
// page without one counts as the first).
TEST_F(EditorScreenStateTest, EveryPageChangeMovesTheWarmUpToItsPdfPage) {
    const NotebookPtr note = notebook(3);
    note->pdf = doctest::craftPdf({{QSizeF(595, 842)}, {QSizeF(595, 842)}, {QSizeF(595, 842)}});
    // PDF pages count from 1. The notebook pages map to 2, 3 and none, so visiting indexes 0, 1, 2
    // and 0 must give the focus 2, 3, 1 and 2.
    note->pages[0]->pdfPage = 2;
    note->pages[1]->pdfPage = 3;
    EditorScreenState& editor = open(note);
    // The warm-up exists only once the document has been opened, so page changes have to wait for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(editor.document().pdfWarmup(), 5000);
    EXPECT_EQ(editor.document().pdfWarmup()->focus(), 2) << "the page opened on";

    editor.changePage(1);
    EXPECT_EQ(editor.document().index(), 1);
    EXPECT_EQ(editor.document().pdfWarmup()->focus(), 3);
    // Continuous scrolling reaches a page by another call than changePage, and it must move the
    // focus too.
    editor.activateContinuousPage(2);
    EXPECT_EQ(editor.document().index(), 2);
    EXPECT_EQ(editor.document().pdfWarmup()->focus(), 1);
    editor.changePage(0);
    EXPECT_EQ(editor.document().pdfWarmup()->focus(), 2);
}

TEST_F(EditorScreenStateTest, PdfProgressRisesOnlyAfterTheDelay) {
    EditorScreenState::setPdfProgressDelayForTesting(100);
    // Keeps every promise alive and in the test's hands, so the test decides when each opening
    // ends. A QPromise destroyed unfinished would cancel its future instead.
    std::vector<std::shared_ptr<QPromise<PdfDocumentPtr>>> openings;
    EditorScreenState::setPdfOpenerForTesting([&](QByteArray) {
        auto promise = std::make_shared<QPromise<PdfDocumentPtr>>();
        promise->start();
        openings.push_back(promise);
        return promise->future();
    });
    const NotebookPtr note = notebook(1);
    // The replaced opener ignores the bytes; they only need to be present for an opening to be
    // requested.
    note->pdf = QByteArray("%PDF");

    // An opening that fails before the delay never shows progress.
    EditorScreenState& quick = open(note);
    ASSERT_EQ(openings.size(), 1u);
    // Finished without a result, which the editor treats as a failed opening and reports in a
    // notice.
    openings[0]->finish();
    // 160 ms is longer than the 100 ms delay, so a progress timer still running after the failure
    // would have fired by now.
    QTest::qWait(160);
    EXPECT_FALSE(quick.document().pdfLoading());
    EXPECT_EQ(notices().size(), 1);

    // A slow one shows it after the delay and clears it when the opening ends.
    EditorScreenState& slow = open(note);
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_FALSE(slow.document().pdfLoading());
    QTRY_VERIFY_WITH_TIMEOUT(slow.document().pdfLoading(), 1000);
    openings[1]->finish();
    QTRY_VERIFY_WITH_TIMEOUT(!slow.document().pdfLoading(), 1000);
}

TEST_F(EditorScreenStateTest, LastActiveEditorPassesToAnotherOpenEditorOnDispose) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& first = open(note);
    EditorScreenState& second = open(note);
    EditorScreenState& third = open(note);
    // Lists the open editors in the order they were opened.
    EXPECT_EQ(EditorScreenState::dropEditors(), (QList<EditorScreenState*>{&first, &second, &third}));

    third.chooseTool(Tool::marker);
    ASSERT_EQ(EditorScreenState::lastActiveEditor(), &third);
    // Erasing index 2 destroys the third editor, which holds the role. It passes to the first,
    // although the second is open too.
    editors.erase(editors.begin() + 2);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &first);

    // Disposing an editor that does not hold the role leaves it.
    editors.erase(editors.begin() + 1);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &first);

    editors.clear();
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), nullptr);
    EXPECT_TRUE(EditorScreenState::dropEditors().isEmpty());

    // The next editor to start takes the empty role.
    EditorScreenState& next = open(note);
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &next);
}

TEST_F(EditorScreenStateTest, DisposingWritesNothing) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = open(note, 1);
    // Let the opening's own record of recent activity be written first.
    QTest::qWait(100);
    QTRY_VERIFY_WITH_TIMEOUT(!folderContent(folder.path()).isEmpty(), 2000);
    // A folder that is no longer empty may still be receiving the rest of the record, so a little
    // more time passes before the snapshot.
    QTest::qWait(100);
    const auto before = folderContent(folder.path());

    // Unsaved changes: closing saves through its own step, never through dispose.
    editor.saves().markDirty(note->pages[1]->id);
    editor.saves().enqueue(note->pages[0]->id);
    editor.saves().setAllSavedForTesting(false);
    editors.clear();
    // Gives a write started late by the closing editor time to reach the folder before the
    // comparison.
    QTest::qWait(200);
    EXPECT_EQ(folderContent(folder.path()), before);
}

TEST_F(EditorScreenStateTest, RefreshSharedPageFollowsTheVisitedPage) {
    const NotebookPtr note = notebook(4);
    EditorScreenState& editor = open(note, 2);
    const QString visited = note->pages[2]->id;
    // An undo entry, a dirty mark and a selection are prepared because all three refer to the page
    // as it was; the refresh must drop them.
    editor.undoHistory().push(std::shared_ptr<NotePage>(note->pages[2]->copy()));
    editor.saves().markDirty(visited);
    editor.selection().select({1}, {});

    // Another pane inserted a page before it: the same page, at its new place.
    note->pages.insert(0, std::make_shared<NotePage>());
    editor.refreshSharedPage();
    EXPECT_EQ(editor.document().index(), 3);
    EXPECT_EQ(editor.page()->id, visited);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
    EXPECT_TRUE(editor.saves().dirtyPageIds().isEmpty());
    EXPECT_TRUE(editor.selection().selectedInks().isEmpty());

    // While this editor writes it does nothing.
    note->pages.remove(3, 2);
    editor.pointerRouter().holdContact(1);
    editor.refreshSharedPage();
    EXPECT_EQ(editor.document().index(), 3);
    EXPECT_EQ(editor.document().visitedPageId(), visited);
    editor.pointerRouter().releaseContact();

    // The page was deleted elsewhere: the nearest remaining index.
    editor.refreshSharedPage();
    // With three pages left the old index 3 is limited to 2, and the visited id changes to the
    // page found there.
    EXPECT_EQ(editor.document().index(), 2);
    EXPECT_EQ(editor.document().visitedPageId(), note->pages[2]->id);
}

TEST_F(EditorScreenStateTest, PausingEndsContactsAndSavesChangedPagesWhenAutoSaving) {
    auto* lifecycle = series::SeriesAppLifecycle::instance();
    for (const bool autoSave : {true, false}) {
        const NotebookPtr note = notebook(2);
        note->autoSave = autoSave;
        EditorScreenState& editor = open(note);
        const QString changed = note->pages[1]->id;
        // The dirty page is not the page on screen, so pausing must save changed pages other than
        // the current one.
        editor.saves().markDirty(changed);
        editor.saves().setAllSavedForTesting(false);
        // Two fingers down beside the page: a pinch begins.
        for (const qint64 pointer : {4, 6}) {
            series::PointerEvent finger;
            finger.pointer = pointer;
            finger.kind = series::PointerKind::Touch;
            finger.phase = series::PointerPhase::Down;
            // Places the fingers apart, at x 40 and 60, so that the two touches form a pinch.
            finger.position = QPointF(10 * pointer, 10);
            editor.pointerRouter().route(finger, nullptr);
        }
        ASSERT_EQ(editor.pointerRouter().touchPointers().size(), 2);
        ASSERT_TRUE(editor.pointerRouter().viewGestures().pinchCenter());
        editor.aids().holdAidPointer(5);

        lifecycle->simulate(series::AppLifecycleState::paused);
        EXPECT_TRUE(editor.pointerRouter().pointerPositions().isEmpty());
        EXPECT_TRUE(editor.pointerRouter().touchPointers().isEmpty());
        EXPECT_FALSE(editor.pointerRouter().viewGestures().pinchCenter());
        EXPECT_TRUE(editor.aids().aidPointers().isEmpty());
        if (autoSave) {
            QTRY_VERIFY_WITH_TIMEOUT(editor.saves().allSaved(), 5000);
            // The notebook was never added to the library by the test, so finding it there shows
            // that the save put it there.
            EXPECT_TRUE(library->notebooks().contains(note));
        } else {
            // Without auto-save the pages wait for a save the user asks for.
            QTest::qWait(50);
            EXPECT_FALSE(editor.saves().allSaved());
            EXPECT_EQ(editor.saves().dirtyPageIds(), QSet<QString>{changed});
            EXPECT_FALSE(library->notebooks().contains(note));
        }
        // The lifecycle object is shared, so it must be back in the resumed state before the next
        // pass and the tests that follow.
        lifecycle->simulate(series::AppLifecycleState::resumed);
        editors.clear();
    }
}

TEST_F(EditorScreenStateTest, HostedChromeIsRefreshedAfterEveryRebuild) {
    int refreshes = 0;
    EditorScreen screen{.notebook = notebook(1), .library = library.get()};
    // Both editors receive the same callback, so a final count of 1 after both rebuild shows that
    // only the hosted one called it.
    screen.onRefreshChrome = [&] { ++refreshes; };
    screen.hostedChrome = true;
    auto hosted = std::make_unique<EditorScreenState>(screen, window.get());
    screen.hostedChrome = false;
    auto alone = std::make_unique<EditorScreenState>(screen, window.get());
    // These editors are not made through open(), so the note for TearDown is set by hand.
    lastNote = screen.notebook;

    hosted->setState([&] { hosted->tools().setPenWidth(4); });
    alone->setState();
    EXPECT_EQ(refreshes, 0) << "after the next frame, not during the rebuild";
    QTRY_COMPARE(refreshes, 1);

    // A refresh that comes after the editor closed is dropped.
    hosted->setState();
    // Closed right after a rebuild, while its refresh is still pending. Running it now would call
    // back on behalf of an editor that no longer exists.
    hosted.reset();
    QTest::qWait(20);
    EXPECT_EQ(refreshes, 1);
}

// A session that records what the editor asks of it.
class FakeRecording final : public EditorRecording {
public:
    // Disposals are counted in an integer outside the object, because the session is gone by the
    // time the test reads the count. That integer must outlive the session.
    explicit FakeRecording(Callbacks given, int* disposals) : callbacks(std::move(given)), disposals_(disposals) {}
    bool recording() const override { return false; }
    std::optional<QString> recordingId() const override { return std::nullopt; }
    std::optional<qint64> elapsedMs() const override { return std::nullopt; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    QFuture<bool> finish() override { return QtFuture::makeReadyFuture(true); }
    void dispose() override { ++*disposals_; }
    // Public so that a test can play the session's part and call back into the editor.
    Callbacks callbacks;

private:
    int* disposals_;
};

TEST_F(EditorScreenStateTest, TheRecordingSessionFollowsThePagesAndIsReleased) {
    int disposals = 0;
    FakeRecording* session = nullptr;
    EditorRecording::setFactory([&](const NotebookPtr&, Library*, EditorRecording::Callbacks callbacks) {
        auto made = std::make_unique<FakeRecording>(std::move(callbacks), &disposals);
        // The raw pointer is taken before ownership passes on with the return value. It may be
        // used only until the editor is closed.
        session = made.get();
        return made;
    });
    const NotebookPtr note = notebook(3);
    EditorScreenState& editor = open(note, 0);
    // The factory is shared and captures this test's locals by reference, so it is cleared as soon
    // as the one editor has been made.
    EditorRecording::setFactory({});
    ASSERT_TRUE(session);
    EXPECT_EQ(editor.recordingSession(), session);
    EXPECT_EQ(session->callbacks.currentPageId(), note->pages[0]->id);

    session->callbacks.movePage(note->pages[2]->id);
    EXPECT_EQ(editor.document().index(), 2);
    EXPECT_EQ(session->callbacks.currentPageId(), note->pages[2]->id);
    // An id that matches no page must be ignored, leaving the editor on index 2.
    session->callbacks.movePage(QStringLiteral("gone"));
    EXPECT_EQ(editor.document().index(), 2);

    const int builds = editor.buildCount();
    Q_EMIT session->changed();
    EXPECT_EQ(editor.buildCount(), builds + 1) << "the chrome shows the session's state";

    editors.clear();
    // Exactly one disposal: closing the editor must release the session, and must not do so twice.
    EXPECT_EQ(disposals, 1);
}

TEST_F(EditorScreenStateTest, ThePageRailStartsOpenOnlyOnAWideWindowOutsideASplit) {
    // The limit lies at 650, which still opens the rail, while 649 does not. The last case is wide
    // enough but hosted in a split, so it stays closed.
    const struct {
        int width;
        bool hosted;
        bool open;
    } cases[] = {{1000, false, true}, {650, false, true}, {649, false, false}, {1000, true, false}};
    for (const auto& c : cases) {
        window->resize(c.width, 700);
        auto editor = std::make_unique<EditorScreenState>(
            EditorScreen{.notebook = notebook(1), .library = library.get(), .hostedChrome = c.hosted}, window.get());
        window->show();
        editor->show();
        EXPECT_TRUE(editor->chromeState().railInitialised());
        EXPECT_EQ(editor->chromeState().railOpen(), c.open) << c.width << " " << c.hosted;
        // Fixed at the first build: a later change of size keeps it.
        window->resize(c.width >= 650 ? 400 : 1200, 700);
        editor->hide();
        editor->show();
        EXPECT_EQ(editor->chromeState().railOpen(), c.open);
        window->hide();
    }
}

TEST_F(EditorScreenStateTest, TheStylusChannelIsAttachedAndItsFailureIgnored) {
    // Set up before the editor opens, because the attach call goes out at opening and would
    // otherwise miss this fake.
    testing_support::FakePlatform platform;
    platform.answer(QStringLiteral("corvelle.notes/pencil"),
                    [](const engine::MethodCall&) { return engine::MethodResult::error(QStringLiteral("gone")); });
    EditorScreenState& editor = open(notebook(1));
    QTest::qWait(20);
    const QList<engine::MethodCall> calls = platform.calls(QStringLiteral("corvelle.notes/pencil"));
    // One call in total means that the error neither triggers a retry nor becomes a notice.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("attach"));
    EXPECT_TRUE(editor.mounted());
    EXPECT_TRUE(notices().isEmpty());
    // Closed while the fake platform still exists, since that is a local destroyed before TearDown
    // runs.
    editors.clear();
}

TEST_F(EditorScreenStateTest, StylusOnlyFollowsBothPreferences) {
    EditorScreenState& editor = open(notebook(1));
    NotesAppearance& appearance = NotesAppearance::instance();
    EXPECT_FALSE(editor.stylusOnly());
    // The palm rejection choice alone is enough to make the editor stylus-only, even with the
    // separate stylusOnly flag off.
    appearance.palmRejection = QStringLiteral("stylus");
    EXPECT_TRUE(editor.stylusOnly());
    editor.setStylusOnly(false);
    EXPECT_FALSE(editor.stylusOnly());
    // Turning stylus-only off has to reset palm rejection as well; if it stayed on stylus, the
    // editor would still report stylus-only.
    EXPECT_EQ(appearance.palmRejection, QStringLiteral("standard"));
    editor.setStylusOnly(true);
    EXPECT_TRUE(appearance.stylusOnly);
    EXPECT_TRUE(editor.stylusOnly());
}

TEST_F(EditorScreenStateTest, IsPenToolOnlyForWritingToolsWithoutTheLaser) {
    EditorScreenState& editor = open(notebook(1));
    for (Tool tool : {Tool::pen, Tool::marker, Tool::cover, Tool::line, Tool::eraser, Tool::select, Tool::hand,
                      Tool::sticky, Tool::text, Tool::fill}) {
        // Sets the tool directly instead of through chooseTool, so that no select menu or refusal
        // comes between the loop and the value tested.
        editor.tools().setTool(tool);
        editor.tools().setLaserOn(false);
        EXPECT_EQ(editor.isPenTool(), tool == Tool::pen || tool == Tool::marker || tool == Tool::cover)
            << toolName(tool).toStdString();
        // The laser overrides the tool: even pen, marker and cover stop counting as pen tools
        // while it is on.
        editor.tools().setLaserOn(true);
        EXPECT_FALSE(editor.isPenTool());
    }
}

}  // namespace
