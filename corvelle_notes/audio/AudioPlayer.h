#pragma once

// The application's side of one audio player of the playback plug-in. Commands go out on
// the playback channel with this player's id; the plug-in sends the player's events back
// on the events channel of that id, which the player registers for its lifetime.
//
// Commands ("playerId" in every argument map): "play" {"path", "positionMs"}, "seek"
// {"positionMs"}, "pause", "resume", "stop", "dispose". Events: "position" and
// "duration" (milliseconds), "completed", "state" ("playing", "paused", "stopped",
// "completed") and "error" (a message).

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

namespace engine {
class Messenger;
}

namespace notes {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { playing, paused, stopped, completed };

    explicit AudioPlayer(QString playerId, QObject* parent = nullptr);
    ~AudioPlayer() override;

    const QString& playerId() const { return playerId_; }

    // Each fails when the plug-in refuses or is missing.
    QFuture<void> play(const QString& path, qint64 positionMs);
    QFuture<void> seek(qint64 positionMs);
    QFuture<void> pause();
    QFuture<void> resume();
    QFuture<void> stop();
    // Releases the plug-in's player and stops listening; later events are dropped.
    void dispose();

Q_SIGNALS:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void completed();
    void stateChanged(notes::AudioPlayer::State state);
    void failed(const QString& message);

private:
    QFuture<void> command(const QString& method, qint64 positionMs = -1, const QString& path = {});

    QString playerId_;
    QPointer<engine::Messenger> messenger_;
    bool disposed_ = false;
};

}  // namespace notes
