// The study timer's sessions and its exchanges with the study-room service
// ("studyroom.php"): start, pause and resume, finish, the timer snapshot, the adoption of
// the service's timer and the sending of queued records.

#include "coach/NotesStudy.h"

#include "account/CorvelleApiFailure.h"
#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "coach/StudyRecords.h"
#include "coach/StudySteps.h"
#include "model/AppClock.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace notes {

using study_records::integerOf;
using study_records::isTrue;
using study_records::textOf;

namespace {

// Each request in this code goes to this one endpoint; the body's `action` member selects the
// operation.
const QString kEndpoint = QStringLiteral("studyroom.php");

const QString kSavedLocally = QStringLiteral("端末に保存しました。");
const QString kQueued = QStringLiteral("端末に保存しました。オンライン時にCorvelleへ同期します。");
// NotesStudyBar compares a failure's message with its own copy of this sentence to offer the
// discard, so the two texts must stay identical.
const QString kTooLong = QStringLiteral("記録時間は1秒〜7日で保存してください。");
const QString kOfflineStart = QStringLiteral("オフラインの計測です。通信回復後に同期します。");
const QString kOfflineRunning = QStringLiteral("オフラインの計測です。終了後に記録を同期します。");
const QString kOfflineRefresh = QStringLiteral("オフラインです。取得済みのカテゴリー・参考書で記録できます。");
const QString kPollFailed = QStringLiteral("タイマーを同期できません。通信回復後に再試行します。");
const QString kSyncFailed = QStringLiteral("未同期の記録は端末に保存されています。通信回復後に再試行します。");
const QString kSyncLeft = QStringLiteral("未同期の記録があります。カテゴリーの状態と通信を確認してください。");
const QString kSynced = QStringLiteral("Corvelleと同期しました。");
// Answers of the session that do not say the service refused the session: a success
// whose body could not be read, and an expired login. The service may hold the session.
const QString kUnreadableReply = QStringLiteral("サーバーの応答を確認できませんでした。");
const QString kExpiredLogin = QStringLiteral("再ログインが必要です。未同期の記録は端末に残っています。");

boost::json::string json(const QString& text) { return servicejson::string(text); }

qint64 nowMs() { return AppClock::current().nowMs(); }

// 32 lower-case hex digits from 16 bytes of the system's secure random source.
QString newClientId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// A finished record: the session with its whole elapsed seconds (at least 1), the end
// time, and no running mark.
boost::json::object finishedRecord(const boost::json::object& active, qint64 now) {
    boost::json::object record = active;
    // Whole seconds are cut, not rounded: 61,900 ms gives 61. A session of 400 ms would give 0 and
    // is raised to 1.
    record["seconds"] = std::max<qint64>(1, StudySteps::elapsedOf(active, now) / 1000);
    record["ended_at_ms"] = now;
    // Without this mark elapsedOf no longer adds the time since the start, so the record stops
    // growing.
    record.erase("running_since_ms");
    return record;
}

// Compares all members, so a record altered since the copy was taken no longer matches.
bool sameRecord(const boost::json::object& a, const boost::json::object& b) { return a == b; }

// Removes the first record equal to `record`; false when none is.
bool removeRecord(std::vector<boost::json::object>& records, const boost::json::object& record) {
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&record](const boost::json::object& r) { return sameRecord(r, record); });
    if (it == records.end())
        return false;
    // Only one entry goes per call; an equal duplicate would stay queued.
    records.erase(it);
    return true;
}

}  // namespace

// --- Shared steps ------------------------------------------------------------------------

std::optional<QString> StudySteps::signedInOwner() {
    // Both an id and a token are required. With just one of them the account counts as signed out.
    const std::optional<QString>& id = NotesAccount::publicId();
    if (!id || id->isEmpty() || !NotesAccount::token())
        return std::nullopt;
    return id;
}

// Adds the time since running_since_ms to a stored base. For example, `seconds` 90 with a start
// mark 5,000 ms ago gives 95,000. An empty record gives 0, and a record without a start mark is
// paused and gives its base alone.
qint64 StudySteps::elapsedOf(const boost::json::object& record, qint64 now) {
    if (record.empty())
        return 0;
    qint64 base = 0;
    // base_ms wins over `seconds` because it keeps the milliseconds. Code that stores a new value
    // in `seconds` must therefore erase base_ms.
    if (const std::optional<qint64> ms = integerOf(record, "base_ms"))
        base = *ms;
    else
        base = integerOf(record, "seconds").value_or(0) * 1000;
    if (const std::optional<qint64> since = integerOf(record, "running_since_ms")) {
        const qint64 running = now - *since;
        // A clock set back makes this negative; the stored base is then left as it is.
        if (running > 0)
            base += running;
    }
    return base;
}

