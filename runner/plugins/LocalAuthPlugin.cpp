#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>

namespace quillvane {

// Calls this platform cannot serve are answered with "unavailable".
void RegisterLocalAuthPlugin(engine::PluginRegistrar* registrar) {
    RegisterUnavailableChannel(registrar, engine::channels::kLocalAuth, QCborMap{{"isDeviceSupported", false}, {"getAvailableBiometrics", QCborArray()}});
}

}  // namespace quillvane
