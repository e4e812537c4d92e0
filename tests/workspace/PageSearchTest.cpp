#include "workspace/PageSearch.h"

#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::waitFor;

NotebookPtr notebook(const QString& title, int pages = 1, NotebookOptions options = {}) {
    for (int i = 0; i < pages; ++i)
        options.pages.append(std::make_shared<NotePage>());
    return std::make_shared<Notebook>(title, std::move(options));
}

QList<std::pair<QString, int>> listed(const QList<PageSearchHit>& hits) {
    QList<std::pair<QString, int>> out;
    for (const PageSearchHit& hit : hits)
        out.append({hit.notebook->title, hit.page});
    return out;
}

TEST(PageSearch, TermsAreTrimmedLoweredAndSplitAtRunsOfSpace) {
    EXPECT_EQ(pageSearchTerms(QStringLiteral("  AB  cd\t")), (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
    EXPECT_TRUE(pageSearchTerms(QStringLiteral("   \u3000 ")).isEmpty());
    EXPECT_TRUE(searchPages({notebook(QStringLiteral("x"))}, QStringLiteral("  ")).isEmpty());
}

TEST(PageSearch, EveryTermMustBeInThePagesText) {
    const NotebookPtr note = notebook(QStringLiteral("ノート"), 3);
    note->pages[0]->memo = QStringLiteral("xxABxx");
    note->pages[0]->texts.append(std::make_shared<NoteText>(QStringLiteral("box CD"), 0xFF000000u, 0, 0));
    note->pages[1]->memo = QStringLiteral("only ab here");
    note->pages[2]->searchText = QStringLiteral("recognised Ab and cD");
    EXPECT_EQ(listed(searchPages({note}, QStringLiteral("AB  cd"))),
              (QList<std::pair<QString, int>>{{QStringLiteral("ノート"), 0}, {QStringLiteral("ノート"), 2}}));
}

TEST(PageSearch, ATitleOrTagTermHitsEveryPageInOrderTheOpenNoteFirst) {
    const NotebookPtr open = notebook(QStringLiteral("理科 実験"), 2);
    const NotebookPtr tagged = notebook(QStringLiteral("別"), 2, {.tags = {QStringLiteral("実験")}});
    const NotebookPtr other = notebook(QStringLiteral("国語"), 1);
    const NotebookPtr hidden = notebook(QStringLiteral("実験 hidden"), 1, {.hidden = true});
    const NotebookPtr trashed = notebook(QStringLiteral("実験 trashed"), 1, {.deleted = true});
    const NotebookPtr purged = notebook(QStringLiteral("実験 purged"), 1, {.purged = true});
    EXPECT_EQ(listed(searchPages({open, tagged, other, hidden, trashed, purged}, QStringLiteral("実験"))),
              (QList<std::pair<QString, int>>{{QStringLiteral("理科 実験"), 0},
                                              {QStringLiteral("理科 実験"), 1},
                                              {QStringLiteral("別"), 0},
                                              {QStringLiteral("別"), 1}}));
}

TEST(PageSearch, ASummaryOnlyNotebookIsSearchedThroughItsPageSummaries) {
    const NotebookPtr full = notebook(QStringLiteral("full"), 1);
    full->pages[0]->texts.append(std::make_shared<NoteText>(QStringLiteral("光合成"), 0xFF000000u, 0, 0));
    boost::json::object summary = full->toJson();
    summary["_summary"] = true;
    // The summary's page carries the object texts in its search text, no objects.
    boost::json::object& page = summary["pages"].as_array()[0].as_object();
    page["texts"] = boost::json::array();
    page["searchText"] = " 光合成";
    const NotebookPtr summaryOnly = Notebook::fromJson(summary);
    ASSERT_TRUE(summaryOnly->summaryOnly());
    EXPECT_EQ(searchPages({summaryOnly}, QStringLiteral("光合成")).size(), 1);
    EXPECT_TRUE(summaryOnly->summaryOnly()) << "nothing was loaded";
}

class PageSearchFolders : public ::testing::Test {
protected:
    void SetUp() override {
        LocalStoreOptions options;
        const QString path = dir.path();
        options.supportFolder = [path] { return path; };
        library = std::make_unique<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
        waitFor(library->load());
        top = *waitFor(library->createFolderWithId(QStringLiteral("授業"), 0xFF85A99C, {}));
        middle = *waitFor(library->createFolderWithId(QStringLiteral("二年"), 0xFF85A99C, top));
        deep = *waitFor(library->createFolderWithId(QStringLiteral("数学の復習"), 0xFF85A99C, middle));
    }
    QTemporaryDir dir;
    std::unique_ptr<Library> library;
    QString top, middle, deep;
};

TEST_F(PageSearchFolders, AFolderMatchesByTitleAtAnyDepthAndNoneForAnEmptyQuery) {
    EXPECT_EQ(pageSearchResults({}, library.get(), QStringLiteral("数学"), std::nullopt).folders, QStringList{deep});
    EXPECT_TRUE(pageSearchResults({}, library.get(), QStringLiteral("  "), std::nullopt).empty());
}

TEST_F(PageSearchFolders, AnOpenFolderListsSubfoldersThenItsNotebooksAtPageOneWhateverTheQuery) {
    const NotebookPtr a = notebook(QStringLiteral("a"), 3, {.folder = top});
    const NotebookPtr b = notebook(QStringLiteral("b"), 2, {.folder = top});
    const NotebookPtr elsewhere = notebook(QStringLiteral("c"), 1, {.folder = middle});
    const NotebookPtr hidden = notebook(QStringLiteral("hidden"), 1, {.folder = top, .hidden = true});
    const NotebookPtr trashed = notebook(QStringLiteral("trashed"), 1, {.folder = top, .deleted = true});
    const NotebookPtr purged = notebook(QStringLiteral("purged"), 1, {.folder = top, .purged = true});
    const QList<NotebookPtr> set{a, hidden, elsewhere, trashed, purged, b};
    for (const QString& query : {QString(), QStringLiteral("zzz")}) {
        const PageSearchResults results = pageSearchResults(set, library.get(), query, top);
        EXPECT_EQ(results.folders, QStringList{middle});
        EXPECT_EQ(listed(results.pages),
                  (QList<std::pair<QString, int>>{{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}}));
    }
    EXPECT_TRUE(pageSearchFolderHoldsItems(set, *library, top));
    EXPECT_TRUE(pageSearchFolderHoldsItems(set, *library, middle));
    EXPECT_FALSE(pageSearchFolderHoldsItems(set, *library, deep));
    EXPECT_FALSE(pageSearchFolderHoldsItems({purged}, *library, deep));
}

}  // namespace
}  // namespace notes
