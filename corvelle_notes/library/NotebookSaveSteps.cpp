/*
 * Loads a notebook held only as a summary before it is saved, then saves it, in coroutines that
 * turn a thrown exception into false.
 */
#include "library/NotebookSaveSteps.h"

#include "library/LibraryScreenState.h"
#include "model/Library.h"

namespace notes {

AsyncTask<bool> loadForSave(LibraryScreenState* state, NotebookPtr notebook) {
    if (!notebook->summaryOnly())
        co_return true;
    try {
        const QFuture<void> loading = state->library->ensureLoaded(notebook);
        co_await loading;
    } catch (...) {
        co_return false;
    }
    // A finished load is not proof enough: the notebook itself must no longer be a summary.
    co_return !notebook->summaryOnly();
}

AsyncTask<bool> saveQuietly(LibraryScreenState* state, NotebookPtr notebook) {
    try {
        const QFuture<bool> saving = state->library->save(notebook);
        co_return co_await saving;
    } catch (...) {
        co_return false;
    }
}

}  // namespace notes
