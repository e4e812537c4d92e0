// The page memo: its sheet (title, hint, the 20,000-character limit for keys, input-method
// commits and pastes, cancel and the trimmed save) and the editor's one undo step for it.

#include "EditorSavingFixture.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "editor/PageMemoSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>

namespace saving_testing {
namespace {

// Drives the memo sheet through its widgets and checks what reaches the page and the undo history.
// A test opens the sheet with openMemo(), which hands back the future of editor.pageMemo(), edits
// the field, closes the sheet with press() and waits on that future before reading the memo. The
// sheet and its field are looked up by object name under the window, so both lookups give null
// when no sheet is visible. Animations run on a manual driver, so opening and closing go through
// animate().
class PageMemoTest : public EditorSavingTest {
protected:
    // Posted events are drained on both sides: those that start an animation must run before the
    // driver advances, and those posted while it advances must run before the test looks at the
    // result.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // A hidden dialog can still be a child of the window, so visibility decides, not mere
    // presence; otherwise a closed sheet could be taken for the open one.
    NotesSheetDialog* sheet() const {
        for (auto* dialog : window->findChildren<NotesSheetDialog*>(QStringLiteral("note-text-sheet")))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    LimitedTextField* field() const {
        NotesSheetDialog* shown = sheet();
        return shown ? shown->findChild<LimitedTextField*>(QStringLiteral("note-text-field")) : nullptr;
    }
    // The memo sheet of the editor opened.
    QFuture<void> openMemo(EditorScreenState& editor) {
        QFuture<void> done = editor.pageMemo();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A sheet that never shows is therefore caught by the caller's own check
        // of sheet() or field().
        EXPECT_TRUE(testing_support::waitUntil([&] { return sheet() != nullptr; }));
        animate();
        return done;
    }
    // A failed ASSERT here leaves press() but not the calling test, which goes on to its next
    // line.
    void press(const char* name) {
        NotesSheetDialog* shown = sheet();
        ASSERT_TRUE(shown);
        auto* button = shown->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        button->click();
        animate();
    }

    testing_support::ManualAnimationDriver driver;
};

TEST_F(PageMemoTest, TheSheetShowsTheMemoUnderItsTitleAndHint) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    editor.page()->memo = QStringLiteral("前の気づき");
    QFuture<void> done = openMemo(editor);
    NotesSheetDialog* shown = sheet();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->findChildren<QWidget*>().size() > 0);
    LimitedTextField* text = field();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), u"前の気づき"_qs);
    EXPECT_EQ(text->placeholderText(), u"気づき、疑問、次に復習すること…"_qs);
    EXPECT_EQ(text->maxLength(), 20000);
    EXPECT_EQ(text->visibleLines(), 5);
    EXPECT_LE(text->parentWidget()->width(), 440);
    EXPECT_GE(text->parentWidget()->width(), 360);
    // Inside the dialog's card with its counter.
    const QRect inCard(text->mapTo(shown, QPoint()), text->size());
    EXPECT_TRUE(shown->rect().contains(inCard));
    auto* counter = shown->findChild<QLabel*>(QStringLiteral("note-text-counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text(), u"5/20000"_qs);
    EXPECT_TRUE(shown->rect().contains(QRect(counter->mapTo(shown, QPoint()), counter->size())));
    EXPECT_TRUE(text->hasFocus());
    EXPECT_TRUE(shown->closeButton());
    auto* cancel = shown->findChild<QAbstractButton*>(QStringLiteral("note-text-cancel"));
    auto* save = shown->findChild<QAbstractButton*>(QStringLiteral("note-text-save"));
    ASSERT_TRUE(cancel && save);
    EXPECT_EQ(cancel->text(), u"キャンセル"_qs);
    EXPECT_EQ(save->text(), u"保存"_qs);

    // Five lines at least, twelve at most.
    text->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    EXPECT_EQ(text->visibleLines(), 7);
    // Thirty repeats of a line with its break make 31 lines, counting the empty one after the last
    // break, well past the cap of twelve.
    text->setPlainText(QString(QStringLiteral("行\n")).repeated(30));
    EXPECT_EQ(text->visibleLines(), 12);
    press("note-text-cancel");
    testing_support::waitFor(done);
}

TEST_F(PageMemoTest, ASaveIsTrimmedAnEmptySaveClearsAndCancelKeeps) {
    // Each row starts from the memo 前の気づき. Three spaces trim to nothing, which still replaces that
    // memo and so makes one undo entry. The cancel row types new text too, to show that it is
    // dropped without an entry.
    const struct {
        const char* name;
        const char* typed;  // nothing: cancelled
        const char* button;
        QString memo;
        qsizetype entries;
    } cases[] = {
        {"save", "  復習する  \n", "note-text-save", u"復習する"_qs, 1},
        {"empty save", "   ", "note-text-save", QString(), 1},
        {"cancel", "別の文", "note-text-cancel", u"前の気づき"_qs, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new notebook and editor for each row, so that the memo and the undo count don't carry
        // over from the row before.
        const NotebookPtr note = notebook(1);
        EditorScreenState& editor = openOnNavigator(note);
        editor.page()->memo = QStringLiteral("前の気づき");
        QFuture<void> done = openMemo(editor);
        ASSERT_TRUE(field());
        field()->setPlainText(QString::fromUtf8(c.typed));
        press(c.button);
        testing_support::waitFor(done);
        ASSERT_TRUE(done.isFinished());
        EXPECT_EQ(editor.page()->memo, c.memo);
        EXPECT_EQ(editor.undoHistory().undoEntries().size(), c.entries);
        if (c.entries) {
            // The save of the memo is let finish before the undo, so the two don't overlap.
            EXPECT_TRUE(testing_support::waitUntil([&] { return editor.saves().allSaved(); }));
            editor.history(true);
            EXPECT_EQ(editor.page()->memo, u"前の気づき"_qs) << "undo restores the old memo";
        }
        // Takes this row's editor off the navigator before the next row opens its own.
        navigator->pop();
        animate();
    }
}

TEST_F(PageMemoTest, TheFieldHoldsTwentyThousandCharactersForKeysCommitsAndPastes) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    QFuture<void> done = openMemo(editor);
    LimitedTextField* text = field();
    ASSERT_TRUE(text);
    // あ is one UTF-16 unit, so size() and the number of characters agree here.
    const QString full(20000, QChar(u'あ'));

    // Exactly 20,000 kept whole; one more key is refused.
    text->setPlainText(full);
    EXPECT_EQ(text->toPlainText().size(), 20000);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("x"));
    EXPECT_EQ(text->toPlainText(), full);

    // An input-method commit and a paste are cut at the limit.
    text->setPlainText(QString(19998, QChar(u'あ')));
    // setPlainText() leaves the cursor at the start; it is moved so that the new text lands at the
    // end, where the cut can be seen.
    text->moveCursor(QTextCursor::End);
    // Input-method text arrives as its own event and not as key presses, so the key test above
    // doesn't cover it. With 19,998 characters in place there is room for two of the three: 日本
    // stays and 語 is cut.
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(text, &commit);
    EXPECT_EQ(text->toPlainText(), QString(19998, QChar(u'あ')) + u"日本"_qs);

    text->setPlainText(QString(19999, QChar(u'あ')));
    text->moveCursor(QTextCursor::End);
    // One place is left for four characters, so the paste keeps 貼 alone instead of being refused
    // whole.
    QApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    text->paste();
    EXPECT_EQ(text->toPlainText(), QString(19999, QChar(u'あ')) + u"貼"_qs);

    // A memo of exactly the limit must also pass through the save uncut; it has no blanks at its
    // ends for the trim to remove.
    text->setPlainText(full);
    press("note-text-save");
    testing_support::waitFor(done);
    EXPECT_EQ(editor.page()->memo, full);
}

