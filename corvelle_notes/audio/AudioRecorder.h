#pragma once

// The application's side of the audio recorder plug-in: "hasPermission" (bool), "start"
// {"path", "sampleRate" 16000, "numChannels" 1, "bitRate" 128000, "autoGain",
// "echoCancel" and "noiseSuppress" false} recording a 16-bit PCM mono WAV file, "stop"
// (the file path or null), "cancel", "dispose" and "isAvailable" (an input device
// exists). Where no plug-in records, every call fails or the permission is refused.
//
// While recording, the plug-in sends the input level on the recorder's events channel:
// "level" with the level in dBFS every 100 ms, "levelError" when the input failed. Every
// recorder hears them (only one recording runs at a time) as level() and levelFailed().

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace notes {

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 16000;

    explicit AudioRecorder(QObject* parent = nullptr);
    ~AudioRecorder() override;

    QFuture<bool> hasPermission();
    // Whether the platform has an input to record from; false when nothing answers.
    QFuture<bool> isAvailable();
    QFuture<void> start(const QString& path);
    // The recorded file's path, or none when the recorder gave none.
    QFuture<std::optional<QString>> stop();
    QFuture<void> cancel();
    void dispose();

Q_SIGNALS:
    // The input level in dBFS (minus infinity in silence).
    void level(double dbfs);
    void levelFailed();
};

}  // namespace notes
