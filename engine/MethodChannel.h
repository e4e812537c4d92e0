#pragma once

#include "engine/Messenger.h"

namespace engine {

// The application's side of one named channel. Calls go through the current
// messenger; with no engine running (or nobody on the channel) the answer is
// "missing plug-in", which callers read as "not available".
class QV_ENGINE_API MethodChannel {
public:
    explicit MethodChannel(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    QFuture<MethodResult> invoke(const QString& method, const QCborValue& arguments = {}) const;

private:
    QString name_;
};

// Channel names of the plug-ins that the program registers.
namespace channels {
inline constexpr const char* kAppLinks = "corvelle/app_links";
inline constexpr const char* kAudioPlayback = "corvelle/audio_playback";
// A player's events come back on this prefix followed by the player id; the application
// registers the channel for each player it makes.
inline constexpr const char* kAudioPlaybackEvents = "corvelle/audio_playback/events/";
inline constexpr const char* kWebViewWindow = "corvelle/webview_window";
inline constexpr const char* kFileSelector = "corvelle/file_selector";
inline constexpr const char* kFirebaseCore = "corvelle/firebase_core";
inline constexpr const char* kSecureStorage = "corvelle/secure_storage";
inline constexpr const char* kLocalAuth = "corvelle/local_auth";
inline constexpr const char* kPrinting = "corvelle/printing";
inline constexpr const char* kAudioRecording = "corvelle/audio_recording";
inline constexpr const char* kShare = "corvelle/share";
inline constexpr const char* kUrlLauncher = "corvelle/url_launcher";
inline constexpr const char* kWindowToFront = "corvelle/window_to_front";
// Links handed to the running program ("link" calls to the application).
inline constexpr const char* kAppLinksEvents = "corvelle/app_links/events";
// Received files: the application asks on the first, the platform announces on the second.
inline constexpr const char* kDocuments = "corvelle.notes/documents";
inline constexpr const char* kDocumentsEvents = "corvelle.notes/documents/events";
// Launcher shortcuts: the application publishes and asks on the first, the platform
// announces a chosen shortcut on the second.
inline constexpr const char* kShortcuts = "corvelle.notes/shortcuts";
inline constexpr const char* kShortcutsEvents = "corvelle.notes/shortcuts/events";
// The code a plug-in answers with when this platform has no such facility.
inline constexpr const char* kUnavailable = "unavailable";
}  // namespace channels

}  // namespace engine
