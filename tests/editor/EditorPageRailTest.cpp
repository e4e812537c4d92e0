// The page rail: reordering under a flag filter, refused reorders, flags, selection by
// Ctrl+click, deleting and exporting the selected pages, and the busy state.

#include "EditorInputFixture.h"

#include "../documents/ZipReadBack.h"

#include "design/AnimatedPageGrid.h"
#include "design/GlassButton.h"
#include "design/NotePeek.h"
#include "design/ReorderTile.h"
#include "editor/EditorDocument.h"
#include "editor/PageRail.h"
#include "model/PageFlags.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

// Tests the page rail by setting the flag filter, selection or busy state through setState, then
// acting on the rail's grid or calling the editor's page actions. The outcome is read from page
// ids, notices and the state of the rail's widgets. Exports ask a fake platform where to save, so
// no real dialog opens, and the archive is read back from the test's folder.
const QString kSelector = QString::fromLatin1(engine::channels::kFileSelector);

// Adds a scripted save dialog to the editor fixture, along with short ways to reach the rail and
// the page ids.
class EditorPageRailTest : public EditorInputFixture {
protected:
    testing_support::FakePlatform platform;
    QString saveAnswer;  // empty: the suggested name in the test's folder; "!": an error

    void SetUp() override {
        EditorInputFixture::SetUp();
        // Answers any call on this channel, whatever its method. The handler reads saveAnswer when
        // it is called, so a test can still change it after SetUp.
        platform.answer(kSelector, [this](const engine::MethodCall& call) {
            if (saveAnswer == QLatin1String("!"))
                return engine::MethodResult::error(QStringLiteral("broken"));
            const QString name = call.arguments.toMap().value(QStringLiteral("suggestedName")).toString();
            return engine::MethodResult::success(folder.filePath(name));
        });
    }
    QSet<QString> idSet() const {
        const QStringList list = ids();
        return QSet<QString>(list.begin(), list.end());
    }
    QStringList ids() const {
        QStringList list;
        for (const NotePagePtr& page : lastNote->pages)
            list << page->id;
        return list;
    }
    // Dereferenced unchecked, so a test has to open a notebook before it calls this.
    PageRail& rail() { return *editor().pageRail(window.get()); }
};

TEST_F(EditorPageRailTest, UnderAFilterADragSwapsTheListedPagesAndTheOthersKeepTheirPlaces) {
    open(blankNotebook(4));
    lastNote->pages[1]->bookmark = true;
    lastNote->pages[3]->bookmark = true;
    // The current page is one the filter hides, so the reorder has to leave alone a page that the
    // rail does not list.
    editor().changePage(2);
    const QStringList before = ids();
    editor().setState([&] { editor().chromeState().setPageFlagFilter(-1); });
    ASSERT_EQ(editor().railListedIds(), (QStringList{before[1], before[3]}));

    // The second listed page dragged onto the first, through the rail's grid.
    AnimatedPageGrid* grid = rail().grid();
    grid->resize(128, 600);
    // The three calls follow a real drag: pick up, hover over the target, let go. The order is
    // checked after the last one.
    grid->beginDrag(before[3]);
    grid->dropOn(before[1]);
    grid->finish(before[3]);
    // The listed pages occupy places 1 and 3. Their order turns from 1, 3 into 3, 1 and they are
    // put back into those same two places, while pages 0 and 2 do not move.
    EXPECT_EQ(ids(), (QStringList{before[0], before[3], before[2], before[1]}));
    EXPECT_EQ(page()->id, before[2]) << "the current page stays current";
}

