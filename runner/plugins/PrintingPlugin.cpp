#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>

namespace quillvane {

// Calls this platform cannot serve are answered with "unavailable".
void RegisterPrintingPlugin(engine::PluginRegistrar* registrar) {
    RegisterUnavailableChannel(registrar, engine::channels::kPrinting, QCborMap{{"printingInfo", QCborMap()}});
}

}  // namespace quillvane
