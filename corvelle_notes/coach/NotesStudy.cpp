// The study timer's state: owners, the study files, the derived values, the write chain,
// the timers and the application lifecycle. The exchanges with the study-room service
// are in NotesStudySync.cpp.

#include "coach/NotesStudy.h"

#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "coach/StudyRecords.h"
#include "coach/StudySteps.h"
#include "model/AppClock.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"

#include <QGuiApplication>

#include <cstdlib>

namespace notes {

using study_records::integerOf;
using study_records::isTrue;
using study_records::textOf;

// The session is built around this HTTP client, so the two belong together: code that replaces one
// has to replace the other, as resetForTesting() does.
NotesStudy::NotesStudy()
    : http_(new ServiceHttpClient(this)),
      session_(std::make_unique<CorvelleSession>(http_)),
      store_(std::make_shared<LocalStore>()) {}

NotesStudy::~NotesStudy() = default;

// Created on the first call and held by a plain pointer, so static destruction at exit does not
// run its destructor. Ending its work goes through dispose().
NotesStudy* NotesStudy::instance() {
    static NotesStudy* study = new NotesStudy();
    return study;
}

// Each callback looks the instance up when it is called, so installing the gate does not itself
// create the study timer.
void NotesStudy::installAccountGate() {
    NotesAccount::setStudyTimer({
        .load = [] { return NotesStudy::instance()->load(); },
        .running = [] { return NotesStudy::instance()->hasUnfinishedTimer(); },
        .refresh = [] { return NotesStudy::instance()->refresh(); },
    });
}

// After dispose() this is silent, so work that finishes late cannot reach listeners through it.
void NotesStudy::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

// --- Derived values -------------------------------------------------------------------

bool NotesStudy::isRemote() const { return isTrue(active_, "remote_confirmed"); }

// A missing key and a JSON null both mean paused or absent; any other value counts as running,
// even the number 0.
bool NotesStudy::running() const {
    const auto it = active_.find("running_since_ms");
    return it != active_.end() && !it->value().is_null();
}

QString NotesStudy::mode() const {
    const auto it = active_.find("mode");
    return it == active_.end() || it->value().is_null() ? QStringLiteral("stopwatch") : textOf(active_, "mode");
}

bool NotesStudy::plannedTimer() const { return !textOf(active_, "plan_task_id").isEmpty(); }

qint64 NotesStudy::elapsedMilliseconds() const {
    return StudySteps::elapsedOf(active_, AppClock::current().nowMs());
}

namespace {

// The target of the current phase in seconds (0 when absent).
qint64 phaseTarget(const boost::json::object& record, const QString& mode) {
    // Every mode other than "timer" is read as pomodoro here, so callers handle the stopwatch
    // before asking for a target.
    if (mode == QLatin1String("timer"))
        return integerOf(record, "timer_target_seconds").value_or(0);
    return integerOf(record, isTrue(record, "pomodoro_rest") ? "pomodoro_break_seconds" : "pomodoro_study_seconds")
        .value_or(0);
}

}  // namespace

// With a target of 1500 s and 1560 s elapsed, a planned timer gives 60, which timeText() shows as
// "+0:01:00". An unplanned timer or a pomodoro phase stays at 0 instead. The stopwatch simply
// counts up.
qint64 NotesStudy::displaySeconds() const {
    const QString current = mode();
    const qint64 seconds = elapsed();
    if (current == QLatin1String("stopwatch"))
        return seconds;
    const qint64 difference = phaseTarget(active_, current) - seconds;
    if (plannedTimer() && current == QLatin1String("timer"))
        return std::llabs(difference);
    return std::max<qint64>(0, difference);
}

// The comparison is strict: at exactly the target the display reads "0:00:00" without a plus sign,
// and the sign appears one second later.
bool NotesStudy::overtime() const {
    return plannedTimer() && mode() == QLatin1String("timer") &&
           elapsed() > integerOf(active_, "timer_target_seconds").value_or(0);
}

QString NotesStudy::modeLabel() const {
    // Tested before the mode, so a rest phase shows the break label rather than the pomodoro one.
    if (isTrue(active_, "pomodoro_rest"))
        return QStringLiteral("休憩");
    const QString current = mode();
    if (current == QLatin1String("pomodoro"))
        return QStringLiteral("ポモドーロ");
    if (current == QLatin1String("timer"))
        return QStringLiteral("タイマー");
    return QStringLiteral("ストップウォッチ");
}

namespace {

// Tolerates a malformed catalog: an absent or non-array key gives an empty list, and entries that
// are not objects are skipped.
QList<boost::json::object> mapsOf(const boost::json::object& catalog, std::string_view key) {
    QList<boost::json::object> out;
    const auto it = catalog.find(key);
    if (it == catalog.end() || !it->value().is_array())
        return out;
    for (const boost::json::value& entry : it->value().as_array())
        if (entry.is_object())
            out.append(entry.as_object());
    return out;
}

}  // namespace

QList<boost::json::object> NotesStudy::categories() const { return mapsOf(catalog_, "categories"); }
QList<boost::json::object> NotesStudy::materials() const { return mapsOf(catalog_, "materials"); }

// Milliseconds to wait until just past the next whole second. At 2300 ms elapsed the answer is
// 701, landing on 3001; the extra millisecond keeps the wake-up from falling exactly on the
// boundary.
qint64 NotesStudy::nextSecondTick() const {
    if (!running())
        return 1000;
    // The remainder keeps the sign of a negative elapsed time, for example when the clock moved
    // back: -300 becomes 700, giving a wait of 301 ms.
    qint64 rest = elapsedMilliseconds() % 1000;
    if (rest < 0)
        rest += 1000;
    return 1001 - rest;
}

// Hours are not padded and may grow past two digits, while minutes and seconds take two: 3725
// gives "1:02:05".
QString NotesStudy::formatTime(qint64 seconds, bool overtime) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    return (overtime ? QStringLiteral("+") : QString()) + QString::number(hours) + QLatin1Char(':') +
           QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0')) + QLatin1Char(':') +
           QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString NotesStudy::timeText() const { return formatTime(displaySeconds(), overtime()); }

// --- Timer dock -------------------------------------------------------------------------

std::optional<std::pair<QString, QString>> NotesStudy::timerSession() const {
    if (active_.empty())
        return std::nullopt;
    return std::make_pair(owner_.value_or(QString()), textOf(active_, "client_id"));
}

std::optional<StudyTimerDock> NotesStudy::timerDock() const {
    // The dock counts only for the owner and client id it was set with. When another timer starts
    // or the owner changes, it stops applying without anyone clearing it.
    if (!dock_ || active_.empty() || dockSession_ != timerSession())
        return std::nullopt;
    return dock_;
}

void NotesStudy::setTimerDock(std::optional<StudyTimerDock> dock) {
    dock_ = dock;
    // Setting a dock while no timer is active stores no session, so it does not show up for a
    // timer started later.
    dockSession_ = dock ? timerSession() : std::nullopt;
    notify();
}

// --- Loading and writing -----------------------------------------------------------------

QFuture<void> NotesStudy::load() { return StudySteps::load(this); }

// Finishes when the writes queued so far are done, whether they succeeded or failed. Dropping the
// outcome lets a later write run after a failed one.
QFuture<void> NotesStudy::writesSettled() const {
    auto promise = engine::startedPromise<void>();
    engine::whenDone(writeChain_.subscribe(), [promise](QFuture<void>) { promise->finish(); });
    return promise->future();
}

QFuture<void> NotesStudy::persist() {
    if (!owner_)
        return engine::failedFuture<void>(StateError(QStringLiteral("No study owner is loaded")));
    // The texts are taken now; the writes run after every write queued before.
    const QString owner = *owner_;
    QString stateText;
    QString unfinishedText;
    // Encoding happens before the chain is touched, so a throw here becomes a failed future and
    // leaves the queued writes as they were.
    try {
        stateText = study_records::encodeState(catalog_, active_, pending_, localRecords_);
        unfinishedText =
            study_records::encodeUnfinishedOwner(active_.empty() ? std::nullopt : std::optional<QString>(owner));
    } catch (...) {
        return engine::failedFuture<void>(std::current_exception());
    }
    // The queued write keeps its own reference to the store, so it still has a valid target if
    // store_ is replaced meanwhile.
    const std::shared_ptr<LocalStore> store = store_;
    auto promise = engine::startedPromise<void>();
    engine::whenDone(writesSettled(), [store, owner, stateText, unfinishedText, promise](QFuture<void>) {
        // The state goes first and the unfinished-owner record second. If the first write fails
        // the second is skipped, so the record is not changed to match a state that was not saved.
        engine::whenDone(store->writeStudyState(owner, stateText),
                         [store, unfinishedText, promise](QFuture<void> written) {
                             if (const std::exception_ptr failure = engine::failureOf(written)) {
                                 promise->setException(failure);
                                 promise->finish();
                                 return;
                             }
                             engine::whenDone(store->writeStudyState(kUnfinishedOwner, unfinishedText),
                                              [promise](QFuture<void> done) { engine::forwardOutcome(done, *promise); });
                         });
    });
    // Replaced only after writesSettled() has subscribed to the previous chain; the other way
    // round this write would wait for itself. The caller receives this write's own failure.
    writeChain_ = engine::SharedWait<void>(promise->future());
    return writeChain_.subscribe();
}

// --- Timers and lifecycle -----------------------------------------------------------------

namespace {

// A one-shot timer that has just fired is destroyed on a later turn of the event loop,
// never inside its own call.
void retireLater(std::unique_ptr<AppTimer> timer) {
    if (!timer)
        return;
    // The empty lambda exists only to own the timer, which is released together with the queued
    // call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [retired = std::shared_ptr<AppTimer>(std::move(timer))] {},
        Qt::QueuedConnection);
}

}  // namespace

