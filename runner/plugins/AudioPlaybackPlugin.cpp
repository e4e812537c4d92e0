/*
 * Plays local audio files for the application, one ChannelPlayer per player id. AudioPlayback
 * receives the method calls, finds or makes the player and passes the call on; the player reports
 * position, duration, state and errors on its own events channel. A play call is answered only
 * once the file has opened, failed, timed out or been replaced, and the stored reply marks that an
 * opening is under way. The other calls are answered at once.
 */
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QAudioOutput>
#include <QCborArray>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <map>
#include <memory>

namespace quillvane {

namespace {

// How long a file may take to open before the play call is refused.
constexpr int kOpenTimeoutMs = 15000;

QString stateName(QMediaPlayer::PlaybackState state, QMediaPlayer::MediaStatus status) {
    switch (state) {
    case QMediaPlayer::PlayingState:
        return QStringLiteral("playing");
    case QMediaPlayer::PausedState:
        return QStringLiteral("paused");
    case QMediaPlayer::StoppedState:
        break;
    }
    // The media status matters only here: a stop at the end of the file is "completed", any other
    // is "stopped".
    return status == QMediaPlayer::EndOfMedia ? QStringLiteral("completed") : QStringLiteral("stopped");
}

// One player of the application: plays a local file from a position and reports its
// events on the player's events channel. Each file gets a media player of its own: the
// FFmpeg backend of Qt 6.4 does not survive a new source after a file it could not open.
class ChannelPlayer : public QObject {
public:
    ChannelPlayer(engine::Messenger* messenger, QString id) : messenger_(messenger), id_(std::move(id)) {
        openTimer_.setSingleShot(true);
        connect(&openTimer_, &QTimer::timeout, this, [this] { openFailed(QStringLiteral("the file did not open in time")); });
    }

    ~ChannelPlayer() override {
        // Destroys the media player at once and silently, then answers a play call that is still
        // waiting, so its caller is not left without a result.
        release(true);
        if (pendingReply_)
            std::exchange(pendingReply_, {})(engine::MethodResult::error(QStringLiteral("disposed")));
    }

    // Opens the file and starts playing from the position once it is loaded; the answer
    // waits for the outcome.
    void play(const QString& path, qint64 positionMs, engine::MethodResultCallback reply) {
        const QFileInfo file(path);
        // Checked before anything is touched: a bad path is refused while the current file plays
        // on.
        if (!file.isAbsolute() || !file.isFile() || !file.isReadable()) {
            reply(engine::MethodResult::error(QStringLiteral("open"), QStringLiteral("no such file")));
            return;
        }
        // Emptying the member before the call ensures that a reply is used once. If B is played
        // while A is still opening, A is answered "superseded" and B takes its place.
        if (pendingReply_)
            std::exchange(pendingReply_, {})(engine::MethodResult::error(QStringLiteral("superseded")));
        release(false);

        pendingReply_ = std::move(reply);
        // A negative position counts as the start of the file.
        startAtMs_ = std::max<qint64>(0, positionMs);
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
        QMediaPlayer* player = player_.get();
        connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) { send(QStringLiteral("position"), ms); });
        connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) { send(QStringLiteral("duration"), ms); });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this, player](QMediaPlayer::PlaybackState state) {
            send(QStringLiteral("state"), stateName(state, player->mediaStatus()));
        });
        // Loaded and buffered may both be reported for one file; opened() acts on the first and
        // ignores the second, since the reply is gone by then.
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                send(QStringLiteral("completed"), {});
            else if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                opened();
            else if (status == QMediaPlayer::InvalidMedia)
                openFailed(QStringLiteral("the file cannot be played"));
        });
        // While a play call waits, an error is its answer; afterwards it becomes an "error" event.
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& message) {
            if (pendingReply_)
                openFailed(message);
            else
                send(QStringLiteral("error"), message);
        });
        // Started before setSource, which may report the outcome at once; started after it, the
        // timer would run on although the call was already answered.
        openTimer_.start(kOpenTimeoutMs);
        player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
        // Covers media that is already loaded when setSource returns. The pointer is compared
        // first because a reply given meanwhile may have led to another play and a new player.
        if (player_.get() == player &&
            (player->mediaStatus() == QMediaPlayer::LoadedMedia || player->mediaStatus() == QMediaPlayer::BufferedMedia))
            opened();
    }

    engine::MethodResult seek(qint64 positionMs) {
        // The flag is set in opened() and cleared in openFailed() and release(), so when it is
        // true there is a player to use.
        if (!loaded_)
            return engine::MethodResult::error(QStringLiteral("seek"), QStringLiteral("nothing is loaded"));
        player_->setPosition(std::max<qint64>(0, positionMs));
        return engine::MethodResult::success();
    }
    engine::MethodResult pause() {
        // With nothing loaded there is nothing to pause, which counts as success; seek and resume
        // report an error instead.
        if (loaded_)
            player_->pause();
        return engine::MethodResult::success();
    }
    engine::MethodResult resume() {
        if (!loaded_)
            return engine::MethodResult::error(QStringLiteral("resume"), QStringLiteral("nothing is loaded"));
        player_->play();
        return engine::MethodResult::success();
    }
    engine::MethodResult stop() {
        if (loaded_)
            player_->stop();
        return engine::MethodResult::success();
    }

