#include "account/NotesAccount.h"

#include "account/AccountAvatar.h"
#include "account/AccountKeys.h"
#include "engine/AsyncTask.h"
#include "account/LoginDevicePayload.h"
#include "account/NotesNotifications.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "account/SessionRevocation.h"
#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "model/SecureStorage.h"

#include <boost/json.hpp>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace notes {

namespace {

constexpr qint64 kTimeoutMs = 20'000;

const QString kStudyRunning = QStringLiteral("学習タイマーを終了してから切り替えてください。");
const QString kLoginAgain = QStringLiteral("もう一度ログインしてください。");
const QString kAddAgain = QStringLiteral("「アカウントを追加」から再ログインしてください。");
const QString kCannotConfirm = QStringLiteral("アカウントを確認できません。再ログインしてください。");
const QString kAccountChanged = QStringLiteral("アカウントが変更されました。もう一度お試しください。");

struct Session {
    std::optional<QString> token;
    std::optional<QString> refresh;
    std::optional<QString> name;
    std::optional<QString> id;
    std::optional<boost::json::object> profile;
    int changes = 0;
    bool loginFlowActive = false;
    std::unique_ptr<SessionRevocation> revocations = std::make_unique<SessionRevocation>();
    std::unique_ptr<SerialTaskQueue> savedTasks = std::make_unique<SerialTaskQueue>();
};

Session& session() {
    static Session current;
    return current;
}

NotesAccount::StudyTimer& studyTimer() {
    static NotesAccount::StudyTimer timer;
    return timer;
}

QFuture<void> doneFuture() {
    return QtFuture::makeReadyFuture();
}

std::optional<QString> textOf(const boost::json::object& object, std::string_view key) {
    return servicejson::textMember(object, key);
}

// The saved-accounts value is not a JSON object. Not a FormatError: its text is for
// diagnostics, never shown; the callers show their own sentence.
class SavedAccountsUnreadable : public std::runtime_error {
public:
    SavedAccountsUnreadable() : std::runtime_error("The saved accounts are not readable") {}
};

}  // namespace

// The asynchronous steps of the session.
struct AccountSteps {
    static AsyncTask<boost::json::object> readSaved() {
        const QFuture<std::optional<QString>> reading = SecureStorage::read(accountkeys::kSavedAccounts);
        const std::optional<QString> text = co_await reading;
        if (!text)
            co_return boost::json::object();
        std::optional<boost::json::object> saved = servicejson::parseObject(*text);
        if (!saved)
            throw SavedAccountsUnreadable();
        co_return std::move(*saved);
    }

    static QFuture<void> writeSaved(const boost::json::object& saved) {
        return SecureStorage::write(accountkeys::kSavedAccounts, servicejson::encodeText(saved));
    }

    static AsyncTask<void> storeSnapshot(boost::json::object snapshot) {
        const std::optional<QString> id = textOf(snapshot, "id");
        if (!id || id->isEmpty() || !textOf(snapshot, "token"))
            co_return;
        const QFuture<boost::json::object> reading = readSaved();
        boost::json::object saved = co_await reading;
        // An entry that is already stored as it is needs no write.
        if (const boost::json::object* stored = servicejson::objectMember(saved, id->toStdString());
            stored && *stored == snapshot)
            co_return;
        saved[servicejson::string(*id)] = std::move(snapshot);
        const QFuture<void> writing = writeSaved(saved);
        co_await writing;
    }

    static AsyncTask<void> restore() {
        Session& s = session();
        // The queue is read before the drain can confirm (and remove) any pair of it.
        QFuture<QStringList> queued = s.revocations->pending();
        startDetached(s.revocations->flush());
        try {
            const QFuture<std::optional<QString>> reading = SecureStorage::read(accountkeys::kAccount);
            const std::optional<QString> text = co_await reading;
            if (!text)
                co_return;
            const std::optional<boost::json::object> stored = servicejson::parseObject(*text);
            if (!stored)
                co_return;
            // A session whose tokens wait for revocation was logged out, even when
            // removing its copy failed at the time: it is removed now, not restored.
            QStringList pending;
            try {
                pending = co_await queued;
            } catch (...) {
            }
            if (SessionRevocation::holds(pending, textOf(*stored, "token"), textOf(*stored, "refresh"))) {
                const QFuture<void> forgetting = forgetLocalCopies(textOf(*stored, "id"), textOf(*stored, "token"));
                co_await forgetting;
                co_return;
            }
            NotesAccount::applySnapshotFields(*stored);
            const QFuture<void> loading = NotesAccount::avatar().load(s.id, s.token);
            co_await loading;
        } catch (...) {
            // The session stays as far as it was read.
        }
    }

