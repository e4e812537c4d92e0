/*
 * Drives an editor's save queue and undo history through direct calls and checks which writes
 * reach a recording catalogue, and when. In most tests a stroke is added with write(), which takes
 * an undo checkpoint and appends ink, and then persist(), manualSave() or a close request asks for
 * the save. Timed waits pass when the test advances the manual clock, while settle() or waitFor()
 * lets asynchronous writes finish, so a test of a timed save needs both. Contacts are simulated
 * through setters on the editor's parts, and each must be cleared again before a save or undo is
 * expected to run. Failures come from switches on the store and the catalogue: a refusal makes the
 * write itself fail, whereas a raise fails the catalogue's answer before the store is reached.
 */
#include "EditorSavingFixture.h"

#include "design/NotesSheetDialog.h"
#include "design/ToolStateNotice.h"
#include "editor/WritingZoom.h"

#include <QAbstractButton>
#include <QTest>

using namespace saving_testing;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// With defer set, persist() starts the pen-up wait; called without options it tries to write
// immediately.
const EditorScreenState::PersistOptions kPenUp{.defer = true};

}  // namespace

// Follows one editor through three saves: an undisturbed deferred one, a deferred one that meets a
// pen, and an immediate one that meets a pen. The expected call count rises from 1 to 2 to 3.
TEST_F(EditorSavingTest, APenUpSavesAbout500MillisecondsLaterAndNeverWhileAPointerIsDown) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = open(note);
    write(editor);
    const QFuture<void> deferred = editor.persist(kPenUp);
    clock.advance(499);
    EXPECT_TRUE(library->calls.isEmpty());
    clock.advance(1);
    ASSERT_EQ(library->calls.size(), 1);
    // A pen-up save goes through savePages() with just the touched page, so the second page of the
    // notebook is not in the set.
    EXPECT_FALSE(library->calls[0].full);
    EXPECT_EQ(library->calls[0].ids, QSet<QString>{note->pages[0]->id});
    // The call is logged when the write is requested, but the future and allSaved() change once
    // its result has come back, hence the settle first.
    settle();
    EXPECT_TRUE(deferred.isFinished());
    EXPECT_TRUE(editor.saves().allSaved());

    // The next stroke's save falls due while the pen is down again: it polls every 120 ms
    // and runs at the first poll after the pen went up.
    write(editor, 40);
    editor.persist(kPenUp);
    // The contact starts after the request, so the wait is already running when the pen comes
    // down.
    editor.pointerRouter().holdContact(7);
    // The save falls due at 500 ms and five polls follow, the last at 1100 ms. Each finds the
    // contact still held, so the count stays at 1.
    clock.advance(500 + 120 * 5);
    EXPECT_EQ(library->calls.size(), 1);
    EXPECT_EQ(editor.saves().penUpWaitMs(), SaveQueue::kSaveRetryMs);
    editor.pointerRouter().releaseContact();
    // One whole poll interval is enough: the next poll is at 1220 ms, exactly 120 ms after the
    // fifth.
    clock.advance(120);
    EXPECT_EQ(library->calls.size(), 2);
    settle();
    EXPECT_TRUE(editor.saves().allSaved());

    // An edit that saves at once gives way to a pen that is down, and polls too.
    editor.crossPage().setCrossPagePointerForTesting(4);
    write(editor, 70);
    // No clock time passes before the checks below. Giving way marks the wait as expired and
    // leaves the save pending with no drain running, so the poll has to start the write later.
    const QFuture<void> givenWay = editor.persist();
    settle();
    EXPECT_EQ(library->calls.size(), 2);
    EXPECT_TRUE(editor.saves().saveWaitExpired());
    EXPECT_TRUE(editor.saves().savePending());
    EXPECT_FALSE(editor.saves().allSaved());
    EXPECT_FALSE(editor.saves().runningDrain());
    EXPECT_EQ(editor.saves().penUpWaitMs(), SaveQueue::kSaveRetryMs);
    editor.crossPage().setCrossPagePointerForTesting(std::nullopt);
    clock.advance(120);
    EXPECT_EQ(library->calls.size(), 3);
    settle();
    EXPECT_TRUE(editor.saves().allSaved());
    // A completed save also resets the expired mark; if it stayed set, the next pen-up would skip
    // its 500 ms pause.
    EXPECT_FALSE(editor.saves().saveWaitExpired());
}

