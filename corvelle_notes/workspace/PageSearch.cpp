#include "workspace/PageSearch.h"

#include "model/FoldedPageTexts.h"
#include "model/Library.h"

#include <QRegularExpression>
#include <QStringMatcher>

#include <algorithm>
#include <vector>

namespace notes {

namespace {

bool holdsAll(const QStringList& terms, const QString& lowered) {
    for (const QString& term : terms)
        if (!lowered.contains(term))
            return false;
    return true;
}

// Clears every kept page whose text does not hold the term and answers how many are
// left. No term holds white space, so an occurrence never runs from one page's text
// into the next one's.
qsizetype keepHolding(const FoldedPageTexts& folded, const QStringMatcher& term, std::vector<char>& kept) {
    const QString& text = folded.text();
    const qsizetype count = folded.pageCount();
    const qsizetype* starts = folded.pageStarts();
    char* keep = kept.data();
    qsizetype left = 0;
    qsizetype page = 0;
    while (page < count) {
        if (!keep[page]) {
            ++page;
            continue;
        }
        const qsizetype at = term.indexIn(text, starts[page]);
        if (at < 0) {
            std::fill(keep + page, keep + count, 0);
            break;
        }
        // The page whose text holds the occurrence; those before it do not hold the term.
        const qsizetype holder = std::upper_bound(starts + page + 1, starts + count, at) - starts - 1;
        std::fill(keep + page, keep + holder, 0);
        if (keep[holder])
            ++left;
        page = holder + 1;
    }
    return left;
}

}  // namespace

QStringList pageSearchTerms(const QString& query) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return query.trimmed().toLower().split(space, Qt::SkipEmptyParts);
}

bool pageSearchListable(const Notebook& notebook) { return !notebook.hidden && !notebook.deleted && !notebook.purged; }

QList<PageSearchHit> searchPages(const QList<NotebookPtr>& notebooks, const QString& query) {
    QList<PageSearchHit> hits;
    const QStringList terms = pageSearchTerms(query);
    if (terms.isEmpty())
        return hits;
    std::vector<QStringMatcher> matchers;
    matchers.reserve(size_t(terms.size()));
    for (const QString& term : terms)
        matchers.emplace_back(term);
    std::vector<char> kept;
    const qsizetype total = notebooks.size();
    for (qsizetype at = 0; at < total; ++at) {
        // The notebooks lie apart in memory: what the next ones read is asked for ahead,
        // so that a search over many notebooks costs per page what one over a few does.
        for (int step = 0; step < 3; ++step)
            if (const qsizetype ahead = at + 3 - step; ahead < total && notebooks[ahead])
                notebooks[ahead]->prefetchFoldedPageTexts(step);
        const NotebookPtr& notebook = notebooks[at];
        if (!notebook || !pageSearchListable(*notebook))
            continue;
        // The title and tags are part of every page's text: a term found there holds for
        // every page, the others are looked for in the pages' texts.
        const FoldedPageTexts& folded = notebook->foldedPageTexts();
        const qsizetype count = folded.pageCount();
        kept.assign(size_t(count), 1);
        qsizetype left = count;
        for (qsizetype index = 0; index < terms.size() && left > 0; ++index)
            if (!folded.head().contains(terms[index]))
                left = keepHolding(folded, matchers[size_t(index)], kept);
        for (qsizetype page = 0; left > 0 && page < count; ++page)
            if (kept[size_t(page)])
                hits.append(PageSearchHit{notebook, int(page)});
    }
    return hits;
}

PageSearchResults pageSearchResults(const QList<NotebookPtr>& notebooks, const Library* library,
                                    const QString& query, const std::optional<QString>& openFolder) {
    PageSearchResults results;
    if (openFolder) {
        if (library)
            for (const QString& key : library->folders())
                if (library->parentOf(key) == *openFolder)
                    results.folders.append(key);
        for (const NotebookPtr& notebook : notebooks)
            if (notebook && pageSearchListable(*notebook) && notebook->folder == *openFolder)
                results.pages.append(PageSearchHit{notebook, 0});
        return results;
    }
    const QStringList terms = pageSearchTerms(query);
    if (terms.isEmpty())
        return results;
    if (library)
        for (const QString& key : library->folders())
            if (holdsAll(terms, library->folderTitle(key).toLower()))
                results.folders.append(key);
    results.pages = searchPages(notebooks, query);
    return results;
}

bool pageSearchFolderHoldsItems(const QList<NotebookPtr>& notebooks, const Library& library, const QString& key) {
    if (!library.childrenOf(key).isEmpty())
        return true;
    for (const NotebookPtr& notebook : notebooks)
        if (notebook && pageSearchListable(*notebook) && notebook->folder == key)
            return true;
    return false;
}

}  // namespace notes