    static AsyncTask<void> remember(boost::json::object reply) {
        Session& s = session();
        if (const std::optional<QString> refresh = textOf(reply, "refresh_token"))
            s.refresh = refresh;
        if (const boost::json::object* profile = servicejson::objectMember(reply, "profile")) {
            s.profile = *profile;
            s.id = servicejson::memberAsText(*profile, "public_id");
            s.name = servicejson::memberAsText(*profile, "display_name");
        }
        const QFuture<void> loading = NotesAccount::avatar().load(s.id, s.token);
        co_await loading;
        startDetached(NotesAccount::refreshAvatar());
        const QFuture<void> writing =
            SecureStorage::write(accountkeys::kAccount, servicejson::encodeText(NotesAccount::snapshot()));
        co_await writing;
        const QFuture<void> saving = NotesAccount::saveSnapshot(NotesAccount::snapshot());
        co_await saving;
        NotesAccount::raiseChanges();
    }

    static AsyncTask<void> dropSavedEntry(std::optional<QString> id, std::optional<QString> token) {
        if (!id)
            co_return;
        const QFuture<boost::json::object> reading = readSaved();
        boost::json::object saved = co_await reading;
        const std::string key = id->toStdString();
        const boost::json::object* entry = servicejson::objectMember(saved, key);
        if (!entry || textOf(*entry, "token") != token)
            co_return;
        saved.erase(key);
        const QFuture<void> writing = writeSaved(saved);
        co_await writing;
    }

    // The local copies of a logged-out session: "notes_account" and its saved entry.
    static AsyncTask<void> forgetLocalCopies(std::optional<QString> id, std::optional<QString> token) {
        try {
            const QFuture<void> forgetting = SessionRevocation::forgetAccount(token);
            co_await forgetting;
        } catch (...) {
        }
        try {
            const QFuture<void> dropping =
                NotesAccount::serialized<void>([id, token] { return QFuture<void>(dropSavedEntry(id, token)); });
            co_await dropping;
        } catch (...) {
        }
    }

    static AsyncTask<void> logout(std::optional<QString> id, std::optional<QString> token,
                                  std::optional<QString> refresh) {
        try {
            const QFuture<void> detaching = NotesAccount::revocations().detach(
                token, [id, token] { return QFuture<void>(forgetLocalCopies(id, token)); }, refresh);
            co_await detaching;
        } catch (...) {
            // The session is signed out in memory in any case.
        }
    }

    static AsyncTask<void> restoreSnapshot(boost::json::object snapshot) {
        const QFuture<void> writing = SecureStorage::write(accountkeys::kAccount, servicejson::encodeText(snapshot));
        co_await writing;
        NotesAccount::applySnapshotFields(snapshot);
        Session& s = session();
        NotesAccount::avatar().clear();
        const QFuture<void> loading = NotesAccount::avatar().load(s.id, s.token);
        co_await loading;
        startDetached(NotesAccount::refreshAvatar());
        NotesAccount::raiseChanges();
    }

    static AsyncTask<QList<boost::json::object>> listSaved() {
        const QFuture<boost::json::object> reading = readSaved();
        const boost::json::object saved = co_await reading;
        QList<boost::json::object> accounts;
        for (const auto& member : saved) {
            if (!member.value().is_object())
                continue;
            const boost::json::object& entry = member.value().as_object();
            const boost::json::object* profile = servicejson::objectMember(entry, "profile");
            if (!profile)
                continue;
            boost::json::object account = *profile;
            const boost::json::value* id = servicejson::find(entry, "id");
            account["public_id"] = id ? *id : boost::json::value(nullptr);
            accounts.append(std::move(account));
        }
        co_return accounts;
    }