// Checks the upper limit on postponement: each pen-up restarts the short wait, but the maximum
// wait counts from the first unsaved request.
TEST_F(EditorSavingTest, WritingWithShortPausesSavesWithinAboutTwoSeconds) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    // A stroke of 250 ms, a pause of 100 ms, again and again: no pause reaches 500 ms.
    for (int stroke = 0; stroke < 12 && library->calls.isEmpty(); ++stroke) {
        // Round n starts at 350n ms and asks for its save at 350n + 250. Round 6 holds the pen
        // from 2100 to 2350 ms, which covers the 2250 ms limit. Twelve rounds give 4200 ms, so the
        // loop ends even if no save comes.
        editor.pointerRouter().holdContact(1);
        clock.advance(250);
        editor.pointerRouter().releaseContact();
        write(editor, stroke * 10);
        editor.persist(kPenUp);
        clock.advance(100);
    }
    ASSERT_FALSE(library->calls.isEmpty());
    // The first request came at 250 ms; the maximum wait ended at 2250 ms during a stroke,
    // and the save ran at the first poll after that stroke.
    EXPECT_GE(library->calls[0].at, 2250);
    // The allowance of 350 ms is one full round, stroke and pause. Both bounds are absolute clock
    // readings, so nothing may advance the clock before the loop.
    EXPECT_LE(library->calls[0].at, 2250 + 350);
    settle();

    // Once the wait has expired (here a save gave way to a contact across pages) and no pen
    // is down, a pen-up saves at once.
    editor.crossPage().setCrossPagePointerForTesting(1);
    write(editor, 200);
    editor.persist();
    ASSERT_TRUE(editor.saves().saveWaitExpired());
    editor.crossPage().setCrossPagePointerForTesting(std::nullopt);
    write(editor, 210);
    const int before = int(library->calls.size());
    // The clock is not advanced between this request and the check, so the extra call must have
    // been made inside persist() itself.
    editor.persist(kPenUp);
    EXPECT_EQ(library->calls.size(), before + 1);
    settle();
}

// A failed write must leave its page in the queue, because the queue is what the next save takes
// its page ids from.
TEST_F(EditorSavingTest, ARefusedSaveKeepsItsPagesShowsTheLibrarysTextAndIsWrittenWithTheNextEdit) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = open(note);
    store->refuse = true;
    write(editor);
    waitFor(editor.persist());
    settle();
    EXPECT_FALSE(editor.saves().allSaved());
    EXPECT_EQ(editor.saves().saveQueue(), QSet<QString>{note->pages[0]->id});
    EXPECT_TRUE(notices().contains(QStringLiteral("保存できませんでした。空き容量を確認し、ノートを書き出してください。")))
        << notices().join(QLatin1Char('|')).toStdString();

    // Nothing retries on its own; the next edit (on another page) writes both pages.
    clock.advance(5000);
    const int refused = int(library->calls.size());
    store->refuse = false;
    // Editing a different page separates the two sources of ids: page 0 can be in the next call
    // only because the queue kept it, page 1 because of the new edit.
    editor.changePage(1);
    write(editor);
    waitFor(editor.persist());
    settle();
    ASSERT_EQ(library->calls.size(), refused + 1);
    EXPECT_EQ(library->calls.last().ids, (QSet<QString>{note->pages[0]->id, note->pages[1]->id}));
    EXPECT_TRUE(editor.saves().allSaved());
    EXPECT_TRUE(editor.saves().saveQueue().isEmpty());
}

// Overlapping requests share one drain. The held write keeps the first pass open while the second
// request is made.
TEST_F(EditorSavingTest, ARequestDuringAWriteIsWrittenByTheNextPassOfTheSameLoop) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = open(note);
    library->hold = true;
    write(editor);
    const QFuture<void> first = editor.persist();
    ASSERT_TRUE(editor.saves().runningDrain());
    editor.changePage(1);
    write(editor);
    const QFuture<void> second = editor.persist();
    // The second request is queued without a call of its own, since two writes of one notebook
    // would otherwise run side by side.
    EXPECT_EQ(library->calls.size(), 1);
    // Holding is switched off before the release, otherwise the write of the second pass would be
    // held as well and the waits below could not finish.
    library->hold = false;
    library->release();
    waitFor(second);
    waitFor(first);
    settle();
    ASSERT_EQ(library->calls.size(), 2);
    // Page 0 is absent from the second pass: its write succeeded in the first and it was not
    // edited again.
    EXPECT_EQ(library->calls[1].ids, QSet<QString>{note->pages[1]->id});
    EXPECT_FALSE(editor.saves().runningDrain());
    EXPECT_TRUE(editor.saves().allSaved());
}

