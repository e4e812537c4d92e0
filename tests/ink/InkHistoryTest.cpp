/*
 * Checks undo and redo of edits to a page's stroke list. An InkHistory records splices while the
 * edit is made, each an index with the strokes taken out and put in; apply() plays them backwards
 * on the page and returns the inverse, so applying that result redoes the edit. A record that does
 * not fit the page ends in a StateError before anything has changed. MultiPageInkHistory does the
 * same across pages, last entry first, and skips entries whose page is not passed in.
 */
#include "ink/InkHistory.h"
#include "model/FormatError.h"
#include "model/NotePage.h"

#include <QList>
#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <memory>

using notes::InkHistory;
using notes::InkPtr;
using notes::MultiPageInkHistory;
using notes::NotePage;
using notes::NotePagePtr;

namespace {

InkPtr strokeAt(double x, QString commentId = {}) {
    notes::InkOptions options{.pressures = {0.9, 1.1}};
    if (!commentId.isEmpty())
        options.commentId = commentId;
    return std::make_shared<notes::Ink>(QList<QPointF>{{x, 0}, {x + 5, 5}}, 0xFF000000, 2, options);
}

NotePagePtr pageWith(const QString& id, int strokes) {
    QList<InkPtr> ink;
    for (int i = 0; i < strokes; ++i)
        ink.append(strokeAt(i * 10));
    return std::make_shared<NotePage>(notes::NotePageOptions{.id = id, .ink = ink});
}

// Compares strokes by content and order; pointers will not do, because apply() puts clones on the
// page.
std::string inkJson(const NotePage& page) {
    return boost::json::serialize(page.toJson().at("ink"));
}

// The editor's protocol: each change of the stroke list recorded as it is made.
void append(NotePage& page, InkHistory& history, InkPtr stroke) {
    // Recorded before the append, while the size is still the index the stroke will get.
    history.record(page.ink.size(), {}, {stroke});
    page.ink.append(stroke);
}
void removeAt(NotePage& page, InkHistory& history, qsizetype index) {
    // The record needs the stroke itself, so it is taken before removeAt drops it from the list.
    history.record(index, {page.ink[index]}, {});
    page.ink.removeAt(index);
}
void replaceAt(NotePage& page, InkHistory& history, qsizetype index, const QList<InkPtr>& pieces) {
    history.record(index, {page.ink[index]}, pieces);
    page.ink.removeAt(index);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        page.ink.insert(index + i, pieces[i]);
}

// Passes when the call throws a StateError with this message. A return without an error counts as
// a failure, and an exception of another type is not caught here.
void expectPageChanged(const std::function<void()>& apply) {
    try {
        apply();
        ADD_FAILURE() << "no error";
    } catch (const notes::StateError& error) {
        EXPECT_EQ(error.message(), "History page changed");
    }
}

}  // namespace

TEST(InkHistory, EmptyRecords) {
    InkHistory history("p");
    // Index 3 lies past the two strokes of the page below, but a splice that changes nothing is
    // not kept, so apply() has nothing to refuse.
    history.record(3, {}, {});
    EXPECT_TRUE(history.isEmpty());
    const NotePagePtr page = pageWith("p", 2);
    const std::string before = inkJson(*page);
    const InkHistory inverse = history.apply(*page);
    EXPECT_FALSE(inverse.undo());
    EXPECT_EQ(inverse.pageId(), "p");
    EXPECT_EQ(inkJson(*page), before);
}

TEST(InkHistory, UndoAndRedoAnAddition) {
    const NotePagePtr page = pageWith("p", 5);
    InkHistory history("p");
    const InkPtr added = strokeAt(99);
    append(*page, history, added);

    const InkHistory redo = history.apply(*page);
    ASSERT_EQ(page->ink.size(), 5);
    for (const InkPtr& ink : page->ink)
        EXPECT_NE(ink, added);
    const InkHistory undoAgain = redo.apply(*page);
    ASSERT_EQ(page->ink.size(), 6);
    EXPECT_NE(page->ink[5], added) << "a fresh clone";
    EXPECT_EQ(boost::json::serialize(page->ink[5]->toJson()), boost::json::serialize(added->toJson()));
    EXPECT_TRUE(undoAgain.undo());
    EXPECT_EQ(&undoAgain.splices(), &history.splices()) << "inverses share the splices";
}

