// The editor's undo history: the limit, the open ink record (opened, a stroke added through
// it, closed or taken back on its page), the entries taken back on a page, the double tap's
// restore and the marks a gesture returns to.

#include "editor/DoubleTapAnchor.h"
#include "editor/EditorHistory.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

using Mark = EditorHistory::Mark;

// Each call makes a new page, and entries are compared by pointer, so two of these are never equal
// by chance.
EditorUndoEntry pageEntry() { return std::make_shared<NotePage>(); }

// The x names the stroke: it becomes the first point's x, which strokesOf() reads back, so a
// page's content can be checked as a plain list of numbers.
InkPtr stroke(double x) { return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 20, 30}}, 0xff000000, 2.0); }

// The x of each stroke's first point, in the page's order.
QList<double> strokesOf(const NotePage& page) {
    QList<double> xs;
    for (const InkPtr& ink : page.ink)
        xs.append(ink->points.first().x());
    return xs;
}

QList<double> strokesOf(const NotePagePtr& page) { return strokesOf(*page); }

TEST(EditorHistory, APushKeepsTheNewestEntriesUpToTheLimitEmptiesRedoAndClosesTheRecord) {
    EditorHistory history;
    QList<EditorUndoEntry> pushed;
    // Five pushes more than the limit: entries 0 to 4 fall off the old end, and pushed.mid(5) is
    // exactly the kUndoLimit entries that stay.
    for (int i = 0; i < EditorHistory::kUndoLimit + 5; ++i) {
        pushed.append(pageEntry());
        history.push(pushed.last());
    }
    EXPECT_EQ(history.undoEntries(), pushed.mid(5));

    // The pushes left nothing to redo, so an entry is planted to show that opening a record
    // empties redo too. The undo list is already full, so the record must also push out the oldest
    // entry.
    history.setEntriesForTesting(history.undoEntries(), {pageEntry()});
    const std::shared_ptr<InkHistory> record = history.openInkRecord(QStringLiteral("p"));
    EXPECT_EQ(history.inkRecord(), record);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoEntries().size(), EditorHistory::kUndoLimit);
    // The record stands in the undo list from the moment it is opened, before it holds a stroke.
    EXPECT_TRUE(std::get<std::shared_ptr<InkHistory>>(history.undoEntries().last()) == record);

    history.push(pageEntry());
    EXPECT_FALSE(history.inkRecord()) << "the next edit has a record of its own";
    // The page entry pushed above now lies on top of the record, so this call must change nothing.
    history.removeIfNewest(record);
    EXPECT_EQ(history.undoEntries().size(), EditorHistory::kUndoLimit) << "only the newest entry is taken off";
}

TEST(EditorHistory, AMarkGivesBackTheListsAndTheEntriesPushedSinceIt) {
    EditorHistory history;
    const EditorUndoEntry kept = pageEntry();
    const EditorUndoEntry redo = pageEntry();
    history.setEntriesForTesting({kept}, {redo});
    // One history serves all three marks: restoreMark() at the end of a round brings back {kept}
    // and {redo}, which the next round starts from.
    for (const Mark mark : {Mark::tap, Mark::stickyTap, Mark::firstTouch}) {
        history.setMark(mark);
        const EditorUndoEntry first = pageEntry();
        const EditorUndoEntry second = pageEntry();
        history.push(first);
        history.push(second);
        // The pushes emptied redo, so from here on only the mark can bring the redo entry back.
        ASSERT_FALSE(history.canRedo());

        // A mark that is not set gives nothing back.
        const Mark other = mark == Mark::tap ? Mark::stickyTap : Mark::tap;
        // The undo list is kept, first and second at this point, and restoring a cleared mark must
        // leave all three.
        history.clearMark(other);
        history.restoreMark(other);
        EXPECT_EQ(history.undoEntries().size(), 3);

        history.restoreRedo(mark);
        EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{redo});
        EXPECT_EQ(history.undoEntries().size(), 3) << "the undo list stays";
        // Newest first, the order in which the entries have to be undone.
        EXPECT_EQ(history.takeEntriesSince(mark), (QList<EditorUndoEntry>{second, first}));
        // One more push empties redo again, so restoreMark() has to bring back both lists and not
        // just the undo list.
        history.push(pageEntry());
        history.restoreMark(mark);
        EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{kept});
        EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{redo});
        history.clearMark(mark);
        EXPECT_FALSE(history.hasMark(mark));
        EXPECT_TRUE(history.takeEntriesSince(mark).isEmpty());
    }
}

