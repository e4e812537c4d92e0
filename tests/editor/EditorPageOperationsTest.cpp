// The page list's operations: adding, duplicating, deleting and moving pages, the pull
// past the last page, and an addition that fails.

#include "EditorInputFixture.h"

#include "design/NotebookPaperControls.h"
#include "editor/EditorDocument.h"

#include "engine/Futures.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QAbstractButton>
#include <QPointer>

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

// Drives page additions, copies, deletions, moves and the page size sheet through the editor's
// document and checks the page list that results. The fixture tests open a blank notebook, run an
// operation, in most cases wait for its future, then compare page ids, the current index and
// notices. Ids identify pages because positions shift as pages come and go. The creation sheet is
// a static hook that a test replaces before calling addPage. The last test needs no editor: it
// builds a document over a bare view and works the sheet's own widgets.
class EditorPageOperationsTest : public EditorInputFixture {
protected:
    // The hook outlives a test, and the lambdas put in it can capture that test's locals by
    // reference. Emptying it keeps a later test from calling into a finished one.
    void TearDown() override {
        EditorScreenState::pageCreationSheet = {};
        EditorInputFixture::TearDown();
    }
    // Equal ids collapse here, so a size below the page count means that two pages share an id.
    QSet<QString> idSet() const {
        const QStringList list = ids();
        return QSet<QString>(list.begin(), list.end());
    }
    // Follows page order and copies the ids, so a list taken before an operation still shows the
    // old order afterwards.
    QStringList ids() const {
        QStringList list;
        for (const NotePagePtr& page : lastNote->pages)
            list << page->id;
        return list;
    }
};

TEST_F(EditorPageOperationsTest, AddMakesADefaultSizedPageWithTheCurrentPapersRules) {
    NotebookPtr note = blankNotebook(1);
    NotePagePtr first = note->pages[0];
    // The size and the rules are both set to recognisable values, so the checks can tell what the
    // new page takes over: the paper, spacing and colour, but not the 600 by 900.
    first->width = 600;
    first->height = 900;
    first->paper = QStringLiteral("dots");
    first->ruleSpacing = 20;
    first->ruleColor = 0xFF112233;
    open(note);
    testing_support::waitFor(editor().document().pageMenu(QStringLiteral("add")));
    ASSERT_EQ(note->pages.size(), 2);
    const NotePagePtr added = note->pages[1];
    EXPECT_EQ(editor().document().index(), 1);
    EXPECT_EQ(QSizeF(added->width, added->height), QSizeF(800, 1132));
    EXPECT_EQ(added->paper, u"dots"_qs);
    EXPECT_EQ(added->ruleSpacing, 20);
    EXPECT_EQ(added->ruleColor, 0xFF112233u);
}

TEST_F(EditorPageOperationsTest, DuplicatingTwiceLeavesThreePagesWithThreeIds) {
    open(blankNotebook(1));
    // One stroke on the source page shows whether ink travels with a copy. After two duplications
    // the last page must still hold exactly one, neither lost nor doubled.
    page()->ink.append(std::make_shared<Ink>(QList<QPointF>{{10, 10}, {60, 80}}, 0xFF203040, 3.0));
    testing_support::waitFor(editor().document().pageMenu(QStringLiteral("duplicate")));
    // Nothing is waited for here, so the copy has to be in the list when the call returns.
    editor().document().duplicateCurrentPage();
    ASSERT_EQ(lastNote->pages.size(), 3);
    EXPECT_EQ(idSet().size(), 3);
    EXPECT_EQ(editor().document().index(), 2) << "the last copy is current";
    EXPECT_EQ(lastNote->pages[2]->ink.size(), 1);
}