    static AsyncTask<QList<boost::json::object>> savedAccounts() {
        const QFuture<void> saving = NotesAccount::saveSnapshot(NotesAccount::snapshot());
        co_await saving;
        const QFuture<QList<boost::json::object>> listing = NotesAccount::serialized<QList<boost::json::object>>(
            [] { return QFuture<QList<boost::json::object>>(listSaved()); });
        QList<boost::json::object> accounts = co_await listing;
        co_return accounts;
    }

    static AsyncTask<boost::json::object> savedTarget(QString publicId) {
        boost::json::object saved;
        try {
            const QFuture<boost::json::object> reading = readSaved();
            saved = co_await reading;
        } catch (const SavedAccountsUnreadable&) {
            // No entry can be found in it: the account has to sign in again.
            throw FormatError(kLoginAgain);
        }
        const std::string key = publicId.toStdString();
        const boost::json::object* entry = servicejson::objectMember(saved, key);
        if (!entry)
            throw FormatError(kLoginAgain);
        co_return *entry;
    }

    static QFuture<HttpReply> checkProfile(ServiceHttpClient* client, const QString& token) {
        boost::json::object body;
        body["action"] = "get";
        return client->post(ServiceAddress::endpoint(QStringLiteral("profile.php")),
                            {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}},
                            servicejson::encode(body), kTimeoutMs);
    }

    static AsyncTask<void> requireNoStudySession() {
        const NotesAccount::StudyTimer& timer = studyTimer();
        const QFuture<void> loading = timer.load ? timer.load() : doneFuture();
        co_await loading;
        if (studyTimer().running && studyTimer().running())
            throw FormatError(kStudyRunning);
    }

    static AsyncTask<void> activate(QString publicId) {
        Session& s = session();
        if (s.id == publicId)
            co_return;
        const QFuture<void> studyCheck = requireNoStudySession();
        co_await studyCheck;
        const boost::json::object previous = NotesAccount::snapshot();
        const auto stillPrevious = [&s, &previous] {
            return s.id == textOf(previous, "id") && s.token == textOf(previous, "token");
        };
        const QFuture<boost::json::object> finding = NotesAccount::serialized<boost::json::object>(
            [publicId] { return QFuture<boost::json::object>(savedTarget(publicId)); });
        boost::json::object target = co_await finding;
        // A saved entry always holds its access token; one without cannot be checked.
        const std::optional<QString> savedToken = textOf(target, "token");
        if (!savedToken)
            throw FormatError(kLoginAgain);

        const auto client = std::make_unique<ServiceHttpClient>();
        QFuture<HttpReply> checking = checkProfile(client.get(), *savedToken);
        HttpReply profileReply = co_await checking;

        const std::optional<QString> savedRefresh = textOf(target, "refresh");
        if (profileReply.status == 401 && savedRefresh) {
            boost::json::object body;
            body["refresh_token"] = servicejson::string(*savedRefresh);
            for (const auto& member : notesLoginDevicePayload())
                body[member.key()] = member.value();
            LocalStore store;
            const QFuture<QString> identifying = store.installationId();
            const QString installation = co_await identifying;
            body["device_installation_id"] = servicejson::string(installation);
            const HttpHeaders headers = {{"Content-Type", "application/json"}};
            const QUrl refreshUrl = ServiceAddress::endpoint(QStringLiteral("refresh.php"));
            const QFuture<HttpReply> refreshing = client->post(refreshUrl, headers, servicejson::encode(body), kTimeoutMs);
            const HttpReply refreshReply = co_await refreshing;
            // A body that is not JSON is a failed refresh like any other.
            const std::optional<boost::json::object> refreshed = servicejson::parseObject(refreshReply.body);
            const std::optional<QString> access = refreshed ? textOf(*refreshed, "access_token") : std::nullopt;
            if (refreshReply.status != 200 || !access)
                throw FormatError(kAddAgain);
            const std::optional<QString> renewed = textOf(*refreshed, "refresh_token");
            target["token"] = servicejson::string(*access);
            target["refresh"] = servicejson::string(renewed ? *renewed : *savedRefresh);
            const QFuture<void> saving = NotesAccount::saveSnapshot(target);
            co_await saving;
            checking = checkProfile(client.get(), *access);
            profileReply = co_await checking;
        }

        // A body that is not JSON cannot confirm the account.
        const std::optional<boost::json::object> profileAnswer = servicejson::parseObject(profileReply.body);
        const boost::json::object* received =
            profileAnswer ? servicejson::objectMember(*profileAnswer, "profile") : nullptr;
        if (profileReply.status != 200 || !received || servicejson::memberAsText(*received, "public_id") != publicId)
            throw FormatError(kCannotConfirm);
        if (!stillPrevious())
            throw FormatError(kAccountChanged);
        const boost::json::value* receivedName = servicejson::find(*received, "display_name");
        target["name"] = receivedName ? *receivedName : boost::json::value(nullptr);
        target["profile"] = *received;

        const QFuture<void> secondStudyCheck = requireNoStudySession();
        co_await secondStudyCheck;
        const QFuture<void> savingPrevious = NotesAccount::saveSnapshot(previous);
        co_await savingPrevious;
        if (!stillPrevious())
            throw FormatError(kAccountChanged);

        const QFuture<bool> preparing = NotesNotifications::instance()->prepareAccountChange();
        const bool wasRegistered = co_await preparing;
        std::exception_ptr failure;
        try {
            const QFuture<void> switching = NotesAccount::restoreSnapshot(target);
            co_await switching;
            const QFuture<void> savingTarget = NotesAccount::saveSnapshot(target);
            co_await savingTarget;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            try {
                const QFuture<void> rollingBack = NotesAccount::restoreSnapshot(previous);
                co_await rollingBack;
            } catch (...) {
            }
            const std::optional<QString> previousToken = textOf(previous, "token");
            if (wasRegistered && previousToken)
                startDetached(NotesNotifications::instance()->enable(*previousToken));
            std::rethrow_exception(failure);
        }
        if (wasRegistered)
            startDetached(NotesNotifications::instance()->enable(textOf(target, "token").value_or(QString())));
        if (studyTimer().refresh)
            startDetached(studyTimer().refresh());
    }

    static AsyncTask<void> removeSavedAccount(QString publicId) {
        const QFuture<boost::json::object> reading = readSaved();
        boost::json::object saved = co_await reading;
        const std::string key = publicId.toStdString();
        const boost::json::object* entry = servicejson::objectMember(saved, key);
        if (!entry)
            co_return;
        const QFuture<void> queueing = NotesAccount::revocations().enqueue(textOf(*entry, "token"), textOf(*entry, "refresh"));
        co_await queueing;
        saved.erase(key);
        const QFuture<void> writing = writeSaved(saved);
        co_await writing;
    }

    static AsyncTask<void> logoutSaved(QString publicId) {
        const QFuture<void> removing =
            NotesAccount::serialized<void>([publicId] { return QFuture<void>(removeSavedAccount(publicId)); });
        co_await removing;
        startDetached(NotesAccount::revocations().flush());
        NotesAccount::raiseChanges();
    }
};

