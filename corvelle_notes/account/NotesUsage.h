#pragma once

#include "engine/Futures.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace notes {

class LocalStore;

// Daily usage reporting: tells the service once per day (Japan time, the day turning at
// 15:00 UTC) that the application was used, once for every account signed in that day
// and once for the signed-out device, under an anonymous participant id made from the
// installation id. A report runs after the first frame, at every account change and at
// every return to the foreground; there is no timer, so a failed report waits for the
// next trigger. The sets live in memory only.
class NotesUsage : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 6'000;

    // The process's instance; `start` starts it (once, by the entry point).
    static NotesUsage* instance();
    static void start();
    static bool started();

    // A separate instance (tests); `begin` starts it as `start` starts the process's.
    explicit NotesUsage(QObject* parent = nullptr);
    ~NotesUsage() override;
    void begin();

    // Runs one report for the account signed in now; the wait ends when it is done
    // (it never fails).
    QFuture<void> report();

    // "YYYY-MM-DD" of the moment in Japan time (UTC plus 9 hours).
    static QString dayText(qint64 msSinceEpoch);
    // The lower-case hexadecimal SHA-256 of "notes-activity:" + the installation id.
    static QString participantFor(const QString& installationId);

    // The account keys reported for the current day (the public id, none for the device
    // signed out) and the day they belong to.
    const std::set<std::optional<QString>>& reported() const { return reported_; }
    const QString& lastDay() const { return lastDay_; }
    bool isReporting() const { return !inFlight_.empty(); }

private:
    friend struct UsageSteps;
    using Key = std::optional<QString>;

    void onAccountChanged();

    std::unique_ptr<LocalStore> store_;
    std::unique_ptr<engine::SharedWait<QString>> participant_;
    std::set<Key> reported_;
    std::set<std::pair<QString, Key>> inFlight_;
    QString lastDay_;
    bool begun_ = false;
};

}  // namespace notes
