// The colour of a selection through the palette: the live preview holds saves, a cancel
// restores without an undo step and lets the queued save run, a confirmation makes one
// undo step, and a pane closing mid-preview saves the old colours.

#include "EditorSavingFixture.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesPalette.h"
#include "design/NotesSheetConfirm.h"

namespace saving_testing {
namespace {

class EditorRecolorTest : public EditorSavingTest {
protected:
    NotesPalette* palette() const { return window->findChild<NotesPalette*>(); }
    // Opens the palette for the selection and waits for it.
    QFuture<void> openPalette(EditorScreenState& editor) {
        QFuture<void> done = editor.recolorSelection();
        EXPECT_TRUE(testing_support::waitUntil([&] { return palette() != nullptr && editor.saves().savesHeld(); }));
        animate();
        return done;
    }
    void closePalette(QFuture<void> done, bool confirm) {
        if (confirm) {
            // The shown palette's button (an earlier sheet's may still be on its way out).
            NotesSheetConfirm* button = nullptr;
            for (NotesSheetConfirm* each : window->findChildren<NotesSheetConfirm*>())
                if (each->isVisible() && each->isEnabled())
                    button = each;
            ASSERT_NE(button, nullptr);
            button->confirm();
        } else {
            navigator->maybePop();
        }
        animate();
        testing_support::waitFor(done);
        EXPECT_TRUE(done.isFinished());
    }

    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // The colours of the first page's strokes as a fresh program reads the notebook.
    QList<quint32> storedColors(const QString& id) const {
        Library fresh(LibraryOptions{.store = store});
        testing_support::waitFor(fresh.load());
        QList<quint32> colors;
        for (const NotebookPtr& notebook : fresh.notebooks()) {
            if (notebook->id() != id)
                continue;
            testing_support::waitFor(fresh.ensureLoaded(notebook));
            for (const InkPtr& ink : notebook->pages[0]->ink)
                colors << ink->color();
        }
        return colors;
    }

    testing_support::ManualAnimationDriver driver;
};

TEST_F(EditorRecolorTest, CancelRestoresAndConfirmMakesOneUndoStep) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    write(editor);
    settle();
    editor.selection().select({0}, {});
    const InkPtr original = editor.page()->ink[0];
    const qsizetype undo = editor.undoHistory().undoEntries().size();

    QFuture<void> done = openPalette(editor);
    ASSERT_NE(palette(), nullptr);
    palette()->choose(0xFFFF0000);
    palette()->choose(0xFF00FF00);
    EXPECT_EQ(editor.page()->ink[0]->color(), 0xFF00FF00u) << "the live preview";
    // An edit elsewhere waits for the palette to close.
    const qsizetype calls = library->calls.size();
    editor.saves().markDirty(editor.page()->id);
    editor.persist();
    settle();
    EXPECT_EQ(library->calls.size(), calls);
    closePalette(done, false);
    EXPECT_EQ(editor.page()->ink[0], original);
    EXPECT_FALSE(editor.saves().savesHeld());
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo);
    settle();
    EXPECT_GT(library->calls.size(), calls) << "the queued save ran after the palette closed";

    // Confirming untouched applies the starting colour, with one undo step and a save.
    const qsizetype before = library->calls.size();
    done = openPalette(editor);
    closePalette(done, true);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);
    EXPECT_EQ(editor.page()->ink[0]->color(), 0xFF000000u);
    settle();
    EXPECT_GT(library->calls.size(), before);
}

TEST_F(EditorRecolorTest, ClosingMidPreviewSavesTheOldColours) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    write(editor);
    editor.selection().select({0}, {});
    QFuture<void> done = openPalette(editor);
    palette()->choose(0xFFFF0000);
    ASSERT_EQ(editor.page()->ink[0]->color(), 0xFFFF0000u);
    const QFuture<bool> closed = editor.prepareToClose(true);
    ASSERT_TRUE(testing_support::waitFor(closed));
    EXPECT_TRUE(closed.result());
    EXPECT_FALSE(editor.saves().savesHeld());
    EXPECT_EQ(editor.page()->ink[0]->color(), 0xFF000000u);
    settle();
    EXPECT_EQ(storedColors(note->id()), QList<quint32>{0xFF000000u}) << "the file holds the stroke in its old colour";
    closePalette(done, false);
}

}  // namespace
}  // namespace saving_testing
