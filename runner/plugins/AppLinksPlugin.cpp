#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include "engine/Engine.h"

namespace quillvane {

namespace {

// The link the program was started with: its first argument, if any.
QCborValue StartLink(engine::PluginRegistrar* registrar) {
    engine::Engine* engine = registrar->engine();
    if (engine == nullptr || engine->entrypointArguments().empty())
        return QCborValue(nullptr);
    return QString::fromStdString(engine->entrypointArguments().front());
}

}  // namespace

// "getInitialLink" and "getLatestLink" answer the start link (or null). The system hands
// this program no links while it runs, so the link stream (the application's channel
// "corvelle/app_links/events") stays silent.
void RegisterAppLinksPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kAppLinks),
        [registrar](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method == QLatin1String("getInitialLink") || call.method == QLatin1String("getLatestLink"))
                reply(engine::MethodResult::success(StartLink(registrar)));
            else
                reply(engine::MethodResult::notImplemented());
        });
}

}  // namespace quillvane
