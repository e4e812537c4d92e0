#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>

namespace notes {

class CorvelleSession;
class ServiceHttpClient;

// The AI data-sharing consent, one record per owner (an account's public id, or
// "__guest__" while signed out): an account's record is its preference
// "ai_sharing_consent_notes_v1" on the settings service, mirrored on this device in the
// secure-storage entry "notes_ai_permission_" + SHA-256 hex of the owner. The guest has
// only the local copy. Local copies belong to their owner: an account never takes over
// another owner's copy.
class AiSharingPermission : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPolicy = "corvelle-openai-text-image-notebook-history-study-20261025-v1";
    static constexpr const char* kGuest = "__guest__";
    static constexpr const char* kPreferenceKey = "ai_sharing_consent_notes_v1";

    // The process's one instance, with its own session and HTTP client.
    static AiSharingPermission* instance();

    explicit AiSharingPermission(QObject* parent = nullptr);
    ~AiSharingPermission() override;

    // The owner's secure-storage key.
    static QString key(const QString& owner);
    // True for every owner but the guest.
    static bool accountScoped(const QString& owner);
    // The owner of the present moment: the signed-in public id, else the guest.
    static QString currentOwner();
    // Throws the FormatError "同意状況を確認するには再ログインしてください。" unless
    // `owner` is the signed-in account's public id and an access token is present.
    static void requireOwner(const QString& owner);

    // Whether the owner's local copy holds a consent to the current policy; any read or
    // decode failure counts as none.
    QFuture<bool> localAllowed(QString owner);
    // Whether the owner has consented to the current policy. An account whose preference
    // was never set takes over its own local copy (sending it to the account).
    QFuture<bool> allowed(QString owner);
    // Records a consent with the present time: the account's preference first, then the
    // local copy.
    QFuture<void> allow(QString owner);
    // Records a withdrawal: the account's preference, then the local copy is deleted.
    QFuture<void> withdraw(QString owner);

    // The consent record {"accepted": true, "policy", "accepted_at"} at `nowMs`.
    static boost::json::object consentRecord(qint64 nowMs);

private:
    ServiceHttpClient* http_;
    std::unique_ptr<CorvelleSession> session_;
};

}  // namespace notes
