// The application library's entry points, called by the engine that loaded it.

#include "app/AppRoot.h"
#include "engine/Engine.h"
#include "engine/RootView.h"

extern "C" {

// Builds the application into the engine's view.
Q_DECL_EXPORT void corvelle_app_main() {
    engine::Engine* engine = engine::Engine::current();
    if (engine == nullptr || engine->view() == nullptr)
        return;
    engine->view()->setContent(new notes::AppRoot());
}

// Called by the engine before it goes away.
Q_DECL_EXPORT void corvelle_app_shutdown() {}

}  // extern "C"