// Each write() takes its snapshot before adding ink, so the snapshot of edit i holds i strokes.
// With 31 edits the snapshot of the empty page is the one lost.
TEST_F(EditorSavingTest, ThirtyOneEditsLeaveThirtyUndoStepsAndANewEditClearsRedo) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    for (int i = 0; i < 31; ++i)
        write(editor, i);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), 30);
    for (int i = 0; i < 31; ++i)
        editor.history(true);
    // The oldest step fell out: the first stroke stays.
    EXPECT_EQ(editor.page()->ink.size(), 1);
    // The 31st undo found nothing left and added no redo entry, so 30 undos stand against 30
    // redos.
    EXPECT_EQ(editor.undoHistory().redoEntries().size(), 30);
    editor.history(false);
    EXPECT_EQ(editor.page()->ink.size(), 2);
    write(editor, 99);
    EXPECT_TRUE(editor.undoHistory().redoEntries().isEmpty());
    // With redo cleared this call changes nothing: the page keeps its three strokes, one that
    // stayed, one redone and one new.
    editor.history(false);
    EXPECT_EQ(editor.page()->ink.size(), 3);
    settle();
}

TEST_F(EditorSavingTest, UndoWhileAContactIsActiveDoesNothing) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    write(editor);
    // Each entry sets a different piece of state that counts as active contact. They are tried one
    // at a time, so a check that forgets one of them fails in its own round.
    const std::function<void()> contacts[] = {
        [&] { editor.pointerRouter().holdContact(3); },
        [&] { editor.crossPage().setCrossPagePointerForTesting(3); },
        [&] { editor.writingZoom().setZoomPanePointerForTesting(3); },
        [&] { editor.aids().setCompassInkForTesting(stroke(1)); },
    };
    for (const auto& down : contacts) {
        down();
        editor.history(true);
        EXPECT_EQ(editor.page()->ink.size(), 1);
        EXPECT_EQ(editor.undoHistory().undoEntries().size(), 1);
        // All four states are cleared whichever one was set, so each round starts without contact.
        editor.pointerRouter().releaseContact();
        editor.crossPage().setCrossPagePointerForTesting(std::nullopt);
        editor.writingZoom().setZoomPanePointerForTesting(std::nullopt);
        editor.aids().setCompassInkForTesting(nullptr);
    }
    // The same undo now works, which shows that the contact blocked it and that the blocked
    // attempts did not use up the entry.
    editor.history(true);
    EXPECT_TRUE(editor.page()->ink.isEmpty());
    settle();
}

// Undo entries refer to pages by id, and a page can be deleted while entries for it remain. A step
// must pass over those entries and not stop at them or count them as the undo.
TEST_F(EditorSavingTest, EntriesOfADeletedPageAreDroppedAndTheStepGoesOn) {
    const NotebookPtr note = notebook(3);
    EditorScreenState& editor = open(note);
    const NotePagePtr kept = note->pages[0];
    const NotePagePtr gone = note->pages[2];
    write(editor);  // a snapshot of the kept page

    // Entries of every kind on the page that is about to go.
    auto ink = std::make_shared<InkHistory>(gone->id);
    // The record reads as position, strokes removed, strokes added: here one stroke added at
    // position 0, which the next line also does to the page.
    ink->record(0, {}, {stroke(5)});
    gone->ink.append(stroke(5));
    editor.undoHistory().push(ink);
    editor.undoHistory().push(gone->copy());
    MultiPageInkHistory multi(QList<InkHistory>{*ink});
    editor.undoHistory().push(std::make_shared<MultiPageInkHistory>(multi));
    note->pages.removeAt(2);

    // From the top the stack holds the multi-page record, the page copy and the ink record, all
    // for the deleted page, then the snapshot of page 0. A single undo discards three and applies
    // the fourth.
    editor.history(true);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
    EXPECT_TRUE(note->pages[0]->ink.isEmpty()) << "the step reached the kept page's entry";
    EXPECT_EQ(kept->id, note->pages[0]->id);
    // Discarded entries do not move to redo; one of them there would make a later redo refer to a
    // missing page.
    ASSERT_EQ(editor.undoHistory().redoEntries().size(), 1);
    EXPECT_EQ(note->pages.size(), 2);
    editor.history(false);
    EXPECT_EQ(note->pages[0]->ink.size(), 1);

    // An ink record that no longer fits its page is dropped too.
    auto stale = std::make_shared<InkHistory>(note->pages[1]->id);
    // Undoing this would put a stroke back at position 4, but the page has no ink, so the position
    // does not exist.
    stale->record(4, {stroke(1)}, {});
    editor.undoHistory().setEntriesForTesting({stale}, {});
    editor.history(true);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
    EXPECT_TRUE(editor.undoHistory().redoEntries().isEmpty());
    settle();
}

