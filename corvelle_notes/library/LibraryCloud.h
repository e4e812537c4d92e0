#pragma once

// The cloud controllers of one library screen: Google Drive (NotesDriveSync) and iCloud
// (NotesICloud). Drive sync keeps the notebooks in the application's own Drive area; it
// exists where the build carries an OAuth client (`supported`), and elsewhere stays off
// and fails every connection. The iCloud controller only stores its switch.
//
// Both run on the UI thread; their pages rebuild on `changed`, which never comes after
// dispose().

#include "library/GoogleDriveTransport.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace series {
class SeriesAppLifecycle;
enum class AppLifecycleState;
}  // namespace series

namespace notes {

class GoogleDriveAuth;
class InkActivity;
class Library;
class LibraryClock;
class LibraryTimer;

class NotesICloud : public QObject {
    Q_OBJECT
public:
    static const QString kOff;
    static const QString kTurnedOff;
    static const QString kSaveFailed;

    explicit NotesICloud(QObject* parent = nullptr);
    ~NotesICloud() override;

    // The controller registered for the library, or null.
    static NotesICloud* of(const Library* library);

    // A pass runs: the screen refuses create, open, swipe and bulk delete meanwhile.
    bool syncing() const { return syncing_; }
    bool enabled() const { return enabled_; }
    bool available() const { return available_; }
    const QString& status() const { return status_; }

    // Registers the controller for the library.
    QFuture<void> load(Library& library);
    QFuture<void> refreshAvailability();
    // Nothing on this build.
    QFuture<void> sync(Library& library);
    // Stores the switch in "notes_icloud_state.json"; a failed write keeps the old value.
    QFuture<void> setEnabled(bool on, Library& library);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void notify();

    bool enabled_ = false;
    bool syncing_ = false;
    bool available_ = false;
    bool disposed_ = false;
    QString status_;
    boost::json::object state_;
    QPointer<Library> library_;
};

class NotesDriveSync : public QObject {
    Q_OBJECT
public:
    // Status texts.
    static const QString kOff;
    static const QString kChecking;
    static const QString kSyncing;
    static const QString kReconnect;
    static const QString kKept;  // follows a failure's sentence
    static const QString kFailed;
    static const QString kTurnedOff;
    static const QString kSaveFailed;
    static const QString kOtherAccount;
    static const QString kSignIn;
    static const QString kConnectFailed;
    static const QString kDisconnected;
    static const QString kSynced;

    static constexpr qint64 kDebounceMs = 2000;
    static constexpr qint64 kPeriodMs = 30'000;

    // Whether this build offers Drive sync: it carries an OAuth client.
    static bool supported();
    // The controller registered for the library, or null.
    static NotesDriveSync* of(const Library* library);

    // `clock` makes the timers; `lifecycle` and `ink` default to the process's own.
    explicit NotesDriveSync(LibraryClock& clock, QObject* parent = nullptr,
                            series::SeriesAppLifecycle* lifecycle = nullptr, InkActivity* ink = nullptr,
                            GoogleDriveAuth* auth = nullptr);
    ~NotesDriveSync() override;

    bool enabled() const { return enabled_; }
    bool syncing() const { return syncing_; }
    bool running() const { return syncing_; }
    bool foreground() const { return foreground_; }
    const QString& status() const { return status_; }
    const std::optional<QString>& account() const { return account_; }
    const std::optional<QString>& email() const { return email_; }
    const std::optional<QDateTime>& lastSynced() const { return lastSynced_; }
    const boost::json::object& records() const { return records_; }
    const QHash<QString, int>& pending() const { return pending_; }
    const boost::json::object& seen() const { return seen_; }
    // The change token the next pass starts from (none before a first pass).
    QString changesToken() const;
    static const char* const kChangesKey;
    GoogleDriveTransport& transport() { return *transport_; }
    // Whether a debounce timer waits.
    bool scheduled() const;

    // A pass starts only while the guard answers true (none: always).
    void setGuard(std::function<bool()> guard) { guard_ = std::move(guard); }

    // Attaches the library: reads the state file, listens to the library's change
    // notices, the lifecycle and the ink activity, and starts the 30 s period; where Drive
    // sync is not supported only the registration.
    QFuture<void> load(Library& library);
    // Asks for a pass 2 s after the last request, or at once.
    void schedule(bool immediate = false);
    // One pass now, if allowed.
    QFuture<void> sync();
    QFuture<void> setEnabled(bool on);
    QFuture<void> connect();
    // Disconnects the account and forgets the transfer records; nothing is deleted.
    QFuture<void> disconnect();
    void dispose();

    // The state file's text of the current state.
    QString stateText() const;

Q_SIGNALS:
    void changed();

private:
    void notify();
    void readState(const QString& text);
    QFuture<void> saveState();
    void cancelDebounce();
    void lifecycleChanged(series::AppLifecycleState state);
    void noticed(const QString& id);
    void runPass(const std::shared_ptr<QPromise<void>>& promise);
    void endPass(const std::shared_ptr<QPromise<void>>& promise, std::exception_ptr error);

    LibraryClock& clock_;
    GoogleDriveAuth& auth_;
    series::SeriesAppLifecycle* lifecycle_;
    QPointer<InkActivity> ink_;
    GoogleDriveTransport* transport_;
    QPointer<Library> library_;
    std::function<bool()> guard_;
    bool enabled_ = false;
    bool syncing_ = false;
    bool disposed_ = false;
    bool foreground_ = true;
    QString status_;
    std::optional<QString> account_;
    std::optional<QString> email_;
    std::optional<QDateTime> lastSynced_;
    boost::json::object records_;
    QHash<QString, int> pending_;
    boost::json::object seen_;
    // Notebooks the running or last pass saved itself: their next notice is its own.
    QSet<QString> ownSaves_;
    LibraryTimer* debounce_ = nullptr;
    LibraryTimer* period_ = nullptr;
    QList<QMetaObject::Connection> listeners_;
};

}  // namespace notes
