#pragma once

// The audio side of one open editor: records one WAV recording at a time through the
// recorder plug-in, notes the pages shown (visits) and marked moments (bookmarks), turns
// a finished recording into a record appended to the notebook's recordings and saved
// with it, and plays saved recordings through one player of the playback plug-in.
//
// Every operation answers through its future and never fails: a failure ends in
// status(). Every change a view shows is followed by changed() while the session is
// alive; the playback position has its own signal, positionChanged().
//
// Recording records are told apart by their "created" text (and their index in the
// list); notebooks by their id.

#include "audio/AudioPlayer.h"
#include "audio/AudioRecorder.h"
#include "audio/RecordingNoiseReduction.h"
#include "model/AppClock.h"
#include "model/Ink.h"
#include "model/JsonMap.h"
#include "model/Notebook.h"

#include "engine/Futures.h"

#include <QCborValue>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QPointer>
#include <QTemporaryDir>

#include <boost/json/fwd.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class Library;

// The user's text for a speech capability word.
QString capabilityMessage(const QString& capability);

// The status text of a failed transcription: what went wrong, then the line that the
// recording and its earlier transcript are still there.
struct TranscriptionError {
    enum class Kind { platform, save, other };
    Kind kind = Kind::other;
    QString message;  // the platform's message, when it gave one
};
QString transcriptionFailureMessage(const TranscriptionError& error);

// Takes the recogniser's pushed "liveText" calls for the live sessions; set by every
// session (one handler for all).
void handleSpeechCall(const QString& method, const QCborValue& argument);

class RecordingSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxBookmarks = 200;
    static constexpr qint64 kPlaybackLeadMs = 1500;

    static const QString kStatusRecording;         // "録音中"
    static const QString kStatusPermission;        // microphone refused
    static const QString kStatusStartFailed;
    static const QString kStatusSaving;            // stopping
    static const QString kStatusReducing;          // noise reduction running
    static const QString kStatusSaved;
    static const QString kStatusSaveFailed;        // new recording not saved
    static const QString kStatusStopFailed;
    static const QString kStatusDiscarded;         // also a deleted recording
    static const QString kStatusDiscardFailed;
    static const QString kStatusDeleteSaveFailed;
    static const QString kStatusDeleteFailed;
    static const QString kStatusPlaybackFailed;
    static const QString kStatusPauseFailed;
    static const QString kStatusResumeFailed;
    static const QString kStatusNoRecording;       // a tapped stroke's recording is gone
    static const QString kBookmarkLabel;           // "ここ重要"
    static const QString kStatusTranscribing;
    static const QString kStatusTranscriptSaved;
    static const QString kStatusLiveTextStopped;   // the live text reported an error

    RecordingSession(NotebookPtr notebook, Library* library, QObject* parent = nullptr);
    ~RecordingSession() override;

    // Set by the editor: the id of the page it shows (empty: none), and a move to the
    // page of an id.
    std::function<QString()> currentPageId;
    std::function<void(const QString& pageId)> openPage;
    // The noise reduction a stop runs in a background worker; replaceable in tests. It
    // may take the request's bytes, and leaves them in place when it throws.
    std::function<QByteArray(NoiseReductionRequest&&)> reduceNoise = reduceRecordingNoise;

    // Every session constructed and not yet disposed, oldest first.
    static QList<RecordingSession*> liveSessions();
    // The first live session of the notebook (by id) that is recording, else none.
    static RecordingSession* activeFor(const QString& notebookId);
    static RecordingSession* activeFor(const Notebook& notebook) { return activeFor(notebook.id()); }

    const NotebookPtr& notebook() const { return notebook_; }
    Library* library() const { return library_; }
    const QString& sessionKey() const { return sessionKey_; }

    bool alive() const { return alive_; }
    bool disposed() const { return !alive_; }
    bool recording() const { return recording_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& recordingId() const { return recordingId_; }
    const QString& liveText() const { return liveText_; }
    const QString& status() const { return status_; }
    const std::optional<JsonMap>& pendingRecord() const { return pendingRecord_; }
    const std::optional<QString>& loadedCreated() const { return loadedCreated_; }
    bool paused() const { return paused_; }
    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    int elapsedSeconds() const { return elapsedSeconds_; }
    double noiseStrength() const { return noiseStrength_; }
    void setNoiseStrength(double strength);
    double appliedStrength() const { return appliedStrength_; }
    const QString& capability() const { return capability_; }
    bool transcriptionAvailable() const { return transcriptionAvailable_; }
    // Whether the platform has an input to record from: false until the recorder said so.
    bool inputAvailable() const { return inputAvailable_; }
    // Asks the recorder again whether an input device is there; inputAvailable follows
    // (notified when it changes). Done at construction, after a failed start, and each
    // time the panel opens.
    void checkInput();
    // The recorder, whose level stream the panel's meter follows.
    AudioRecorder& recorder() { return recorder_; }
    // The "created" text of the recording this session saved last, empty before.
    const QString& lastCreated() const { return lastCreated_; }
    quint64 playGeneration() const { return playGeneration_; }
    const QList<JsonMap>& pageVisits() const { return pageVisits_; }
    const QList<JsonMap>& bookmarks() const { return bookmarks_; }
    // The temporary folder, made on first need; empty before.
    QString tempFolderPath() const;

    // Stamping: the stopwatch's milliseconds while recording, else none.
    std::optional<qint64> elapsedMs() const;

    // Recording. A second start or stop while one runs gets the running one's end.
    QFuture<void> start();
    QFuture<void> stop();
    // Before the editor closes: ends a running recording and retries a failed save once;
    // false while an operation still runs or a record is still unsaved.
    QFuture<bool> finish();
    // Appends the pending record to the notebook and saves it; on failure the notebook is
    // as before and the record stays pending.
    QFuture<void> commit();
    // The panel's "保存を再試行": the commit with busy set around it.
    QFuture<void> retrySave();
    // Throws the running recording away.
    QFuture<void> discardRecording();
    // Deletes the saved recording at `index` of the notebook's list, when its "created"
    // is `created`.
    QFuture<void> deleteRecording(qsizetype index, const QString& created);
    // While recording: notes the page (empty: the current page) unless it was the last.
    void visitPage(const QString& pageId = {});
    // While recording and below 200 bookmarks: a bookmark at the current page and moment.
    bool bookmark();

    // Playback. Requests run one after another; of several quick ones only the newest
    // plays.
    QFuture<void> play(const JsonMap& record, qint64 startMs = 0);
    QFuture<void> playAt(const JsonMap& record, qint64 ms, bool navigate = true);
    QFuture<void> playReference(const QString& audioId, qint64 ms);
    QFuture<void> playInk(const Ink& ink);
    QFuture<void> pausePlayback();
    // Seeks the loaded recording (nothing when none is loaded or the session is occupied).
    QFuture<void> seekLoaded(qint64 ms);
    // The running stop, or a finished future when none runs.
    QFuture<void> stopInProgress() { return stopping_ ? stopping_->subscribe() : engine::readyFuture(); }
    // A status line of the session's views (their own failures).
    void setStatusText(const QString& status) { setStatus(status); }
    QFuture<void> resumePlayback(const JsonMap& record);

    // Transcription over the speech channel. check() asks what the device's recogniser
    // can do; transcribeRecord() turns the saved recording at `index` (when its "created"
    // is `created`) into text and timed segments and saves the notebook.
    QFuture<void> check();
    QFuture<void> transcribeRecord(qsizetype index, const QString& created);
    // The recogniser's live text for the running recording (none keeps the old text); an
    // error stops only the live text, never the recording.
    void takeLiveText(const std::optional<QString>& text, bool error);

    // The application was paused or is going away: a running recording is stopped and
    // saved.
    void applicationPaused();

    // Releases timers, recorder, player and the temporary folder; it does not stop or
    // save a running recording (finish does).
    void dispose();

Q_SIGNALS:
    void changed();
    void positionChanged(qint64 ms);

private:
    void notify();
    void setStatus(const QString& status);
    bool anotherSessionBusy() const;
    bool ensureTempFolder();
    QString tempFile(const QString& name) const;
    qint64 stopwatchMs() const;
    void scheduleTick();

    void runStart(std::shared_ptr<QPromise<void>> done);
    void startRecorder(std::shared_ptr<QPromise<void>> done);
    void runStop(std::shared_ptr<QPromise<void>> done);
    void finishStop(QByteArray bytes, double strength, std::shared_ptr<QPromise<void>> done);
    void stopFailed(std::shared_ptr<QPromise<void>> done);
    void endStep(std::optional<engine::SharedWait<void>>& step, const std::shared_ptr<QPromise<void>>& done);
    void cancelTicks();
    void finishAfterStart(std::shared_ptr<QPromise<bool>> done);
    void finishAfterStop(std::shared_ptr<QPromise<bool>> done);

    // After a pause or resume step of the player: paused as given, or the failure's status.
    QFuture<void> pausedAfter(QFuture<void> step, bool paused, const QString& failure);
    void runPlay(quint64 generation, JsonMap record, qint64 startMs, std::function<void()> finished);
    void writeAndPlay(quint64 generation, QByteArray bytes, QString created, qint64 startMs,
                      std::function<void()> finished);
    bool current(quint64 generation) const { return alive_ && generation == playGeneration_; }
    void playbackFailed(quint64 generation);

    void onPlayerState(AudioPlayer::State state);
    void setCapability(const QString& capability);
    void runTranscription(qsizetype index, QString created, std::shared_ptr<QPromise<void>> done);
    void storeTranscript(qsizetype index, QString created, QString text, boost::json::array segments,
                         std::shared_ptr<QPromise<void>> done);
    void endTranscription(const QString& status, std::shared_ptr<QPromise<void>> done);

    // Runs f(future) on the UI thread once the future has finished, while this session
    // lives.
    template <typename T, typename F>
    void after(QFuture<T> future, F&& f) {
        engine::whenDone(std::move(future), QPointer<RecordingSession>(this), std::forward<F>(f));
    }

    NotebookPtr notebook_;
    Library* library_;
    QString sessionKey_;
    bool alive_ = true;
    bool recording_ = false;
    bool busy_ = false;
    std::optional<QString> recordingId_;
    QString liveText_;
    QString status_;
    std::optional<JsonMap> pendingRecord_;
    std::optional<QString> loadedCreated_;
    bool paused_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    int elapsedSeconds_ = 0;
    double noiseStrength_ = 0.4;
    double appliedStrength_ = 0.4;
    QString capability_ = QStringLiteral("checking");
    bool transcriptionAvailable_ = false;
    bool inputAvailable_ = false;
    QString lastCreated_;
    quint64 playGeneration_ = 0;
    QFuture<void> playChain_;
    // The stopwatch: monotonic start and, once stopped, the stop reading.
    qint64 stopwatchStart_ = 0;
    std::optional<qint64> stopwatchStop_;
    // The one-second tick alternates between two timers, so that a firing timer is never
    // replaced from inside its own callback.
    std::unique_ptr<AppTimer> ticks_[2];
    int tickSlot_ = 0;
    QList<JsonMap> pageVisits_;
    QList<JsonMap> bookmarks_;
    std::unique_ptr<QTemporaryDir> tempFolder_;
    AudioRecorder recorder_;
    AudioPlayer* player_;
    std::optional<engine::SharedWait<void>> starting_;
    std::optional<engine::SharedWait<void>> stopping_;
};

}  // namespace notes
