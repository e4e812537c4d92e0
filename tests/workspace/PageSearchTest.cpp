/*
 * Checks page search against notebooks built in memory: how a query is cut into terms, which pages
 * those terms hit, in which order, and how folders join the results. Helpers reduce hits to titles
 * and zero-based page numbers so that whole result lists can be compared. Two table tests search,
 * change the same notebook and search again, because folded texts are kept between searches and
 * must not outlive a change. Only the folder tests need a Library, which they load from a
 * temporary directory.
 */
#include "workspace/PageSearch.h"

#include "model/FoldedPageTexts.h"
#include "model/Library.h"
#include "model/LibrarySummary.h"
#include "model/LocalStore.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace notes {
namespace {

using namespace Qt::StringLiterals;
using testing_support::waitFor;

// Adds blank pages to whatever options already carries, so text comes only from the title, the
// tags and what a test writes into the pages afterwards.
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
    // The ideographic space U+3000 counts as space too, so this query has no terms. A query
    // without terms hits nothing, although every page would trivially satisfy an empty list of
    // terms.
    EXPECT_TRUE(pageSearchTerms(QStringLiteral("   \u3000 ")).isEmpty());
    EXPECT_TRUE(searchPages({notebook(QStringLiteral("x"))}, QStringLiteral("  ")).isEmpty());
}

TEST(PageSearch, EveryTermMustBeInThePagesText) {
    // Page 0 matches with its terms in different places, ab in the memo and cd in a text object.
    // Page 1 lacks cd, and page 2 matches through searchText alone, so the hits are pages 0 and 2.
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
    // The last three titles contain the term as well, so only their hidden, deleted and purged
    // flags keep them out. Hits follow the order of the list handed in, which here begins with the
    // open note.
    EXPECT_EQ(listed(searchPages({open, tagged, other, hidden, trashed, purged}, QStringLiteral("実験"))),
              (QList<std::pair<QString, int>>{{QStringLiteral("理科 実験"), 0},
                                              {QStringLiteral("理科 実験"), 1},
                                              {QStringLiteral("別"), 0},
                                              {QStringLiteral("別"), 1}}));
}

