/*
 * Records the microphone into a temporary WAV file, stores the result as a base64 record in the
 * notebook and plays such records back. Stopping reads the capture, may reduce its noise in a
 * worker, builds a record and commits it; the record stays pending in memory until a save
 * succeeds, so retrySave and finish can commit it again. The busy flag keeps recording, deleting
 * and playback out of each other's way across asynchronous steps. Playback requests wait in one
 * chain, where a newer request makes the older ones lapse. A list shared by the live sessions
 * limits recording to one session at a time.
 */
#include "audio/RecordingSession.h"

#include "audio/AudioTimeline.h"
#include "audio/RecordingNoiseReduction.h"
#include "model/Ids.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/Library.h"
#include "model/LocalDateTime.h"
#include "shell/NotesAppearance.h"

#include "engine/MediaChannels.h"
#include "engine/MethodChannel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>

#include <boost/json.hpp>

#include <cmath>
#include <limits>

namespace notes {

namespace json = boost::json;

const QString RecordingSession::kStatusRecording = QStringLiteral("録音中");
const QString RecordingSession::kStatusPermission = QStringLiteral("マイクの許可が必要です。");
const QString RecordingSession::kStatusStartFailed = QStringLiteral("録音を開始できませんでした。");
const QString RecordingSession::kStatusSaving = QStringLiteral("録音を保存しています…");
const QString RecordingSession::kStatusReducing = QStringLiteral("背景の雑音を軽減しています…");
const QString RecordingSession::kStatusSaved = QStringLiteral("録音をノートに保存しました。");
// The user is asked not to close because the unsaved record lives only in pendingRecord_, in this
// session's memory.
const QString RecordingSession::kStatusSaveFailed =
    QStringLiteral("保存できませんでした。閉じずに「保存を再試行」を押してください。");
const QString RecordingSession::kStatusStopFailed = QStringLiteral("録音処理を完了できませんでした。");
const QString RecordingSession::kStatusDiscarded = QStringLiteral("録音を削除しました。");
// A failed cancel leaves the session recording, which is why the text tells the user to stop it.
const QString RecordingSession::kStatusDiscardFailed =
    QStringLiteral("録音を削除できませんでした。停止して状態を確認してください。");
const QString RecordingSession::kStatusDeleteSaveFailed = QStringLiteral("削除を保存できませんでした。録音は残っています。");
const QString RecordingSession::kStatusDeleteFailed = QStringLiteral("録音を削除できませんでした。");
const QString RecordingSession::kStatusPlaybackFailed = QStringLiteral("再生できませんでした。");
const QString RecordingSession::kStatusPauseFailed = QStringLiteral("一時停止できませんでした。");
const QString RecordingSession::kStatusResumeFailed = QStringLiteral("再生を再開できませんでした。");
const QString RecordingSession::kStatusNoRecording = QStringLiteral("対応する録音が見つかりません。");
// This text is written into each bookmark as its "label", so it becomes part of the saved data and
// is more than a caption on screen.
const QString RecordingSession::kBookmarkLabel = QStringLiteral("ここ重要");
const QString RecordingSession::kStatusTranscribing = QStringLiteral("端末内で文字起こし中… 長い録音は区切って処理します。");
const QString RecordingSession::kStatusTranscriptSaved = QStringLiteral("文字起こしを保存しました。");
const QString RecordingSession::kStatusLiveTextStopped = QStringLiteral("文字起こしが停止しました。録音は継続しています。");

namespace {

// Capture and playback use separate names in the same folder, so decoding a record for playback
// does not write over a capture that has yet to be saved.
const QString kCaptureFile = QStringLiteral("capture.wav");
const QString kPlaybackFile = QStringLiteral("playback.wav");

// The pointers are not owned: the constructor adds a session and dispose() removes it. The list is
// created on first use, so it does not depend on the order in which static objects are
// initialised.
QList<RecordingSession*>& sessions() {
    static QList<RecordingSession*> live;
    return live;
}

QString createdOf(const JsonMap& record) { return record.textValue(u"created").value_or(QString()); }

// The index of the record with this "created": at `index` when it is still there, else
// the last one with it; -1 when there is none.
qsizetype findRecord(const QList<JsonMap>& list, qsizetype index, const QString& created) {
    // The index is only a hint and must be confirmed by "created", since the list can change while
    // a save or a player stop is awaited.
    if (index >= 0 && index < list.size() && createdOf(list[index]) == created)
        return index;
    // Example: a record appended at index 4 sits at 3 once an earlier one is removed. Index 4 is
    // then out of range, and the scan from the end finds it at 3.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (createdOf(list[i]) == created)
            return i;
    return -1;
}

// The WAV bytes of a record's "audio", decoded straight from the stored text; fails on
// anything that is not base64.
QByteArray decodeAudio(const JsonMap& record) {
    std::optional<QByteArray> audio = jsonfield::optionalBase64(record.object(), "audio");
    if (!audio)
        throw std::runtime_error("the recording has no audio");
    // The move takes the buffer out of the optional, so a long recording is not copied on return.
    return std::move(*audio);
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // QFile buffers its writes, so a full disk may show only at the flush; a short write counts as
    // a failure too. Thrown in the worker, the error reaches writeAndPlay as a failed future.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("the audio file could not be written");
}

json::array toArray(const QList<JsonMap>& entries) {
    json::array array;
    array.reserve(std::size_t(entries.size()));
    for (const JsonMap& entry : entries)
        array.emplace_back(entry.object());
    return array;
}

}  // namespace

RecordingSession::RecordingSession(NotebookPtr notebook, Library* library, QObject* parent)
    : QObject(parent),
      notebook_(std::move(notebook)),
      library_(library),
      sessionKey_(newId()),
      playChain_(engine::readyFuture()),
      player_(new AudioPlayer(sessionKey_, this)) {
    const double chosen = NotesAppearance::instance().recordingNoiseReduction;
    // The finite test comes first because clamping a NaN gives NaN back. An unusable preference
    // falls back to 0.4, while setNoiseStrength turns an unusable value into 0.
    noiseStrength_ = std::isfinite(chosen) ? std::clamp(chosen, 0.0, 1.0) : 0.4;
    appliedStrength_ = noiseStrength_;

    connect(player_, &AudioPlayer::positionChanged, this, [this](qint64 ms) {
        if (!alive_)
            return;
        positionMs_ = ms;
        Q_EMIT positionChanged(ms);
    });
    connect(player_, &AudioPlayer::durationChanged, this, [this](qint64 ms) {
        if (!alive_)
            return;
        durationMs_ = ms;
        notify();
    });
    // Clearing loadedCreated_ makes the next request for this recording go through the full decode
    // and load path instead of a seek in a finished player.
    connect(player_, &AudioPlayer::completed, this, [this] {
        if (!alive_)
            return;
        loadedCreated_.reset();
        positionMs_ = 0;
        Q_EMIT positionChanged(0);
        notify();
    });
    connect(player_, &AudioPlayer::stateChanged, this, &RecordingSession::onPlayerState);
    connect(player_, &AudioPlayer::failed, this, [this] {
        if (alive_)
            setStatus(kStatusPlaybackFailed);
    });

    sessions().append(this);

    // Transcription is offered only once a recogniser said so (check()).
    capability_ = QStringLiteral("unsupported");
    // The handler captures no session, so it stays valid after the session that installed it is
    // gone. Each new session installs the same handler again.
    if (engine::Messenger* messenger = engine::Messenger::current())
        messenger->setMethodHandler(QString::fromLatin1(engine::channels::kSpeechEvents),
                                    [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                        handleSpeechCall(call.method, call.arguments);
                                        reply(engine::MethodResult::success());
                                    });
    checkInput();

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A suspended application, like one about to quit, stops the recording so that what has
        // been captured so far goes through the normal save.
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationSuspended)
                applicationPaused();
        });
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RecordingSession::applicationPaused);
}

