// The undo family of the editor state: undo entries (page copies with their linked pages,
// and ink splice records) and the step back and forward through them.

#include "editor/EditorScreenState.h"

#include "editor/EditorHandwritingQueue.h"
#include "ink/StickyInk.h"
#include "model/NoteText.h"

#include <exception>

namespace notes {

void EditorScreenState::checkpoint(NotePagePtr snapshot, bool prepareSticky) {
    // The next stroke edit starts a record of its own.
    inkRecord.reset();
    const NotePagePtr current = page();
    dirtyPageIds.insert(current->id);
    undoStack.append(snapshot ? std::move(snapshot) : current->copy());
    while (undoStack.size() > kUndoLimit)
        undoStack.removeFirst();
    redoStack.clear();
    if (prepareSticky)
        prepareSelectedStickyMove();
}

void EditorScreenState::prepareSelectedStickyMove() {
    const NotePagePtr current = page();
    for (const std::shared_ptr<NoteText>& object : std::as_const(selectedTexts))
        if (object->isStickyNote() && current->texts.contains(object))
            prepareStickyMove(*current, *object);
}

void EditorScreenState::linkSnapshot(const NotePagePtr& entry, const NotePagePtr& pageCopy) {
    linkedSnapshots.removeIf([](const LinkedSnapshots& link) { return link.entry.expired(); });
    for (LinkedSnapshots& link : linkedSnapshots)
        if (!link.entry.owner_before(entry) && !entry.owner_before(link.entry)) {
            link.pages.insert(pageCopy->id, pageCopy);
            return;
        }
    linkedSnapshots.append(LinkedSnapshots{entry, {{pageCopy->id, pageCopy}}});
}

QHash<QString, NotePagePtr> EditorScreenState::linkedPagesOf(const NotePagePtr& entry) {
    linkedSnapshots.removeIf([](const LinkedSnapshots& link) { return link.entry.expired(); });
    for (const LinkedSnapshots& link : std::as_const(linkedSnapshots))
        if (!link.entry.owner_before(entry) && !entry.owner_before(link.entry))
            return link.pages;
    return {};
}

bool EditorScreenState::applyHistoryEntry(const EditorUndoEntry& entry, QList<EditorUndoEntry>& target) {
    QList<NotePagePtr>& pages = screen_.notebook->pages;
    try {
        if (const auto* multi = std::get_if<std::shared_ptr<MultiPageInkHistory>>(&entry)) {
            // Pages that are gone are left out; with none left the entry is dropped.
            auto inverse = std::make_shared<MultiPageInkHistory>((*multi)->apply(pages));
            if (inverse->entries.isEmpty())
                return false;
            target.append(inverse);
            dirtyPageIds.unite(inverse->pageIds());
            return true;
        }
        if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
            const int found = pageIndexOf((*ink)->pageId());
            if (found < 0)
                return false;
            target.append(std::make_shared<InkHistory>((*ink)->apply(*pages[found])));
            dirtyPageIds.insert((*ink)->pageId());
            return true;
        }
        const NotePagePtr snapshot = std::get<std::shared_ptr<NotePage>>(entry);
        const int found = pageIndexOf(snapshot->id);
        if (found < 0)
            return false;
        const NotePagePtr now = pages[found]->copy();
        for (const NotePagePtr& linked : linkedPagesOf(snapshot)) {
            const int at = pageIndexOf(linked->id);
            if (at < 0)
                continue;
            linkSnapshot(now, pages[at]->copy());
            pages[at] = linked->copy();
            dirtyPageIds.insert(linked->id);
        }
        target.append(now);
        pages[found] = snapshot;
        dirtyPageIds.insert(snapshot->id);
        return true;
    } catch (const std::exception&) {
        // The page no longer fits the record (the record leaves it untouched then).
        return false;
    }
}

void EditorScreenState::history(bool undo) {
    if (contactPointer || crossPagePointer || zoomPanePointer || compassInk)
        return;
    finishInlineComment(false);
    leaveCommentPlacement();
    if (autoHandwriting)
        autoHandwriting->cancel();
    finishText();

    QList<EditorUndoEntry>& source = undo ? undoStack : redoStack;
    QList<EditorUndoEntry>& target = undo ? redoStack : undoStack;
    if (source.isEmpty())
        return;
    bool applied = false;
    setState([&] {
        // An entry whose page is gone (deleted here or in another pane) is dropped and the
        // step goes on with the one before it.
        while (!applied && !source.isEmpty())
            applied = applyHistoryEntry(source.takeLast(), target);
        if (!applied)
            return;
        selectedInk.clear();
        selectedTexts.clear();
        lassoPath.clear();
        selectionRect.reset();
    });
    if (!applied)
        return;
    dirtyPageIds.insert(page()->id);
    persist();
}

}  // namespace notes