// Moves the time back by the reset minute before taking the date. With 180, a local time of 02:30
// becomes 23:30 of the day before and counts for that day. The result is read as UTC because the
// local offset has already been added, and a local reading would add it twice.
QString StudySteps::studyDay(qint64 ms, qint64 resetMinute) {
    const qint64 local = ms + qint64(AppClock::current().utcOffsetSeconds()) * 1000 - resetMinute * 60'000;
    return QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).date().toString(QStringLiteral("yyyy-MM-dd"));
}

int StudySteps::tzOffsetMinutes() { return AppClock::current().utcOffsetSeconds() / 60; }

// Callers change the memory first and then come here to write it. On failure `undo` puts the
// memory back and the error is rethrown, so the caller's later steps do not run. The callers'
// lambdas capture locals by reference, which holds because they await the future before leaving.
AsyncTask<void> StudySteps::persistOrUndo(NotesStudy* s, std::function<void()> undo) {
    std::exception_ptr failure;
    try {
        const QFuture<void> writing = s->persist();
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        undo();
        std::rethrow_exception(failure);
    }
}

AsyncTask<void> StudySteps::dropSent(NotesStudy* s, boost::json::object record) {
    // When the record has already left the queue there is nothing to write.
    if (!removeRecord(s->pending_, record))
        co_return;
    const QFuture<void> writing = persistOrUndo(s, [&] {
        // Not written: the record stays queued for the next sync.
        s->pending_.push_back(record);
    }).future();
    co_await writing;
}

// --- Load and refresh -----------------------------------------------------------------------

AsyncTask<void> StudySteps::load(NotesStudy* s) {
    if (s->disposed_)
        co_return;
    std::optional<QString> target = signedInOwner();
    if (!target) {
        // A session left running stays loaded while nobody is signed in.
        if (s->owner_ && !s->active_.empty())
            co_return;
        const QFuture<std::optional<QString>> readingOwner = s->store_->readStudyState(NotesStudy::kUnfinishedOwner);
        const std::optional<QString> unfinished = co_await readingOwner;
        if (unfinished) {
            // A record that cannot be read names nobody; the next write keeps it aside.
            if (const std::optional<std::optional<QString>> named = study_records::decodeUnfinishedOwner(*unfinished))
                target = *named;
        }
        if (!target)
            target = NotesStudy::kGuestOwner;
    }
    // For an unchanged owner the file is not read again and the state in memory stands.
    if (target != s->owner_) {
        // Writes still queued must land first, or the read below could miss the newest state.
        const QFuture<void> writes = s->writesSettled();
        co_await writes;
        const std::shared_ptr<LocalStore> store = s->store_;
        const QFuture<std::optional<QString>> reading = store->readStudyState(*target);
        const std::optional<QString> text = co_await reading;
        // The account may have changed during the reads. If somebody else is signed in now, this
        // state is not theirs and is dropped.
        const std::optional<QString> signedIn = signedInOwner();
        if (signedIn && signedIn != target)
            co_return;
        study_records::StudyState state;
        if (text) {
            if (std::optional<study_records::StudyState> decoded = study_records::decodeState(*text)) {
                state = std::move(*decoded);
            } else {
                // A damaged file is kept aside before anything can overwrite the records
                // it may still hold; the owner starts empty.
                const QFuture<void> aside = store->keepStudyStateAside(*target);
                co_await aside;
            }
        }
        // From here to the notification nothing is awaited, so no other step on this thread sees
        // one owner's id with another's records. The new generation makes a poll still under way
        // for the former owner stale.
        ++s->generation_;
        s->owner_ = target;
        // The revision described the former owner's timer and must not be sent as the expected one
        // for this owner.
        s->timerRevision_.reset();
        s->catalog_ = std::move(state.catalog);
        s->active_ = std::move(state.active);
        s->pending_ = std::move(state.pending);
        s->localRecords_ = std::move(state.localRecords);
        s->notify();
    }
    if (!s->disposed_ && !s->syncTimer_)
        s->scheduleSyncTick();
}