TEST(InkHistory, UndoAndRedoRestoreTheExactStrokeList) {
    const NotePagePtr page = pageWith("p", 4);
    page->ink[1]->commentId = "c1";
    const std::string before = inkJson(*page);

    InkHistory history("p");
    append(*page, history, strokeAt(100));
    removeAt(*page, history, 2);
    // By their x the strokes go from 0 10 20 30 to 0 10 20 30 100, then 0 10 30 100, then 200 210
    // 10 30 100. An index holds for the list at that moment, so undo must walk the splices
    // backwards.
    replaceAt(*page, history, 0, {strokeAt(200), strokeAt(210)});
    const std::string after = inkJson(*page);
    ASSERT_NE(before, after);

    // Later edits of the strokes on the page do not reach the record.
    page->ink[0]->points.set(0, QPointF(-50, -50));
    page->ink[0]->setZ(42);
    page->ink[0]->setStickyId("moved");
    // Takes the edited stroke off the page; the redo below must bring back the recorded one at
    // 200, without the moved point, the z of 42 or the sticky id.
    const InkHistory redo = history.apply(*page);
    EXPECT_EQ(inkJson(*page), before);
    EXPECT_EQ(page->ink[1]->commentId, "c1");

    const InkHistory undo = redo.apply(*page);
    EXPECT_EQ(inkJson(*page), after);
    undo.apply(*page);
    EXPECT_EQ(inkJson(*page), before);
}

TEST(InkHistory, ScratchOutRemovalsFromTheTop) {
    const NotePagePtr page = pageWith("p", 6);
    const std::string before = inkJson(*page);
    InkHistory history("p");
    // Going from the highest index down keeps the lower ones valid. Undo goes back through 1, 2
    // and 4, and each index then fits the list again.
    for (qsizetype index : {4, 2, 1})
        removeAt(*page, history, index);
    ASSERT_EQ(page->ink.size(), 3);
    history.apply(*page);
    EXPECT_EQ(inkJson(*page), before);
}

TEST(InkHistory, AnotherPageIsRefused) {
    const NotePagePtr page = pageWith("p", 3);
    InkHistory history("p");
    append(*page, history, strokeAt(50));
    const NotePagePtr other = pageWith("q", 3);
    const std::string otherBefore = inkJson(*other);
    expectPageChanged([&] { history.apply(*other); });
    EXPECT_EQ(inkJson(*other), otherBefore);
}

TEST(InkHistory, ARecordThatNoLongerFitsChangesNothing) {
    // Three strokes; the gesture adds one at index 3 and then removes index 0.
    const NotePagePtr page = pageWith("p", 3);
    InkHistory history("p");
    append(*page, history, strokeAt(50));
    removeAt(*page, history, 0);
    // Strokes removed outside the record: undoing would re-insert at 0 (fits) and then
    // take out index 3 of a list of two (does not).
    page->ink.remove(0, 2);
    const std::string before = inkJson(*page);
    // The first step of the undo alone would succeed, so the fit of all steps has to be worked out
    // before the first is carried out.
    expectPageChanged([&] { history.apply(*page); });
    EXPECT_EQ(inkJson(*page), before);

    struct Case {
        qsizetype index;
        // Counts of strokes in the splice: undo takes the inserted ones out at the index and puts
        // the removed ones back there.
        int removed;
        int inserted;
        bool fits;
    } cases[] = {
        {0, 0, 1, true},   // undo takes out [0, 1)
        {1, 0, 1, true},   // [1, 2)
        {2, 0, 1, false},  // [2, 3) of two
        {-1, 1, 0, false},
        {3, 1, 0, false},  // undo puts one back at 3 of two
        {2, 1, 0, true},   // at the end
    };
    for (const Case& c : cases) {
        const NotePagePtr two = pageWith("p", 2);
        InkHistory record("p");
        QList<InkPtr> removed, inserted;
        for (int i = 0; i < c.removed; ++i)
            removed.append(strokeAt(300));
        for (int i = 0; i < c.inserted; ++i)
            inserted.append(strokeAt(400));
        // record() accepts an index that cannot fit, even -1; the check belongs to apply(), where
        // the page is known.
        record.record(c.index, removed, inserted);
        const std::string twoBefore = inkJson(*two);
        if (c.fits) {
            EXPECT_NO_THROW(record.apply(*two)) << c.index;
        } else {
            expectPageChanged([&] { record.apply(*two); });
            EXPECT_EQ(inkJson(*two), twoBefore) << c.index;
        }
    }
}

