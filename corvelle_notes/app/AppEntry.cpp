// The application library's entry points, called by the engine that loaded it.

#include "app/AppClosing.h"
#include "app/AppRoot.h"
#include "app/NotesStartup.h"
#include "coach/NotesStudy.h"
#include "editor/WritingPausesGlass.h"
#include "engine/Engine.h"
#include "engine/RootView.h"

extern "C" {

// Builds the application into the engine's view: the empty root at once, the root view
// when the start-up steps have read what it needs.
Q_DECL_EXPORT void corvelle_app_main() {
    engine::Engine* engine = engine::Engine::current();
    if (engine == nullptr || engine->view() == nullptr)
        return;
    // The account session refuses to switch accounts while the study timer runs.
    notes::NotesStudy::installAccountGate();
    // Glass does not capture or blur what lies beneath it while the pen writes.
    notes::WritingPausesGlass::install();
    notes::installAppPieces();
    // Closing the window or quitting saves the open editors and lets the writes land.
    notes::installApplicationClosing();
    auto* root = new notes::AppRoot();
    engine->view()->setContent(root);
    notes::startNotes(root, engine->assetsPath());
}

// Called by the engine before it goes away.
Q_DECL_EXPORT void corvelle_app_shutdown() { notes::finishStartup(); }

}  // extern "C"