RecordingSession::~RecordingSession() { dispose(); }

QList<RecordingSession*> RecordingSession::liveSessions() { return sessions(); }

// Only a running recording counts: a session that is already saving has cleared recording_ and is
// not returned. The result is null when there is none, and the caller does not own it.
RecordingSession* RecordingSession::activeFor(const QString& notebookId) {
    for (RecordingSession* session : std::as_const(sessions()))
        if (session->notebook_ && session->notebook_->id() == notebookId && session->recording_)
            return session;
    return nullptr;
}

void RecordingSession::notify() {
    if (alive_)
        Q_EMIT changed();
}

void RecordingSession::setStatus(const QString& status) {
    status_ = status;
    notify();
}

void RecordingSession::setNoiseStrength(double strength) {
    noiseStrength_ = std::isfinite(strength) ? std::clamp(strength, 0.0, 1.0) : 0.0;
    notify();
}

// Busy sessions count as well, so a recording cannot start here while another session is still
// asking for permission, saving or deleting.
bool RecordingSession::anotherSessionBusy() const {
    for (RecordingSession* session : std::as_const(sessions()))
        if (session != this && (session->recording_ || session->busy_))
            return true;
    return false;
}

bool RecordingSession::ensureTempFolder() {
    // A folder that could not be created is not kept as an answer: the next call tries again with
    // a new one.
    if (tempFolder_ && tempFolder_->isValid())
        return true;
    tempFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/notes-audio-XXXXXX"));
    return tempFolder_->isValid();
}