TEST_F(EditorSavingTest, UndoOfASelectionMovedToAnotherPageRestoresBothPages) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = open(note);
    note->pages[0]->ink.append(stroke(1));
    // The move: the source page's entry carries the destination page as it was.
    const NotePagePtr entry = note->pages[0]->copy();
    // Both copies must be taken before the stroke moves, since an entry holds the state to return
    // to. The linked copy makes the two pages change in one step.
    editor.checkpoint(entry);
    editor.undoHistory().linkSnapshot(entry, note->pages[1]->copy());
    const InkPtr moved = note->pages[0]->ink.takeFirst();
    note->pages[1]->ink.append(moved);

    editor.history(true);
    EXPECT_EQ(note->pages[0]->ink.size(), 1);
    EXPECT_TRUE(note->pages[1]->ink.isEmpty());
    editor.history(false);
    EXPECT_TRUE(note->pages[0]->ink.isEmpty());
    EXPECT_EQ(note->pages[1]->ink.size(), 1);
    // The second undo checks that redo built its opposite entry with the link too; without it, the
    // stroke would come back on page 0 and also stay on page 1.
    editor.history(true);
    EXPECT_EQ(note->pages[0]->ink.size(), 1);
    EXPECT_TRUE(note->pages[1]->ink.isEmpty());
    settle();
}

// Without auto-save, persist() still records the page as unsaved, which the exit question depends
// on, but starts no write.
TEST_F(EditorSavingTest, WithoutAutoSaveNothingIsWrittenUntilTheSaveButton) {
    const NotebookPtr note = notebook(2, false);
    EditorScreenState& editor = open(note);
    write(editor);
    editor.persist(kPenUp);
    editor.persist();
    clock.advance(10000);
    settle();
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_FALSE(editor.saves().allSaved());
    EXPECT_EQ(editor.saves().saveQueue(), QSet<QString>{note->pages[0]->id});

    waitFor(editor.manualSave());
    settle();
    ASSERT_EQ(library->calls.size(), 1);
    // The manual save goes through save() for the whole notebook, not through savePages() for the
    // queued page.
    EXPECT_TRUE(library->calls[0].full);
    EXPECT_TRUE(editor.saves().allSaved());
    EXPECT_TRUE(editor.saves().savedMark());
    EXPECT_FALSE(editor.saves().manualSaving());
}