TEST(MultiPageInkHistory, UndoesInReverseAndSkipsADeletedPage) {
    const NotePagePtr a = pageWith("a", 2);
    const NotePagePtr b = pageWith("b", 2);
    const std::string aBefore = inkJson(*a);
    const std::string bBefore = inkJson(*b);
    InkHistory onA("a"), onB("b");
    append(*a, onA, strokeAt(70));
    append(*b, onB, strokeAt(80));
    const MultiPageInkHistory shape({onA, onB});
    EXPECT_EQ(shape.pageIds(), (QSet<QString>{"a", "b"}));

    const MultiPageInkHistory redo = shape.apply({a, b});
    ASSERT_EQ(redo.entries.size(), 2);
    EXPECT_EQ(redo.entries[0].pageId(), "b") << "B is undone before A";
    EXPECT_EQ(redo.entries[1].pageId(), "a");
    EXPECT_EQ(inkJson(*a), aBefore);
    EXPECT_EQ(inkJson(*b), bBefore);

    // Redo walks A before B again; with B deleted only A's record is left.
    const MultiPageInkHistory undo = redo.apply({a});
    ASSERT_EQ(undo.entries.size(), 1);
    EXPECT_EQ(undo.entries[0].pageId(), "a");
    EXPECT_EQ(a->ink.size(), 3);
    EXPECT_EQ(b->ink.size(), 2);
    // Uses the same redo a second time: a already has its stroke and gets another, since inserting
    // at 2 also fits a list of three.
    const MultiPageInkHistory both = redo.apply({a, b});
    EXPECT_EQ(both.entries.size(), 2);
}

TEST(MultiPageInkHistory, AFailingPageLeavesEveryPageUntouched) {
    const NotePagePtr a = pageWith("a", 2);
    const NotePagePtr b = pageWith("b", 2);
    InkHistory onA("a"), onB("b");
    append(*a, onA, strokeAt(70));
    append(*b, onB, strokeAt(80));
    // A's strokes are gone; B, undone first, would fit.
    a->ink.clear();
    const std::string bBefore = inkJson(*b);
    // B is undone first and fits, so checking page by page would already have changed it when A
    // fails.
    expectPageChanged([&] { MultiPageInkHistory({onA, onB}).apply({a, b}); });
    EXPECT_EQ(inkJson(*b), bBefore);
    EXPECT_TRUE(a->ink.isEmpty());
}

TEST(MultiPageInkHistory, TheLastPageOfAnIdWins) {
    const NotePagePtr first = pageWith("a", 1);
    const NotePagePtr second = pageWith("a", 1);
    InkHistory onA("a");
    append(*second, onA, strokeAt(70));
    // Taking out index 1 fits the second page with its two strokes; the first has one stroke, so
    // choosing it would throw.
    MultiPageInkHistory({onA}).apply({first, second});
    EXPECT_EQ(first->ink.size(), 1);
    EXPECT_EQ(second->ink.size(), 1);
}