TEST_F(PageMemoTest, TheMemoGoesToItsOwnPageOrIsDroppedWhenThePageIsGone) {
    // Another page current when the sheet closes: the memo and its undo entry belong to
    // the page it was opened on.
    {
        const NotebookPtr note = notebook(2);
        EditorScreenState& editor = openOnNavigator(note);
        const NotePagePtr first = note->pages[0];
        QFuture<void> done = openMemo(editor);
        // The page changes under the open sheet, so a save that looked up the current page at
        // closing time would write to the second page.
        editor.changePage(1);
        field()->setPlainText(QStringLiteral("一枚目のメモ"));
        press("note-text-save");
        testing_support::waitFor(done);
        EXPECT_EQ(first->memo, u"一枚目のメモ"_qs);
        EXPECT_TRUE(note->pages[1]->memo.isEmpty());
        // Fatal, because the undo below needs this entry. It must clear the first page's memo
        // although the editor had moved to the second.
        ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1);
        editor.history(true);
        EXPECT_TRUE(note->pages[0]->memo.isEmpty());
        navigator->pop();
        animate();
    }
    // The page deleted meanwhile: nothing is kept and nothing fails.
    {
        const NotebookPtr note = notebook(2);
        EditorScreenState& editor = openOnNavigator(note);
        editor.changePage(1);
        QFuture<void> done = openMemo(editor);
        // This pointer keeps the page alive after it leaves the notebook, so its memo can still be
        // read at the end.
        const NotePagePtr second = note->pages[1];
        // The editor moves off the last page before it is removed, so its current page stays one
        // that exists.
        editor.changePage(0);
        // The page is taken straight out of the list, not through the editor, so an undo entry
        // found afterwards could come from the memo alone.
        note->pages.removeLast();
        field()->setPlainText(QStringLiteral("消えたページ"));
        press("note-text-save");
        testing_support::waitFor(done);
        EXPECT_TRUE(done.isFinished());
        EXPECT_TRUE(second->memo.isEmpty());
        EXPECT_TRUE(note->pages[0]->memo.isEmpty());
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
        EXPECT_TRUE(notices().isEmpty());
    }
}

}  // namespace
}  // namespace saving_testing
