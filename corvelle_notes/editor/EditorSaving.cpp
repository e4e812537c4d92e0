// The saving family of the editor state, as far as the shared operations need it: the
// changed pages go to the save queue and are written through the library.

#include "editor/EditorScreenState.h"

#include "engine/Async.h"
#include "model/Library.h"

namespace notes {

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
