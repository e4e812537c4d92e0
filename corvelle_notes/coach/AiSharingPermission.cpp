/*
 * Runs the consent check and its changes as coroutines, started by the thin public methods at the
 * end. For an account the settings service is written before the device copy, and requireOwner
 * runs on both sides of each request so that a reply isn't used once another account is signed in.
 * A check can itself lead to a save, when the service holds an empty preference and the device
 * holds a consent. Failed requests end the operation with an error, while a failed local read only
 * means no consent.
 */
#include "coach/AiSharingPermission.h"

#include "engine/AsyncTask.h"
#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "model/AppClock.h"
#include "model/FormatError.h"
#include "model/SecureStorage.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace notes {

namespace {

const QString kSettings = QStringLiteral("settings.php");

// The record travels as JSON text inside a string member, not as a nested object; check parses
// that text back.
boost::json::object preferenceBody(const boost::json::object& record) {
    boost::json::object body;
    body["action"] = "save_preference";
    body["key"] = AiSharingPermission::kPreferenceKey;
    body["value"] = servicejson::string(servicejson::encodeText(record));
    return body;
}

// The owner is taken by value, here and in the other coroutines, since a reference could dangle
// once the coroutine is suspended.
AsyncTask<bool> readLocal(AiSharingPermission* permission, QString owner) {
    Q_UNUSED(permission);
    std::optional<QString> stored;
    try {
        const QFuture<std::optional<QString>> reading = SecureStorage::read(AiSharingPermission::key(owner));
        stored = co_await reading;
    } catch (...) {
        co_return false;
    }
    if (!stored)
        co_return false;
    const std::optional<boost::json::object> record = servicejson::parseObject(*stored);
    // Only the policy is compared. The local copy is written by save, with "accepted" true, and
    // deleted by remove, so its presence already means yes. A record for another policy text
    // counts as none.
    co_return record && servicejson::textMember(*record, "policy") == QLatin1String(AiSharingPermission::kPolicy);
}

AsyncTask<void> save(AiSharingPermission* permission, CorvelleSession* session, QString owner) {
    Q_UNUSED(permission);
    // Built once, so the account and the device hold the same "accepted_at".
    const boost::json::object record = AiSharingPermission::consentRecord(AppClock::current().nowMs());
    if (AiSharingPermission::accountScoped(owner)) {
        AiSharingPermission::requireOwner(owner);
        const QFuture<boost::json::object> saving = session->post(kSettings, preferenceBody(record));
        co_await saving;
        // The account may have changed during the request. Throwing here skips the local write,
        // though the preference has already been sent.
        AiSharingPermission::requireOwner(owner);
    }
    const QFuture<void> writing = SecureStorage::write(AiSharingPermission::key(owner), servicejson::encodeText(record));
    co_await writing;
}

AsyncTask<void> remove(AiSharingPermission* permission, CorvelleSession* session, QString owner) {
    Q_UNUSED(permission);
    if (AiSharingPermission::accountScoped(owner)) {
        // A withdrawal is stored as an explicit false. An empty value would read as "never chosen"
        // in check, which would then carry a remaining local consent back to the account.
        boost::json::object record;
        record["accepted"] = false;
        record["policy"] = AiSharingPermission::kPolicy;
        AiSharingPermission::requireOwner(owner);
        const QFuture<boost::json::object> saving = session->post(kSettings, preferenceBody(record));
        co_await saving;
        AiSharingPermission::requireOwner(owner);
    }
    const QFuture<void> deleting = SecureStorage::remove(AiSharingPermission::key(owner));
    co_await deleting;
}

AsyncTask<bool> check(AiSharingPermission* permission, CorvelleSession* session, QString owner) {
    if (!AiSharingPermission::accountScoped(owner)) {
        const QFuture<bool> local = permission->localAllowed(owner);
        co_return co_await local;
    }
    AiSharingPermission::requireOwner(owner);
    boost::json::object body;
    body["action"] = "bootstrap";
    const QFuture<boost::json::object> asking = session->post(kSettings, body);
    const boost::json::object reply = co_await asking;
    AiSharingPermission::requireOwner(owner);

    const boost::json::object* preferences = servicejson::objectMember(reply, "preferences");
    const std::optional<QString> value =
        preferences ? servicejson::textMember(*preferences, AiSharingPermission::kPreferenceKey) : std::nullopt;
    // A missing value is an error and not a refusal: only a present but empty text means that no
    // choice was recorded.
    if (!value)
        throw FormatError(QStringLiteral("AI同意の共有設定を取得できませんでした。"));
    if (value->isEmpty()) {
        // The account never recorded a choice: a consent this owner gave on this device
        // is carried to the account.
        const QFuture<bool> local = permission->localAllowed(owner);
        if (!co_await local)
            co_return false;
        // allow writes a new record, so "accepted_at" becomes the time of the transfer. If it
        // fails, the whole check fails.
        const QFuture<void> carrying = permission->allow(owner);
        co_await carrying;
        co_return true;
    }
    const std::optional<boost::json::object> record = servicejson::parseObject(*value);
    co_return record && servicejson::isTrue(*record, "accepted") &&
        servicejson::textMember(*record, "policy") == QLatin1String(AiSharingPermission::kPolicy);
}

}  // namespace

AiSharingPermission* AiSharingPermission::instance() {
    static AiSharingPermission* permission = new AiSharingPermission();
    return permission;
}

// The client is a QObject child and the session a member, so on destruction the session goes first
// and the client it was given is deleted after it.
AiSharingPermission::AiSharingPermission(QObject* parent)
    : QObject(parent), http_(new ServiceHttpClient(this)), session_(std::make_unique<CorvelleSession>(http_)) {}

AiSharingPermission::~AiSharingPermission() { http_->close(); }

QString AiSharingPermission::key(const QString& owner) {
    // The hash gives each key the same length, 20 characters of prefix plus 64 hex digits,
    // whatever the owner contains.
    const QByteArray source = owner.toUtf8();
    return QStringLiteral("notes_ai_permission_") +
        QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex());
}

bool AiSharingPermission::accountScoped(const QString& owner) { return owner != QLatin1String(kGuest); }

QString AiSharingPermission::currentOwner() {
    const std::optional<QString>& id = NotesAccount::publicId();
    return id ? *id : QString::fromLatin1(kGuest);
}

void AiSharingPermission::requireOwner(const QString& owner) {
    // While signed out publicId() is empty, which differs from any owner text, so this throws too.
    if (NotesAccount::publicId() != owner || !NotesAccount::token())
        throw FormatError(QStringLiteral("同意状況を確認するには再ログインしてください。"));
}

QFuture<bool> AiSharingPermission::localAllowed(QString owner) { return readLocal(this, std::move(owner)); }

QFuture<bool> AiSharingPermission::allowed(QString owner) { return check(this, session_.get(), std::move(owner)); }

QFuture<void> AiSharingPermission::allow(QString owner) { return save(this, session_.get(), std::move(owner)); }

QFuture<void> AiSharingPermission::withdraw(QString owner) { return remove(this, session_.get(), std::move(owner)); }

boost::json::object AiSharingPermission::consentRecord(qint64 nowMs) {
    boost::json::object record;
    record["accepted"] = true;
    record["policy"] = kPolicy;
    // Written in UTC with milliseconds: 0 becomes "1970-01-01T00:00:00.000Z".
    record["accepted_at"] = servicejson::string(
        QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODateWithMs));
    return record;
}

}  // namespace notes
