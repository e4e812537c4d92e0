// The open notebook's pages as the editor shows them, on the component alone (a small fake
// editor behind its view): the current page while another pane changes the pages, the ink
// record of a contact on it, the shared-page refresh that waits for a contact, and the
// background PDF's document and warm-up.

#include "editor/CrossPageContact.h"
#include "editor/DoubleTapAnchor.h"
#include "editor/EditorDocument.h"

#include "documents/PdfFakeEngine.h"
#include "documents/PdfPageWarmup.h"
#include "engine/Futures.h"
#include "model/NotePage.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

// An editor of `pages` blank pages behind the document: every change runs at once and is
// counted; contacts and the refresh's wait are switches of the test.
struct FakeEditor {
    explicit FakeEditor(int pages, int index = 0) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>();
        notebook = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
        EditorDocumentView view;
        view.context = [this] { return &context; };
        view.shown = [] { return true; };
        view.notebook = notebook;
        view.change = [this](const std::function<void()>& change) {
            if (change)
                change();
            ++changes;
        };
        view.contactPointer = &contact;
        view.refreshWaits = [this] { return contact.has_value(); };
        view.sharedPageRefreshed = [this](const NotePagePtr& current) { refreshed << current->id; };
        view.releasePdf = [this](PdfDocumentPtr document) {
            if (document)
                released << document;
        };
        view.history = &history;
        view.markDirty = [this](const QString& pageId) { dirty << pageId; };
        CrossPageContactView crossPageView;
        crossPageView.history = &history;
        crossPageView.notebook = [this] { return notebook; };
        crossPageView.closed = [this] { ++closed; };
        crossPage = std::make_unique<CrossPageContact>(std::move(crossPageView));
        view.crossPage = crossPage.get();
        view.finishText = [] {};
        view.resetForNewPage = [](bool) {};
        view.persist = [] { return engine::readyFuture(); };
        view.pageCreationSheet = [this](QWidget*, NotePagePtr) {
            ++sheets;
            return engine::readyFuture(std::optional<PageCreationResult>());
        };
        document = std::make_unique<EditorDocument>(std::move(view), index);
    }

    QString idAt(int i) const { return notebook->pages.at(i)->id; }

    QWidget context;
    NotebookPtr notebook;
    // The pointer of a contact on the page, while one is on.
    std::optional<qint64> contact;
    int changes = 0;
    QStringList refreshed;
    QList<PdfDocumentPtr> released;
    // The ink record's history, the pages marked changed, and the contact across pages that
    // files the records opened while it is under way, with how often it closed.
    EditorHistory history;
    QStringList dirty;
    std::unique_ptr<CrossPageContact> crossPage;
    int closed = 0;
    // How often the page creation sheet opened.
    int sheets = 0;
    std::unique_ptr<EditorDocument> document;
};

InkPtr stroke(double x) { return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 20, 30}}, 0xff000000, 2.0); }

TEST(EditorDocumentTest, TheCurrentPageStaysInRangeAndAContactKeepsThePageItStartedOn) {
    // What another pane does to the four pages while (or after) the contact began at index 1.
    enum class Change { none, insertBefore, deleteHeld, moveHeldToEnd };
    struct Case {
        const char* name;
        int index;
        bool contact;
        Change change;
        bool ownSwitch;  // the editor itself goes to index 2 during the contact
        int expectedOriginal;  // the original page shown (-1: the held page, no longer listed)
    };
    const QList<Case> cases{
        {"past the end", 7, false, Change::none, false, 3},
        {"before the start", -2, false, Change::none, false, 0},
        {"an insert under the contact", 1, true, Change::insertBefore, false, 1},
        {"a move under the contact", 1, true, Change::moveHeldToEnd, false, 1},
        {"a delete under the contact", 1, true, Change::deleteHeld, false, -1},
        {"an insert after the contact", 1, false, Change::insertBefore, false, 0},
        {"the editor's own switch is followed", 1, true, Change::none, true, 2},
    };
    for (const Case& c : cases) {
        FakeEditor fake(4, c.index);
        const QList<NotePagePtr> original = fake.notebook->pages;
        fake.contact = c.contact ? std::optional<qint64>(1) : std::nullopt;
        fake.document->holdContactPage();
        QList<NotePagePtr>& pages = fake.notebook->pages;
        if (c.change == Change::insertBefore)
            pages.insert(0, std::make_shared<NotePage>());
        else if (c.change == Change::deleteHeld)
            pages.removeAt(1);
        else if (c.change == Change::moveHeldToEnd)
            pages.move(1, 3);
        if (c.ownSwitch)
            fake.document->setIndex(2);
        const NotePagePtr expected = c.expectedOriginal < 0 ? original[1] : original[c.expectedOriginal];
        EXPECT_EQ(fake.document->page(), expected) << c.name;
    }

    FakeEditor fake(3);
    EXPECT_EQ(fake.document->pageIndexOf(fake.idAt(2)), 2);
    EXPECT_EQ(fake.document->pageIndexOf(QStringLiteral("missing")), -1);
}