QString RecordingSession::tempFolderPath() const {
    return tempFolder_ && tempFolder_->isValid() ? tempFolder_->path() : QString();
}

// Without a folder the path is a null string, so ensureTempFolder() must have succeeded before a
// path is used for writing.
QString RecordingSession::tempFile(const QString& name) const { return tempFolder_ ? tempFolder_->filePath(name) : QString(); }

qint64 RecordingSession::stopwatchMs() const {
    // Once a stop time is set the reading is frozen; until then it follows the monotonic clock,
    // which changes to the wall clock do not disturb. Started at 5,000 and stopped at 7,300, it
    // reads 2,300 ms from then on.
    const qint64 end = stopwatchStop_ ? *stopwatchStop_ : AppClock::current().monotonicMs();
    return std::max<qint64>(0, end - stopwatchStart_);
}

std::optional<qint64> RecordingSession::elapsedMs() const {
    if (!recording_)
        return std::nullopt;
    return stopwatchMs();
}

void RecordingSession::scheduleTick() {
    // Each tick arms the next one from inside its own callback. Alternating between two slots
    // keeps the timer whose callback is still running from being replaced by its successor.
    tickSlot_ = 1 - tickSlot_;
    ticks_[tickSlot_] = AppClock::current().startTimer(1000, [this] {
        if (!alive_ || !recording_)
            return;
        // The running display rounds down: 2,300 ms shows as 2 seconds. The final length in
        // runStop rounds up.
        elapsedSeconds_ = int(stopwatchMs() / 1000);
        notify();
        scheduleTick();
    });
}

void RecordingSession::cancelTicks() {
    ticks_[0].reset();
    ticks_[1].reset();
}

// Start ---------------------------------------------------------------------------------

QFuture<void> RecordingSession::start() {
    // A call made while a start is under way joins it and gets a future for the same outcome.
    if (starting_)
        return starting_->subscribe();
    auto done = engine::startedPromise<void>();
    starting_.emplace(done->future());
    // The caller's future is taken before runStart, which may refuse at once and reset starting_;
    // subscribing afterwards would then reach into an empty optional.
    QFuture<void> mine = starting_->subscribe();
    runStart(done);
    return mine;
}

void RecordingSession::runStart(std::shared_ptr<QPromise<void>> done) {
    // Only one recording runs in the whole application.
    if (!alive_ || busy_ || recording_ || anotherSessionBusy()) {
        starting_.reset();
        done->finish();
        return;
    }
    // Set before the permission question, whose answer may take as long as the user does, so that
    // no other step begins in the meantime.
    busy_ = true;
    notify();
    after(recorder_.hasPermission(), [this, done](QFuture<bool> asked) {
        bool allowed = false;
        try {
            allowed = engine::takeResult(asked);
        } catch (...) {
            status_ = kStatusStartFailed;
            endStep(starting_, done);
            return;
        }
        if (!allowed) {
            status_ = kStatusPermission;
            endStep(starting_, done);
            return;
        }
        // Whatever plays stops; a player with nothing to stop is no reason to fail.
        after(player_->stop(), [this, done](QFuture<void>) { startRecorder(done); });
    });
}

void RecordingSession::checkInput() {
    after(recorder_.isAvailable(), [this](QFuture<bool> asked) {
        const bool available = engine::answeredYes(asked);
        // Listeners are told only when the availability really changed.
        if (alive_ && available != inputAvailable_) {
            inputAvailable_ = available;
            notify();
        }
    });
}