AsyncTask<void> StudySteps::refresh(NotesStudy* s) {
    const QFuture<void> loading = s->load();
    co_await loading;
    const std::optional<QString> signedIn = signedInOwner();
    // A sync already under way skips the whole exchange; the final notification still goes out.
    if (signedIn && s->owner_ == signedIn && !s->syncing_) {
        std::optional<QString> failure;
        try {
            // Queued finishes go out before the snapshot is asked for, since adopt ignores a timer
            // whose finish is still queued. sync and poll put their own failures in the status
            // message, so what the handlers below catch comes from the catalogue request or its
            // write.
            const QFuture<void> firstSync = s->sync();
            co_await firstSync;
            const QFuture<void> firstPoll = s->poll();
            co_await firstPoll;
            // Checked again after two waits: the account may have signed out or changed by now.
            const std::optional<QString> still = signedInOwner();
            if (!s->disposed_ && still && s->owner_ == still) {
                boost::json::object body;
                body["action"] = "bootstrap";
                body["tz_offset_minutes"] = tzOffsetMinutes();
                const QFuture<boost::json::object> asking = s->session_->post(kEndpoint, body);
                boost::json::object catalog = co_await asking;
                s->catalog_ = std::move(catalog);
                // Written to the owner's file, so the categories and books can still be chosen
                // offline later.
                const QFuture<void> writing = s->persist();
                co_await writing;
                // Cleared before the second sync and poll, so that a message either of them sets
                // is the one left standing.
                s->statusMessage_.reset();
                const QFuture<void> secondSync = s->sync();
                co_await secondSync;
                const QFuture<void> secondPoll = s->poll();
                co_await secondPoll;
            }
        } catch (const FormatError& error) {
            failure = error.message();
        } catch (...) {
            failure = kOfflineRefresh;
        }
        if (failure)
            s->statusMessage_ = failure;
    }
    s->notify();
}

// --- Start, pause and resume ------------------------------------------------------------------

