// Two editors over one notebook, as two panes of the workspace show it: one of them writes
// while the other changes the pages (inserts, moves, replaces or deletes them, as its page
// operations and undo do) and the workspace asks the writing one to refresh its page.

#include "editor/EditorInputFixture.h"
#include "editor/EditorDocument.h"

#include "ink/InkHistory.h"

#include <QCoreApplication>

using namespace notes;
using notes::testing::EditorInputFixture;

namespace {

class EditorSharedPage : public EditorInputFixture {
protected:
    // The other pane on the left half, the writing one (editor()) on the right half, both
    // on the same notebook of `pages` blank pages, the writing one at `at`.
    EditorScreenState& openTwo(int pages, int at) {
        note = blankNotebook(pages);
        note->autoSave = false;  // changed pages wait in the save queue, nothing is written
        other = &open(note, QRect(0, 0, 500, 700));
        EditorScreenState& writing = open(note, QRect(500, 0, 500, 700));
        writing.changePage(at);
        writing.document().setVisitedPageId(writing.page()->id);  // as a page switch records its visit
        writing.setState();
        return writing;
    }

    // Down and a few moves of a contact along a short line on the current page.
    void begin(Kind kind, qint64 pointer = 1) {
        send(event(kind, Phase::Down, {100, 300}, ms, pointer));
        for (int i = 1; i <= 6; ++i) {
            ms += 8;
            send(event(kind, Phase::Move, {100.0 + 20 * i, 300.0 + 4 * i}, ms, pointer));
        }
    }

    // More moves of the same contact.
    void moveOn(Kind kind, qint64 pointer = 1) {
        for (int i = 7; i <= 12; ++i) {
            ms += 8;
            send(event(kind, Phase::Move, {100.0 + 20 * i, 300.0 + 4 * i}, ms, pointer));
        }
    }

    void end(Kind kind, bool cancel = false, qint64 pointer = 1) {
        ms += 8;
        send(event(kind, cancel ? Phase::Cancel : Phase::Up, {340, 348}, ms, pointer));
    }

    // What the event loop runs after the current event.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // A stroke on every page, where the contacts above pass.
    void inkEveryPage() {
        for (const NotePagePtr& each : note->pages)
            each->ink << std::make_shared<Ink>(QList<QPointF>{{200, 280}, {200, 340}}, 0xFF000000u, 3.0);
    }

    int inkRecords(const EditorScreenState& state) const {
        int count = 0;
        for (const EditorUndoEntry& entry : state.undoHistory().undoEntries())
            count += std::holds_alternative<std::shared_ptr<InkHistory>>(entry) ? 1 : 0;
        return count;
    }

