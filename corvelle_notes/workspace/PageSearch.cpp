#include "workspace/PageSearch.h"

#include "model/Library.h"

#include <QRegularExpression>

namespace notes {

namespace {

bool holdsAll(const QStringList& terms, const QString& lowered) {
    for (const QString& term : terms)
        if (!lowered.contains(term))
            return false;
    return true;
}

// How far ahead the walk asks for a page's record and for its texts (read from the record).
constexpr qsizetype kPageAhead = 8;
constexpr qsizetype kTextsAhead = 4;

void prefetchPage(const NotePage* page) {
    __builtin_prefetch(&page->texts);
    __builtin_prefetch(&page->memo);
    __builtin_prefetch(&page->searchText);
}

void prefetchTexts(const NotePage* page) {
    __builtin_prefetch(page->memo.constData());
    __builtin_prefetch(page->searchText.constData());
    if (!page->texts.isEmpty())
        __builtin_prefetch(page->texts.constData());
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
    const QChar space(QLatin1Char(' '));
    QString text;
    for (const NotebookPtr& notebook : notebooks) {
        if (!notebook || !pageSearchListable(*notebook))
            continue;
        // The notebook's part of every page's text, lowered once.
        const QString head = (notebook->title + space + notebook->tags.join(space)).toLower();
        const QList<NotePagePtr>& pages = notebook->pages;
        for (qsizetype index = 0; index < pages.size(); ++index) {
            // The pages lie apart in memory: the ones a few steps ahead are asked for now,
            // so that a search over many notebooks costs per page what one over a few does.
            if (index + kPageAhead < pages.size())
                prefetchPage(pages[index + kPageAhead].get());
            if (index + kTextsAhead < pages.size())
                prefetchTexts(pages[index + kTextsAhead].get());
            const NotePage& page = *pages[index];
            // One buffer for every page: emptied without giving its memory back, and
            // lowered in place.
            text.resize(0);
            text += page.memo;
            text += space;
            text += page.searchText;
            for (const NoteTextPtr& object : page.texts) {
                text += space;
                text += object->text;
            }
            text = std::move(text).toLower();
            const QString& lowered = text;
            // No term holds white space, so none runs across the joins: a term is in the
            // page's text when it is in the notebook's part or the page's.
            bool all = true;
            for (const QString& term : terms) {
                if (!head.contains(term) && !lowered.contains(term)) {
                    all = false;
                    break;
                }
            }
            if (all)
                hits.append(PageSearchHit{notebook, int(index)});
        }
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