TEST(EditorHistory, AnInkRecordTakesItsStrokesOntoThePageAndStaysAsOneStepOnlyWhenItHoldsAny) {
    EditorHistory history;
    const NotePagePtr page = std::make_shared<NotePage>();
    page->ink = {stroke(0)};
    const QList<NotePagePtr> pages{page};

    // recordInk() does two things while a record is open: it adds the stroke to the page and notes
    // it as a splice in the record. Two strokes therefore give two splices but one undo entry.
    const std::shared_ptr<InkHistory> record = history.openInkRecord(page->id);
    history.recordInk(*page, stroke(100));
    history.recordInk(*page, stroke(200));
    EXPECT_EQ(strokesOf(page), (QList<double>{0, 100, 200}));
    EXPECT_EQ(record->splices().size(), 2);
    // With false the record is kept as an undo step. It is handed back once; a second finish finds
    // nothing open and returns null.
    EXPECT_EQ(history.finishInkRecord(false, pages), record);
    EXPECT_FALSE(history.inkRecord());
    EXPECT_FALSE(history.finishInkRecord(false, pages)) << "nothing is open any more";
    ASSERT_EQ(history.undoEntries().size(), 1);

    // Without an open record a stroke joins the page unrecorded.
    history.recordInk(*page, stroke(300));
    EXPECT_EQ(record->splices().size(), 2);
    // The unrecorded stroke is taken off again, so that the undo below starts from the page as the
    // record left it.
    page->ink.removeLast();

    // An empty record leaves no step.
    const std::shared_ptr<InkHistory> empty = history.openInkRecord(page->id);
    EXPECT_EQ(history.finishInkRecord(false, pages), empty);
    EXPECT_EQ(history.undoEntries().size(), 1);

    // The kept record is one undo step for both strokes.
    QList<NotePagePtr> notebook = pages;
    // The first argument true means undo. The list is a copy but holds the same page object, so
    // the change shows in page.
    ASSERT_TRUE(history.step(true, notebook));
    EXPECT_EQ(strokesOf(page), QList<double>{0});
}

TEST(EditorHistory, ACancelledRecordIsTakenBackOnItsPageOrDroppedWhenThePageIsGoneOrNoLongerFits) {
    enum class Page { kept, gone, changed };
    for (const Page kind : {Page::kept, Page::gone, Page::changed}) {
        EditorHistory history;
        const EditorUndoEntry kept = pageEntry();
        const EditorUndoEntry redo = pageEntry();
        history.setEntriesForTesting({kept}, {redo});
        const NotePagePtr page = std::make_shared<NotePage>();
        page->ink = {stroke(0)};
        // The contact's mark, as its pointer-down takes it.
        history.setMark(Mark::contact);
        // Opening the record empties redo, so the mark has to be set before this line to be able
        // to give the redo entry back.
        history.openInkRecord(page->id);
        history.recordInk(*page, stroke(100));
        if (kind == Page::changed)
            page->ink.clear();  // another pane took the strokes meanwhile
        // For a page that is gone the list holds some other page, so the record's page cannot be
        // found in it.
        const QList<NotePagePtr> pages = kind == Page::gone ? QList<NotePagePtr>{std::make_shared<NotePage>()}
                                                            : QList<NotePagePtr>{page};

        // The record is returned in all three cases, even when its stroke could not be taken off
        // the page.
        ASSERT_TRUE(history.finishInkRecord(true, pages));
        EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{kept}) << int(kind) << ": the record goes";
        history.restoreMark(Mark::contact);
        EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{kept}) << int(kind);
        EXPECT_EQ(history.redoEntries(), QList<EditorUndoEntry>{redo}) << int(kind) << ": both lists as before";
        // Only the kept page loses stroke 100. The gone page is out of reach and still has both
        // strokes, and the changed one stays empty as it was cleared.
        const QList<double> left = kind == Page::kept ? QList<double>{0}
                                   : kind == Page::gone ? QList<double>{0, 100}
                                                        : QList<double>{};
        EXPECT_EQ(strokesOf(page), left) << int(kind) << ": a page that is gone or changed is left as it is";
    }
}

