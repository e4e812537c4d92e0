/*
 * Wraps the recording plug-in's calls as futures and spreads its level events to the live
 * recorders. Each recorder enters itself in a shared list on construction and leaves it on
 * destruction; the channel handler holds no recorder of its own and walks that list for each
 * event. The list has no lock, so recorders must be made, used and destroyed on one thread.
 */
#include "audio/AudioRecorder.h"

#include "audio/AudioChannelCall.h"

#include "engine/Futures.h"
#include "engine/MediaChannels.h"
#include "engine/MethodChannel.h"

#include <QCborMap>

#include <limits>

namespace notes {

namespace {
const char* const kChannel = engine::channels::kAudioRecording;

QList<AudioRecorder*>& recorders() {
    static QList<AudioRecorder*> all;
    return all;
}

double levelValue(const QCborValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isInteger())
        return double(value.toInteger());
    // Not a number stands for an unreadable level; the level meter draws it as silence.
    return std::numeric_limits<double>::quiet_NaN();
}

// The one handler of the events channel hands each event to every recorder.
void listenForLevels() {
    // Runs for each new recorder and sets the same handler again; it captures nothing, so no
    // recorder's end can leave it dangling.
    engine::Messenger* messenger = engine::Messenger::current();
    if (!messenger)
        return;
    messenger->setMethodHandler(
        QString::fromLatin1(engine::channels::kAudioRecordingEvents),
        [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            reply(engine::MethodResult::success());
            // The loop walks a copy, because a slot may create or destroy recorders. The check
            // against the live list compares addresses without touching the object, so one deleted
            // by an earlier slot is skipped.
            const QList<AudioRecorder*> all = recorders();
            for (AudioRecorder* recorder : all) {
                if (!recorders().contains(recorder))
                    continue;
                if (call.method == QLatin1String("level"))
                    Q_EMIT recorder->level(levelValue(call.arguments));
                else if (call.method == QLatin1String("levelError"))
                    Q_EMIT recorder->levelFailed();
            }
        });
}
}  // namespace

AudioRecorder::AudioRecorder(QObject* parent) : QObject(parent) {
    recorders().append(this);
    listenForLevels();
}

AudioRecorder::~AudioRecorder() { recorders().removeAll(this); }

QFuture<bool> AudioRecorder::isAvailable() {
    // Anything but a CBOR true, null included, counts as no.
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("isAvailable")),
                              [](const QCborValue& value) { return value.isTrue(); });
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
                                  // A null, a non-text or an empty path all mean that there is no
                                  // file.
                                  if (!value.isString() || value.toString().isEmpty())
                                      return std::nullopt;
                                  return value.toString();
                              });
}

QFuture<void> AudioRecorder::cancel() {
    return engine::onUiThread(callAudioChannel(kChannel, QStringLiteral("cancel")), [](const QCborValue&) {});
}

void AudioRecorder::dispose() {
    // The answer is ignored. This recorder stays in the list until it is destroyed.
    if (engine::Messenger* messenger = engine::Messenger::current())
        messenger->invokeMethod(QString::fromLatin1(kChannel), engine::MethodCall{QStringLiteral("dispose"), {}},
                                [](engine::MethodResult) {});
}

}  // namespace notes