TEST_F(EditorPageOperationsTest, DeletingKeepsTheNextPageAndNeverTheLastOne) {
    open(blankNotebook(3));
    editor().changePage(1);
    // Taken before the deletion, because this page then slides from index 2 to index 1.
    const QString next = lastNote->pages[2]->id;
    testing_support::waitFor(editor().document().removeNotebookPages({lastNote->pages[1]->id}));
    EXPECT_EQ(lastNote->pages.size(), 2);
    EXPECT_EQ(page()->id, next) << "the page that followed becomes current";

    // Every page, or no known page: nothing.
    testing_support::waitFor(editor().document().removeNotebookPages(idSet()));
    testing_support::waitFor(editor().document().removeNotebookPages({QStringLiteral("unknown")}));
    // Neither request is carried out in part: asking for both remaining pages does not remove one
    // of them and keep the other.
    EXPECT_EQ(lastNote->pages.size(), 2);

    // Two pages are left, so this removal succeeds and leaves one. The menu's delete then meets
    // the last page, which stays, and the user gets a notice instead.
    testing_support::waitFor(editor().document().removeNotebookPages({lastNote->pages[0]->id}));
    testing_support::waitFor(editor().document().pageMenu(QStringLiteral("delete")));
    EXPECT_EQ(lastNote->pages.size(), 1);
    EXPECT_TRUE(notices().contains(EditorDocument::kLastPage));
}

TEST_F(EditorPageOperationsTest, PreviousMovesTheCurrentPageOnePlaceEarlier) {
    open(blankNotebook(3));
    const QStringList before = ids();
    testing_support::waitFor(editor().document().pageMenu(QStringLiteral("previous")));
    EXPECT_EQ(ids(), before) << "nothing on the first page";
    editor().changePage(2);
    testing_support::waitFor(editor().document().pageMenu(QStringLiteral("previous")));
    // With the last of three pages current, one step swaps it with its neighbour: 0, 1, 2 becomes
    // 0, 2, 1. The moved page stays current at its new index.
    EXPECT_EQ(ids(), (QStringList{before[0], before[2], before[1]}));
    EXPECT_EQ(page()->id, before[2]);
}

TEST_F(EditorPageOperationsTest, ThePullAddsAPageOfTheFirstPlainPagesSize) {
    NotebookPtr note = blankNotebook(2);
    note->pages[0]->pdfPage = 1;
    note->pages[1]->width = 500;
    note->pages[1]->height = 700;
    note->pdf.reset();
    note->pages[0]->pdfPage.reset();
    // Page 0 has no PDF page at this point, so the picture alone keeps it from counting as plain.
    // The size must then come from page 1, 500 by 700.
    note->pages[0]->image = QByteArray("picture");
    open(note);
    editor().document().addDefaultPage();
    ASSERT_EQ(note->pages.size(), 3);
    EXPECT_EQ(editor().document().index(), 1);
    EXPECT_EQ(QSizeF(page()->width, page()->height), QSizeF(500, 700));
    // A page added this way must not leave a step in the undo history.
    EXPECT_TRUE(editor().undoHistory().undoEntries().isEmpty());
}

TEST_F(EditorPageOperationsTest, AnAdditionThatCannotCompleteKeepsEveryPage) {
    open(blankNotebook(2));
    const QStringList before = ids();
    int asked = 0;
    EditorScreenState::pageCreationSheet = [&](QWidget*, NotePagePtr anchor) {
        ++asked;
        EXPECT_EQ(anchor, lastNote->pages[0]);
        PageCreationResult result;
        // The page refers to PDF page 1 while the bytes are no PDF, so the failure comes after the
        // sheet has given a complete answer.
        result.pages = {std::make_shared<NotePage>(NotePageOptions{.pdfPage = 1})};
        result.pdf = QByteArray("this is not a PDF");
        return engine::readyFuture(std::optional<PageCreationResult>(result));
    };
    testing_support::waitFor(editor().document().addPage(), 30000);
    // Without this count the test would also pass if the sheet were never asked, since the pages
    // would be unchanged then too.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ids(), before);
    // The failing path has to release the busy state as well, or the editor would stay blocked.
    EXPECT_FALSE(editor().busy());
    EXPECT_TRUE(notices().contains(EditorDocument::kAddFailed));

    // A sheet closed without creating changes nothing.
    EditorScreenState::pageCreationSheet = [](QWidget*, NotePagePtr) {
        // An empty optional means no answer was given, which differs from a result that holds
        // pages.
        return engine::readyFuture(std::optional<PageCreationResult>());
    };
    testing_support::waitFor(editor().document().addPage());
    EXPECT_EQ(ids(), before);
    EXPECT_FALSE(editor().busy());
}

