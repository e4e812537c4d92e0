/*
 * Connects the library screen to the account, study, editor, settings and sync code through a set
 * of callbacks, so that the screen need not name those classes itself. The set is built on top of
 * the one already installed and then put in its place.
 */
#include "app/LibraryServicesSetup.h"

#include "engine/Futures.h"

#include "account/NotesAccount.h"
#include "app/AppearanceSettings.h"
#include "app/NotesExperimentsScreen.h"
#include "coach/NotesStudy.h"
#include "library/NotesSyncCard.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/NotesDesktopDocument.h"

namespace notes {

LibraryServices applicationLibraryServices() {
    // Starting from the installed set keeps the entries that are not assigned below; a fresh
    // LibraryServices would drop them.
    LibraryServices services = LibraryServices::installed();
    services.watchStudy = [] { NotesStudy::instance()->watch(); };
    services.refreshAvatar = [] { return NotesAccount::refreshAvatar(); };
    services.signedIn = [] {
        // The token is looked up on every call, so the answer follows a later sign-in or sign-out.
        // An empty token counts as signed out.
        const std::optional<QString>& token = NotesAccount::token();
        return token.has_value() && !token->isEmpty();
    };
    // Notebooks open in the editor workspace, or in the keyboard writing view for typing.
    services.editorPage = [](const std::shared_ptr<Library>& library, const NotebookPtr& notebook, int page,
                             bool keyboard) -> QWidget* {
        // Both conditions are needed: a keyboard request without desktop writing still opens the
        // workspace, at the same page.
        if (keyboard && notesDesktopWriting())
            return new NotesDesktopDocument(notebook, library, page);
        return new EditorWorkspace(notebook, library, page);
    };
    // The sidebar's "設定" and its brand mark.
    services.openSettings = [](QWidget* context, const std::shared_ptr<Library>& library) {
        (void)showAppearanceSettings(context, library);
    };
    // The library's "同期" choice "Google Drive".
    services.showDriveSync = [](QWidget* context, const std::shared_ptr<Library>& library) {
        engine::startDetached(showNotesDriveSync(context, library.get()));
    };
    services.openExperiments = [](QWidget* context) { NotesExperimentsScreen::open(context); };
    return services;
}

void installLibraryServices() { LibraryServices::install(applicationLibraryServices()); }

}  // namespace notes