void NotesStudy::scheduleSyncTick() {
    // When re-armed from the callback below, syncTimer_ is the very timer whose callback is
    // running, hence the deferred destruction.
    retireLater(std::move(syncTimer_));
    syncTimer_ = AppClock::current().startTimer(kSyncIntervalMs, [this] {
        const std::optional<QString> signedIn = StudySteps::signedInOwner();
        // Pending entries are sent only while the loaded owner is the signed-in account, so one
        // account's entries do not go out under another.
        if (signedIn && owner_ == signedIn && !pending_.empty())
            engine::startDetached(sync());
        scheduleSyncTick();
    });
}

void NotesStudy::scheduleWatchTick() {
    retireLater(std::move(watchTimer_));
    watchTimer_ = AppClock::current().startTimer(kWatchIntervalMs, [this] {
        // In the background the tick does no work but still re-arms, so the cycle continues on
        // return.
        if (resumed_) {
            engine::startDetached(poll());
            engine::startDetached(sync());
        }
        scheduleWatchTick();
    });
}

// Calling this again while watching does nothing, which prevents a second lifecycle connection.
// After dispose() it is refused.
void NotesStudy::watch() {
    if (disposed_ || watching_)
        return;
    watching_ = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycle_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                             [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
    }
    engine::startDetached(refresh());
    scheduleWatchTick();
}