void RecordingSession::startRecorder(std::shared_ptr<QPromise<void>> done) {
    // The session may have been disposed while the permission or the player's stop was awaited.
    // The step is still ended, so those waiting on start() are released.
    if (!alive_) {
        endStep(starting_, done);
        return;
    }
    if (!ensureTempFolder()) {
        status_ = kStatusStartFailed;
        endStep(starting_, done);
        return;
    }
    liveText_.clear();
    // The strength is fixed here for the whole recording: moving the control while recording
    // affects the next one, not this one.
    appliedStrength_ = noiseStrength_;
    after(recorder_.start(tempFile(kCaptureFile)), [this, done](QFuture<void> started) {
        if (engine::failureOf(started)) {
            status_ = kStatusStartFailed;
            endStep(starting_, done);
            // The input may have gone away: the panel then says so and offers no start.
            checkInput();
            return;
        }
        if (!alive_) {
            endStep(starting_, done);
            return;
        }
        // Order matters up to visitPage(): it does nothing unless recording_ is set, it stamps the
        // visit with the stopwatch, and it skips a page equal to the last visit. The flag, the
        // clock and the emptied list must therefore come first.
        recording_ = true;
        recordingId_ = newId();
        stopwatchStart_ = AppClock::current().monotonicMs();
        // A stop time left from the previous recording would freeze the stopwatch at once.
        stopwatchStop_.reset();
        pageVisits_.clear();
        bookmarks_.clear();
        visitPage();
        elapsedSeconds_ = 0;
        status_ = kStatusRecording;
        notify();
        scheduleTick();
        endStep(starting_, done);
    });
}

// A start or a stop has ended: the session takes calls again and the step's waiters go on.
void RecordingSession::endStep(std::optional<engine::SharedWait<void>>& step,
                               const std::shared_ptr<QPromise<void>>& done) {
    // The flag and the stored step are cleared before the promise finishes, so a waiter that calls
    // start() or stop() straight away finds the session free and does not join the step that has
    // just ended.
    busy_ = false;
    notify();
    step.reset();
    done->finish();
}

// Stop ----------------------------------------------------------------------------------

QFuture<void> RecordingSession::stop() {
    // A second caller joins the stop in progress, which ends only after the save was tried. With
    // nothing recording, or with another step busy, the returned future is already finished.
    if (stopping_)
        return stopping_->subscribe();
    if (!recording_ || busy_)
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    stopping_.emplace(done->future());
    QFuture<void> mine = stopping_->subscribe();
    runStop(done);
    return mine;
}

void RecordingSession::runStop(std::shared_ptr<QPromise<void>> done) {
    cancelTicks();
    // The clock is frozen before the recorder is asked to stop, so the time it takes to close the
    // file does not count towards the length.
    stopwatchStop_ = AppClock::current().monotonicMs();
    busy_ = true;
    // Rounded up to whole seconds: 2,300 ms gives 3,299 / 1,000 = 3, and exactly 2,000 ms stays 2.
    // Any recording longer than zero therefore has at least one second.
    elapsedSeconds_ = int((stopwatchMs() + 999) / 1000);
    recording_ = false;
    status_ = kStatusSaving;
    notify();
    after(recorder_.stop(), [this, done](QFuture<std::optional<QString>> stopped) {
        std::optional<QString> path;
        try {
            path = engine::takeResult(stopped);
        } catch (...) {
        }
        if (!path) {
            stopFailed(done);
            return;
        }
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            stopFailed(done);
            return;
        }
        // The capture is held once from here to the saved record: the noise reduction
        // rewrites it in place, and the record's text is encoded straight from it.
        // Read into a buffer of the file's exact size (readAll would grow one in steps).
        const qint64 size = file.size();
        // The buffer stays empty unless the whole file was read, so the one size test below covers
        // a file that is too short, one that is too large and a read that broke off.
        QByteArray bytes;
        if (size >= 44 && size <= std::numeric_limits<qsizetype>::max() / 2) {
            bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
            if (file.read(bytes.data(), size) != size)
                bytes.clear();
        }
        file.close();
        if (bytes.size() < 44) {
            stopFailed(done);
            return;
        }
        const double strength = appliedStrength_;
        // At strength 0 the worker is skipped, and the record notes that no reduction took place.
        if (strength <= 0) {
            finishStop(std::move(bytes), 0, done);
            return;
        }
        setStatus(kStatusReducing);
        struct Reduced {
            QByteArray bytes;
            bool reduced = false;
        };
        // The strength and the function are captured by value and the bytes are moved in, so the
        // worker touches nothing of the session. The lambda is mutable because the request is
        // moved out of it.
        auto reduceInWorker = [request = NoiseReductionRequest{std::move(bytes), strength},
                               reduce = reduceNoise]() mutable {
            try {
                return Reduced{reduce(std::move(request)), true};
            } catch (...) {
                // The recording is kept as captured rather than lost.
                return Reduced{std::move(request.bytes), false};
            }
        };
        after(engine::runInWorker<Reduced>(std::move(reduceInWorker)),
              [this, strength, done](QFuture<Reduced> reduced) {
                  // If the worker's future itself fails, this stays empty and falls into the size
                  // test below.
                  Reduced outcome;
                  try {
                      outcome = engine::takeResult(reduced);
                  } catch (...) {
                  }
                  reduced = {};  // the future lets go of its share of the bytes
                  if (outcome.bytes.size() < 44) {
                      // Nothing usable came back; the capture file is still there.
                      stopFailed(done);
                      return;
                  }
                  // Stores the strength that was really applied: 0 when the reduction threw and
                  // the bytes are as captured.
                  finishStop(std::move(outcome.bytes), outcome.reduced ? strength : 0, done);
              });
    });
}