AsyncTask<void> StudySteps::start(NotesStudy* s, std::optional<boost::json::object> category,
                                  std::optional<boost::json::object> material, std::optional<qint64> targetSeconds) {
    // Checks the preconditions, writes the session locally, and only then tells the service about
    // it. A call that finds another session, a running command or the wrong owner ends without an
    // error and starts nothing.
    if (!s->owner_) {
        const QFuture<void> loading = s->load();
        co_await loading;
    }
    const bool localOnly = !category.has_value();
    if (s->busy_ || !s->owner_ || !s->active_.empty())
        co_return;
    const std::optional<QString> signedIn = signedInOwner();
    // A signed-in user may start only as the loaded owner. While signed out, only a local-only
    // session of the guest owner is allowed.
    if (s->owner_ != signedIn && !(localOnly && *s->owner_ == NotesStudy::kGuestOwner && !signedIn))
        co_return;

    // Makes a snapshot asked for before this start stale, so its reply cannot replace the new
    // session.
    ++s->generation_;
    const qint64 now = nowMs();
    const QString clientId = newClientId();
    boost::json::object record;
    record["client_id"] = json(clientId);
    record["category_id"] = json(category ? textOf(*category, "id") : QString());
    record["category_name"] = json(category ? textOf(*category, "name") : QString());
    if (localOnly)
        record["local_only"] = true;
    record["material_id"] = json(material ? textOf(*material, "id") : QString());
    record["material_kind"] = json(material ? textOf(*material, "kind") : QString());
    record["material_title"] = json(material ? textOf(*material, "title") : QString());
    std::optional<qint64> target;
    if (targetSeconds) {
        // Out-of-range targets are moved to the nearest limit: 0 becomes 1 and 100,000 becomes
        // 86,400.
        target = std::clamp<qint64>(*targetSeconds, 1, 86'400);
        record["mode"] = "timer";
        record["timer_target_seconds"] = *target;
    }
    record["seconds"] = 0;
    // The day is fixed at the start, so a session that runs past the reset still belongs to the
    // day it began.
    record["study_day"] = json(studyDay(now, integerOf(s->catalog_, "reset_minute").value_or(180)));
    record["started_at_ms"] = now;
    record["running_since_ms"] = now;

    // Written before the service is asked, so the session survives the end of the process. If this
    // write fails, the session is taken back and the caller gets the error.
    s->active_ = record;
    std::exception_ptr writeFailure;
    try {
        const QFuture<void> writing = s->persist();
        co_await writing;
    } catch (...) {
        writeFailure = std::current_exception();
    }
    if (writeFailure) {
        s->active_ = {};
        s->notify();
        std::rethrow_exception(writeFailure);
    }
    s->notify();
    if (localOnly)
        co_return;

    // From here until the service has answered, poll, pauseResume, finish, discard and a second
    // start return at once.
    s->busy_ = true;
    const QString owner = *s->owner_;
    boost::json::object timer;
    timer["mode"] = target ? "timer" : "stopwatch";
    if (target)
        timer["timer_target_seconds"] = *target;
    boost::json::object body;
    body["action"] = "start_session";
    body["timer"] = std::move(timer);
    // All the session's members are sent at the top level too, among them the client_id by which
    // it is recognised later.
    for (const auto& member : record)
        body[member.key()] = member.value();
    body["tz_offset_minutes"] = tzOffsetMinutes();

    // Confirmed marks the session as held by the service. Offline keeps it running unconfirmed.
    // Refused removes it and hands the service's error to the caller.
    enum class Outcome { Confirmed, Refused, Offline } outcome = Outcome::Confirmed;
    std::exception_ptr refusal;
    try {
        const QFuture<boost::json::object> starting = s->session_->post(kEndpoint, body);
        co_await starting;
    } catch (const CorvelleApiFailure& failure) {
        // An expired login arrives as the same exception type as a refusal and is told apart by
        // its text alone, so the constant must match the thrown message exactly.
        if (failure.message() == kExpiredLogin) {
            outcome = Outcome::Offline;
        } else {
            outcome = Outcome::Refused;
            refusal = std::current_exception();
        }
    } catch (const FormatError& failure) {
        if (failure.message() == kUnreadableReply) {
            outcome = Outcome::Offline;
        } else {
            outcome = Outcome::Refused;
            refusal = std::current_exception();
        }
    } catch (...) {
        outcome = Outcome::Offline;
    }

    // Only this session is changed: the owner may have been switched meanwhile.
    const bool ours = s->owner_ == owner && textOf(s->active_, "client_id") == clientId;
    std::exception_ptr failure = refusal;
    if (ours) {
        if (outcome == Outcome::Refused) {
            s->active_ = {};
        } else {
            // The service's id for the session is the client's own id. It is stored even when
            // offline, so a later snapshot can be matched to this session.
            s->active_["remote_session_id"] = json(clientId);
            if (outcome == Outcome::Confirmed)
                s->active_["remote_confirmed"] = true;
            else
                s->statusMessage_ = kOfflineStart;
        }
        try {
            const QFuture<void> writing = s->persist();
            co_await writing;
        } catch (...) {
            // A refusal takes precedence: the write error is reported only when there is none.
            if (!failure)
                failure = std::current_exception();
        }
        s->notify();
    }
    // Cleared before the poll, which would otherwise return at once.
    s->busy_ = false;
    if (outcome != Outcome::Refused) {
        const QFuture<void> polling = s->poll();
        co_await polling;
    }
    if (failure)
        std::rethrow_exception(failure);
}

AsyncTask<void> StudySteps::pauseResume(NotesStudy* s) {
    if (s->busy_ || !s->owner_)
        co_return;
    const std::optional<QString> signedIn = signedInOwner();
    // A session kept from an account that has signed out cannot be paused or resumed; only the
    // guest's own can.
    const bool mayControl = signedIn ? s->owner_ == signedIn : *s->owner_ == NotesStudy::kGuestOwner;
    if (!mayControl || s->active_.empty())
        co_return;
    // A snapshot requested before this moment shows the timer before the command, so its reply
    // must be dropped.
    ++s->generation_;

    if (s->isRemote()) {
        s->busy_ = true;
        std::exception_ptr failure;
        try {
            const QFuture<void> control =
                remoteControl(s, s->running() ? QStringLiteral("pause") : QStringLiteral("resume"), false);
            co_await control;
        } catch (...) {
            // Held back so that busy_ is cleared and the poll fetches the service's real state
            // before the caller sees the error.
            failure = std::current_exception();
        }
        s->busy_ = false;
        const QFuture<void> polling = s->poll();
        co_await polling;
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }

    // A session of this device: paused at its whole seconds (what the bar showed), resumed
    // from now.
    const boost::json::object previous = s->active_;
    const qint64 now = nowMs();
    if (s->running()) {
        // With 65,700 ms elapsed, 65 is stored and the 700 ms are dropped. base_ms has to go as
        // well, because elapsedOf would prefer it to the new `seconds`.
        s->active_["seconds"] = elapsedOf(s->active_, now) / 1000;
        s->active_.erase("base_ms");
        s->active_.erase("running_since_ms");
    } else {
        // `seconds` still holds the total up to the pause; elapsedOf adds the time from now on.
        s->active_["running_since_ms"] = now;
    }
    const QFuture<void> writing = persistOrUndo(s, [&] {
        s->active_ = previous;
        s->notify();
    }).future();
    co_await writing;
    s->notify();
}

// --- Finish -------------------------------------------------------------------------------------

AsyncTask<void> StudySteps::finish(NotesStudy* s, bool startRest) {
    // Three ways lead out: a local-only session moves to the local records, an unconfirmed or
    // signed-out one joins the queue for the service, and a confirmed one of the signed-in owner
    // is ended by a request.
    if (s->busy_ || s->active_.empty() || !s->owner_)
        co_return;
    const std::optional<QString> signedIn = signedInOwner();
    // Being signed out is allowed, so a session left running can still be finished; a different
    // signed-in account is not.
    if (signedIn && signedIn != s->owner_)
        co_return;
    ++s->generation_;
    const qint64 now = nowMs();

    if (isTrue(s->active_, "local_only")) {
        const boost::json::object previous = s->active_;
        s->localRecords_.push_back(finishedRecord(s->active_, now));
        s->active_ = {};
        const QFuture<void> writing = persistOrUndo(s, [&] {
            s->active_ = previous;
            s->localRecords_.pop_back();
            s->notify();
        }).future();
        co_await writing;
        s->statusMessage_ = kSavedLocally;
        s->notify();
        co_return;
    }

    const bool confirmed = s->isRemote();
    if (!confirmed || !signedIn) {
        // Queued for the service: an offline session, or a confirmed one while signed out.
        boost::json::object record = finishedRecord(s->active_, now);
        // Checked before anything changes in memory, so the session stays active after the error.
        // 604,800 seconds pass and 604,801 do not.
        if (integerOf(record, "seconds").value_or(0) > NotesStudy::kLongestRecordSeconds)
            throw FormatError(kTooLong);
        // The marks decide how sync sends the record: rest_stop ends a break, remote_finish ends a
        // session the service already holds, and a record with neither goes into the batch of
        // offline records.
        const bool rest = isTrue(s->active_, "pomodoro_rest");
        if (rest)
            record["rest_stop"] = true;
        if (confirmed && !rest)
            record["remote_finish"] = true;
        const boost::json::object previous = s->active_;
        s->pending_.push_back(std::move(record));
        s->active_ = {};
        const QFuture<void> writing = persistOrUndo(s, [&] {
            s->active_ = previous;
            s->pending_.pop_back();
            s->notify();
        }).future();
        co_await writing;
        s->statusMessage_ = kQueued;
        s->notify();
        // Not awaited: finishing is complete once the record is on disk, whatever the network
        // does. While signed out the sync returns immediately and the record waits.
        engine::startDetached(s->sync());
        co_return;
    }

    // A confirmed session of the signed-in owner ends on the service.
    s->busy_ = true;
    const QString owner = *s->owner_;
    // remoteControl can replace active_ with the service's reply, so the steps after it read this
    // copy.
    const boost::json::object copy = s->active_;
    std::exception_ptr failure;
    try {
        const bool rest = isTrue(copy, "pomodoro_rest");
        // True when a countdown or pomodoro has reached zero, as opposed to a finish before the
        // end. A stopwatch has no end to reach.
        const bool timed = s->mode() != QLatin1String("stopwatch") && s->displaySeconds() == 0;
        const QFuture<void> control = remoteControl(s, rest ? QStringLiteral("stop") : QStringLiteral("finish"), timed);
        co_await control;
        // Only a pomodoro's study phase is followed by a break; finishing the break itself does
        // not ask for another.
        if (startRest && textOf(copy, "mode") == QLatin1String("pomodoro") && !rest) {
            boost::json::object timer = finishedRecord(copy, now);
            timer["pomodoro_rest"] = true;
            // Ties the break to the study session just ended. sync later compares this id before
            // it stops a break.
            timer["rest_parent_session_id"] = json(textOf(copy, "remote_session_id"));
            boost::json::object body;
            body["action"] = "timer_context";
            body["timer"] = std::move(timer);
            const QFuture<boost::json::object> context = s->session_->post(kEndpoint, body);
            co_await context;
        }
        // The owner may have been switched during the requests, and the new owner's session must
        // not be cleared. A break begun by the service comes in through the poll below.
        if (s->owner_ == owner) {
            s->active_ = {};
            const QFuture<void> writing = s->persist();
            co_await writing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reset on failure too, and before the poll, which does nothing while it is set.
    s->busy_ = false;
    const QFuture<void> polling = s->poll();
    co_await polling;
    s->notify();
    if (failure)
        std::rethrow_exception(failure);
}

// Works on the local state alone: the session is cleared without a record, and put back if the
// write fails.
AsyncTask<void> StudySteps::discard(NotesStudy* s) {
    if (s->busy_ || s->active_.empty() || !s->owner_)
        co_return;
    ++s->generation_;
    const boost::json::object previous = s->active_;
    s->active_ = {};
    const QFuture<void> writing = persistOrUndo(s, [&] {
        s->active_ = previous;
        s->notify();
    }).future();
    co_await writing;
    s->notify();
}

// --- The service's timer -----------------------------------------------------------------------

AsyncTask<void> StudySteps::remoteControl(NotesStudy* s, QString command, bool timedCompletion) {
    // Taken before sending, because adopt estimates the moment of measurement from both ends of
    // the exchange.
    const qint64 requestMs = nowMs();
    const bool rest = isTrue(s->active_, "pomodoro_rest");
    boost::json::object body;
    // A study session gets an action such as `pause_session` with its id. A break gets the fixed
    // action, with the bare command as a separate member and no id.
    body["action"] = rest ? boost::json::string("timer_rest_control") : json(command + QStringLiteral("_session"));
    if (timedCompletion)
        body["timed_completion"] = true;
    if (rest)
        body["command"] = json(command);
    else
        body["session_id"] = json(textOf(s->active_, "remote_session_id"));
    // Sent only when a revision is known, which is not the case between loading an owner and the
    // first adopted timer.
    if (s->timerRevision_)
        body["expected_timer_revision"] = json(*s->timerRevision_);
    body["tz_offset_minutes"] = tzOffsetMinutes();
    const QFuture<boost::json::object> asking = s->session_->post(kEndpoint, body);
    const boost::json::object reply = co_await asking;
    // A reply without a timer object leaves the local state as it was.
    if (const boost::json::object* timer = servicejson::objectMember(reply, "timer")) {
        const QFuture<void> adopting = adopt(s, *timer, requestMs);
        co_await adopting;
    }
}

// Replaces the active session by the service's timer, or clears it when the service has none
// running, and writes the file only when something essential changed. `requestMs` is the local
// time just before the request that brought the timer.
AsyncTask<void> StudySteps::adopt(NotesStudy* s, boost::json::object timer, qint64 requestMs) {
    if (s->disposed_)
        co_return;
    const QString sessionId = textOf(timer, "session_id");
    // An offline session keeps running on its own; a queued finish stands for its session.
    if (!s->active_.empty() && !s->isRemote() && textOf(s->active_, "client_id") != sessionId)
        co_return;
    for (const boost::json::object& record : s->pending_)
        if (textOf(record, "remote_session_id") == sessionId)
            co_return;

    const bool wasEmpty = s->active_.empty();
    const std::optional<QString> previousRevision = s->timerRevision_;
    s->timerRevision_ = servicejson::memberAsText(timer, "revision");
    if (isTrue(timer, "timer_active")) {
        // Read before the object is moved into `record` below; the session id was taken earlier
        // for the same reason.
        const qint64 elapsedMs = integerOf(timer, "elapsed_ms").value_or(0);
        boost::json::object record = std::move(timer);
        record["remote_session_id"] = json(sessionId);
        // Both ids become the service's, so the offline check above recognises the session in the
        // next snapshot.
        record["client_id"] = json(sessionId);
        record["remote_confirmed"] = true;
        record["category_name"] = json(textOf(record, "category"));
        record["material_title"] = json(textOf(record, "material"));
        record["seconds"] = elapsedMs / 1000;
        // An example with the start mark set below: a request at 10,000 and a reply at 10,400 put
        // it at 10,200, so a base of 60,000 shows 60,200 when the reply arrives.
        record["base_ms"] = elapsedMs;
        // Taken as measured half-way between the request and the reply.
        if (isTrue(record, "running"))
            record["running_since_ms"] = (requestMs + nowMs()) / 2;
        else
            record.erase("running_since_ms");
        s->active_ = std::move(record);
    } else {
        s->active_ = {};
    }
    // With the same revision and no session gained or lost, only the elapsed time was refreshed.
    // Skipping the write keeps the frequent polls from rewriting the file.
    if (s->timerRevision_ == previousRevision && wasEmpty == s->active_.empty()) {
        s->notify();
        co_return;
    }
    const QFuture<void> writing = persistOrUndo(s, [&] {
        // The old revision comes back so that the next snapshot looks new again and the write is
        // retried. The adopted timer itself stays in memory.
        s->timerRevision_ = previousRevision;
        s->notify();
    }).future();
    co_await writing;
    s->notify();
}

// Asks for the service's timer, adopts it if nothing changed meanwhile, and ends a countdown that
// has run out. One poll runs at a time, and none while a command is busy, while the owner is not
// the signed-in account, or during a local-only session.
AsyncTask<void> StudySteps::poll(NotesStudy* s) {
    if (s->polling_ || s->busy_ || !s->owner_)
        co_return;
    if (s->owner_ != signedInOwner() || isTrue(s->active_, "local_only"))
        co_return;
    s->polling_ = true;
    const QString owner = *s->owner_;
    // Each local change of the session raises the generation, so comparing it after the wait shows
    // whether the reply is out of date.
    const quint64 generation = s->generation_;
    const qint64 requestMs = nowMs();
    const auto stale = [s, owner, generation] {
        return s->disposed_ || s->generation_ != generation || s->owner_ != owner || signedInOwner() != owner ||
               s->busy_;
    };

    bool dropped = false;
    std::optional<QString> failure;
    try {
        boost::json::object body;
        body["action"] = "timer_snapshot";
        const QFuture<boost::json::object> asking = s->session_->post(kEndpoint, body, NotesStudy::kPollTimeoutMs);
        const boost::json::object reply = co_await asking;
        // For example, a pause pressed during the request would be undone by a reply that still
        // shows the timer running.
        if (stale()) {
            dropped = true;
        } else if (const boost::json::object* timer = servicejson::objectMember(reply, "timer")) {
            const QFuture<void> adopting = adopt(s, *timer, requestMs);
            co_await adopting;
            // Any other session left here is an offline one that adopt did not touch, so the
            // message says that it will be synchronised later.
            if (s->active_.empty() || s->isRemote())
                s->statusMessage_.reset();
            else
                s->statusMessage_ = kOfflineRunning;
        }
    } catch (const FormatError& error) {
        failure = error.message();
    } catch (...) {
        failure = kPollFailed;
    }
    if (failure) {
        // A failure that arrives after the model moved on changes nothing either.
        if (stale())
            dropped = true;
        else
            s->statusMessage_ = failure;
    }

    s->polling_ = false;
    // A change overtook this poll, so a fresh one starts for the same owner. polling_ is cleared
    // first, since the new poll would otherwise end at once.
    if (!s->disposed_ && !s->busy_ && s->owner_ == owner && signedInOwner() == owner && s->generation_ != generation)
        engine::startDetached(s->poll());
    if (dropped) {
        s->notify();
        co_return;
    }
    s->notify();

    // A confirmed countdown that reached zero ends here; a break and a planned timer do
    // not. The poll that the finish itself runs does not end it again.
    if (!s->autoFinishing_ && !s->active_.empty() && s->isRemote() && s->running() &&
        s->mode() != QLatin1String("stopwatch") && s->displaySeconds() == 0 && !isTrue(s->active_, "pomodoro_rest") &&
        !s->plannedTimer()) {
        s->autoFinishing_ = true;
        try {
            // A pomodoro's study phase goes on into its break; a plain countdown simply ends.
            const QFuture<void> finishing = s->finish(s->mode() == QLatin1String("pomodoro"));
            co_await finishing;
        } catch (...) {
        }
        // Cleared after a failure too, so a later poll can try to finish the session again.
        s->autoFinishing_ = false;
    }
}

// --- Sending queued records ----------------------------------------------------------------------

AsyncTask<void> StudySteps::sync(NotesStudy* s) {
    // Sends the queue in three groups: finishes of sessions the service holds, stops of breaks,
    // then one batch of offline records. Records leave the queue only once they are accepted or
    // need no sending.
    if (s->syncing_ || !s->owner_ || s->owner_ != signedInOwner() || s->pending_.empty())
        co_return;
    s->syncing_ = true;
    const QString owner = *s->owner_;
    // Checked after the waits below, because by then pending_ may belong to another owner.
    const auto still = [s, owner] { return s->owner_ == owner && signedInOwner() == owner; };

    // The groups hold copies, so the queue may change while requests are under way. With 130
    // unmarked records, 100 go into this batch and 30 wait for a later sync.
    std::vector<boost::json::object> finishes;
    std::vector<boost::json::object> restStops;
    std::vector<boost::json::object> batch;
    for (const boost::json::object& record : s->pending_) {
        if (isTrue(record, "remote_finish"))
            finishes.push_back(record);
        else if (isTrue(record, "rest_stop"))
            restStops.push_back(record);
        else if (int(batch.size()) < NotesStudy::kOfflineBatch)
            batch.push_back(record);
    }

    // A record the service refused stays queued and the sync goes on; an accepted one leaves
    // the queue through dropSent, whose failed write ends the sync.
    std::optional<QString> refused;
    try {
        // Set when the account changed; the remaining groups and the status message are then
        // skipped.
        bool ended = false;
        for (const boost::json::object& record : finishes) {
            if (!still()) {
                ended = true;
                break;
            }
            boost::json::object body;
            body["action"] = "finish_session";
            body["session_id"] = json(textOf(record, "remote_session_id"));
            const auto seconds = record.find("seconds");
            // A record without `seconds` sends null, so the member is present in any case.
            body["elapsed_seconds"] = seconds == record.end() ? boost::json::value(nullptr) : seconds->value();
            body["tz_offset_minutes"] = tzOffsetMinutes();
            bool accepted = true;
            try {
                const QFuture<boost::json::object> sending = s->session_->post(kEndpoint, body);
                co_await sending;
            } catch (const FormatError& error) {
                // The service refused this record: it stays queued and the others go on.
                refused = error.message();
                // Only a FormatError counts as a refusal of this one record. Another failure, such
                // as a lost connection, leaves the loop and ends the sync.
                accepted = false;
            }
            if (accepted && still()) {
                const QFuture<void> dropping = StudySteps::dropSent(s, record).future();
                co_await dropping;
            }
        }
        for (const boost::json::object& record : restStops) {
            if (ended || !still()) {
                ended = true;
                break;
            }
            // The break may already be over or replaced, so the service's present timer is looked
            // at before a stop is sent.
            boost::json::object ask;
            ask["action"] = "timer_snapshot";
            const QFuture<boost::json::object> asking = s->session_->post(kEndpoint, ask);
            const boost::json::object reply = co_await asking;
            const boost::json::object* timer = servicejson::objectMember(reply, "timer");
            // Stays true when no matching break is running: the record then needs no command and
            // just leaves the queue.
            bool accepted = true;
            if (timer && isTrue(*timer, "pomodoro_rest") &&
                textOf(*timer, "rest_parent_session_id") == textOf(record, "rest_parent_session_id")) {
                boost::json::object body;
                body["action"] = "timer_rest_control";
                body["command"] = "stop";
                // Uses the revision of the snapshot just read, which can be newer than the model's
                // own.
                body["expected_timer_revision"] = json(textOf(*timer, "revision"));
                try {
                    const QFuture<boost::json::object> stopping = s->session_->post(kEndpoint, body);
                    co_await stopping;
                } catch (const FormatError& error) {
                    refused = error.message();
                    accepted = false;
                }
            }
            if (accepted && still()) {
                const QFuture<void> dropping = StudySteps::dropSent(s, record).future();
                co_await dropping;
            }
        }
        // A refusal is shown here only when there is no batch; otherwise the message set after the
        // batch's reply takes its place.
        if (!ended && batch.empty() && refused) {
            s->statusMessage_ = refused;
        } else if (!ended && !batch.empty() && still()) {
            boost::json::array records;
            for (const boost::json::object& record : batch)
                records.emplace_back(record);
            boost::json::object body;
            body["action"] = "sync_offline_records";
            body["records"] = std::move(records);
            body["tz_offset_minutes"] = tzOffsetMinutes();
            const QFuture<boost::json::object> sending = s->session_->post(kEndpoint, body);
            const boost::json::object reply = co_await sending;
            if (still()) {
                // The service names the records it took by client_id; the others stay queued. If A
                // and C of A, B, C are named, B remains.
                QSet<QString> acceptedIds;
                const auto list = reply.find("accepted_client_ids");
                if (list != reply.end() && list->value().is_array())
                    for (const boost::json::value& id : list->value().as_array())
                        acceptedIds.insert(study_records::asText(id));
                // Only records of this batch leave the queue.
                std::vector<boost::json::object> removed;
                // A record that has left the queue meanwhile is not counted as removed, so a
                // failed write does not bring it back.
                for (const boost::json::object& record : batch)
                    if (acceptedIds.contains(textOf(record, "client_id")) && removeRecord(s->pending_, record))
                        removed.push_back(record);
                if (!removed.empty()) {
                    const QFuture<void> writing = persistOrUndo(s, [&] {
                        // After a failed write the records return to the end of the queue and go
                        // out again with the next sync.
                        s->pending_.insert(s->pending_.end(), removed.begin(), removed.end());
                    }).future();
                    co_await writing;
                }
                // The queue can still hold refused records, those beyond the batch limit, or ones
                // added during the requests.
                s->statusMessage_ = s->pending_.empty() ? kSynced : kSyncLeft;
            }
        }
    } catch (const FormatError& error) {
        s->statusMessage_ = error.message();
    } catch (...) {
        s->statusMessage_ = kSyncFailed;
    }
    // Reached on failure as well, since the handlers above catch everything; left set, it would
    // block later syncs.
    s->syncing_ = false;
    s->notify();
}

// --- The model's members -------------------------------------------------------------------------

QFuture<void> NotesStudy::refresh() { return StudySteps::refresh(this); }

QFuture<void> NotesStudy::start(std::optional<boost::json::object> category,
                                std::optional<boost::json::object> material, std::optional<qint64> targetSeconds) {
    // The coroutine takes its arguments by value, so they outlive this call while it waits.
    return StudySteps::start(this, std::move(category), std::move(material), targetSeconds);
}

QFuture<void> NotesStudy::pauseResume() { return StudySteps::pauseResume(this); }
QFuture<void> NotesStudy::finish(bool startRest) { return StudySteps::finish(this, startRest); }
QFuture<void> NotesStudy::discard() { return StudySteps::discard(this); }
QFuture<void> NotesStudy::poll() { return StudySteps::poll(this); }
QFuture<void> NotesStudy::sync() { return StudySteps::sync(this); }

}  // namespace notes
