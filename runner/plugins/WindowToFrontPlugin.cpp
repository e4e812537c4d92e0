/*
 * Handles one method call that restores, raises and activates the top-level window holding the
 * engine's view.
 */
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QWidget>

namespace quillvane {

// "activate" brings the program's window to the front.
void RegisterWindowToFrontPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kWindowToFront),
        [registrar](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method != QLatin1String("activate")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            // Without a view there is nothing to raise, and the call still answers success.
            if (QWidget* view = registrar->view()) {
                QWidget* window = view->window();
                // Raising changes the stacking order but doesn't restore a minimized window, so
                // that comes first.
                if (window->isMinimized())
                    window->showNormal();
                window->raise();
                window->activateWindow();
            }
            reply(engine::MethodResult::success());
        });
}

}  // namespace quillvane