TEST_F(EditorPageRailTest, ReordersThatDoNotMatchTheListedPagesAreIgnored) {
    open(blankNotebook(3));
    const QStringList before = ids();
    // Without a filter all three pages are listed, so a valid order names each of them once. This
    // one has the right length but an unknown id, the next is too short, and the third repeats one
    // page and misses another, which a check of length and known ids alone would let through.
    EXPECT_FALSE(editor().reorderRailPages({before[2], before[0], QStringLiteral("unknown")}));
    EXPECT_FALSE(editor().reorderRailPages({before[2], before[0]}));
    EXPECT_FALSE(editor().reorderRailPages({before[2], before[2], before[0]}));
    EXPECT_EQ(ids(), before);
    EXPECT_TRUE(editor().reorderRailPages({before[2], before[0], before[1]}));
    EXPECT_EQ(ids(), (QStringList{before[2], before[0], before[1]}));
}

TEST_F(EditorPageRailTest, AFlagWithoutAColourCountsAsYellow) {
    open(blankNotebook(2));
    lastNote->pages[0]->bookmark = true;
    editor().setState([&] { editor().chromeState().setPageFlagFilter(0xFFC49B30); });
    EXPECT_EQ(editor().railListedIds(), QStringList{lastNote->pages[0]->id});
    // The page is still flagged, but not in this colour, so the list becomes empty and the rail
    // shows its text instead.
    editor().setState([&] { editor().chromeState().setPageFlagFilter(0xFFDF5656); });
    EXPECT_TRUE(editor().railListedIds().isEmpty());
    // Asks whether the text would show if the rail did, so the rail itself need not be on screen.
    EXPECT_TRUE(rail().emptyText()->isVisibleTo(&rail()));
    EXPECT_EQ(rail().emptyText()->text(), EditorScreenState::kRailEmptyFilter);
    // The filter button must keep working on an empty list, as it is the way back to the other
    // pages.
    EXPECT_TRUE(rail().filterButton()->isEnabled());
    // The index counts from zero and the label from one, so index 0 reads 1. The diamond marks a
    // flagged page.
    EXPECT_EQ(PageRail::tileLabel(0, true), u"1  ◆"_qs);
}

