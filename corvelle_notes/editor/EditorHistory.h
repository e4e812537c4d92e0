#pragma once

// The editor's undo and redo. EditorHistory is the one owner of the two lists, of the ink
// record a contact keeps open while it changes strokes (opened, a stroke added through it,
// closed or taken back on its page), of the limit, of the further pages a page-copy entry
// restores with its own page, and of the marks a gesture may take the lists back to (a
// double tap, a sticky-note tap, the first finger of a pinch). Nothing else keeps a copy of
// the lists. It changes only the pages it is handed.

#include "ink/InkHistory.h"
#include "model/Ink.h"
#include "model/NotePage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <variant>

namespace notes {

class DoubleTapAnchor;

// One entry of the undo and redo lists: a page copy, one page's ink splice record, or an
// ink record over several pages.
using EditorUndoEntry =
    std::variant<std::shared_ptr<NotePage>, std::shared_ptr<InkHistory>, std::shared_ptr<MultiPageInkHistory>>;

class EditorHistory {
public:
    static constexpr int kUndoLimit = 30;

    // The gestures that may give back the lists as they were when they began.
    enum class Mark {
        tap,         // the first tap of a possible double tap
        stickyTap,   // a pen-down on a sticky note that may open it for typing
        firstTouch,  // the first finger of a gesture that may become a pinch
        contact,     // the pointer-down of a contact on the page, which a cancel gives back
    };

    const QList<EditorUndoEntry>& undoEntries() const { return undo_; }
    const QList<EditorUndoEntry>& redoEntries() const { return redo_; }
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }

    // A new edit: the entry goes on the undo list (beyond the limit the oldest entries go),
    // the redo list empties, and the open ink record closes (the next stroke edit starts a
    // record of its own).
    void push(EditorUndoEntry entry);
    // Opens the ink record of a contact on the page and pushes it as a new edit.
    const std::shared_ptr<InkHistory>& openInkRecord(const QString& pageId);
    // The open ink record: the one a contact records its stroke changes in; none between
    // contacts.
    const std::shared_ptr<InkHistory>& inkRecord() const { return inkRecord_; }
    // Closes the open ink record and gives it back (none when none was open).
    std::shared_ptr<InkHistory> closeInkRecord();
    // Takes the record off the undo list when it is the newest entry there.
    void removeIfNewest(const std::shared_ptr<InkHistory>& record);
    // The stroke joins the end of the page's strokes, recorded in the open ink record when
    // one is open.
    void recordInk(NotePage& page, const InkPtr& ink);
    // Closes the open ink record and gives it back (none when none was open). With `cancel`
    // what it recorded is taken back on its page among `pages` (a page that is gone, or that
    // no longer fits the record, is left as it is); a cancelled or an empty record comes off
    // the undo list when it is the newest entry there.
    std::shared_ptr<InkHistory> finishInkRecord(bool cancel, const QList<NotePagePtr>& pages);
    // An entry taken off the undo list goes back on the page: an ink record is applied (one
    // that no longer fits leaves the page as it is), a page copy gives back its strokes. The
    // open ink record closes.
    void restoreEntry(const EditorUndoEntry& entry, NotePage& page);
    // What the taps of a double tap left on the page goes. For an ink anchor on this page,
    // every entry pushed since the tap mark is taken back on it, newest first, and both lists
    // are as they were at the mark; for a copy of this page, the copy's strokes come back and
    // the undo list is cut to its length at the anchor. Nothing for no anchor or another page.
    void restoreTap(const DoubleTapAnchor& tap, NotePage& page);
    // The newest undo entry, taken off the list; none when the list is empty.
    std::optional<EditorUndoEntry> takeNewest();
    // Empties both lists (undo steps belong to the page they were made on).
    void clear();

    // One step back (undo) or forward: the newest entry of the one list is applied to the
    // pages and its inverse goes on the other list. An entry whose page is gone, or that no
    // longer fits its page, is dropped and the step goes on with the one before it. The ids
    // of the pages changed, or none when no entry applied.
    std::optional<QSet<QString>> step(bool undo, QList<NotePagePtr>& pages);

    // Links a copy of a further page to a page-copy entry; the entry restores it with its
    // own page.
    void linkSnapshot(const NotePagePtr& entry, const NotePagePtr& pageCopy);
    // The pages linked to the entry (none when it has none).
    QHash<QString, NotePagePtr> linkedPagesOf(const NotePagePtr& entry);

    // Remembers both lists as they are now under the mark (replacing what it held).
    void setMark(Mark mark);
    bool hasMark(Mark mark) const { return marks_[index(mark)].has_value(); }
    void clearMark(Mark mark) { marks_[index(mark)].reset(); }
    // Both lists as they were at the mark; nothing when the mark is not set.
    void restoreMark(Mark mark);
    // The redo list as it was at the mark; nothing when the mark is not set.
    void restoreRedo(Mark mark);
    // Takes off the undo list, newest first, the entries pushed since the mark (those the
    // mark's undo list lacks); none when the mark is not set.
    QList<EditorUndoEntry> takeEntriesSince(Mark mark);
    // Drops the newest undo entries beyond `length`.
    void truncateUndo(qsizetype length);

    // Tests: the lists as given (the open record and the marks stay).
    void setEntriesForTesting(QList<EditorUndoEntry> undo, QList<EditorUndoEntry> redo);

private:
    struct Lists {
        QList<EditorUndoEntry> undo;
        QList<EditorUndoEntry> redo;
    };
    struct LinkedSnapshots {
        std::weak_ptr<NotePage> entry;  // held weakly: it goes when its entry goes
        QHash<QString, NotePagePtr> pages;
    };

    static constexpr size_t index(Mark mark) { return size_t(mark); }
    // Applies one entry and puts its inverse on `target`; the changed page ids, or none when
    // the entry was dropped.
    std::optional<QSet<QString>> apply(const EditorUndoEntry& entry, QList<NotePagePtr>& pages,
                                       QList<EditorUndoEntry>& target);

    QList<EditorUndoEntry> undo_;
    QList<EditorUndoEntry> redo_;
    std::shared_ptr<InkHistory> inkRecord_;
    QList<LinkedSnapshots> linkedSnapshots_;
    std::array<std::optional<Lists>, 4> marks_;
};

}  // namespace notes
