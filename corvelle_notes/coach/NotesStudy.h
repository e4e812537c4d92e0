#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace notes {

class AppTimer;
class CorvelleSession;
class LocalStore;
class ServiceHttpClient;

// Where the floating timer bar is tucked away: the edge (true: left) and the bar's
// vertical position in logical pixels.
struct StudyTimerDock {
    bool left = false;
    double top = 0;

    bool operator==(const StudyTimerDock&) const = default;
};

// The study timer: times study sessions (stopwatch, countdown, or a pomodoro cycle run by
// the study-room service), keeps them offline-first in a small file per owner
// ("study_<owner>.json"), and synchronises them with the service through "studyroom.php".
// One instance per process, on the UI thread; `changed` announces every visible change.
//
// The owner is the signed-in account's public id; while signed out, the owner whose
// session was left running (the unfinished-owner record), else "__guest_timer__".
class NotesStudy : public QObject {
    Q_OBJECT
public:
    static NotesStudy* instance();
    // Connects the account session to this model: an account switch loads the study state,
    // refuses while a session is unfinished, and refreshes after the switch.
    static void installAccountGate();

    static inline const QString kGuestOwner = QStringLiteral("__guest_timer__");
    static inline const QString kUnfinishedOwner = QStringLiteral("__unfinished_study_owner__");
    static constexpr qint64 kSyncIntervalMs = 45'000;
    static constexpr qint64 kWatchIntervalMs = 3'000;
    static constexpr qint64 kPollTimeoutMs = 4'000;
    static constexpr int kOfflineBatch = 100;
    static constexpr qint64 kLongestRecordSeconds = 604'800;

    // Resolves the owner and loads its study file when it changed; starts the 45 s sync
    // timer. Fails with the store's read error.
    QFuture<void> load();
    // load, then the signed-in owner's full exchange with the service. Never fails.
    QFuture<void> refresh();
    // Starts a session: a category {"id", "name"} (none: local-only), a reference book
    // {"id", "kind", "title"} or none, and a countdown target in seconds (none: stopwatch).
    // Fails with the service's refusal (FormatError) or the store's write error.
    QFuture<void> start(std::optional<boost::json::object> category = std::nullopt,
                        std::optional<boost::json::object> material = std::nullopt,
                        std::optional<qint64> targetSeconds = std::nullopt);
    QFuture<void> pauseResume();
    // Finishes the active session; `startRest` asks the service for the pomodoro break
    // after a study phase. Fails like `start`; a session over 7 days fails with
    // "記録時間は1秒〜7日で保存してください。" and stays.
    QFuture<void> finish(bool startRest = false);
    // Throws the active session away without recording it (for a session that cannot be
    // finished, such as one over 7 days). Fails with the store's write error.
    QFuture<void> discard();
    // The service's timer snapshot. Never fails; failures land in statusMessage.
    QFuture<void> poll();
    // Sends the queued records. Never fails; failures land in statusMessage.
    QFuture<void> sync();

    // The foreground tick: a refresh now, then poll and sync every 3 s while the
    // application is active.
    void watch();
    bool watching() const;
    void stopWatching();
    // Ends everything: timers, the HTTP client, notifications.
    void dispose();
    bool disposed() const { return disposed_; }

    // --- State ---
    const std::optional<QString>& owner() const { return owner_; }
    const boost::json::object& catalog() const { return catalog_; }
    const boost::json::object& activeSession() const { return active_; }
    const std::vector<boost::json::object>& pending() const { return pending_; }
    const std::vector<boost::json::object>& localRecords() const { return localRecords_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<QString>& timerRevision() const { return timerRevision_; }
    quint64 generation() const { return generation_; }
    bool syncing() const { return syncing_; }
    bool polling() const { return polling_; }
    bool busy() const { return busy_; }
    bool resumed() const { return resumed_; }

    // --- Derived values ---
    bool hasUnfinishedTimer() const { return !active_.empty(); }
    bool isRemote() const;
    bool running() const;
    QString mode() const;
    bool plannedTimer() const;
    qint64 elapsedMilliseconds() const;
    qint64 elapsed() const { return elapsedMilliseconds() / 1000; }
    qint64 displaySeconds() const;
    bool overtime() const;
    QString modeLabel() const;
    QList<boost::json::object> categories() const;
    QList<boost::json::object> materials() const;
    // Milliseconds until the displayed seconds change: 1 ms after the next whole elapsed
    // second while running, 1000 while paused.
    qint64 nextSecondTick() const;
    // The running bar's time text: "1:02:03", "+0:00:30" past a planned target.
    QString timeText() const;
    static QString formatTime(qint64 seconds, bool overtime);

    std::optional<StudyTimerDock> timerDock() const;
    void setTimerDock(std::optional<StudyTimerDock> dock);

    // Writes the owner's study file and the unfinished-owner record, after every write
    // queued before. An owner must be loaded.
    QFuture<void> persist();

    // The application moved to the foreground (true) or away from it.
    void setApplicationActive(bool active);

    // Replaces the active-session record in memory (tests of the account session).
    void setActiveSession(boost::json::object record);
    // Forgets everything, as a new process would start: no owner, no records, not
    // watching, not disposed, a fresh HTTP client and store. Waits must have ended.
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    NotesStudy();
    ~NotesStudy() override;
    friend struct StudySteps;

    void notify();
    void startSyncTimer();
    void scheduleSyncTick();
    void scheduleWatchTick();

    std::optional<QString> owner_;
    boost::json::object catalog_;
    boost::json::object active_;
    std::vector<boost::json::object> pending_;
    std::vector<boost::json::object> localRecords_;
    std::optional<QString> statusMessage_;
    std::optional<QString> timerRevision_;
    quint64 generation_ = 0;
    bool syncing_ = false;
    bool polling_ = false;
    bool busy_ = false;
    bool resumed_ = true;
    bool disposed_ = false;
    bool watching_ = false;
    std::unique_ptr<AppTimer> syncTimer_;
    std::unique_ptr<AppTimer> watchTimer_;
    QFuture<void> writeChain_;
    std::optional<StudyTimerDock> dock_;
    std::optional<std::pair<QString, QString>> dockSession_;
    ServiceHttpClient* http_ = nullptr;
    std::unique_ptr<CorvelleSession> session_;
    std::unique_ptr<LocalStore> store_;
    QMetaObject::Connection lifecycle_;
};

}  // namespace notes
