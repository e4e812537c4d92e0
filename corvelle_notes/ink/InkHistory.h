#pragma once

#include "model/Ink.h"
#include "model/NotePage.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

namespace notes {

// One change of a page's stroke list: at `index` (valid for the list as it was when the
// change was made) the strokes `removed` were taken out and `inserted` put in. Holds
// clones, never the page's own strokes, so later edits of those strokes do not reach it.
struct InkSplice {
    InkSplice(qsizetype index, const QList<InkPtr>& removed, const QList<InkPtr>& inserted);

    qsizetype index;
    QList<InkPtr> removed;
    QList<InkPtr> inserted;
};

// The ink undo record of one page: the splices made to its stroke list during one
// gesture (writing, erasing, scratch-out, hold-to-shape), in the order they were made.
// Applying it takes them back (undo true) or makes them again (undo false) and returns
// the inverse record, which shares the same list of splices.
class InkHistory {
public:
    explicit InkHistory(QString pageId, bool undo = true);

    const QString& pageId() const { return pageId_; }
    bool undo() const { return undo_; }
    const QList<InkSplice>& splices() const { return *splices_; }

    // Records one change at the moment it is made: clones of the removed and inserted
    // strokes. Nothing when both lists are empty.
    void record(qsizetype index, const QList<InkPtr>& removed, const QList<InkPtr>& inserted);
    bool isEmpty() const { return splices_->isEmpty(); }

    // Takes the splices back (last first) or makes them again (first first) on the page,
    // putting in fresh clones, and returns the inverse record. Fails with a StateError
    // "History page changed", leaving the page untouched, when the page has another id
    // or when a splice's range does not fit the stroke list as it would be at that step.
    InkHistory apply(NotePage& page) const;

private:
    InkHistory(QString pageId, bool undo, std::shared_ptr<QList<InkSplice>> splices);

    QString pageId_;
    bool undo_;
    std::shared_ptr<QList<InkSplice>> splices_;
};

// The ink undo record of one gesture across pages (a shape drawn over several pages):
// one record per page touched, undone and redone as one step.
class MultiPageInkHistory {
public:
    MultiPageInkHistory() = default;
    explicit MultiPageInkHistory(QList<InkHistory> entries) : entries(std::move(entries)) {}

    QList<InkHistory> entries;

    QSet<QString> pageIds() const;

    // Applies the entries from last to first to the pages with their ids (the last page
    // of an id wins); entries whose page is gone are skipped and left out of the result.
    // Returns the inverses in the order applied. Every entry is checked before any page
    // changes: a record that does not fit its page fails with "History page changed" and
    // no page is touched.
    MultiPageInkHistory apply(const QList<NotePagePtr>& pages) const;
};

}  // namespace notes
