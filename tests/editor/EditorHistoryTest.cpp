// The editor's undo history: the limit, the open ink record and the marks a gesture returns
// to.

#include "editor/EditorHistory.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

using Mark = EditorHistory::Mark;

EditorUndoEntry pageEntry() { return std::make_shared<NotePage>(); }

TEST(EditorHistory, APushKeepsTheNewestEntriesUpToTheLimitEmptiesRedoAndClosesTheRecord) {
    EditorHistory history;
    QList<EditorUndoEntry> pushed;
    for (int i = 0; i < EditorHistory::kUndoLimit + 5; ++i) {
        pushed.append(pageEntry());
        history.push(pushed.last());
    }
    EXPECT_EQ(history.undoEntries(), pushed.mid(5));

    history.setEntriesForTesting(history.undoEntries(), {pageEntry()});
    const std::shared_ptr<InkHistory> record = history.openInkRecord(QStringLiteral("p"));
    EXPECT_EQ(history.inkRecord(), record);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoEntries().size(), EditorHistory::kUndoLimit);
    EXPECT_TRUE(std::get<std::shared_ptr<InkHistory>>(history.undoEntries().last()) == record);

    history.push(pageEntry());
    EXPECT_FALSE(history.inkRecord()) << "the next edit has a record of its own";
    history.removeIfNewest(record);
    EXPECT_EQ(history.undoEntries().size(), EditorHistory::kUndoLimit) << "only the newest entry is taken off";
}

TEST(EditorHistory, AMarkGivesBackTheListsAndTheEntriesPushedSinceIt) {
    EditorHistory history;
    const EditorUndoEntry kept = pageEntry();
    const EditorUndoEntry redo = pageEntry();
    history.setEntriesForTesting({kept}, {redo});
    for (const Mark mark : {Mark::tap, Mark::stickyTap, Mark::firstTouch}) {
        history.setMark(mark);
        const EditorUndoEntry first = pageEntry();
        const EditorUndoEntry second = pageEntry();
        history.push(first);
        history.push(second);
        ASSERT_FALSE(history.canRedo());

        // A mark that is not set gives nothing back.
        const Mark other = mark == Mark::tap ? Mark::stickyTap : Mark::tap;
        history.clearMark(other);
        history.restoreMark(other);
        EXPECT_EQ(history.undoEntries().size(), 3);

        history.restoreRedo(mark);
        EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{redo});
        EXPECT_EQ(history.undoEntries().size(), 3) << "the undo list stays";
        EXPECT_EQ(history.takeEntriesSince(mark), (QList<EditorUndoEntry>{second, first}));
        history.push(pageEntry());
        history.restoreMark(mark);
        EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{kept});
        EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{redo});
        history.clearMark(mark);
        EXPECT_FALSE(history.hasMark(mark));
        EXPECT_TRUE(history.takeEntriesSince(mark).isEmpty());
    }
}

}  // namespace