// Builds the record that commit() saves. Running out of memory while encoding a long recording
// ends in stopFailed, where the capture file is left in place.
void RecordingSession::finishStop(QByteArray bytes, double strength, std::shared_ptr<QPromise<void>> done) {
    try {
        json::object record;
        record["noiseReduction"] = strength;
        record["id"] = jsonfield::toJsonString(recordingId_.value_or(QString()));
        record["bookmarks"] = toArray(bookmarks_);
        record["pages"] = toArray(pageVisits_);
        record["segments"] = json::array();
        record["audio"] = jsonfield::base64String(bytes);
        bytes = QByteArray();  // the record holds the audio from here
        record["text"] = jsonfield::toJsonString(liveText_);
        // Stamped when the record is built, not when recording began. This value later identifies
        // the record for findRecord, deletion and the player's loaded recording.
        record["created"] = jsonfield::toJsonString(LocalDateTime::now().toIso8601());
        record["seconds"] = std::int64_t(elapsedSeconds_);
        pendingRecord_ = JsonMap(std::move(record));
    } catch (...) {
        stopFailed(done);
        return;
    }
    // The step ends whether or not the save succeeded. After a failure pendingRecord_ is still
    // set, and retrySave or finish can try again.
    after(commit(), [this, done](QFuture<void>) { endStep(stopping_, done); });
}

void RecordingSession::stopFailed(std::shared_ptr<QPromise<void>> done) {
    status_ = kStatusStopFailed;
    endStep(stopping_, done);
}


// Commit, finish, discard, delete -------------------------------------------------------

QFuture<void> RecordingSession::commit() {
    if (!pendingRecord_)
        return engine::readyFuture();
    // A copy, because the handler resets pendingRecord_ and then still needs the record's
    // "created".
    const JsonMap record = *pendingRecord_;
    // The library saves the notebook as a whole, so the record must be in the list before the save
    // and is taken out again if it fails. Without that removal a retry would add the recording
    // twice.
    notebook_->recordings.append(record);
    const qsizetype index = notebook_->recordings.size() - 1;
    // Having no library counts as a failed save, so the record remains pending.
    QFuture<bool> saving = library_ ? library_->save(notebook_) : engine::readyFuture(false);
    auto done = engine::startedPromise<void>();
    after(saving, [this, record, index, done](QFuture<bool> saved) {
        if (engine::answeredYes(saved)) {
            // Saved: the capture it came from is no longer needed, whichever path saved it.
            pendingRecord_.reset();
            lastCreated_ = createdOf(record);
            QFile::remove(tempFile(kCaptureFile));
            setStatus(kStatusSaved);
        } else {
            // The notebook in memory goes back to what was saved.
            const qsizetype at = findRecord(notebook_->recordings, index, createdOf(record));
            if (at >= 0)
                notebook_->recordings.removeAt(at);
            setStatus(kStatusSaveFailed);
        }
        done->finish();
    });
    return done->future();
}

QFuture<void> RecordingSession::retrySave() {
    if (busy_ || !pendingRecord_)
        return engine::readyFuture();
    busy_ = true;
    notify();
    auto done = engine::startedPromise<void>();
    after(commit(), [this, done](QFuture<void>) {
        busy_ = false;
        notify();
        done->finish();
    });
    return done->future();
}

// Winds the session up in sequence: waits for a start in progress, stops the recording, then
// commits whatever is still pending. The answer is true only when nothing is busy and no record is
// left unsaved.
QFuture<bool> RecordingSession::finish() {
    auto done = engine::startedPromise<bool>();
    const QFuture<void> started = starting_ ? starting_->subscribe() : engine::readyFuture();
    after(started, [this, done](QFuture<void>) { finishAfterStart(done); });
    return done->future();
}

void RecordingSession::finishAfterStart(std::shared_ptr<QPromise<bool>> done) {
    // stop() joins a stop in progress and does nothing when nothing records.
    const QFuture<void> stopped = stop();
    after(stopped, [this, done](QFuture<void>) { finishAfterStop(done); });
}

