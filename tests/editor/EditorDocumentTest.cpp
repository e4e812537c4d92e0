// The open notebook's pages as the editor shows them, on the component alone (a small fake
// editor behind its view): the current page while another pane changes the pages, the
// shared-page refresh that waits for a contact, and the background PDF's document and
// warm-up.

#include "editor/EditorDocument.h"

#include "documents/PdfFakeEngine.h"
#include "documents/PdfPageWarmup.h"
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
        view.notebook = [this] { return notebook; };
        view.change = [this](const std::function<void()>& change) {
            if (change)
                change();
            ++changes;
        };
        view.contactActive = [this] { return contact; };
        view.refreshWaits = [this] { return contact; };
        view.sharedPageRefreshed = [this](const NotePagePtr& current) { refreshed << current->id; };
        view.releasePdf = [this](PdfDocumentPtr document) {
            if (document)
                released << document;
        };
        document = std::make_unique<EditorDocument>(std::move(view), index);
    }

    QString idAt(int i) const { return notebook->pages.at(i)->id; }

    QWidget context;
    NotebookPtr notebook;
    bool contact = false;
    int changes = 0;
    QStringList refreshed;
    QList<PdfDocumentPtr> released;
    std::unique_ptr<EditorDocument> document;
};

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
        fake.contact = c.contact;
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

TEST(EditorDocumentTest, ASharedRefreshWaitsForTheContactAndRunsOnceAfterIt) {
    FakeEditor fake(4, 1);
    fake.document->setVisitedPageId(fake.idAt(1));
    fake.contact = true;
    fake.document->holdContactPage();
    fake.notebook->pages.move(1, 3);  // another pane moves the page the contact writes on

    fake.document->refreshSharedPage();
    EXPECT_TRUE(fake.document->sharedRefreshPending());
    EXPECT_EQ(fake.changes, 0) << "nothing changes under the contact";
    fake.document->settleAfterContact();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.refreshed.isEmpty()) << "the contact still lasts";

    fake.contact = false;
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

}  // namespace
}  // namespace notes::testing