// The confirmation is tied to the pointer count as well as the result: a save that succeeds after
// a new pointer press stays silent.
TEST_F(EditorSavingTest, TheManualSaveConfirmsOnlyWhenNoPointerWentDownAndReportsErrors) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    window->show();
    auto noticeShown = [&] {
        for (auto* notice : window->findChildren<ToolStateNotice*>())
            if (notice->text() == QStringLiteral("保存しました"))
                return true;
        return false;
    };

    write(editor);
    waitFor(editor.manualSave());
    EXPECT_TRUE(editor.saves().savedMark());
    EXPECT_TRUE(noticeShown());
    settle();
    // The first notice is removed so that the later checks for its absence cannot find the old
    // one.
    qDeleteAll(window->findChildren<ToolStateNotice*>());

    // A pointer goes down while the save runs: no confirmation.
    library->hold = true;
    write(editor);
    // The write is held, so this save is still running when the press below arrives.
    const QFuture<void> saving = editor.manualSave();
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(5, 5));
    // The count records presses and does not fall on release, so even a tap that has ended before
    // the write lands suppresses the confirmation.
    EXPECT_GT(editor.saves().pointerDownCount(), 0);
    library->hold = false;
    library->release();
    waitFor(saving);
    EXPECT_TRUE(editor.saves().allSaved());
    EXPECT_FALSE(editor.saves().savedMark());
    EXPECT_FALSE(noticeShown());

    // A write that raises: the manual save's own message; one that is refused: the
    // library's text, no confirmation, and the button is usable again at once.
    library->raise = true;
    write(editor);
    waitFor(editor.manualSave());
    EXPECT_TRUE(notices().contains(QStringLiteral("保存できませんでした。もう一度お試しください。")));
    EXPECT_FALSE(editor.saves().manualSaving());
    library->raise = false;
    store->refuse = true;
    // No new stroke is needed: the raised save left the earlier one unsaved. The call also shows
    // that the button state was reset after the exception.
    waitFor(editor.manualSave());
    settle();
    EXPECT_FALSE(editor.saves().savedMark());
    EXPECT_FALSE(editor.saves().manualSaving());
    EXPECT_FALSE(noticeShown());
    EXPECT_TRUE(notices().contains(Library::kSaveFailed));
    store->refuse = false;
}

// Closing returns true when the pane may go and false when unsaved work would be lost.
TEST_F(EditorSavingTest, ClosingWithAutoSaveWritesWhatIsPendingAtOnceOrNothing) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    EXPECT_TRUE(waitFor(editor.prepareToClose()));
    EXPECT_TRUE(library->calls.isEmpty()) << "everything saved: nothing written";

    write(editor);
    editor.persist(kPenUp);
    editor.pointerRouter().holdContact(2);  // closing does not wait for the pen
    // The clock stands still here, so the write comes from the close and not from the 500 ms wait.
    // The single call below shows that the deferred request was absorbed and not written twice.
    EXPECT_TRUE(waitFor(editor.prepareToClose()));
    ASSERT_EQ(library->calls.size(), 1);
    EXPECT_FALSE(library->calls[0].full);
    EXPECT_TRUE(editor.saves().allSaved());
    editor.pointerRouter().releaseContact();

    store->refuse = true;
    write(editor);
    EXPECT_FALSE(waitFor(editor.prepareToClose())) << "a failed save keeps the pane open";
    store->refuse = false;
    settle();
}

TEST_F(EditorSavingTest, ClosingWithoutAutoSaveAsksAndKeepEditingKeepsThePaneOpen) {
    const NotebookPtr note = notebook(1, false);
    int closed = 0;
    // The exit question appears in a form sheet, so the editor has to be a page of the navigator.
    EditorScreenState& editor = openOnNavigator(note, [&] { ++closed; });
    write(editor);
    editor.persist();

    // Starts an exit, waits for the sheet, checks its wording and presses the button with the
    // given object name. The exit future stays open until the sheet is answered.
    auto answer = [&](const QString& button) {
        const QFuture<void> exiting = editor.confirmExit();
        QStringList texts;
        QAbstractButton* chosen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // The sheet appears asynchronously, so the labels are gathered anew at each attempt
            // and belong to the pass that found the button.
            texts.clear();
            for (QLabel* label : navigator->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            for (QAbstractButton* candidate : navigator->findChildren<QAbstractButton*>(button))
                if (candidate->isVisible())
                    chosen = candidate;
            return chosen != nullptr;
        }));
        EXPECT_TRUE(texts.contains(QStringLiteral("端末に保存してノートを閉じますか？"))) << texts.join(QLatin1Char('|')).toStdString();
        QStringList titles;
        for (NotesSheetDialog* dialog : navigator->findChildren<NotesSheetDialog*>())
            if (dialog->isVisible())
                titles << dialog->options().title;
        EXPECT_TRUE(titles.contains(QStringLiteral("未保存の変更があります")));
        QStringList buttons;
        for (QAbstractButton* each : navigator->findChildren<QAbstractButton*>())
            if (each->isVisible())
                buttons << each->text();
        EXPECT_TRUE(buttons.contains(QStringLiteral("保存して閉じる")));
        EXPECT_TRUE(buttons.contains(QStringLiteral("編集を続ける")));
        if (chosen)
            chosen->click();
        waitFor(exiting);
        // Work posted while the sheet closes runs before the next answer searches for visible
        // buttons.
        testing_support::drainPostedEvents();
    };

    answer(QStringLiteral("close-keep-editing"));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(library->calls.isEmpty());
    answer(QStringLiteral("close-save"));
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(library->calls.size(), 1);
    // Saving from the sheet writes the whole notebook, as the save button does.
    EXPECT_TRUE(library->calls[0].full);
    EXPECT_TRUE(editor.saves().allSaved());
}