TEST_F(EditorPageOperationsTest, CreatedPagesGoInAfterTheAnchorAndTheFirstBecomesCurrent) {
    open(blankNotebook(2));
    // Built outside the hook so that the new ids are known before the pages go in. The lambda
    // refers to it, so it must live until addPage has finished.
    PageCreationResult result;
    result.pages = {std::make_shared<NotePage>(), std::make_shared<NotePage>()};
    const QString firstNew = result.pages[0]->id;
    EditorScreenState::pageCreationSheet = [&](QWidget*, NotePagePtr) {
        return engine::readyFuture(std::optional<PageCreationResult>(result));
    };
    testing_support::waitFor(editor().document().addPage());
    // Two pages plus two created ones. The anchor keeps index 0, so the first new page is expected
    // at index 1.
    ASSERT_EQ(lastNote->pages.size(), 4);
    EXPECT_EQ(lastNote->pages[1]->id, firstNew);
    EXPECT_EQ(page()->id, firstNew);
    EXPECT_FALSE(editor().busy());
}

TEST(EditorPageSize, TheSheetAnswersThePickedSizeOrNothing) {
    QWidget window;
    window.resize(1000, 800);
    auto* navigator = new series::SeriesNavigator(&window);
    navigator->setGeometry(window.rect());
    // Turns null by itself if the route's widget is destroyed, so the view's context never returns
    // a dangling pointer.
    QPointer<QWidget> screen;
    auto* route = new series::SeriesPageRoute([&](series::SeriesRoute&) {
        screen = new QWidget;
        return screen.data();
    });
    route->settings().transitionMs = 0;
    navigator->push(route);
    window.show();
    // The screen exists once the route's builder has run, and the document needs it as context for
    // the sheet.
    ASSERT_TRUE(testing_support::waitUntil([&] { return screen != nullptr; }));
    EditorDocumentView view;
    view.context = [&] { return screen.data(); };
    EditorDocument document(view);
    QSet<QWidget*> seen;
    const auto sheet = [&] {  // the newly shown sheet (a closed one may still be going away)
        QWidget* found = nullptr;
        // Polls until a visible sheet turns up that was not handed out before. A timeout is
        // recorded as a failure and null is returned.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            for (QWidget* candidate : window.findChildren<QWidget*>(QStringLiteral("page-size-sheet")))
                if (candidate->isVisible() && !seen.contains(candidate))
                    found = candidate;
            return found != nullptr;
        }));
        seen.insert(found);
        return found;
    };

    // A5 turned landscape: both fields follow, "追加" answers the page's width and height.
    QFuture<std::optional<QSizeF>> asked = document.choosePageSize();
    // The future is still pending here. It can finish only after a button is clicked, so the sheet
    // is worked first and the future waited for last.
    QWidget* shown = sheet();
    ASSERT_TRUE(shown);
    auto* picker = shown->findChild<PaperDimensionsPicker*>(QStringLiteral("page-size-picker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sizePicker()->field()->objectName(), u"paper-size-A4"_qs) << "the default size";
    picker->sizePicker()->field()->choose(u"A5"_qs);
    picker->orientationPicker()->field()->choose(true);
    // The field is fetched again on each poll, so the check also holds if choosing a size replaces
    // the widget.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return picker->sizePicker()->field()->objectName() == u"paper-size-A5"_qs; }));
    shown->findChild<QAbstractButton*>(QStringLiteral("page-size-add"))->click();
    // Landscape makes the width the longer side: 800 by 566, where 566 is half the 1132 height of
    // a default page.
    EXPECT_EQ(testing_support::waitFor(asked), std::optional<QSizeF>(QSizeF(800, 566)));

    // "キャンセル": nothing.
    asked = document.choosePageSize();
    sheet()->findChild<QAbstractButton*>(QStringLiteral("page-size-cancel"))->click();
    EXPECT_EQ(testing_support::waitFor(asked), std::nullopt);

    // No window to show it in: nothing, at once.
    view.context = [] { return static_cast<QWidget*>(nullptr); };
    EXPECT_EQ(testing_support::waitFor(EditorDocument(view).choosePageSize()), std::nullopt);
}

}  // namespace
}  // namespace notes::testing
