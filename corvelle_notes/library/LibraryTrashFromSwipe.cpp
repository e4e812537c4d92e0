// Swipe to trash: one notebook goes to the trash from its list row, and a snack bar offers
// to bring it back.

#include "library/LibraryScreenState.h"

#include "library/LibraryCloud.h"
#include "library/LibraryScreen.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesSnackBar.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPromise>

namespace notes {

namespace {

const QString kMovedToTrash = QStringLiteral("1冊をゴミ箱に移動しました");
const QString kUndo = QStringLiteral("元に戻す");
constexpr int kSnackBarMs = 1000;

}  // namespace

QFuture<bool> LibraryScreenState::trashFromSwipe(const NotebookPtr& notebook) {
    // Refuses at once with false, before anything is saved, while the screen is occupied or the
    // notebook is already deleted or purged. A hidden notebook can be trashed only while hidden
    // notes are unlocked.
    if (!notebook || busy || (icloud && icloud->syncing()) || selecting || !selection.isEmpty() ||
        notebook->deleted || notebook->purged || (notebook->hidden && !HiddenNotesAccess::instance().unlocked()))
        return engine::readyFuture(false);

    auto promise = engine::startedPromise<bool>();
    QFuture<bool> result = promise->future();
    const QPointer<LibraryScreenState> self(this);
    engine::whenDone(
        updateNoteMetadata(notebook, [](Notebook& changed) { changed.deleted = true; }, true), self,
        [this, self, notebook, promise](QFuture<bool> saved) {
            bool went = false;
            // A failed save arrives here as an exception and becomes false, so the caller sees a
            // plain refusal.
            try {
                went = engine::takeResult(saved);
            } catch (...) {
                went = false;
            }
            // An unmounted screen gets no snack bar, but the caller still learns below that the
            // notebook went.
            if (went && mounted()) {
                hideNotesSnackBars(screen());
                showNotesSnackBar(
                    screen(), kMovedToTrash, kSnackBarMs,
                    NotesSnackBarAction{kUndo,
                                        [self, notebook] {
                                            // Everything is tested again at the tap, since the
                                            // screen may be gone or the notebook restored, purged
                                            // or locked away in the meantime.
                                            if (!self || !self->mounted() || !notebook->deleted ||
                                                notebook->purged ||
                                                (notebook->hidden && !HiddenNotesAccess::instance().unlocked()))
                                                return;
                                            self->updateNoteMetadata(
                                                notebook, [](Notebook& changed) { changed.deleted = false; }, true);
                                        }},
                    true);
            }
            // Completes the returned future on both outcomes; until then the swiped row keeps
            // waiting.
            engine::finishWith(promise, went);
        });
    return result;
}

}  // namespace notes
