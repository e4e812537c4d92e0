/*
 * Records stroke list changes as splices and replays them in either direction. Undo walks the
 * splices backwards and swaps the roles of removed and inserted, so each index again refers to the
 * list it was recorded for. A replay is first simulated on list lengths alone by `fits`, and
 * strokes move only once all steps pass. Records hold clones and hand out clones, so neither side
 * can alter the other's strokes.
 */
#include "ink/InkHistory.h"

#include "model/FormatError.h"

#include <QHash>

namespace notes {

namespace {

QList<InkPtr> clones(const QList<InkPtr>& strokes) {
    QList<InkPtr> result;
    result.reserve(strokes.size());
    for (const InkPtr& ink : strokes)
        result.append(ink->copy());  // comment id kept, live id not carried
    return result;
}

[[noreturn]] void pageChanged() {
    throw StateError(QStringLiteral("History page changed"));
}

}  // namespace

InkSplice::InkSplice(qsizetype index, const QList<InkPtr>& removed, const QList<InkPtr>& inserted)
    : index(index), removed(clones(removed)), inserted(clones(inserted)) {}

InkHistory::InkHistory(QString pageId, bool undo)
    : InkHistory(std::move(pageId), undo, std::make_shared<QList<InkSplice>>()) {}

InkHistory::InkHistory(QString pageId, bool undo, std::shared_ptr<QList<InkSplice>> splices)
    : pageId_(std::move(pageId)), undo_(undo), splices_(std::move(splices)) {}

void InkHistory::record(qsizetype index, const QList<InkPtr>& removed, const QList<InkPtr>& inserted) {
    if (removed.isEmpty() && inserted.isEmpty())
        return;
    // The list is shared with copies of this record and with inverses made by `apply`, so they see
    // this splice too.
    splices_->append(InkSplice(index, removed, inserted));
}

namespace {

// Whether every splice, in the order of applying, replaces a range that lies within the
// stroke list as it will be at that step. Only the lengths matter for that.
bool fits(const QList<InkSplice>& splices, bool undo, qsizetype length) {
    // With 10 strokes, a splice at 4 that removes 1 and inserts 3 leaves 12. Its undo takes out 3,
    // puts back 1 and returns to 10.
    const qsizetype count = splices.size();
    for (qsizetype k = 0; k < count; ++k) {
        const InkSplice& splice = splices[undo ? count - 1 - k : k];
        const qsizetype out = undo ? splice.inserted.size() : splice.removed.size();
        const qsizetype in = undo ? splice.removed.size() : splice.inserted.size();
        // An index equal to the length is valid and means appending. The subtraction cannot go
        // negative, as the index was checked just before.
        if (splice.index < 0 || splice.index > length || out > length - splice.index)
            return false;
        length += in - out;
    }
    return true;
}

}  // namespace

InkHistory InkHistory::apply(NotePage& page) const {
    if (page.id != pageId_ || !fits(*splices_, undo_, page.ink.size()))
        pageChanged();
    const qsizetype count = splices_->size();
    for (qsizetype k = 0; k < count; ++k) {
        const InkSplice& splice = (*splices_)[undo_ ? count - 1 - k : k];
        const qsizetype out = undo_ ? splice.inserted.size() : splice.removed.size();
        page.ink.remove(splice.index, out);
        // The record keeps its own clones, because the same splices serve every later undo and
        // redo.
        const QList<InkPtr> fresh = clones(undo_ ? splice.removed : splice.inserted);
        for (qsizetype i = 0; i < fresh.size(); ++i)
            page.ink.insert(splice.index + i, fresh[i]);
    }
    return InkHistory(pageId_, !undo_, splices_);
}

QSet<QString> MultiPageInkHistory::pageIds() const {
    QSet<QString> ids;
    for (const InkHistory& entry : entries)
        ids.insert(entry.pageId());
    return ids;
}

MultiPageInkHistory MultiPageInkHistory::apply(const QList<NotePagePtr>& pages) const {
    QHash<QString, NotePage*> byId;
    // A later page with the same id replaces the earlier one in the map.
    for (const NotePagePtr& page : pages)
        byId.insert(page->id, page.get());

    // Check every entry against its page first, with the stroke counts each page will
    // have when its entry's turn comes (two entries may share a page).
    QHash<QString, qsizetype> lengths;
    // Runs in the same last-to-first order as the applying loop below, since each entry's lengths
    // depend on the entries applied before it.
    for (qsizetype k = entries.size() - 1; k >= 0; --k) {
        const InkHistory& entry = entries[k];
        NotePage* page = byId.value(entry.pageId());
        if (page == nullptr)
            continue;
        auto length = lengths.find(entry.pageId());
        if (length == lengths.end())
            length = lengths.insert(entry.pageId(), page->ink.size());
        if (!fits(entry.splices(), entry.undo(), *length))
            pageChanged();
        for (const InkSplice& splice : entry.splices())
            *length += entry.undo() ? splice.removed.size() - splice.inserted.size()
                                    : splice.inserted.size() - splice.removed.size();
    }

    MultiPageInkHistory inverse;
    // The inverses are appended in the order applied, so applying the result, again last to first,
    // reverses the steps properly: entries A, B run as B, A and their inverses as A, B.
    for (qsizetype k = entries.size() - 1; k >= 0; --k) {
        const InkHistory& entry = entries[k];
        if (NotePage* page = byId.value(entry.pageId()))
            inverse.entries.append(entry.apply(*page));
    }
    return inverse;
}

}  // namespace notes
