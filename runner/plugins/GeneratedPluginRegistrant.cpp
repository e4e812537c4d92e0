/*
 * Registers the runner's plugins with the engine from one fixed table. RegisterAllPlugins walks
 * the table from top to bottom and gives each function a registrar that the engine provides for
 * the entry's name. PluginRegistrationOrder reads the same table, so the order it reports cannot
 * differ from the real one.
 */
#include "runner/plugins/Plugins.h"

#include "engine/Engine.h"

namespace quillvane {

namespace {

struct PluginEntry {
    const char* registrarName;
    void (*registerWith)(engine::PluginRegistrar*);
};

// A plugin missing here is not registered by RegisterAllPlugins. The position of an entry decides
// when it is registered.
constexpr PluginEntry kPlugins[] = {
    {"AppLinksPlugin", RegisterAppLinksPlugin},
    {"AudioPlaybackPlugin", RegisterAudioPlaybackPlugin},
    {"WebViewWindowPlugin", RegisterWebViewWindowPlugin},
    {"FileSelectorPlugin", RegisterFileSelectorPlugin},
    {"FirebaseCorePlugin", RegisterFirebaseCorePlugin},
    {"SecureStoragePlugin", RegisterSecureStoragePlugin},
    {"LocalAuthPlugin", RegisterLocalAuthPlugin},
    {"PrintingPlugin", RegisterPrintingPlugin},
    {"AudioRecordingPlugin", RegisterAudioRecordingPlugin},
    {"SharePlugin", RegisterSharePlugin},
    {"UrlLauncherPlugin", RegisterUrlLauncherPlugin},
    {"WindowToFrontPlugin", RegisterWindowToFrontPlugin},
    {"AppVersionPlugin", RegisterAppVersionPlugin},
    {"DocumentsPlugin", RegisterDocumentsPlugin},
    {"ShortcutsPlugin", RegisterShortcutsPlugin},
    {"CameraPlugin", RegisterCameraPlugin},
    {"PencilPlugin", RegisterPencilPlugin},
    {"MemoryPressurePlugin", RegisterMemoryPressurePlugin},
    {"HandwritingPlugin", RegisterHandwritingPlugin},
};

}  // namespace

void RegisterAllPlugins(engine::Engine* engine) {
    for (const PluginEntry& plugin : kPlugins)
        plugin.registerWith(engine->registrarForPlugin(QString::fromLatin1(plugin.registrarName)));
}

// Only lists the names and needs no engine, so it can be called before or without any
// registration.
QStringList PluginRegistrationOrder() {
    QStringList names;
    for (const PluginEntry& plugin : kPlugins)
        names.append(QString::fromLatin1(plugin.registrarName));
    return names;
}

}  // namespace quillvane
