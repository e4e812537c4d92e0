/*
 * Runs undo and redo as two stacks whose newest entry is last. An edit enters through push, which
 * empties the redo stack; step pops an entry, applies it to the pages and leaves its inverse on
 * the other stack, so one routine serves both directions. While an ink record is open it is the
 * same object as an entry pushed on the undo stack, so strokes recorded later appear in that entry
 * without another push. Marks hold copies of both lists, from which the restore methods go back.
 * Further pages of a page copy sit in a side table, found by the entry's identity.
 */
#include "editor/EditorHistory.h"

#include "editor/DoubleTapAnchor.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace notes {

namespace {

int indexOf(const QList<NotePagePtr>& pages, const QString& id) {
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i]->id == id)
            return int(i);
    return -1;
}

// Compares ownership rather than locked pointers: two pointers are equal when neither orders
// before the other, which means they share one control block. Two copies of the same page
// therefore stay distinct entries.
bool sameEntry(const std::weak_ptr<NotePage>& a, const NotePagePtr& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Applies an ink record to a page; a page that no longer matches the record is left as it
// is.
void applyIfItFits(InkHistory& record, NotePage& page) {
    try {
        record.apply(page);
    } catch (const std::exception&) {
    }
}

}  // namespace

void EditorHistory::push(EditorUndoEntry entry) {
    inkRecord_.reset();
    undo_.append(std::move(entry));
    // Counts after the append: with 30 entries already there, the 31st pushes out the oldest.
    while (undo_.size() > kUndoLimit)
        undo_.removeFirst();
    redo_.clear();
}

const std::shared_ptr<InkHistory>& EditorHistory::openInkRecord(const QString& pageId) {
    auto record = std::make_shared<InkHistory>(pageId, true);
    // The push has to come before the assignment below, because push resets inkRecord_ and would
    // close the record just opened.
    push(record);
    inkRecord_ = std::move(record);
    return inkRecord_;
}

std::shared_ptr<InkHistory> EditorHistory::closeInkRecord() { return std::exchange(inkRecord_, nullptr); }

void EditorHistory::removeIfNewest(const std::shared_ptr<InkHistory>& record) {
    if (undo_.isEmpty())
        return;
    // Compares the pointer, not the contents, so another record for the same page is left on the
    // list.
    const auto* last = std::get_if<std::shared_ptr<InkHistory>>(&undo_.last());
    if (last && *last == record)
        undo_.removeLast();
}

void EditorHistory::recordInk(NotePage& page, const InkPtr& ink) {
    // The size is read before the append, so it is the index the new stroke will take: on a page
    // with 5 strokes the record notes an insertion at 5 that removes nothing.
    if (inkRecord_)
        inkRecord_->record(page.ink.size(), {}, {ink});
    page.ink.append(ink);
}

std::shared_ptr<InkHistory> EditorHistory::finishInkRecord(bool cancel, const QList<NotePagePtr>& pages) {
    std::shared_ptr<InkHistory> record = closeInkRecord();
    if (!record)
        return record;
    if (cancel && !record->isEmpty()) {
        for (const NotePagePtr& each : pages) {
            if (each->id != record->pageId())
                continue;
            applyIfItFits(*record, *each);
            break;
        }
    }
    // An empty record would make an undo step that changes nothing, so it goes even without a
    // cancel.
    if (cancel || record->isEmpty())
        removeIfNewest(record);
    return record;
}

void EditorHistory::restoreEntry(const EditorUndoEntry& entry, NotePage& page) {
    if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
        applyIfItFits(**ink, page);
    } else if (const auto* snapshot = std::get_if<std::shared_ptr<NotePage>>(&entry)) {
        QList<InkPtr> strokes;
        // Each stroke is copied so that later changes to the page's strokes do not reach into the
        // snapshot.
        for (const InkPtr& each : (*snapshot)->ink)
            strokes.append(each->copy());
        page.ink = strokes;
    }
    closeInkRecord();
}

void EditorHistory::restoreTap(const DoubleTapAnchor& tap, NotePage& page) {
    if (!tap.tapAnchor())
        return;
    if (const auto* anchor = std::get_if<InkTapAnchor>(&*tap.tapAnchor())) {
        if (anchor->pageId != page.id)
            return;
        // Every entry the taps pushed since the anchor is taken back, newest first.
        for (const EditorUndoEntry& entry : takeEntriesSince(Mark::tap))
            restoreEntry(entry, page);
        // The loop above only shortened the undo list. The mark also brings back the redo entries
        // that push emptied and old undo entries that fell off at the limit.
        restoreMark(Mark::tap);
        return;
    }
    const NotePagePtr& copy = std::get<NotePagePtr>(*tap.tapAnchor());
    if (!copy || copy->id != page.id)
        return;
    page.ink = copy->ink;
    truncateUndo(tap.tapUndoLength());
}

std::optional<EditorUndoEntry> EditorHistory::takeNewest() {
    if (undo_.isEmpty())
        return std::nullopt;
    return undo_.takeLast();
}

void EditorHistory::clear() {
    undo_.clear();
    redo_.clear();
}

