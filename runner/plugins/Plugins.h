#pragma once

#include <QStringList>

namespace engine {
class Engine;
class PluginRegistrar;
}  // namespace engine

namespace quillvane {

// Each plug-in registers its channel handler with the registrar it is handed.
void RegisterAppLinksPlugin(engine::PluginRegistrar* registrar);
void RegisterAudioPlaybackPlugin(engine::PluginRegistrar* registrar);
void RegisterWebViewWindowPlugin(engine::PluginRegistrar* registrar);
void RegisterFileSelectorPlugin(engine::PluginRegistrar* registrar);
void RegisterFirebaseCorePlugin(engine::PluginRegistrar* registrar);
void RegisterSecureStoragePlugin(engine::PluginRegistrar* registrar);
void RegisterLocalAuthPlugin(engine::PluginRegistrar* registrar);
void RegisterPrintingPlugin(engine::PluginRegistrar* registrar);
void RegisterAudioRecordingPlugin(engine::PluginRegistrar* registrar);
void RegisterSharePlugin(engine::PluginRegistrar* registrar);
void RegisterUrlLauncherPlugin(engine::PluginRegistrar* registrar);
void RegisterWindowToFrontPlugin(engine::PluginRegistrar* registrar);
void RegisterAppVersionPlugin(engine::PluginRegistrar* registrar);
void RegisterDocumentsPlugin(engine::PluginRegistrar* registrar);
void RegisterShortcutsPlugin(engine::PluginRegistrar* registrar);
void RegisterCameraPlugin(engine::PluginRegistrar* registrar);
void RegisterPencilPlugin(engine::PluginRegistrar* registrar);
void RegisterMemoryPressurePlugin(engine::PluginRegistrar* registrar);
void RegisterHandwritingPlugin(engine::PluginRegistrar* registrar);

// The channel on which the application asks for the installed version.
inline constexpr const char* kAppVersionChannel = "corvelle/series_app_version";

// A received document is read up to this many bytes: one more than the application takes.
inline constexpr qint64 kReceivedDocumentCap = 67'112'961;

// Registers every plug-in with the engine, in the program's fixed order.
void RegisterAllPlugins(engine::Engine* engine);
// The registrar names in that order.
QStringList PluginRegistrationOrder();

}  // namespace quillvane