const std::optional<QString>& NotesAccount::token() { return session().token; }
void NotesAccount::setToken(std::optional<QString> token) { session().token = std::move(token); }
void NotesAccount::takeLoginToken(QString token) {
    clearFields();
    session().token = std::move(token);
}

const std::optional<QString>& NotesAccount::refreshToken() { return session().refresh; }
const std::optional<QString>& NotesAccount::displayName() { return session().name; }
const std::optional<QString>& NotesAccount::publicId() { return session().id; }
const std::optional<boost::json::object>& NotesAccount::profile() { return session().profile; }

int NotesAccount::changes() { return session().changes; }

NotesAccountChanges* NotesAccount::changesNotifier() {
    static NotesAccountChanges* notifier = new NotesAccountChanges();
    return notifier;
}

void NotesAccount::raiseChanges() {
    ++session().changes;
    Q_EMIT changesNotifier()->changed();
}

AccountAvatar& NotesAccount::avatar() {
    static AccountAvatar* avatar = new AccountAvatar();
    return *avatar;
}

bool NotesAccount::loginFlowActive() { return session().loginFlowActive; }
void NotesAccount::setLoginFlowActive(bool active) { session().loginFlowActive = active; }

bool NotesAccount::needsProfileSetup() {
    const Session& s = session();
    return s.token && s.profile && !notesProfileComplete(&*s.profile);
}

