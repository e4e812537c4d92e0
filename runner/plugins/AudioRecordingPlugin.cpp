#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>

namespace quillvane {

// Calls this platform cannot serve are answered with "unavailable".
void RegisterAudioRecordingPlugin(engine::PluginRegistrar* registrar) {
    RegisterUnavailableChannel(registrar, engine::channels::kAudioRecording, QCborMap{{"hasPermission", false}});
}

}  // namespace quillvane
