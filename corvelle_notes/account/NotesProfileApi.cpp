/*
 * Posts JSON bodies to the service and turns each outcome into either a reply object or an
 * AuthException. requestTask is the common path: it checks the session token, posts, judges the
 * reply and checks the token again. The profile tasks await its future and then insist on a usable
 * "profile" member. MatchingApi and NotesProfileSession only build bodies and send them through
 * the NotesProfileApi they hold, so they stay bound to its token.
 */
#include "account/NotesProfileApi.h"

#include "engine/AsyncTask.h"
#include "account/AuthException.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"

#include <QDateTime>

#include <boost/json.hpp>

#include <memory>

namespace notes {

namespace {

const QString kNetwork = QStringLiteral("通信状態を確認して再試行してください。");

// The parameters are taken by value because the coroutine can outlive the call that started it;
// references to the caller's path or body could dangle after the first suspension.
AsyncTask<boost::json::object> requestTask(std::optional<QString> token, HttpHeaders authorization, QString path,
                                           boost::json::object body, bool authenticated) {
    // A client made before a logout or account switch still holds the old token, so its
    // authenticated calls stop here with session_changed and nothing is sent.
    if (authenticated && (!token || token != NotesAccount::token()))
        throw AuthException(QStringLiteral("ログイン状態が変わりました。もう一度ログインしてください。"),
                            QStringLiteral("session_changed"));
    // Owned by the coroutine, so the connection stays open across the co_await and closes on every
    // way out, exceptions included.
    const auto client = std::make_unique<ServiceHttpClient>();
    HttpHeaders headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (authenticated)
        headers += authorization;
    std::exception_ptr failure;
    std::optional<boost::json::object> reply;
    HttpReply answer;
    try {
        const QFuture<HttpReply> posting =
            client->post(ServiceAddress::endpoint(path), headers, servicejson::encode(body), NotesProfileApi::kTimeoutMs);
        answer = co_await posting;
        reply = servicejson::parseObject(answer.body);
    } catch (...) {
        // Kept only as a mark that something failed: errors from encoding, posting and parsing all
        // become the same network_error below.
        failure = std::current_exception();
    }
    // No answer, or an answer that is not a JSON object (whatever its status).
    if (failure || !reply)
        throw AuthException(kNetwork, QStringLiteral("network_error"));
    // Only a boolean false in "ok" counts as a refusal. With status 200, {"ok": false} throws,
    // while {} or {"ok": 0} passes; with status 500 even {"ok": true} throws.
    const boost::json::value* ok = servicejson::find(*reply, "ok");
    const bool refused = ok && ok->is_bool() && !ok->as_bool();
    if (answer.status < 200 || answer.status > 299 || refused) {
        QString message = servicejson::memberAsText(*reply, "message").value_or(QString());
        // A missing or blank message, such as "  ", gives way to a general sentence so that the
        // page has something to show.
        if (message.trimmed().isEmpty())
            message = QStringLiteral("処理できませんでした。");
        throw AuthException(message, servicejson::memberAsText(*reply, "code"), answer.status);
    }
    // The account can change while the reply is awaited. The reply then belongs to the earlier
    // session and is withheld, although the service has already received the request. A refusal is
    // reported before this check.
    if (authenticated && NotesAccount::token() != token)
        throw AuthException(QStringLiteral("ログイン状態が変わりました。"), QStringLiteral("session_changed"));
    co_return std::move(*reply);
}

AsyncTask<boost::json::object> fetchProfileTask(QFuture<boost::json::object> request) {
    const boost::json::object reply = co_await request;
    const boost::json::object* profile = servicejson::objectMember(reply, "profile");
    if (!profile)
        throw AuthException(QStringLiteral("プロフィール情報を確認できませんでした。"));
    co_return *profile;
}

AsyncTask<void> completeProfileTask(QFuture<boost::json::object> request) {
    const boost::json::object reply = co_await request;
    const boost::json::object* profile = servicejson::objectMember(reply, "profile");
    // Success is judged by the profile the service sends back, not by the form: a reply with a
    // missing or incomplete profile counts as a failed save and nothing is remembered.
    if (!profile || !notesProfileComplete(profile))
        throw AuthException(QStringLiteral("プロフィールを保存できませんでした。"));
    boost::json::object remembered;
    remembered["profile"] = *profile;
    const QFuture<void> remembering = NotesAccount::remember(remembered);
    // Awaited so that the caller's future ends only after the session has taken over the new
    // profile.
    co_await remembering;
}

}  // namespace

NotesProfileApi::NotesProfileApi() : token_(NotesAccount::token()) {}

NotesProfileApi::NotesProfileApi(std::optional<QString> token) : token_(std::move(token)) {}

HttpHeaders NotesProfileApi::authorizationHeaders() const {
    if (!token_)
        return {};
    return {{"Authorization", "Bearer " + token_->toUtf8()}};
}

// Qt gives the offset in seconds, so 32400 becomes 540 and -12600 becomes -210. It is the offset
// in force now, daylight saving time included.
int NotesProfileApi::timeZoneOffsetMinutes() { return QDateTime::currentDateTime().offsetFromUtc() / 60; }

QFuture<boost::json::object> NotesProfileApi::request(const QString& path, const boost::json::object& body,
                                                      bool authenticated) const {
    return requestTask(token_, authorizationHeaders(), path, body, authenticated);
}

QFuture<boost::json::object> NotesProfileApi::fetchProfile() const {
    boost::json::object body;
    body["action"] = "get";
    body["tz_offset_minutes"] = timeZoneOffsetMinutes();
    return fetchProfileTask(request(QStringLiteral("profile.php"), body));
}

QFuture<boost::json::object> NotesProfileApi::campaignStatus() const {
    boost::json::object body;
    body["action"] = "campaign";
    // With authenticated false, the token checks and the Authorization header are both skipped, so
    // this works when signed out.
    return request(QStringLiteral("referrals.php"), body, false);
}

MatchingApi::MatchingApi(NotesProfileApi api) : api_(std::move(api)) {}

QFuture<boost::json::object> MatchingApi::request(const QString& action, const boost::json::object& params) const {
    boost::json::object body;
    body["action"] = servicejson::string(action);
    // Entries are copied after the action is set, so a param named "action" would replace it in
    // the body, while the path below still follows the argument.
    for (const auto& member : params)
        body[member.key()] = member.value();
    const QString path = action == QLatin1String("create_qualification") ? QStringLiteral("qualification-create.php")
                                                                           : QStringLiteral("matching.php");
    return api_.request(path, body);
}

NotesProfileSession::NotesProfileSession(NotesProfileApi api) : api_(std::move(api)) {}

boost::json::object NotesProfileSession::completeProfileBody(const ProfileForm& form) {
    boost::json::object body;
    body["action"] = "save";
    body["handle"] = servicejson::string(form.handle.trimmed());
    body["display_name"] = servicejson::string(form.displayName.trimmed());
    // Unset phone and grade are sent as empty strings rather than left out, unlike the invite code
    // and the picture members below.
    body["phone"] = servicejson::string(form.phone ? form.phone->trimmed() : QString());
    body["grade"] = servicejson::string(form.grade.value_or(QString()));
    body["bio"] = "";
    body["remove_avatar"] = false;
    body["tz_offset_minutes"] = NotesProfileApi::timeZoneOffsetMinutes();
    // An entry of " ab12 " is sent as "AB12"; one of only spaces leaves the member out.
    const QString invite = form.inviteCode.trimmed().toUpper();
    if (!invite.isEmpty())
        body["invite_code"] = servicejson::string(invite);
    if (form.picture) {
        body["avatar_data"] = servicejson::string(QString::fromLatin1(form.picture->toBase64()));
        if (form.pictureMime)
            body["avatar_mime"] = servicejson::string(*form.pictureMime);
    }
    return body;
}

QFuture<void> NotesProfileSession::completeProfile(const ProfileForm& form) const {
    return completeProfileTask(api_.request(QStringLiteral("profile.php"), completeProfileBody(form)));
}

}  // namespace notes