SessionRevocation& NotesAccount::revocations() { return *session().revocations; }
SerialTaskQueue& NotesAccount::savedTasks() { return *session().savedTasks; }

boost::json::object NotesAccount::snapshot() {
    const Session& s = session();
    boost::json::object snapshot;
    snapshot["token"] = servicejson::textOrNull(s.token);
    snapshot["refresh"] = servicejson::textOrNull(s.refresh);
    snapshot["name"] = servicejson::textOrNull(s.name);
    snapshot["id"] = servicejson::textOrNull(s.id);
    snapshot["profile"] = s.profile ? boost::json::value(*s.profile) : boost::json::value(nullptr);
    return snapshot;
}

void NotesAccount::applySnapshotFields(const boost::json::object& snapshot) {
    Session& s = session();
    s.token = textOf(snapshot, "token");
    s.refresh = textOf(snapshot, "refresh");
    s.name = textOf(snapshot, "name");
    s.id = textOf(snapshot, "id");
    const boost::json::object* profile = servicejson::objectMember(snapshot, "profile");
    s.profile = profile ? std::optional<boost::json::object>(*profile) : std::nullopt;
}

void NotesAccount::clearFields() {
    Session& s = session();
    s.token.reset();
    s.refresh.reset();
    s.name.reset();
    s.id.reset();
    s.profile.reset();
}

QFuture<void> NotesAccount::restore() { return AccountSteps::restore(); }

QFuture<void> NotesAccount::remember(boost::json::object reply) { return AccountSteps::remember(std::move(reply)); }

QFuture<void> NotesAccount::logout() {
    Session& s = session();
    const std::optional<QString> id = s.id;
    const std::optional<QString> token = s.token;
    const std::optional<QString> refresh = s.refresh;
    // The session is empty, and listeners are told, before any wait.
    s.refresh.reset();
    avatar().clear();
    clearFields();
    raiseChanges();
    if (!token && !refresh)
        return readyFuture();
    return AccountSteps::logout(id, token, refresh);
}

QFuture<void> NotesAccount::restoreSnapshot(boost::json::object snapshot) {
    return AccountSteps::restoreSnapshot(std::move(snapshot));
}

QFuture<QList<boost::json::object>> NotesAccount::savedAccounts() { return AccountSteps::savedAccounts(); }

QFuture<void> NotesAccount::activateSavedAccount(QString publicId) { return AccountSteps::activate(std::move(publicId)); }

QFuture<void> NotesAccount::logoutSavedAccount(QString publicId) {
    if (session().id == publicId)
        return logout();
    return AccountSteps::logoutSaved(std::move(publicId));
}

QFuture<void> NotesAccount::refreshAvatar() { return avatar().refresh(session().id, session().token); }

QFuture<void> NotesAccount::saveSnapshot(boost::json::object snapshot) {
    return serialized<void>([snapshot] { return QFuture<void>(AccountSteps::storeSnapshot(snapshot)); });
}

QFuture<boost::json::object> NotesAccount::readSaved() { return AccountSteps::readSaved(); }

void NotesAccount::setStudyTimer(StudyTimer timer) {
    studyTimer() = std::move(timer);
}

void NotesAccount::resetForTesting() {
    Session& s = session();
    clearFields();
    s.changes = 0;
    s.loginFlowActive = false;
    // Waits of the old session may still be under way: their queues stay alive.
    static std::vector<std::unique_ptr<SessionRevocation>> retiredRevocations;
    static std::vector<std::unique_ptr<SerialTaskQueue>> retiredTasks;
    retiredRevocations.push_back(std::exchange(s.revocations, std::make_unique<SessionRevocation>()));
    retiredTasks.push_back(std::exchange(s.savedTasks, std::make_unique<SerialTaskQueue>()));
    avatar().clear();
}

bool notesProfileComplete(const boost::json::object* profile) {
    if (!profile || !servicejson::isTrue(*profile, "profile_complete"))
        return false;
    const std::optional<QString> handle = servicejson::textMember(*profile, "handle");
    const std::optional<QString> name = servicejson::textMember(*profile, "display_name");
    return handle && !handle->trimmed().isEmpty() && name && !name->trimmed().isEmpty();
}

}  // namespace notes