void RecordingSession::finishAfterStop(std::shared_ptr<QPromise<bool>> done) {
    // Reached with a pending record when the save after the stop, or an earlier one, failed; this
    // gives it one more attempt.
    if (pendingRecord_ && !busy_) {
        after(commit(), [this, done](QFuture<void>) { engine::finishWith(done, !busy_ && !pendingRecord_); });
        return;
    }
    engine::finishWith(done, !busy_ && !pendingRecord_);
}

QFuture<void> RecordingSession::discardRecording() {
    if (!recording_ || busy_)
        return engine::readyFuture();
    busy_ = true;
    notify();
    auto done = engine::startedPromise<void>();
    after(recorder_.cancel(), [this, done](QFuture<void> cancelled) {
        // After a failed cancel the recording state is left untouched: the ticks, visits and
        // bookmarks go on, and the user can still stop and save.
        if (engine::failureOf(cancelled)) {
            status_ = kStatusDiscardFailed;
        } else {
            cancelTicks();
            stopwatchStop_ = AppClock::current().monotonicMs();
            QFile::remove(tempFile(kCaptureFile));
            recording_ = false;
            recordingId_.reset();
            pageVisits_.clear();
            bookmarks_.clear();
            elapsedSeconds_ = 0;
            status_ = kStatusDiscarded;
        }
        busy_ = false;
        notify();
        done->finish();
    });
    return done->future();
}

QFuture<void> RecordingSession::deleteRecording(qsizetype index, const QString& created) {
    const QList<JsonMap>& list = notebook_->recordings;
    // The position and "created" must agree, so a request made from an outdated list deletes
    // nothing.
    if (busy_ || index < 0 || index >= list.size() || createdOf(list[index]) != created)
        return engine::readyFuture();
    busy_ = true;
    notify();
    QFuture<void> stopping = engine::readyFuture();
    // The recording in the player is stopped before it is removed, and a stop that fails calls the
    // deletion off.
    if (loadedCreated_ && *loadedCreated_ == created) {
        ++playGeneration_;  // waiting playback requests lapse
        stopping = player_->stop();
        loadedCreated_.reset();
    }
    auto done = engine::startedPromise<void>();
    auto end = [this, done](const QString& status) {
        status_ = status;
        busy_ = false;
        notify();
        done->finish();
    };
    after(stopping, [this, index, created, end](QFuture<void> stopped) {
        // Looked up again, because the list may have changed while the player was stopping.
        const qsizetype at = findRecord(notebook_->recordings, index, created);
        if (engine::failureOf(stopped) || at < 0) {
            end(kStatusDeleteFailed);
            return;
        }
        const JsonMap record = notebook_->recordings.takeAt(at);
        QFuture<bool> saving = library_ ? library_->save(notebook_) : engine::readyFuture(false);
        after(saving, [this, at, record, end](QFuture<bool> saved) {
            bool written = false;
            bool threw = false;
            try {
                written = engine::takeResult(saved);
            } catch (...) {
                threw = true;
            }
            if (written) {
                end(kStatusDiscarded);
                return;
            }
            QList<JsonMap>& recordings = notebook_->recordings;
            // Puts the record back after a failed save. The position is capped because the list
            // may have shrunk meanwhile: index 5 in a list of 3 becomes an append at 3.
            recordings.insert(std::min(at, recordings.size()), record);
            end(threw ? kStatusDeleteFailed : kStatusDeleteSaveFailed);
        });
    });
    return done->future();
}

// Visits and bookmarks ------------------------------------------------------------------

void RecordingSession::visitPage(const QString& pageId) {
    if (!recording_)
        return;
    // An empty argument stands for the page now open, as told by the currentPageId callback, if
    // one is set.
    const QString id = pageId.isEmpty() && currentPageId ? currentPageId() : pageId;
    if (id.isEmpty())
        return;
    // Only a repeat of the latest visit is dropped. Pages A, A, B, A give three entries: A, B, A.
    if (!pageVisits_.isEmpty() && pageVisits_.last().textValue(u"pageId") == id)
        return;
    JsonMap visit;
    visit.set(u"ms", stopwatchMs());
    visit.set(u"pageId", id);
    pageVisits_.append(std::move(visit));
}

bool RecordingSession::bookmark() {
    if (!recording_ || bookmarks_.size() >= kMaxBookmarks)
        return false;
    // Notes the current page as a visit first, so the bookmark's page also appears in the page
    // list at or before the bookmark's time.
    visitPage();
    const QString pageId = currentPageId ? currentPageId() : QString();
    json::object mark;
    mark["ms"] = std::int64_t(stopwatchMs());
    if (pageId.isEmpty())
        mark["pageId"] = nullptr;
    else
        mark["pageId"] = jsonfield::toJsonString(pageId);
    mark["label"] = jsonfield::toJsonString(kBookmarkLabel);
    bookmarks_.append(JsonMap(std::move(mark)));
    notify();
    return true;
}

