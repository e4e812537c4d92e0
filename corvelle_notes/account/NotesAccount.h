#pragma once

#include "account/SerialTaskQueue.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace notes {

class AccountAvatar;
class SessionRevocation;

// Announces every raise of NotesAccount::changes().
class NotesAccountChanges : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// The one account session of the process: the signed-in Corvelle account (access token,
// refresh token, display name, public id, profile), kept in secure storage across starts
// ("notes_account"), the further signed-in accounts of the device kept for switching
// ("notes_saved_accounts_v1"), and `changes`, raised on every login, logout, switch and
// profile update. Every member is static and runs on the UI thread.
//
// A session snapshot is the object {"token", "refresh", "name", "id", "profile"}; any
// value may be null.
class NotesAccount {
public:
    NotesAccount() = delete;

    // The study timer as the account session sees it: an account switch loads the study
    // state and refuses while a study session runs, and has it refresh after the switch.
    // The study timer lives beside the account, so the application connects the two at
    // start-up; until then no study session runs and refreshing does nothing.
    struct StudyTimer {
        std::function<QFuture<void>()> load;
        std::function<bool()> running;
        std::function<QFuture<void>()> refresh;
    };
    static void setStudyTimer(StudyTimer timer);

    // Session fields. The login screen sets the token before `remember` when the access
    // token changes.
    static const std::optional<QString>& token();
    static void setToken(std::optional<QString> token);
    // A login's first step: the session holds the new access token and nothing else of
    // the previous account (refresh token, profile, id, name) until `remember`.
    static void takeLoginToken(QString token);
    static const std::optional<QString>& refreshToken();
    static const std::optional<QString>& displayName();
    static const std::optional<QString>& publicId();
    static const std::optional<boost::json::object>& profile();

    static int changes();
    static NotesAccountChanges* changesNotifier();
    // Raises `changes` by one (the sign-in completion raises it once more at its end).
    static void raiseChanges();

    static AccountAvatar& avatar();

    // Set while a login completion or a profile-setup sheet is on screen.
    static bool loginFlowActive();
    static void setLoginFlowActive(bool active);

    // Signed in with a profile that is not complete.
    static bool needsProfileSetup();

    // Start-up: retries pending revocations and restores the stored session. Never fails.
    static QFuture<void> restore();
    // Stores what a login reply (or {"profile": map} after a profile change) holds,
    // persists the session and raises `changes`.
    static QFuture<void> remember(boost::json::object reply);
    // Signs out now; the wait ends when the token pair is queued for revocation and the
    // local copies are removed. Never fails.
    static QFuture<void> logout();
    static boost::json::object snapshot();
    // Makes the snapshot the signed-in session.
    static QFuture<void> restoreSnapshot(boost::json::object snapshot);
    // The saved accounts' profiles for the switcher, each with "public_id" set to the
    // entry's id; entries without a profile are left out.
    static QFuture<QList<boost::json::object>> savedAccounts();
    // Switches to a saved account; fails with a FormatError whose message is the
    // sentence to show, or with the HTTP client's failure.
    static QFuture<void> activateSavedAccount(QString publicId);
    // Logs out a saved account (the signed-in one through `logout`).
    static QFuture<void> logoutSavedAccount(QString publicId);
    static QFuture<void> refreshAvatar();

    // Stores a snapshot among the saved accounts (when its "id" is non-empty text and its
    // "token" is text).
    static QFuture<void> saveSnapshot(boost::json::object snapshot);
    // The saved-accounts map; an absent key gives an empty map.
    static QFuture<boost::json::object> readSaved();

    // Runs a task after every task queued before it; every read-modify-write of the
    // saved accounts goes through here.
    template <typename T>
    static QFuture<T> serialized(std::function<QFuture<T>()> task) {
        return savedTasks().run<T>(std::move(task));
    }

    static SessionRevocation& revocations();

    // Forgets the whole session in memory, as a new process would start. Waits that are
    // still running must have ended.
    static void resetForTesting();

private:
    friend struct AccountSteps;
    static SerialTaskQueue& savedTasks();
    static void applySnapshotFields(const boost::json::object& snapshot);
    static void clearFields();
};

// A complete profile: "profile_complete" is the JSON value true and "handle" and
// "display_name" are texts that are not blank. An absent profile is not complete.
bool notesProfileComplete(const boost::json::object* profile);

}  // namespace notes
