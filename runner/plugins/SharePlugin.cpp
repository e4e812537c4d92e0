#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>

namespace quillvane {

// Calls this platform cannot serve are answered with "unavailable".
void RegisterSharePlugin(engine::PluginRegistrar* registrar) {
    RegisterUnavailableChannel(registrar, engine::channels::kShare, QCborMap());
}

}  // namespace quillvane