TEST(EditorDocumentTest, AContactsInkRecordMarksTheCurrentPageTakesItsStrokeAndClosesOnce) {
    FakeEditor fake(3, 1);
    const NotePagePtr current = fake.notebook->pages[1];
    const InkPtr first = stroke(0);
    fake.document->checkpointInk();
    EXPECT_EQ(fake.dirty, QStringList{current->id});
    ASSERT_TRUE(fake.history.inkRecord());
    EXPECT_TRUE(fake.crossPage->crossPageRecords().isEmpty()) << "no contact across pages to file it";
    fake.document->addInk(first);
    fake.document->addInk(nullptr);
    EXPECT_EQ(current->ink, QList<InkPtr>{first});
    fake.document->finishInkCheckpoint();
    EXPECT_FALSE(fake.history.inkRecord());
    EXPECT_EQ(fake.closed, 0);
    EXPECT_EQ(fake.history.undoEntries().size(), 1);

    // A cancel takes the stroke back and leaves no step.
    fake.document->checkpointInk();
    fake.document->addInk(stroke(100));
    fake.document->finishInkCheckpoint(true);
    EXPECT_EQ(current->ink, QList<InkPtr>{first});
    EXPECT_EQ(fake.history.undoEntries().size(), 1);

    // The taps of a double tap on this page go.
    DoubleTapAnchor tap;
    fake.history.setMark(EditorHistory::Mark::tap);
    tap.anchorInk(current->id, int(fake.history.undoEntries().size()));
    fake.document->checkpointInk();
    fake.document->addInk(stroke(200));
    fake.document->finishInkCheckpoint();
    ASSERT_EQ(current->ink.size(), 2);
    fake.document->restoreTapInk(tap);
    EXPECT_EQ(current->ink, QList<InkPtr>{first});
    EXPECT_EQ(fake.history.undoEntries().size(), 1);

    // An entry taken off the list goes back on the current page.
    fake.document->restoreInkHistory(*fake.history.takeNewest());
    EXPECT_TRUE(current->ink.isEmpty());

    // A contact across pages under way files the record, and ends once with it.
    fake.crossPage->setCrossPagePointerForTesting(7);
    fake.document->checkpointInk();
    ASSERT_EQ(fake.crossPage->crossPageRecords().size(), 1);
    EXPECT_EQ(fake.crossPage->crossPageRecords().first(), fake.history.inkRecord());
    EXPECT_EQ(fake.crossPage->crossPageRecords().first()->pageId(), current->id);
    fake.document->addInk(stroke(300));
    fake.document->finishInkCheckpoint();
    EXPECT_EQ(fake.closed, 1);
    EXPECT_FALSE(fake.crossPage->open());
    fake.document->finishInkCheckpoint();
    EXPECT_EQ(fake.closed, 1) << "without an open record nothing closes";
    EXPECT_EQ(fake.history.undoEntries().size(), 1);
}

TEST(EditorDocumentTest, ACancelledRecordOfAPageAnotherPaneDeletedIsDroppedAndThePageLeftAlone) {
    FakeEditor fake(3, 1);
    fake.contact = 1;
    fake.crossPage->setCrossPagePointerForTesting(1);
    fake.document->holdContactPage();
    const NotePagePtr held = fake.document->page();
    fake.document->checkpointInk();
    fake.document->addInk(stroke(0));
    fake.notebook->pages.removeAt(1);
    ASSERT_EQ(fake.document->page(), held) << "the contact keeps its page";
    fake.document->finishInkCheckpoint(true);
    EXPECT_EQ(held->ink.size(), 1) << "the page is no longer the notebook's: nothing is taken back on it";
    EXPECT_TRUE(fake.history.undoEntries().isEmpty()) << "the record goes";
    EXPECT_FALSE(fake.history.inkRecord());
    EXPECT_EQ(fake.closed, 1);
}

TEST(EditorDocumentTest, ASharedRefreshWaitsForTheContactAndRunsOnceAfterIt) {
    FakeEditor fake(4, 1);
    fake.document->setVisitedPageId(fake.idAt(1));
    fake.contact = 1;
    fake.document->holdContactPage();
    fake.notebook->pages.move(1, 3);  // another pane moves the page the contact writes on

    fake.document->refreshSharedPage();
    EXPECT_TRUE(fake.document->sharedRefreshPending());
    EXPECT_EQ(fake.changes, 0) << "nothing changes under the contact";
    fake.document->settleAfterContact();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.refreshed.isEmpty()) << "the contact still lasts";

    fake.contact.reset();
    fake.document->settleAfterContact();
    fake.document->settleAfterContact();
    EXPECT_TRUE(fake.refreshed.isEmpty()) << "after the current event";
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.refreshed, QStringList{fake.idAt(3)}) << "posted once";
    EXPECT_FALSE(fake.document->sharedRefreshPending());
    EXPECT_EQ(fake.document->index(), 3);
    EXPECT_EQ(fake.document->page(), fake.notebook->pages[3]);
}

