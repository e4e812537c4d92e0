// The saving family of the editor state, as far as the shared operations need it: the
// changed pages go to the save queue and are written through the library.

#include "editor/EditorScreenState.h"

#include "engine/Async.h"
#include "model/Library.h"

namespace notes {

namespace {

constexpr int kUndoLimit = 30;

}  // namespace

void EditorScreenState::checkpoint(NotePagePtr snapshot) {
    const NotePagePtr current = page();
    dirtyPageIds.insert(current->id);
    undoStack.append(snapshot ? std::move(snapshot) : current->copy());
    while (undoStack.size() > kUndoLimit)
        undoStack.removeFirst();
    redoStack.clear();
}

// One step back or forward: the entry is applied and its inverse goes to the other list.
void EditorScreenState::history(bool undo) {
    QList<EditorUndoEntry>& from = undo ? undoStack : redoStack;
    QList<EditorUndoEntry>& to = undo ? redoStack : undoStack;
    // Nothing while a contact writes: the entry it recorded is still open.
    if (contactPointer || crossPagePointer || zoomPanePointer || compassInk)
        return;
    if (from.isEmpty() || busy)
        return;
    const EditorUndoEntry entry = from.takeLast();
    QList<NotePagePtr>& pages = screen_.notebook->pages;
    std::optional<EditorUndoEntry> inverse;
    QSet<QString> touched;
    try {
        if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
            const int found = pageIndexOf((*ink)->pageId());
            if (found < 0)
                return;
            inverse = std::make_shared<InkHistory>((*ink)->apply(*pages[found]));
            touched.insert((*ink)->pageId());
        } else if (const auto* multi = std::get_if<std::shared_ptr<MultiPageInkHistory>>(&entry)) {
            inverse = std::make_shared<MultiPageInkHistory>((*multi)->apply(pages));
            touched = (*multi)->pageIds();
        } else if (const auto* snapshot = std::get_if<std::shared_ptr<NotePage>>(&entry)) {
            const int found = pageIndexOf((*snapshot)->id);
            if (found < 0)
                return;
            inverse = pages[found];
            pages[found] = *snapshot;
            touched.insert((*snapshot)->id);
        }
    } catch (const std::exception&) {
        // The page no longer fits the record: the entry is dropped, nothing changed.
        return;
    }
    if (!inverse)
        return;
    to.append(*inverse);
    setState([&] {
        dirtyPageIds.unite(touched);
        selectedInk.clear();
        selectedTexts.clear();
        lassoPath.clear();
        selectionRect.reset();
    });
    persist();
}

void EditorScreenState::persist(bool force, bool compact) {
    Q_UNUSED(compact);
    saveQueue.unite(dirtyPageIds);
    dirtyPageIds.clear();
    if (saveQueue.isEmpty())
        return;
    allSaved = false;
    // With auto-save off the pages wait for a forced save.
    if (!screen_.library || (!screen_.notebook->autoSave && !force))
        return;
    const QSet<QString> ids = std::exchange(saveQueue, {});
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(screen_.library->savePages(screen_.notebook, ids), guard, [guard, ids](QFuture<bool> done) {
        if (!guard->mounted())
            return;
        const bool saved = done.isFinished() && !done.isCanceled() && done.resultCount() > 0 && done.result();
        if (!saved) {
            // The pages are written again by the next save.
            guard->saveQueue.unite(ids);
            guard->notice(guard->screen_.library->error().value_or(Library::kSaveFailed));
            return;
        }
        if (guard->saveQueue.isEmpty() && guard->dirtyPageIds.isEmpty())
            guard->setState([&] { guard->allSaved = true; });
    });
}

}  // namespace notes
