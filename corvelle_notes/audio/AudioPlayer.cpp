/*
 * Drives one plug-in player by id: commands are packed into a CBOR map and sent over the shared
 * playback channel, while events come back on a channel whose name ends in the same id and leave
 * as Qt signals. play(), seek() and the other commands go through command(), which refuses once
 * dispose() has run. The messenger is fetched once, in the constructor; without one the player
 * registers no handler and hears no events.
 */
#include "audio/AudioPlayer.h"

#include "audio/AudioChannelCall.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborMap>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

QString eventsChannel(const QString& playerId) {
    return QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + playerId;
}

// Times may arrive as integers or as floating-point numbers: 1520.7 becomes 1520, -3 becomes 0,
// and a text, NaN or infinity becomes 0.
qint64 milliseconds(const QCborValue& value) {
    if (value.isInteger())
        return std::max<qint64>(0, value.toInteger());
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return std::max<qint64>(0, qint64(value.toDouble()));
    return 0;
}

}  // namespace

AudioPlayer::AudioPlayer(QString playerId, QObject* parent)
    : QObject(parent), playerId_(std::move(playerId)), messenger_(engine::Messenger::current()) {
    if (!messenger_)
        return;
    // The handler can outlive the player, so it holds a guarded pointer instead of this.
    const QPointer<AudioPlayer> self(this);
    messenger_->setMethodHandler(
        eventsChannel(playerId_), [self](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            // Answered before any signal, so the plug-in gets its reply even when a slot deletes
            // the player or the event is unknown.
            reply(engine::MethodResult::success());
            if (!self || self->disposed_)
                return;
            const QString& event = call.method;
            if (event == QLatin1String("position")) {
                Q_EMIT self->positionChanged(milliseconds(call.arguments));
            } else if (event == QLatin1String("duration")) {
                Q_EMIT self->durationChanged(milliseconds(call.arguments));
            } else if (event == QLatin1String("completed")) {
                Q_EMIT self->completed();
            } else if (event == QLatin1String("state")) {
                const QString state = call.arguments.toString();
                if (state == QLatin1String("playing"))
                    Q_EMIT self->stateChanged(State::playing);
                else if (state == QLatin1String("paused"))
                    Q_EMIT self->stateChanged(State::paused);
                else if (state == QLatin1String("stopped"))
                    Q_EMIT self->stateChanged(State::stopped);
                else if (state == QLatin1String("completed"))
                    Q_EMIT self->stateChanged(State::completed);
            } else if (event == QLatin1String("error")) {
                Q_EMIT self->failed(call.arguments.toString());
            }
        });
}

AudioPlayer::~AudioPlayer() { dispose(); }

void AudioPlayer::dispose() {
    // The destructor calls this too, so a second run must do nothing.
    if (disposed_)
        return;
    disposed_ = true;
    if (!messenger_)
        return;
    // An empty handler ends the events. The dispose message then goes straight to the messenger,
    // since command() refuses once disposed_ is set.
    messenger_->setMethodHandler(eventsChannel(playerId_), {});
    // Nobody waits for the plug-in to let its player go.
    messenger_->invokeMethod(QString::fromLatin1(engine::channels::kAudioPlayback),
                             engine::MethodCall{QStringLiteral("dispose"), QCborMap{{QStringLiteral("playerId"), playerId_}}},
                             [](engine::MethodResult) {});
}

QFuture<void> AudioPlayer::command(const QString& method, qint64 positionMs, const QString& path) {
    if (disposed_)
        return engine::failedFuture<void>(AudioChannelFailure(QStringLiteral("the player is disposed")));
    QCborMap arguments{{QStringLiteral("playerId"), playerId_}};
    if (!path.isEmpty())
        arguments.insert(QStringLiteral("path"), path);
    // The default of -1 means no position, which is why play() and seek() clamp to 0: seek(-200)
    // sends 0 rather than leaving the key out.
    if (positionMs >= 0)
        arguments.insert(QStringLiteral("positionMs"), positionMs);
    return engine::onUiThread(callAudioChannel(engine::channels::kAudioPlayback, method, arguments),
                              [](const QCborValue&) {});
}

QFuture<void> AudioPlayer::play(const QString& path, qint64 positionMs) {
    return command(QStringLiteral("play"), std::max<qint64>(0, positionMs), path);
}
QFuture<void> AudioPlayer::seek(qint64 positionMs) {
    return command(QStringLiteral("seek"), std::max<qint64>(0, positionMs));
}
QFuture<void> AudioPlayer::pause() { return command(QStringLiteral("pause")); }
QFuture<void> AudioPlayer::resume() { return command(QStringLiteral("resume")); }
QFuture<void> AudioPlayer::stop() { return command(QStringLiteral("stop")); }

}  // namespace notes