private:
    void opened() {
        if (!pendingReply_)
            return;
        // The answer is taken first: the player's calls may report back re-entrantly.
        const engine::MethodResultCallback reply = std::exchange(pendingReply_, {});
        openTimer_.stop();
        loaded_ = true;
        // The position is set before playing, so that playback does not begin at the start and
        // then jump.
        if (startAtMs_ > 0)
            player_->setPosition(startAtMs_);
        player_->play();
        reply(engine::MethodResult::success());
    }

    void openFailed(const QString& message) {
        // Reached from the timer, the invalid status and the error signal. One bad file can
        // trigger several of them, but only the first finds a reply to answer.
        openTimer_.stop();
        if (!pendingReply_)
            return;
        const engine::MethodResultCallback reply = std::exchange(pendingReply_, {});
        loaded_ = false;
        // Only silenced, not deleted, because this player may be the one whose signal is being
        // handled. The next play or the destructor removes it.
        if (player_)
            player_->disconnect(this);
        reply(engine::MethodResult::error(QStringLiteral("open"), message));
    }

    // Lets the current media player go without hearing from it again.
    void release(bool now) {
        loaded_ = false;
        if (!player_)
            return;
        // Disconnected before stop(), which would otherwise send a "stopped" state for a file that
        // is being replaced.
        player_->disconnect(this);
        player_->stop();
        if (now) {
            // The player goes before the output it points to; the deferred path below keeps the
            // same order.
            player_.reset();
            output_.reset();
            return;
        }
        // Otherwise destroyed from the event loop: a failed player may still be reporting.
        player_.release()->deleteLater();
        output_.release()->deleteLater();
    }

    void send(const QString& event, const QCborValue& value) {
        // The id is appended to the channel prefix, so each player has a channel of its own. Once
        // the messenger is gone, events are dropped.
        if (messenger_)
            messenger_->invokeMethod(QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + id_,
                                     engine::MethodCall{event, value}, [](engine::MethodResult) {});
    }

    QPointer<engine::Messenger> messenger_;
    QString id_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QTimer openTimer_;
    engine::MethodResultCallback pendingReply_;
    qint64 startAtMs_ = 0;
    bool loaded_ = false;
};

// The players of the application by id, made at their first "play".
class AudioPlayback : public QObject {
public:
    explicit AudioPlayback(engine::Messenger* messenger) : QObject(messenger), messenger_(messenger) {}

    void handle(const engine::MethodCall& call, engine::MethodResultCallback reply) {
        const QString id = ArgumentText(call, "playerId");
        if (id.isEmpty()) {
            reply(engine::MethodResult::error(QStringLiteral("argument"), QStringLiteral("playerId is missing")));
            return;
        }
        const QCborMap arguments = call.arguments.toMap();
        // A missing or non-numeric position becomes 0, the start of the file.
        const qint64 position = arguments.value(QStringLiteral("positionMs")).toInteger(0);
        const QString& method = call.method;
        if (method == QLatin1String("dispose")) {
            // Erasing runs the player's destructor, so a waiting play is answered "disposed"
            // before this call succeeds. An unknown id erases nothing and succeeds too.
            players_.erase(id);
            reply(engine::MethodResult::success());
            return;
        }
        if (method == QLatin1String("play")) {
            // The entry stays even if the file fails to open; a later seek then reports "nothing
            // is loaded", not "no such player".
            auto& player = players_[id];
            if (!player)
                player = std::make_unique<ChannelPlayer>(messenger_, id);
            player->play(ArgumentText(call, "path"), position, std::move(reply));
            return;
        }
        const auto found = players_.find(id);
        if (method == QLatin1String("stop")) {
            // An unknown player is not playing, so stopping it succeeds.
            reply(found == players_.end() ? engine::MethodResult::success() : found->second->stop());
            return;
        }
        // Checked before the player lookup result, so an unknown method is reported as such
        // whatever the id.
        if (method != QLatin1String("seek") && method != QLatin1String("pause") && method != QLatin1String("resume")) {
            reply(engine::MethodResult::notImplemented());
            return;
        }
        if (found == players_.end()) {
            reply(engine::MethodResult::error(method, QStringLiteral("no such player")));
            return;
        }
        ChannelPlayer& player = *found->second;
        if (method == QLatin1String("seek"))
            reply(player.seek(position));
        else if (method == QLatin1String("pause"))
            reply(player.pause());
        else
            reply(player.resume());
    }

private:
    engine::Messenger* messenger_;
    std::map<QString, std::unique_ptr<ChannelPlayer>> players_;
};

}  // namespace

// Plays the application's recordings with Qt Multimedia. Debian's GStreamer set lacks the
// WAV plug-ins, so the FFmpeg backend is chosen unless the environment names another.
void RegisterAudioPlaybackPlugin(engine::PluginRegistrar* registrar) {
    // Done at registration because Qt Multimedia reads the variable when it loads its backend, and
    // the first media player is made only at the first "play". An empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    engine::Messenger* messenger = registrar->messenger();
    auto* playback = new AudioPlayback(messenger);  // lives as long as the messenger
    // The guarded pointer lets a call that arrives after the playback object is gone get an answer
    // instead of reaching a deleted object.
    messenger->setMethodHandler(QString::fromLatin1(engine::channels::kAudioPlayback),
                                [playback = QPointer<AudioPlayback>(playback)](const engine::MethodCall& call,
                                                                               engine::MethodResultCallback reply) {
                                    if (playback)
                                        playback->handle(call, std::move(reply));
                                    else
                                        reply(engine::MethodResult::missingPlugin());
                                });
}

}  // namespace quillvane
