#pragma once

// The application's side of the audio recorder plug-in: "hasPermission" (bool), "start"
// {"path", "sampleRate" 16000, "numChannels" 1, "bitRate" 128000, "autoGain",
// "echoCancel" and "noiseSuppress" false} recording a 16-bit PCM mono WAV file, "stop"
// (the file path or null), "cancel" and "dispose". Where no plug-in records, every call
// fails or the permission is refused.

#include <QFuture>
#include <QString>

#include <optional>

namespace notes {

class AudioRecorder {
public:
    static constexpr int kSampleRate = 16000;

    QFuture<bool> hasPermission();
    QFuture<void> start(const QString& path);
    // The recorded file's path, or none when the recorder gave none.
    QFuture<std::optional<QString>> stop();
    QFuture<void> cancel();
    void dispose();
};

}  // namespace notes
