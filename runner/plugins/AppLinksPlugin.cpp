#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>

namespace quillvane {

// Calls this platform cannot serve are answered with "unavailable".
void RegisterAppLinksPlugin(engine::PluginRegistrar* registrar) {
    RegisterUnavailableChannel(registrar, engine::channels::kAppLinks, QCborMap{{"getInitialLink", QCborValue(nullptr)}, {"getLatestLink", QCborValue(nullptr)}});
}

}  // namespace quillvane