bool NotesStudy::watching() const { return watching_; }

// Timers are destroyed at once here, unlike in the tick functions, so do not call this from inside
// a timer's callback. They are dropped even when watching_ is false.
void NotesStudy::stopWatching() {
    syncTimer_.reset();
    watchTimer_.reset();
    if (watching_) {
        disconnect(lifecycle_);
        watching_ = false;
    }
}

void NotesStudy::setApplicationActive(bool active) {
    if (!watching_)
        return;
    resumed_ = active;
    // Returning to the foreground polls and syncs immediately instead of waiting for the next
    // watch tick.
    if (active) {
        engine::startDetached(poll());
        engine::startDetached(sync());
    }
}

void NotesStudy::dispose() {
    // Set first, so that nothing triggered by stopping or closing can emit changed().
    disposed_ = true;
    stopWatching();
    http_->close();
}

// --- Tests -------------------------------------------------------------------------------

void NotesStudy::setActiveSession(boost::json::object record) {
    const std::optional<QString> signedIn = StudySteps::signedInOwner();
    // The record goes to the signed-in account, or to the guest owner when nobody is signed in.
    // Nothing is written to the store.
    owner_ = signedIn ? *signedIn : kGuestOwner;
    active_ = std::move(record);
    notify();
}

void NotesStudy::resetForTesting() {
    stopWatching();
    http_->close();
    // Deletion is deferred because the old session, built on this client, is replaced only two
    // lines below.
    http_->deleteLater();
    http_ = new ServiceHttpClient(this);
    session_ = std::make_unique<CorvelleSession>(http_);
    store_ = std::make_shared<LocalStore>();
    owner_.reset();
    catalog_ = {};
    active_ = {};
    pending_.clear();
    localRecords_.clear();
    statusMessage_.reset();
    timerRevision_.reset();
    generation_ = 0;
    syncing_ = polling_ = busy_ = false;
    resumed_ = true;
    disposed_ = false;
    autoFinishing_ = false;
    // An already finished chain lets the first persist() after a reset start without waiting for
    // writes queued before it.
    writeChain_ = engine::SharedWait<void>(engine::readyFuture());
    dock_.reset();
    dockSession_.reset();
}

}  // namespace notes