TEST(EditorHistory, AnEntryTakenBackOnThePageGivesBackItsStrokesAndClosesTheRecord) {
    const NotePagePtr copy = std::make_shared<NotePage>();
    copy->ink = {stroke(5), stroke(6)};
    struct Case {
        const char* name;
        bool inkRecord;
        QList<double> after;
    };
    // Undoing the record takes off stroke 100 and leaves 0; the page copy replaces the whole
    // content, so 0 and 100 give way to 5 and 6.
    for (const Case& c : {Case{"ink record", true, {0}}, Case{"page copy", false, {5, 6}}}) {
        EditorHistory history;
        NotePage page;
        page.id = copy->id;
        page.ink = {stroke(0)};
        history.openInkRecord(page.id);
        history.recordInk(page, stroke(100));
        // No finishInkRecord() comes before this, so the record is open up to here and the closed
        // state checked below has to come from taking back the entry.
        const EditorUndoEntry entry = c.inkRecord ? *history.takeNewest() : EditorUndoEntry(copy);
        history.restoreEntry(entry, page);
        EXPECT_EQ(strokesOf(page), c.after) << c.name;
        EXPECT_FALSE(history.inkRecord()) << c.name;
        if (!c.inkRecord) {
            // This compares pointers. If the page shared its strokes with the copy, a later change
            // to a stroke would also change the undo entry.
            EXPECT_NE(page.ink.first(), copy->ink.first()) << "the page gets copies of the copy's strokes";
        }
    }
}

TEST(EditorHistory, ADoubleTapTakesBackWhatItsTapsLeftOnTheirPageOnly) {
    struct Case {
        const char* name;
        bool inkAnchor;
        bool samePage;
    };
    const Case cases[] = {{"ink anchor", true, true}, {"ink anchor of another page", true, false},
                          {"page copy", false, true}, {"page copy of another page", false, false}};
    for (const Case& c : cases) {
        EditorHistory history;
        const EditorUndoEntry kept = pageEntry();
        const EditorUndoEntry redo = pageEntry();
        history.setEntriesForTesting({kept}, {redo});
        const NotePagePtr page = std::make_shared<NotePage>();
        page->ink = {stroke(0)};
        const NotePagePtr other = std::make_shared<NotePage>();
        DoubleTapAnchor tap;
        // The first tap's pointer-down anchors the page; each tap leaves a dot.
        if (c.inkAnchor) {
            history.setMark(Mark::tap);
            // The undo list's size is stored with the anchor. It is 1 here, so whatever lies above
            // that first entry was left by the taps.
            tap.anchorInk(c.samePage ? page->id : other->id, int(history.undoEntries().size()));
        } else {
            const NotePagePtr before = c.samePage ? page->copy() : other;
            // The copy gets the page's id so that it counts as the same page; the other page has
            // its own id, and restoreTap() must then do nothing.
            if (c.samePage)
                before->id = page->id;
            tap.anchorCopy(before, {}, int(history.undoEntries().size()));
        }
        // Each tap opens and finishes a record of its own, so the undo list grows from 1 to 3.
        for (const double x : {100.0, 200.0}) {
            history.openInkRecord(page->id);
            history.recordInk(*page, stroke(x));
            history.finishInkRecord(false, {page});
        }
        ASSERT_EQ(history.undoEntries().size(), 3) << c.name;

        history.restoreTap(tap, *page);
        if (!c.samePage) {
            EXPECT_EQ(strokesOf(page), (QList<double>{0, 100, 200})) << c.name;
            EXPECT_EQ(history.undoEntries().size(), 3) << c.name;
            continue;
        }
        // Both ways end alike: the ink anchor reverses the two dots, the page copy puts back the
        // content from before them, and the undo list is cut to its stored size of 1.
        EXPECT_EQ(strokesOf(page), QList<double>{0}) << c.name;
        EXPECT_EQ(history.undoEntries(), QList<EditorUndoEntry>{kept}) << c.name;
        // The ink anchor's mark gives back the redo list too; a copy's cut leaves it.
        EXPECT_EQ(history.redoEntries().size(), c.inkAnchor ? 1 : 0) << c.name;
    }
}

}  // namespace
