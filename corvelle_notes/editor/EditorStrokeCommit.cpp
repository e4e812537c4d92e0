// The stroke-capture family of the editor state: the ink undo record of a contact and the
// taps of a double tap.

#include "editor/EditorScreenState.h"

#include "ink/InkRenderBounds.h"

namespace notes {

// --- the ink undo record -------------------------------------------------------------------

void EditorScreenState::checkpointInk() {
    const NotePagePtr current = page();
    saves_.markDirty(current->id);
    const std::shared_ptr<InkHistory>& record = history_.openInkRecord(current->id);
    if (crossPage().crossPagePointer())
        crossPage().addCrossPageRecord(record);
}

void EditorScreenState::addInk(const InkPtr& ink) {
    if (!ink)
        return;
    // Computed once here; later hit tests start from the cached rectangle.
    (void)inkSampleBounds(ink);
    const NotePagePtr current = page();
    if (const std::shared_ptr<InkHistory>& record = history_.inkRecord())
        record->record(current->ink.size(), {}, {ink});
    current->ink.append(ink);
}

void EditorScreenState::finishInkCheckpoint(bool cancel) {
    const std::shared_ptr<InkHistory> record = history_.closeInkRecord();
    if (!record)
        return;
    if (cancel && !record->isEmpty()) {
        for (const NotePagePtr& each : std::as_const(screen_.notebook->pages)) {
            if (each->id != record->pageId())
                continue;
            try {
                record->apply(*each);
            } catch (const std::exception&) {
                // The page no longer matches the record: it is left as it is.
            }
            break;
        }
    }
    if (cancel || record->isEmpty())
        history_.removeIfNewest(record);
    finishCrossPageContact();
}

void EditorScreenState::restoreInkHistory(const EditorUndoEntry& entry) {
    const NotePagePtr current = page();
    if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
        try {
            (*ink)->apply(*current);
        } catch (const std::exception&) {
            // The page no longer matches the record: it is left as it is.
        }
    } else if (const auto* snapshot = std::get_if<std::shared_ptr<NotePage>>(&entry)) {
        QList<InkPtr> strokes;
        for (const InkPtr& each : (*snapshot)->ink)
            strokes.append(each->copy());
        current->ink = strokes;
    }
    history_.closeInkRecord();
}

// --- the taps of a double tap ----------------------------------------------------------------

void EditorScreenState::restoreTapInk() {
    const DoubleTapAnchor& tap = router_.doubleTap();
    if (!tap.tapAnchor())
        return;
    const NotePagePtr current = page();
    if (const auto* anchor = std::get_if<InkTapAnchor>(&*tap.tapAnchor())) {
        if (anchor->pageId != current->id)
            return;
        // Every entry the taps pushed since the anchor is taken back, newest first.
        for (const EditorUndoEntry& entry : history_.takeEntriesSince(EditorHistory::Mark::tap))
            restoreInkHistory(entry);
        history_.restoreMark(EditorHistory::Mark::tap);
        return;
    }
    const NotePagePtr& copy = std::get<NotePagePtr>(*tap.tapAnchor());
    if (!copy || copy->id != current->id)
        return;
    current->ink = copy->ink;
    history_.truncateUndo(tap.tapUndoLength());
}

}  // namespace notes
