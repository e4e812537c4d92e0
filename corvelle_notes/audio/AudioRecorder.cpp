#include "audio/AudioRecorder.h"

#include "audio/AudioChannelCall.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborMap>

namespace notes {

namespace {
const char* const kChannel = engine::channels::kAudioRecording;
}

QFuture<bool> AudioRecorder::hasPermission() {
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("hasPermission")),
                              [](const QCborValue& value) { return value.isTrue(); });
}

QFuture<void> AudioRecorder::start(const QString& path) {
    const QCborMap arguments{{QStringLiteral("path"), path},
                             {QStringLiteral("sampleRate"), kSampleRate},
                             {QStringLiteral("numChannels"), 1},
                             {QStringLiteral("bitRate"), 128000},
                             {QStringLiteral("autoGain"), false},
                             {QStringLiteral("echoCancel"), false},
                             {QStringLiteral("noiseSuppress"), false}};
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("start"), arguments), [](const QCborValue&) {});
}

QFuture<std::optional<QString>> AudioRecorder::stop() {
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("stop")),
                              [](const QCborValue& value) -> std::optional<QString> {
                                  if (!value.isString() || value.toString().isEmpty())
                                      return std::nullopt;
                                  return value.toString();
                              });
}

QFuture<void> AudioRecorder::cancel() {
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("cancel")), [](const QCborValue&) {});
}

void AudioRecorder::dispose() {
    if (engine::Messenger* messenger = engine::Messenger::current())
        messenger->invokeMethod(QString::fromLatin1(kChannel), engine::MethodCall{QStringLiteral("dispose"), {}},
                                [](engine::MethodResult) {});
}

}  // namespace notes
