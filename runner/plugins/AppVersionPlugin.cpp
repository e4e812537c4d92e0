#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCoreApplication>

namespace quillvane {

// "version" answers the program's version, as the build set it (the project version).
void RegisterAppVersionPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(kAppVersionChannel), [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method != QLatin1String("version")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            reply(engine::MethodResult::success(QCoreApplication::applicationVersion()));
        });
}

}  // namespace quillvane
