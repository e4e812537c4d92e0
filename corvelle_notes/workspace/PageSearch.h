#pragma once

// Page search across notebooks: the terms of a query, the pages whose text holds every
// term, and the folders the search card lists (by title, or the children of an open
// folder). Pure: the notebooks and the catalogue are read, never changed, and no notebook
// is loaded (a summary-only notebook is searched through its page summaries, whose
// search text already joins the page's object and comment texts). The pages' texts are
// read lowered from the buffer each notebook keeps for the search (FoldedPageTexts),
// which is brought up to date with the notebook first.

#include "workspace/PageSearchHit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace notes {

class Library;

// The query trimmed, lower-cased and split at runs of white space; no empty terms.
QStringList pageSearchTerms(const QString& query);

// Every page, in notebook order and then page order, whose text (the notebook's title and
// tags, the page's memo, search text and object texts) holds every term. Hidden, trashed
// and purged notebooks are left out; no terms: no hits.
QList<PageSearchHit> searchPages(const QList<NotebookPtr>& notebooks, const QString& query);

// Whether a notebook may be listed at all (not hidden, not trashed, not purged).
bool pageSearchListable(const Notebook& notebook);

// What the search card lists: folder keys first, then page hits.
struct PageSearchResults {
    QStringList folders;
    QList<PageSearchHit> pages;
    bool empty() const { return folders.isEmpty() && pages.isEmpty(); }
};

// With a folder open, its subfolders and its notebooks at their first page, whatever the
// query; otherwise the folders whose title holds every term (at any depth) and the page
// hits.
PageSearchResults pageSearchResults(const QList<NotebookPtr>& notebooks, const Library* library,
                                    const QString& query, const std::optional<QString>& openFolder);

// Whether a folder's tile shows papers: it holds a listable notebook of the set, or a
// subfolder.
bool pageSearchFolderHoldsItems(const QList<NotebookPtr>& notebooks, const Library& library, const QString& key);

}  // namespace notes
