#pragma once

#include "account/ServiceHttpClient.h"

#include <QFuture>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace notes {

// The JSON client of the account pages (profile, settings, referrals, device-login
// approval), bound to the access token that was current when it was made. Each request
// opens its own HTTP connection and closes it when the request ends. Every failure is an
// AuthException carrying the sentence to show.
class NotesProfileApi {
public:
    static constexpr qint64 kTimeoutMs = 20'000;

    // Bound to NotesAccount::token() as it is now.
    NotesProfileApi();
    explicit NotesProfileApi(std::optional<QString> token);

    const std::optional<QString>& token() const { return token_; }

    QFuture<boost::json::object> request(const QString& path, const boost::json::object& body,
                                         bool authenticated = true) const;
    // "Authorization": "Bearer <token>" when a token is held; nothing otherwise.
    HttpHeaders authorizationHeaders() const;
    // A copy of the signed-in account's profile object.
    QFuture<boost::json::object> fetchProfile() const;
    // The reply of "referrals.php" {"action": "campaign"}, unauthenticated.
    QFuture<boost::json::object> campaignStatus() const;

    // The local time zone's offset from UTC in whole minutes (540 in Japan).
    static int timeZoneOffsetMinutes();

private:
    std::optional<QString> token_;
};

// The study-matching profile's client over NotesProfileApi.
class MatchingApi {
public:
    explicit MatchingApi(NotesProfileApi api = NotesProfileApi());

    // {"action": action} followed by every entry of params, to "qualification-create.php"
    // for "create_qualification" and to "matching.php" otherwise.
    QFuture<boost::json::object> request(const QString& action, const boost::json::object& params = {}) const;

private:
    NotesProfileApi api_;
};

// What the first-time profile form sends.
struct ProfileForm {
    QString displayName;
    QString handle;
    std::optional<QString> grade;
    std::optional<QString> phone;
    QString inviteCode;
    std::optional<QByteArray> picture;
    std::optional<QString> pictureMime;
};

// The first-time profile form's client over NotesProfileApi.
class NotesProfileSession {
public:
    explicit NotesProfileSession(NotesProfileApi api = NotesProfileApi());

    // The body of "profile.php" {"action": "save", ...} for the form.
    static boost::json::object completeProfileBody(const ProfileForm& form);
    // Saves the form; a complete profile in the reply is remembered by the session.
    QFuture<void> completeProfile(const ProfileForm& form) const;
    // The client the session posts through (the study-goal section shares it).
    const NotesProfileApi& api() const { return api_; }

private:
    NotesProfileApi api_;
};

}  // namespace notes
