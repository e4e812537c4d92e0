#pragma once

// The lower-cased texts of one notebook that page search reads, laid out in one buffer.
//
// A search over a large library would otherwise go to every page's memo, search text and
// text boxes where they lie on the heap, and lower-case each page's text anew for every
// query. Here each page's text (memo, search text and the texts of its objects in order,
// joined by single spaces) is lowered once and stored in page order, each page followed
// by one space, with the offset at which each page starts; the title and the tags
// (joined by spaces) are lowered into a head of their own.
//
// The buffer keeps a shared copy of every string it was made from. A string whose data is
// shared is copied before it is changed, so a notebook string that still points at the
// data of the copy kept here holds the same text: update() compares data addresses and
// sizes only, and makes everything again when one of them, the page count or a page's
// object count differs. A summary-only record's page summaries are not changed in place
// (loading its content replaces them), so for such a record the page list is compared
// the same way, as a whole, and its pages are not visited. Used through
// Notebook::foldedPageTexts.

#include "model/NotePage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace notes {

class Notebook;

class FoldedPageTexts {
public:
    // Brings the texts up to date with the notebook.
    void update(const Notebook& notebook);

    const QString& head() const { return head_; }
    const QString& text() const { return text_; }
    qsizetype pageCount() const { return qsizetype(sources_.size()); }
    // Where a page's text starts in text(); pageStart(pageCount()) is the size of text().
    qsizetype pageStart(qsizetype page) const { return starts_[size_t(page)]; }
    // The starts of every page and the end, in page order.
    const qsizetype* pageStarts() const { return starts_.data(); }

    // Asks for the memory that update() and a search read first, in steps that depend on
    // each other's loads (Notebook::prefetchFoldedPageTexts; its step 0 asks for the
    // notebook's record): step 1 for the page list and the record of the kept texts
    // (kept: the notebook's, none before its first search), step 2 for the first page
    // records and the kept buffers.
    static void prefetch(const Notebook& notebook, const FoldedPageTexts* kept, int step);

    // How often the texts were made (for tests).
    qint64 buildCount() const { return builds_; }

private:
    struct Source {
        QString memo;
        QString searchText;
        qsizetype objects = 0;
    };

    bool current(const Notebook& notebook) const;
    bool pagesCurrent(const QList<NotePagePtr>& pages) const;
    void build(const Notebook& notebook);

    QString title_;
    QStringList tags_;
    bool summaryOnly_ = false;
    QList<NotePagePtr> summaryPages_;   // a summary-only record's page list
    std::vector<Source> sources_;       // one per page
    std::vector<QString> objectTexts_;  // the objects' texts of every page, in order
    QString head_;
    QString text_;
    std::vector<qsizetype> starts_;  // one per page and one past the last
    qint64 builds_ = 0;
};

}  // namespace notes
