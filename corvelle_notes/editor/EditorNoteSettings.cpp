// The note settings of the editor: what the header's note settings menu and the page
// action column ask for. Renaming and the paper are saved as a whole notebook; the paper
// change is one undo step, renaming none.

#include "editor/EditorScreenState.h"

#include "design/PaperSettingsSheet.h"
#include "editor/EditorDocument.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>

namespace notes {

// Runs one settings command, chosen by its string value, and returns a future that finishes when
// the command is over. Renaming and paper wait for a sheet's answer, change the note inside
// setState and then persist it. Since the editor may go away while a sheet is open, each
// continuation checks the guarded pointer before touching it. The future carries no outcome: a
// cancelled sheet and a completed change finish it alike.
QFuture<void> EditorScreenState::settings(const QString& value) {
    if (!mounted())
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    // Finishes the shared promise once the step ends, without reading the step's result, so a
    // failed save also completes the command.
    auto finishAfter = [done](QFuture<void> step) {
        engine::whenDone(step, [done](QFuture<void>) { done->finish(); });
    };
    if (value == QLatin1String("rename")) {
        engine::whenDone(renameNotebookSheet(this, note()->title),
                         [guard, done, finishAfter](QFuture<std::optional<QString>> answered) {
                             std::optional<QString> name;
                             // An answer that throws leaves the name empty and is then handled
                             // like a cancelled sheet.
                             try {
                                 name = engine::takeResult(answered);
                             } catch (...) {
                             }
                             const QString trimmed = name ? name->trimmed() : QString();
                             // A name of spaces only trims to nothing and leaves the title as it
                             // was.
                             if (!guard || !guard->mounted() || trimmed.isEmpty())
                                 return done->finish();
                             guard->setState([&] { guard->note()->title = trimmed; });
                             finishAfter(guard->persist(true));
                         });
        return done->future();
    }
    if (value == QLatin1String("paper-style")) {
        const NotePagePtr target = page();
        engine::whenDone(chooseNotebookPaper(this, target, note()->title),
                         [guard, target, done, finishAfter](QFuture<std::optional<NotebookPaperSelection>> answered) {
                             std::optional<NotebookPaperSelection> selection;
                             try {
                                 selection = engine::takeResult(answered);
                             } catch (...) {
                             }
                             // The search is for the page that was current when the sheet opened.
                             // If it has left the note meanwhile, the answer is dropped rather
                             // than applied to another page.
                             if (!guard || !guard->mounted() || !selection || !selection->page ||
                                 !guard->note()->pages.contains(target))
                                 return done->finish();
                             EditorScreenState& editor = *guard;
                             // The copy has to be taken before applyNotebookPaper changes the
                             // target in place, or the undo step would hold the new paper.
                             editor.checkpoint(target->copy(), false);
                             editor.saves().markDirty(target->id);
                             editor.setState([&] {
                                 applyNotebookPaper(*selection->page, *target);
                                 if (selection->name)
                                     editor.note()->title = *selection->name;
                             });
                             finishAfter(editor.persist(true));
                         });
        return done->future();
    }
    if (value == QLatin1String("duplicate") || value == QLatin1String("delete")) {
        finishAfter(document().pageMenu(value));
        return done->future();
    }
    if (value == QLatin1String("theme") && appSettingsSheet) {
        // The settings can change the look of everything: the editor is built again after.
        engine::whenDone(appSettingsSheet(this, screen_.library), [guard, done](QFuture<void>) {
            if (guard && guard->mounted())
                guard->setState();
            done->finish();
        });
        return done->future();
    }
    // An unknown value, or the theme command without a settings sheet set, finishes at once so
    // that a caller waiting on the future is not left hanging.
    done->finish();
    return done->future();
}

}  // namespace notes