TEST_F(EditorPageRailTest, CtrlClickSelectsTilesAndTheToolbarCountsThem) {
    open(blankNotebook(3));
    editor().setState([&] { editor().chromeState().setRailOpen(true); });
    PageRail& r = rail();
    // Size and refresh come first, so that the tiles exist and have an area to click.
    r.resize(128, 700);
    r.refresh();
    for (int i : {0, 2}) {
        ReorderTile* tile = r.grid()->tile(lastNote->pages[i]->id);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    }
    EXPECT_EQ(editor().chromeState().railSelection(), (QSet<QString>{lastNote->pages[0]->id, lastNote->pages[2]->id}));
    // The toolbar takes over the new selection on a refresh.
    r.refresh();
    EXPECT_TRUE(r.selectionToolbar()->isVisibleTo(&r));
    EXPECT_EQ(r.findChild<QLabel*>(QStringLiteral("page-selection-count"))->text(), u"2ページ"_qs);
    // A plain click now toggles instead of jumping.
    QTest::mouseClick(r.grid()->tile(lastNote->pages[1]->id), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(editor().chromeState().railSelection().size(), 3);
    // The click on page 1 added it to the selection, 2 + 1 = 3, and did not turn to it.
    EXPECT_EQ(editor().document().index(), 0);
}

TEST_F(EditorPageRailTest, ALongPressPeeksAtThePageAloneAndATapOnItTurnsThere) {
    open(blankNotebook(3));
    PageRail& r = rail();
    ASSERT_TRUE(r.grid()->inputs().peek);
    // Calls the grid's input directly in place of a timed press. It returns the function that ends
    // the peek, and an empty one means that no peek was opened.
    const std::function<void()> close = r.grid()->inputs().peek(lastNote->pages[2]->id);
    ASSERT_TRUE(close);
    NotePeek* peek = NotePeek::current();
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(peek->currentPage(), 2);
    EXPECT_FALSE(peek->options().showActions);
    EXPECT_FALSE(peek->options().swipePages);
    EXPECT_EQ(peek->actionsContent(), nullptr);
    QTest::mouseClick(peek->inputLayer(), Qt::LeftButton);
    EXPECT_TRUE(peek->dismissing());
    // The tap starts the dismissal, and the page turn may follow later, so the index is polled.
    ASSERT_TRUE(testing_support::waitUntil([&] { return editor().document().index() == 2; }));
    // Ends the press after the tap has already dismissed the peek, so this call must cope with one
    // that is closing or gone.
    close();

    // No peek while busy.
    editor().setState([&] { editor().setBusy(true); });
    EXPECT_FALSE(r.grid()->inputs().peek(lastNote->pages[0]->id));
    editor().setState([&] { editor().setBusy(false); });
}

TEST_F(EditorPageRailTest, DeletingEverySelectedPageIsRefused) {
    open(blankNotebook(3));
    editor().setState([&] { editor().chromeState().setRailSelection(idSet()); });
    testing_support::waitFor(editor().selectedPageAction(QStringLiteral("delete")));
    // The request is refused as a whole, not trimmed so that one page remains.
    EXPECT_EQ(lastNote->pages.size(), 3);
    EXPECT_TRUE(notices().contains(EditorScreenState::kKeepOnePage));
}

TEST_F(EditorPageRailTest, SelectedPagesExportAsAZipOfNumberedImages) {
    open(blankNotebook(120));
    // Indexes 1, 9 and 119 are pages 2, 10 and 120, giving numbers of one, two and three digits.
    // Padded to three they become 002, 010 and 120. The set has no order, so the archive's page
    // order must come from the notebook.
    const QSet<QString> chosen{lastNote->pages[1]->id, lastNote->pages[9]->id, lastNote->pages[119]->id};
    editor().setState([&] { editor().chromeState().setRailSelection(chosen); });
    // The future is kept rather than waited for at once, so the rail can be examined while the
    // export is still running.
    QFuture<void> exporting = editor().selectedPageAction(QStringLiteral("png"));
    EXPECT_TRUE(editor().busy());
    rail().refresh();
    // An empty onPressed is how this button is switched off, so the callback is checked instead of
    // isEnabled.
    EXPECT_FALSE(rail().addButton()->options().onPressed) << "the add button is off while busy";
    EXPECT_FALSE(rail().selectionAction()->isEnabled());
    EXPECT_TRUE(rail().filterButton()->isEnabled());
    testing_support::waitFor(exporting, 60000);
    EXPECT_FALSE(editor().busy());

    QFile file(folder.filePath(QStringLiteral("Quillvane-pages.zip")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<doctest::ZipEntryRead> entries = doctest::readZipEntries(file.readAll());
    QStringList names;
    for (const doctest::ZipEntryRead& entry : entries) {
        names << entry.name;
        // The mask keeps the permission bits and drops the file type: the owner may read and
        // write, others may read.
        EXPECT_EQ(entry.mode & 0777, 0644u);
    }
    EXPECT_EQ(names, (QStringList{u"page-002.png"_qs, u"page-010.png"_qs, u"page-120.png"_qs}));
    EXPECT_EQ(editor().chromeState().railSelection(), chosen) << "the selection stays";
}

TEST_F(EditorPageRailTest, AFailedExportSaysSoAndClearsBusy) {
    open(blankNotebook(2));
    // Makes the save dialog answer with an error, so the export fails without a file being chosen.
    saveAnswer = QStringLiteral("!");
    editor().setState([&] { editor().chromeState().setRailSelection({lastNote->pages[0]->id}); });
    testing_support::waitFor(editor().selectedPageAction(QStringLiteral("png")), 30000);
    // Busy has to end on the error path too, and the notice tells the user why no file appeared.
    EXPECT_FALSE(editor().busy());
    EXPECT_TRUE(notices().contains(EditorScreenState::kPagesExportFailed));
}

}  // namespace
}  // namespace notes::testing