// Playback ------------------------------------------------------------------------------

QFuture<void> RecordingSession::play(const JsonMap& record, qint64 startMs) {
    // Every request takes a new number, which makes the earlier ones outdated. With A, B and C
    // asked for in quick succession, B finds its number passed when its turn comes and ends
    // without playing.
    const quint64 mine = ++playGeneration_;
    auto chained = engine::startedPromise<void>();
    auto answer = engine::startedPromise<void>();
    // The new request becomes the end of the chain and waits for the former end, so two requests
    // never load the player at the same time.
    const QFuture<void> previous = std::exchange(playChain_, chained->future());
    after(previous, [this, mine, record, startMs, chained, answer](QFuture<void>) {
        runPlay(mine, record, startMs, [chained, answer] {
            chained->finish();
            answer->finish();
        });
    });
    return answer->future();
}

void RecordingSession::playbackFailed(quint64 generation) {
    // An outdated request fails silently, so its error does not replace the status of the newer
    // one.
    if (current(generation))
        setStatus(kStatusPlaybackFailed);
}

// Every path has to call finished() exactly once: the next request in the chain waits for it, and
// a path that left it out would block all later playback.
void RecordingSession::runPlay(quint64 generation, JsonMap record, qint64 startMs, std::function<void()> finished) {
    if (!current(generation) || recording_ || busy_) {
        finished();
        return;
    }
    const QString created = createdOf(record);
    // The player already holds this recording, so a seek and a resume are enough and the decoding
    // and file writing are skipped.
    if (loadedCreated_ && *loadedCreated_ == created) {
        after(player_->seek(startMs), [this, generation, finished](QFuture<void> sought) {
            if (engine::failureOf(sought)) {
                playbackFailed(generation);
                finished();
                return;
            }
            if (!current(generation)) {
                finished();
                return;
            }
            after(player_->resume(), [this, generation, finished](QFuture<void> resumed) {
                if (engine::failureOf(resumed))
                    playbackFailed(generation);
                finished();
            });
        });
        return;
    }
    // The record shares its text with the notebook: the worker decodes it without a copy.
    after(engine::runInWorker<QByteArray>([record] { return decodeAudio(record); }),
          [this, generation, created, startMs, finished](QFuture<QByteArray> decoded) {
              QByteArray bytes;
              try {
                  bytes = engine::takeResult(decoded);
              } catch (...) {
                  playbackFailed(generation);
                  finished();
                  return;
              }
              if (!current(generation)) {
                  finished();
                  return;
              }
              writeAndPlay(generation, std::move(bytes), created, startMs, finished);
          });
}

void RecordingSession::writeAndPlay(quint64 generation, QByteArray bytes, QString created, qint64 startMs,
                                    std::function<void()> finished) {
    // The handler's captures are const, so bytes captured by value could not be moved out of it.
    // Through the pointer they can be handed on to the worker without a second owner.
    auto held = std::make_shared<QByteArray>(std::move(bytes));
    // The player is stopped before its file is rewritten, since all recordings are played from the
    // same path.
    after(player_->stop(), [this, generation, held, created, startMs, finished](QFuture<void> stopped) {
        if (engine::failureOf(stopped) || !current(generation) || !ensureTempFolder()) {
            playbackFailed(generation);
            finished();
            return;
        }
        const QString path = tempFile(kPlaybackFile);
        // The decoded bytes go to the worker and are released once written.
        QByteArray bytes = std::move(*held);
        after(engine::runInWorker<void>([bytes = std::move(bytes), path] { writeWholeFile(path, bytes); }),
              [this, generation, path, created, startMs, finished](QFuture<void> written) {
                  if (engine::failureOf(written)) {
                      playbackFailed(generation);
                      finished();
                      return;
                  }
                  if (!current(generation)) {
                      finished();
                      return;
                  }
                  after(player_->play(path, startMs), [this, generation, created, finished](QFuture<void> playing) {
                      if (engine::failureOf(playing)) {
                          playbackFailed(generation);
                      } else if (alive_) {
                          // Set only after playback has started, so a failed load is never taken
                          // for a loaded recording that could simply be resumed.
                          loadedCreated_ = created;
                          notify();
                      }
                      finished();
                  });
              });
    });
}