TEST(EditorDocumentTest, ARefreshFindsTheVisitedPageOrKeepsTheIndexInRange) {
    enum class Change { moveVisited, deleteVisitedAndAfter, unknownVisit };
    struct Case {
        const char* name;
        int index;
        Change change;
        int expectedIndex;
    };
    const QList<Case> cases{
        {"the visited page moved", 1, Change::moveVisited, 3},
        {"the visited page is gone", 3, Change::deleteVisitedAndAfter, 1},
        {"no page was visited", 2, Change::unknownVisit, 2},
    };
    for (const Case& c : cases) {
        FakeEditor fake(4, c.index);
        fake.document->setVisitedPageId(c.change == Change::unknownVisit ? QStringLiteral("none") : fake.idAt(c.index));
        QList<NotePagePtr>& pages = fake.notebook->pages;
        if (c.change == Change::moveVisited)
            pages.move(c.index, 3);
        else if (c.change == Change::deleteVisitedAndAfter)
            pages.remove(2, 2);
        fake.document->refreshSharedPage();
        EXPECT_EQ(fake.document->index(), c.expectedIndex) << c.name;
        EXPECT_EQ(fake.document->visitedPageId(), fake.idAt(c.expectedIndex)) << c.name;
        EXPECT_EQ(fake.refreshed, QStringList{fake.idAt(c.expectedIndex)}) << c.name;
        EXPECT_EQ(fake.changes, 1) << c.name;
    }
}

TEST(EditorDocumentTest, AnOpenedPdfIsShownWarmedUpAtTheCurrentPageAndEveryReplacedOneGoesBack) {
    FakeEditor fake(2, 1);
    fake.notebook->pages[1]->pdfPage = 3;
    const PdfDocumentPtr first = doctest::openCraftedDocument(4);
    const PdfDocumentPtr second = doctest::openCraftedDocument(4);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(fake.document->pdfDocument());
    EXPECT_FALSE(fake.document->pdfWarmup());

    fake.document->pdfOpened(first);
    EXPECT_EQ(fake.document->pdfDocument(), first);
    ASSERT_TRUE(fake.document->pdfWarmup());
    EXPECT_EQ(fake.document->pdfWarmup()->focus(), 3) << "the current page's PDF page";
    EXPECT_EQ(fake.changes, 1);
    fake.document->prioritizePdfPage(2);
    EXPECT_EQ(fake.document->pdfWarmup()->focus(), 2);

    // The same document again keeps it; another one sends the first back.
    const std::shared_ptr<PdfPageWarmup> firstWarmup = fake.document->pdfWarmup();
    fake.document->pdfOpened(first);
    EXPECT_TRUE(fake.released.isEmpty());
    EXPECT_TRUE(firstWarmup->isDisposed());
    fake.document->pdfOpened(second);
    EXPECT_EQ(fake.released, QList<PdfDocumentPtr>{first});
    EXPECT_EQ(fake.document->pdfDocument(), second);

    // Closing ends the warm-up and sends the shown document back.
    const std::shared_ptr<PdfPageWarmup> lastWarmup = fake.document->pdfWarmup();
    fake.document->closePdf();
    EXPECT_TRUE(lastWarmup->isDisposed());
    EXPECT_FALSE(fake.document->pdfDocument());
    EXPECT_FALSE(fake.document->pdfWarmup());
    EXPECT_EQ(fake.released, (QList<PdfDocumentPtr>{first, second}));
    fake.document->prioritizePdfPage(1);  // nothing to warm up: no effect
    EXPECT_FALSE(fake.document->pdfLoading());
}

TEST(EditorDocumentTest, ALongTaskHoldsTheDocumentUntilItEnds) {
    FakeEditor fake(2);
    EditorDocument& document = *fake.document;
    EXPECT_FALSE(document.busy());

    // While busy, no page is added and the creation sheet does not open.
    document.setBusy(true);
    EXPECT_TRUE(document.busy());
    document.addDefaultPage();
    (void)document.addPage();
    EXPECT_EQ(fake.notebook->pages.size(), 2);
    EXPECT_EQ(fake.sheets, 0);
    EXPECT_EQ(fake.changes, 0);

    // Once the task ends, both go on; a sheet closed without pages leaves it free.
    document.setBusy(false);
    document.addDefaultPage();
    EXPECT_EQ(fake.notebook->pages.size(), 3);
    EXPECT_EQ(document.index(), 1);
    (void)document.addPage();
    EXPECT_EQ(fake.sheets, 1);
    EXPECT_FALSE(document.busy());
}

}  // namespace
}  // namespace notes::testing