// Destroying the editor must finish the future, or code waiting on it would hang, and must cancel
// the wait, or it would fire for an editor that is gone.
TEST_F(EditorSavingTest, DisposeCompletesADeferredSaveWithoutWriting) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = open(note);
    write(editor);
    const QFuture<void> deferred = editor.persist(kPenUp);
    editors.clear();
    // This passes both the 500 ms pause and the 2000 ms maximum, so a timer left behind by either
    // would show up as a call.
    clock.advance(3000);
    EXPECT_TRUE(deferred.isFinished());
    EXPECT_TRUE(library->calls.isEmpty());
}

// Two panes of one notebook: the pane that did not save reloads its page after the other
// saved (the workspace's shared-page refresh). That clears its changed pages, never its
// save queue: with auto-save its stroke still reaches the file, without it the close
// still asks.
TEST_F(EditorSavingTest, ASharedPageRefreshNeverDropsAPanesUnsavedStroke) {
    for (const bool autoSave : {true, false}) {
        SCOPED_TRACE(autoSave ? "auto-save" : "no auto-save");
        const NotebookPtr note = notebook(2, autoSave);
        // The pane without auto-save will ask before closing and therefore needs the navigator.
        EditorScreenState& mine = autoSave ? open(note) : openOnNavigator(note);
        EditorScreenState& other = open(note);
        window->show();
        write(mine);
        // The clock is not advanced until after the refresh, so this stroke is still waiting while
        // the other pane saves.
        mine.persist(kPenUp);
        other.changePage(1);
        ASSERT_EQ(other.document().index(), 1);
        write(other, 60);
        if (autoSave)
            other.persist();
        else
            waitFor(other.manualSave());
        settle();
        EXPECT_TRUE(other.saves().allSaved());

        mine.refreshSharedPage();
        EXPECT_TRUE(mine.saves().dirtyPageIds().isEmpty());
        EXPECT_EQ(mine.saves().saveQueue(), QSet<QString>{note->pages[0]->id}) << "the queue keeps the stroke";
        EXPECT_FALSE(mine.saves().allSaved());

        if (autoSave) {
            // The wait begun before the refresh is still running, and no new request is made for
            // it.
            clock.advance(500);
            settle();
            EXPECT_TRUE(mine.saves().allSaved());
            // Read back from the files by a catalogue of its own.
            Library fresh(LibraryOptions{.store = store});
            // Both panes share one notebook in memory, where the stroke is present whether or not
            // it was written. A second catalogue on the same store sees just what the files
            // contain.
            waitFor(fresh.load());
            NotebookPtr stored;
            for (const NotebookPtr& each : fresh.notebooks())
                if (each->id() == note->id())
                    stored = each;
            ASSERT_TRUE(stored);
            // The pages are loaded separately from the list of notebooks, so this must finish
            // before their ink is counted.
            waitFor(fresh.ensureLoaded(stored));
            EXPECT_EQ(stored->pages[0]->ink.size(), 1) << "the stroke reached the file";
            EXPECT_EQ(stored->pages[1]->ink.size(), 1);
            continue;
        }
        const QFuture<bool> closing = mine.prepareToClose(false);
        QAbstractButton* save = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QAbstractButton* candidate : navigator->findChildren<QAbstractButton*>(QStringLiteral("close-save")))
                if (candidate->isVisible())
                    save = candidate;
            return save != nullptr;
        })) << "the close asks";
        if (save)
            save->click();
        // The close completes once the save chosen in the sheet has succeeded, which also empties
        // the queue.
        EXPECT_TRUE(waitFor(closing));
        EXPECT_TRUE(mine.saves().allSaved());
    }
}