// The entry leaves the source list before it is tried, so a failing one is not met again. The
// inverse is appended to the target directly, since going through push would empty the redo list
// in the middle of a walk through it.
std::optional<QSet<QString>> EditorHistory::step(bool undo, QList<NotePagePtr>& pages) {
    QList<EditorUndoEntry>& source = undo ? undo_ : redo_;
    QList<EditorUndoEntry>& target = undo ? redo_ : undo_;
    while (!source.isEmpty())
        if (std::optional<QSet<QString>> changed = apply(source.takeLast(), pages, target))
            return changed;
    return std::nullopt;
}

std::optional<QSet<QString>> EditorHistory::apply(const EditorUndoEntry& entry, QList<NotePagePtr>& pages,
                                                  QList<EditorUndoEntry>& target) {
    try {
        if (const auto* multi = std::get_if<std::shared_ptr<MultiPageInkHistory>>(&entry)) {
            // Pages that are gone are left out; with none left the entry is dropped.
            auto inverse = std::make_shared<MultiPageInkHistory>((*multi)->apply(pages));
            if (inverse->entries.isEmpty())
                return std::nullopt;
            target.append(inverse);
            return inverse->pageIds();
        }
        if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
            const int found = indexOf(pages, (*ink)->pageId());
            if (found < 0)
                return std::nullopt;
            // The inverse is built before the append, so an exception from the record leaves the
            // target list as it was.
            target.append(std::make_shared<InkHistory>((*ink)->apply(*pages[found])));
            return QSet<QString>{(*ink)->pageId()};
        }
        const NotePagePtr snapshot = std::get<std::shared_ptr<NotePage>>(entry);
        const int found = indexOf(pages, snapshot->id);
        if (found < 0)
            return std::nullopt;
        QSet<QString> changed;
        // The present page is copied before anything is replaced; this copy becomes the inverse
        // entry.
        const NotePagePtr now = pages[found]->copy();
        // linkedPagesOf returns its hash by value, so linkSnapshot can change the table inside
        // this loop. Each linked page's present state is tied to the inverse, which lets the
        // opposite step restore the same set of pages.
        for (const NotePagePtr& linked : linkedPagesOf(snapshot)) {
            const int at = indexOf(pages, linked->id);
            if (at < 0)
                continue;
            linkSnapshot(now, pages[at]->copy());
            pages[at] = linked->copy();
            changed.insert(linked->id);
        }
        target.append(now);
        pages[found] = snapshot;
        changed.insert(snapshot->id);
        return changed;
    } catch (const std::exception&) {
        // The page no longer fits the record (the record leaves it untouched then).
        return std::nullopt;
    }
}

// Expired links are pruned first, which keeps the table from growing with entries that are gone. A
// second copy with the same page id replaces the first one for that entry.
void EditorHistory::linkSnapshot(const NotePagePtr& entry, const NotePagePtr& pageCopy) {
    linkedSnapshots_.removeIf([](const LinkedSnapshots& link) { return link.entry.expired(); });
    for (LinkedSnapshots& link : linkedSnapshots_)
        if (sameEntry(link.entry, entry)) {
            link.pages.insert(pageCopy->id, pageCopy);
            return;
        }
    linkedSnapshots_.append(LinkedSnapshots{entry, {{pageCopy->id, pageCopy}}});
}

QHash<QString, NotePagePtr> EditorHistory::linkedPagesOf(const NotePagePtr& entry) {
    linkedSnapshots_.removeIf([](const LinkedSnapshots& link) { return link.entry.expired(); });
    for (const LinkedSnapshots& link : std::as_const(linkedSnapshots_))
        if (sameEntry(link.entry, entry))
            return link.pages;
    return {};
}

void EditorHistory::setMark(Mark mark) { marks_[index(mark)] = Lists{undo_, redo_}; }

// The mark stays set, so the same state can be restored again until clearMark or another setMark.
void EditorHistory::restoreMark(Mark mark) {
    if (const std::optional<Lists>& lists = marks_[index(mark)]) {
        undo_ = lists->undo;
        redo_ = lists->redo;
    }
}

void EditorHistory::restoreRedo(Mark mark) {
    if (const std::optional<Lists>& lists = marks_[index(mark)])
        redo_ = lists->redo;
}

// Walks back until it meets an entry the mark also holds, compared by pointer. With A, B at the
// mark and A, B, C, D now, it returns D, C and leaves A, B.
QList<EditorUndoEntry> EditorHistory::takeEntriesSince(Mark mark) {
    QList<EditorUndoEntry> taken;
    const std::optional<Lists>& lists = marks_[index(mark)];
    if (!lists)
        return taken;
    while (!undo_.isEmpty() && !lists->undo.contains(undo_.last()))
        taken.append(undo_.takeLast());
    return taken;
}

void EditorHistory::truncateUndo(qsizetype length) {
    // A negative length counts as 0 and empties the list.
    while (undo_.size() > std::max<qsizetype>(length, 0))
        undo_.removeLast();
}

void EditorHistory::setEntriesForTesting(QList<EditorUndoEntry> undo, QList<EditorUndoEntry> redo) {
    undo_ = std::move(undo);
    redo_ = std::move(redo);
}

}  // namespace notes