QFuture<void> RecordingSession::playAt(const JsonMap& record, qint64 ms, bool navigate) {
    // Checked before the page is opened, so a refused request does not turn the page either.
    if (recording_ || busy_)
        return engine::readyFuture();
    if (navigate && openPage) {
        if (const std::optional<QString> page = audioPageAt(record, ms))
            openPage(*page);
    }
    // Playback begins a little before the requested moment. Times within that lead start at 0
    // instead of becoming negative.
    return play(record, ms > kPlaybackLeadMs ? ms - kPlaybackLeadMs : 0);
}

QFuture<void> RecordingSession::playReference(const QString& audioId, qint64 ms) {
    for (const JsonMap& record : std::as_const(notebook_->recordings)) {
        if (record.textValue(u"id") == audioId) {
            const JsonMap found = record;  // the list may change before the request runs
            return playAt(found, ms, false);
        }
    }
    setStatus(kStatusNoRecording);
    return engine::readyFuture();
}

QFuture<void> RecordingSession::playInk(const Ink& ink) {
    // Ink without a recording is ignored without a message; ink with a recording but no time plays
    // from the beginning.
    if (!ink.audioId())
        return engine::readyFuture();
    return playReference(*ink.audioId(), ink.audioMs().value_or(0));
}

QFuture<void> RecordingSession::pausePlayback() {
    if (!loadedCreated_ || busy_ || recording_)
        return engine::readyFuture();
    return pausedAfter(player_->pause(), true, kStatusPauseFailed);
}

QFuture<void> RecordingSession::seekLoaded(qint64 ms) {
    if (!loadedCreated_ || busy_ || recording_)
        return engine::readyFuture();
    // The new position is shown at once, without waiting for the player, and a failed seek is not
    // reported. Negative times become 0.
    positionMs_ = std::max<qint64>(0, ms);
    Q_EMIT positionChanged(positionMs_);
    auto done = engine::startedPromise<void>();
    after(player_->seek(positionMs_), [done](QFuture<void>) { done->finish(); });
    return done->future();
}

QFuture<void> RecordingSession::resumePlayback(const JsonMap& record) {
    // When another recording or none is loaded there is nothing to resume, so the record is played
    // from its beginning through the request chain.
    if (!loadedCreated_ || *loadedCreated_ != createdOf(record))
        return play(record, 0);
    return pausedAfter(player_->resume(), false, kStatusResumeFailed);
}

// Shared by pausing and resuming: paused_ changes only if the player's step succeeded, otherwise
// the given failure text is shown.
QFuture<void> RecordingSession::pausedAfter(QFuture<void> step, bool paused, const QString& failure) {
    auto done = engine::startedPromise<void>();
    after(step, [this, done, paused, failure](QFuture<void> stepped) {
        if (engine::failureOf(stepped)) {
            setStatus(failure);
        } else {
            paused_ = paused;
            notify();
        }
        done->finish();
    });
    return done->future();
}

void RecordingSession::onPlayerState(AudioPlayer::State state) {
    if (!alive_)
        return;
    const bool nowPaused = state == AudioPlayer::State::paused;
    // A stop counts as an end only while a recording is loaded, so stopping an idle player causes
    // no needless notification.
    const bool ended =
        (state == AudioPlayer::State::stopped || state == AudioPlayer::State::completed) && loadedCreated_.has_value();
    const bool pausedChanged = nowPaused != paused_;
    paused_ = nowPaused;
    if (ended)
        loadedCreated_.reset();
    if (pausedChanged || ended)
        notify();
}

// Life cycle ----------------------------------------------------------------------------

void RecordingSession::applicationPaused() {
    // A busy session is left alone: a stop, save or discard is already under way. Nobody waits for
    // the stop started here.
    if (alive_ && recording_ && !busy_)
        engine::startDetached(stop());
}

void RecordingSession::dispose() {
    // Makes a second call harmless: the destructor calls this too, after an owner may already have
    // done so.
    if (!alive_)
        return;
    sessions().removeAll(this);
    // Cleared before anything is torn down, so handlers that still arrive see a dead session and
    // emit nothing.
    alive_ = false;
    ++playGeneration_;
    if (QCoreApplication* app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    cancelTicks();
    // The signals are cut before the player is disposed, so state changes during its shutdown do
    // not reach this session.
    disconnect(player_, nullptr, this, nullptr);
    recorder_.dispose();
    player_->dispose();
    // Comes last, once the recorder and the player, which work on files in this folder, have been
    // disposed.
    tempFolder_.reset();  // removes the folder with its files; a failure is ignored
}

}  // namespace notes