    NotebookPtr note;
    EditorScreenState* other = nullptr;
    double ms = 1000;
};

// Every way a contact ends runs the refresh that arrived during it, and only then.
TEST_F(EditorSharedPage, ARefreshDuringAContactRunsWhenTheContactEnds) {
    struct Case {
        const char* name;
        Tool tool;
        Kind kind;
        bool cancel;
    };
    const Case cases[] = {
        {"pen-up of a stroke", Tool::pen, Kind::Stylus, false},
        {"cancelled finger stroke", Tool::pen, Kind::Touch, true},
        {"end of a pan", Tool::hand, Kind::Touch, false},
        {"pen-up of an eraser", Tool::eraser, Kind::Stylus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScreenState& writing = openTwo(4, 2);
        const QString pageId = note->pages[2]->id;
        writing.tools().setTool(c.tool);
        ms += 2000;
        begin(c.kind);
        ASSERT_TRUE(writing.pointerRouter().contactPointer());

        // The other pane inserts a page in front and the library reports the change.
        note->pages.insert(0, std::make_shared<NotePage>());
        writing.refreshSharedPage();
        settle();
        EXPECT_EQ(writing.document().index(), 2) << "nothing changes under the contact";
        EXPECT_EQ(writing.page()->id, pageId) << "the contact keeps its page";
        EXPECT_TRUE(writing.document().sharedRefreshPending());
        moveOn(c.kind);
        EXPECT_TRUE(writing.pointerRouter().contactPointer());

        end(c.kind, c.cancel);
        EXPECT_FALSE(writing.pointerRouter().contactPointer());
        settle();
        EXPECT_FALSE(writing.document().sharedRefreshPending());
        EXPECT_EQ(writing.document().index(), 3);
        EXPECT_EQ(writing.page()->id, pageId);
        EXPECT_EQ(writing.document().visitedPageId(), pageId);
        EXPECT_TRUE(writing.undoHistory().undoEntries().isEmpty()) << "the refresh ran";
        EXPECT_TRUE(writing.saves().dirtyPageIds().isEmpty());
        if (c.tool == Tool::pen && !c.cancel) {
            EXPECT_EQ(note->pages[3]->ink.size(), 1) << "the stroke is on its page";
            EXPECT_TRUE(writing.saves().saveQueue().contains(pageId)) << "and still goes to the save";
        }
        editors.clear();
        scripts.clear();
    }
}

// A refresh with no contact runs at once; one that waited runs once, at the end of the
// contact it waited for.
TEST_F(EditorSharedPage, ARefreshWithoutAContactRunsAtOnceAndAWaitingOneRunsOnce) {
    EditorScreenState& writing = openTwo(3, 1);
    note->pages.insert(0, std::make_shared<NotePage>());
    writing.refreshSharedPage();
    EXPECT_EQ(writing.document().index(), 2);
    EXPECT_FALSE(writing.document().sharedRefreshPending());

    ms += 2000;
    begin(Kind::Stylus);
    writing.refreshSharedPage();
    writing.refreshSharedPage();
    end(Kind::Stylus);
    EXPECT_EQ(inkRecords(writing), 1) << "the refresh waits for the end of the pen-up's own work";
    settle();
    EXPECT_EQ(inkRecords(writing), 0);

    // The next stroke keeps its undo record: nothing is left waiting.
    ms += 2000;
    begin(Kind::Stylus);
    end(Kind::Stylus);
    settle();
    EXPECT_EQ(inkRecords(writing), 1);
    EXPECT_EQ(note->pages[2]->ink.size(), 2);
}

// A stroke or an eraser sweep begun on a page the other pane deletes meanwhile is dropped
// with its undo record; no other page is touched, and nothing runs past the end.
TEST_F(EditorSharedPage, AContactOnAPageDeletedMeanwhileIsDropped) {
    for (const Tool tool : {Tool::pen, Tool::eraser, Tool::select}) {
        SCOPED_TRACE(int(tool));
        EditorScreenState& writing = openTwo(4, 3);
        inkEveryPage();
        const QString gone = note->pages[3]->id;
        writing.tools().setTool(tool);
        ms += 2000;
        begin(Kind::Stylus);
        ASSERT_TRUE(writing.pointerRouter().contactPointer());

        // The other pane deletes the last two pages: the index now lies past the end.
        note->pages.remove(2, 2);
        moveOn(Kind::Stylus);
        writing.refreshSharedPage();
        end(Kind::Stylus);

        EXPECT_FALSE(writing.pointerRouter().contactPointer());
        EXPECT_FALSE(writing.liveInk());
        EXPECT_GE(writing.document().index(), 0);
        EXPECT_LT(writing.document().index(), note->pages.size());
        for (const NotePagePtr& each : note->pages)
            EXPECT_EQ(each->ink.size(), 1) << "no other page got or lost a stroke";
        EXPECT_EQ(inkRecords(writing), 0) << "the contact's undo record went with it";
        EXPECT_FALSE(writing.saves().dirtyPageIds().contains(gone));
        EXPECT_FALSE(writing.saves().saveQueue().contains(gone));
        EXPECT_TRUE(writing.selection().selectedInks().isEmpty());

        settle();
        EXPECT_EQ(writing.document().index(), 1) << "the nearest remaining page";
        EXPECT_EQ(writing.page()->id, note->pages[1]->id);

        // The editor writes on as before.
        ms += 2000;
        writing.tools().setTool(Tool::pen);
        begin(Kind::Stylus);
        end(Kind::Stylus);
        EXPECT_EQ(note->pages[1]->ink.size(), 2);
        editors.clear();
        scripts.clear();
    }
}

// A stroke begun before the other pane moved or replaced its page lands on that page, by id.
TEST_F(EditorSharedPage, AStrokeLandsOnItsPageByIdAfterTheOtherPaneMovedIt) {
    struct Case {
        const char* name;
        std::function<void(QList<NotePagePtr>&)> change;
        int expectedIndex;
    };
    const Case cases[] = {
        {"moved to the end", [](QList<NotePagePtr>& pages) { pages.move(1, 3); }, 3},
        {"moved to the front", [](QList<NotePagePtr>& pages) { pages.move(1, 0); }, 0},
        {"page in front deleted", [](QList<NotePagePtr>& pages) { pages.removeAt(0); }, 0},
        {"replaced by its copy (undone there)", [](QList<NotePagePtr>& pages) { pages[1] = pages[1]->copy(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScreenState& writing = openTwo(4, 1);
        const QString pageId = note->pages[1]->id;
        ms += 2000;
        begin(Kind::Stylus);
        c.change(note->pages);
        moveOn(Kind::Stylus);
        end(Kind::Stylus);

        qsizetype strokes = 0;
        for (const NotePagePtr& each : note->pages) {
            if (each->id == pageId) {
                EXPECT_EQ(each->ink.size(), 1) << "the stroke is on its own page";
            }
            strokes += each->ink.size();
        }
        EXPECT_EQ(strokes, 1) << "and on no other";
        EXPECT_EQ(writing.document().index(), c.expectedIndex) << "the editor stays with its page";
        EXPECT_EQ(writing.page()->id, pageId);
        EXPECT_EQ(inkRecords(writing), 1);

        // Undo takes it back from that page.
        writing.history(true);
        for (const NotePagePtr& each : note->pages)
            EXPECT_TRUE(each->ink.isEmpty());
        editors.clear();
        scripts.clear();
    }
}

// Taking over the selected pane's tools leaves the one stylus preference as it is: a palm
// rejection of "stylus" does not turn the separate stylus-only switch on.
TEST_F(EditorSharedPage, TakingOverToolsLeavesTheStylusPreferenceAsItIs) {
    EditorScreenState& writing = openTwo(2, 0);
    NotesAppearance& appearance = NotesAppearance::instance();
    appearance.stylusOnly = false;
    appearance.palmRejection = QStringLiteral("stylus");
    other->tools().setTool(Tool::marker);
    writing.useToolsFrom(*other);
    EXPECT_EQ(writing.tools().tool(), Tool::marker);
    EXPECT_TRUE(writing.stylusOnly());
    EXPECT_FALSE(appearance.stylusOnly);
    EXPECT_EQ(appearance.palmRejection, QStringLiteral("stylus"));
}

}  // namespace