TEST(PageSearch, ASummaryOnlyNotebookIsSearchedThroughItsPageSummaries) {
    const NotebookPtr full = notebook(QStringLiteral("full"), 1);
    full->pages[0]->texts.append(std::make_shared<NoteText>(QStringLiteral("光合成"), 0xFF000000u, 0, 0));
    // Turns the notebook's own JSON into a summary record: the flag is set, the page's text
    // objects are emptied and their text moves to searchText. A hit can then come only from
    // searchText.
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

QList<int> pagesHit(const QList<PageSearchHit>& hits) {
    QList<int> out;
    for (const PageSearchHit& hit : hits)
        out.append(hit.page);
    return out;
}

TEST(PageSearch, EachPageIsMatchedOnItsOwnText) {
    struct Case {
        const char* name;
        QStringList memos;
        QString query;
        QList<int> hits;
    };
    // In the first case the joined texts would read xxabcdxx, so a hit there would mean that page
    // borders are ignored. For the query "one two", the first term is on pages 0, 2 and 4 and the
    // second on 1, 2 and 3, which leaves page 2. U+0130 lowers to two code units, i and U+0307, so
    // four of them grow to eight and borders taken from the unlowered text would be off.
    const QList<Case> cases{
        {"a term never runs across two pages", {"xxab", "cdxx"}, "abcd", {}},
        {"the terms may come in any order", {"a b x", "a", "b", "b-a"}, "b a", {0, 3}},
        {"a later term skips pages an earlier one left out", {"one", "two", "one two", "two", "one"}, "one two", {2}},
        {"lowering that lengthens a text keeps the pages apart", {"\u0130\u0130\u0130\u0130", "x"}, "x", {1}},
        {"a lengthened lower case is found", {"x", "\u0130"}, "i\u0307", {1}},
    };
    for (const Case& c : cases) {
        const NotebookPtr note = notebook(QStringLiteral("ノート"), int(c.memos.size()));
        for (qsizetype i = 0; i < c.memos.size(); ++i)
            note->pages[i]->memo = c.memos[i];
        EXPECT_EQ(pagesHit(searchPages({note}, c.query)), c.hits) << c.name;
    }
}

// Each case searches once, changes the notebook in place and searches again: the
// second search sees the change.
TEST(PageSearch, AChangedTextIsFoundAndTheTextItReplacedNoLonger) {
    struct Case {
        const char* name;
        std::function<void(Notebook&)> change;
        QString query;
        QList<int> before;
        QList<int> after;
    };
    const auto box = [](const char* text) {
        return std::make_shared<NoteText>(QString::fromUtf8(text), 0xFF000000u, 0, 0);
    };
    // Page 0 starts with the memo alpha, a text object gamma and the search text delta; page 1 has
    // the memo other, and the tag is iota. Writing E over the first letter gives Elpha, which is
    // as long as before, so comparing lengths wouldn't reveal it. Removing page 0 moves other from
    // index 1 to 0.
    const QList<Case> cases{
        {"memo replaced", [](Notebook& n) { n.pages[0]->memo = u"beta"_s; }, "beta", {}, {0}},
        {"memo replaced, the old word", [](Notebook& n) { n.pages[0]->memo = u"beta"_s; }, "alpha", {0}, {}},
        {"memo lengthened in place", [](Notebook& n) { n.pages[0]->memo.append(u"zeta"_s); }, "alphazeta", {}, {0}},
        {"memo letter written in place", [](Notebook& n) { n.pages[0]->memo[0] = QLatin1Char('E'); }, "elpha", {}, {0}},
        {"search text set", [](Notebook& n) { n.pages[1]->searchText = u"Delta"_s; }, "delta", {0}, {0, 1}},
        {"object text lengthened in place", [](Notebook& n) { n.pages[0]->texts[0]->text.append(u"ray"_s); },
         "gammaray", {}, {0}},
        {"object text replaced", [](Notebook& n) { n.pages[0]->texts[0]->text = u"omega"_s; }, "gamma", {0}, {}},
        {"object added", [&](Notebook& n) { n.pages[1]->texts.append(box("GAMMA")); }, "gamma", {0}, {0, 1}},
        {"object removed", [](Notebook& n) { n.pages[0]->texts.clear(); }, "gamma", {0}, {}},
        {"page added",
         [](Notebook& n) { n.pages.append(std::make_shared<NotePage>(NotePageOptions{.memo = u"alpha"_s})); }, "alpha",
         {0}, {0, 2}},
        {"page removed", [](Notebook& n) { n.pages.removeFirst(); }, "other", {1}, {0}},
        {"title changed", [](Notebook& n) { n.title = u"Theta"_s; }, "theta", {}, {0, 1}},
        {"tag added", [](Notebook& n) { n.tags.append(u"kappa"_s); }, "kappa", {}, {0, 1}},
        {"tag renamed in place", [](Notebook& n) { n.tags[0].append(u"x"_s); }, "iotax", {}, {0, 1}},
    };
    for (const Case& c : cases) {
        const NotebookPtr note = notebook(QStringLiteral("ノート"), 2, {.tags = {QStringLiteral("iota")}});
        note->pages[0]->memo = QStringLiteral("alpha");
        note->pages[0]->texts.append(box("gamma"));
        note->pages[1]->memo = QStringLiteral("other");
        note->pages[0]->searchText = QStringLiteral("delta");
        // This search is needed for more than its result: it gives the notebook folded texts that
        // the change below then makes stale.
        EXPECT_EQ(pagesHit(searchPages({note}, c.query)), c.before) << c.name;
        c.change(*note);
        EXPECT_EQ(pagesHit(searchPages({note}, c.query)), c.after) << c.name;
    }
}

// The same for a summary-only record, whose page summaries change only as a whole.
TEST(PageSearch, ASummaryOnlyNotebookIsSearchedAnewWhenItsRecordChanges) {
    struct Case {
        const char* name;
        // Gets the summary that is searched and the full notebook it was made from; they are
        // separate objects, so a change to full stays unseen until it is adopted.
        std::function<void(Notebook& summary, Notebook& full)> change;
        QString query;
        QList<int> before;
        QList<int> after;
    };
    const QList<Case> cases{
        {"content loaded",
         [](Notebook& summary, Notebook& full) {
             full.pages[1]->memo = QStringLiteral("beta");
             summary.adoptContent(full);
         },
         "beta", {}, {1}},
        {"content loaded, the old word",
         [](Notebook& summary, Notebook& full) {
             full.pages[0]->memo = QStringLiteral("beta");
             summary.adoptContent(full);
         },
         "alpha", {0}, {}},
        {"page summary removed", [](Notebook& summary, Notebook&) { summary.pages.removeFirst(); }, "other", {1}, {0}},
        {"title changed", [](Notebook& summary, Notebook&) { summary.title = QStringLiteral("theta"); }, "theta", {},
         {0, 1}},
    };
    for (const Case& c : cases) {
        const NotebookPtr full = notebook(QStringLiteral("ノート"), 2);
        full->pages[0]->memo = QStringLiteral("alpha");
        full->pages[1]->memo = QStringLiteral("other");
        // The summary is built from full's JSON as it stands now, before the case changes full. It
        // still finds alpha on page 0 and other on page 1, so memo texts stay searchable in a
        // summary.
        const NotebookPtr summary = Notebook::fromJson(librarySummary(full->toJson()));
        ASSERT_TRUE(summary->summaryOnly());
        EXPECT_EQ(pagesHit(searchPages({summary}, c.query)), c.before) << c.name;
        c.change(*summary, *full);
        EXPECT_EQ(pagesHit(searchPages({summary}, c.query)), c.after) << c.name;
    }
}

TEST(PageSearch, TheFoldedTextsAreKeptUntilTheNotebookChanges) {
    const NotebookPtr note = notebook(QStringLiteral("ノート"), 3);
    const NotebookPtr other = notebook(QStringLiteral("ノート"), 1);
    // Three different queries, but the folded texts don't depend on the query, so they are built
    // once. Searching other in the same calls doesn't count, as each notebook keeps its own.
    for (const QString& query : {QStringLiteral("ノ"), QStringLiteral("ート"), QStringLiteral("x")})
        searchPages({note, other}, query);
    EXPECT_EQ(note->foldedPageTexts().buildCount(), 1);
    note->pages[2]->memo = QStringLiteral("x");
    EXPECT_EQ(pagesHit(searchPages({note}, QStringLiteral("x"))), QList<int>{2});
    EXPECT_EQ(note->foldedPageTexts().buildCount(), 2);
    // A notebook no longer handed over is no longer searched.
    EXPECT_EQ(searchPages({note, other}, QStringLiteral("ノート")).size(), 4);
    EXPECT_EQ(searchPages({note}, QStringLiteral("ノート")).size(), 3);
}

// Folders form a chain, top holding middle and middle holding deep, so tests can tell direct
// children from deeper ones.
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
    // No folder is open and no notebook is handed over, so the hit comes from the folder titles
    // alone; deep lies two levels below top.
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
    // The two wanted notebooks stand at the ends with the others between them, which shows that
    // filtering keeps their order. elsewhere is in middle and isn't listed, as only direct content
    // counts.
    const QList<NotebookPtr> set{a, hidden, elsewhere, trashed, purged, b};
    // zzz matches no title, so a listing that still filtered by the query would come out empty.
    for (const QString& query : {QString(), QStringLiteral("zzz")}) {
        const PageSearchResults results = pageSearchResults(set, library.get(), query, top);
        EXPECT_EQ(results.folders, QStringList{middle});
        EXPECT_EQ(listed(results.pages),
                  (QList<std::pair<QString, int>>{{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}}));
    }
    EXPECT_TRUE(pageSearchFolderHoldsItems(set, *library, top));
    // middle holds deep and the notebook elsewhere; deep has neither a subfolder nor a notebook.
    EXPECT_TRUE(pageSearchFolderHoldsItems(set, *library, middle));
    EXPECT_FALSE(pageSearchFolderHoldsItems(set, *library, deep));
    EXPECT_FALSE(pageSearchFolderHoldsItems({purged}, *library, deep));
}

}  // namespace
}  // namespace notes
