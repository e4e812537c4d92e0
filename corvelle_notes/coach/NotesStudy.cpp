#include "coach/NotesStudy.h"

#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "engine/Futures.h"
#include "model/AppClock.h"
#include "model/LocalStore.h"

namespace notes {

NotesStudy::NotesStudy()
    : http_(new ServiceHttpClient(this)),
      session_(std::make_unique<CorvelleSession>(http_)),
      store_(std::make_unique<LocalStore>()) {
    writeChain_ = engine::readyFuture();
}

NotesStudy::~NotesStudy() = default;

NotesStudy* NotesStudy::instance() {
    static NotesStudy* study = new NotesStudy();
    return study;
}

void NotesStudy::installAccountGate() {
    NotesAccount::setStudyTimer({
        .load = [] { return NotesStudy::instance()->load(); },
        .running = [] { return NotesStudy::instance()->hasUnfinishedTimer(); },
        .refresh = [] { return NotesStudy::instance()->refresh(); },
    });
}

QFuture<void> NotesStudy::load() { return engine::readyFuture(); }
QFuture<void> NotesStudy::refresh() { return engine::readyFuture(); }
QFuture<void> NotesStudy::start(std::optional<boost::json::object>, std::optional<boost::json::object>,
                                std::optional<qint64>) {
    return engine::readyFuture();
}
QFuture<void> NotesStudy::pauseResume() { return engine::readyFuture(); }
QFuture<void> NotesStudy::finish(bool) { return engine::readyFuture(); }
QFuture<void> NotesStudy::discard() { return engine::readyFuture(); }
QFuture<void> NotesStudy::poll() { return engine::readyFuture(); }
QFuture<void> NotesStudy::sync() { return engine::readyFuture(); }
QFuture<void> NotesStudy::persist() { return engine::readyFuture(); }

void NotesStudy::watch() {}
bool NotesStudy::watching() const { return watching_; }
void NotesStudy::stopWatching() {}
void NotesStudy::dispose() { disposed_ = true; }

bool NotesStudy::isRemote() const { return false; }
bool NotesStudy::running() const { return false; }
QString NotesStudy::mode() const { return QStringLiteral("stopwatch"); }
bool NotesStudy::plannedTimer() const { return false; }
qint64 NotesStudy::elapsedMilliseconds() const { return 0; }
qint64 NotesStudy::displaySeconds() const { return 0; }
bool NotesStudy::overtime() const { return false; }
QString NotesStudy::modeLabel() const { return {}; }
QList<boost::json::object> NotesStudy::categories() const { return {}; }
QList<boost::json::object> NotesStudy::materials() const { return {}; }
qint64 NotesStudy::nextSecondTick() const { return 1000; }
QString NotesStudy::timeText() const { return formatTime(displaySeconds(), overtime()); }
QString NotesStudy::formatTime(qint64, bool) { return {}; }
std::optional<StudyTimerDock> NotesStudy::timerDock() const { return std::nullopt; }
void NotesStudy::setTimerDock(std::optional<StudyTimerDock> dock) { dock_ = dock; }
void NotesStudy::setApplicationActive(bool active) { resumed_ = active; }

void NotesStudy::setActiveSession(boost::json::object record) {
    active_ = std::move(record);
    Q_EMIT changed();
}

void NotesStudy::resetForTesting() {}
void NotesStudy::notify() {}
void NotesStudy::startSyncTimer() {}
void NotesStudy::scheduleSyncTick() {}
void NotesStudy::scheduleWatchTick() {}

}  // namespace notes
