/*
 * Sends signed JSON posts and turns each answer into a reply object or an exception. A post reads
 * the account's id and token, waits for the HTTP reply, reads both again and decodes the body only
 * when neither has changed. Decoding uses no session state, so it also works on a reply obtained
 * elsewhere.
 */
#include "account/CorvelleSession.h"

#include "engine/AsyncTask.h"
#include "account/CorvelleApiFailure.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"

namespace notes {

namespace {

// The path and body are taken by value because the coroutine outlives the call to post, whose
// references may be gone by the time the reply arrives.
AsyncTask<boost::json::object> postTask(ServiceHttpClient* client, QString path, boost::json::object body,
                                        qint64 timeoutMs) {
    const std::optional<QString> publicId = NotesAccount::publicId();
    const std::optional<QString> token = NotesAccount::token();
    if (!publicId || !token)
        throw FormatError(QStringLiteral("Corvelleにログインしてください。"));

    const HttpHeaders headers = {
        {"Authorization", "Bearer " + token->toUtf8()},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
    };
    const QFuture<HttpReply> posting =
        client->post(ServiceAddress::endpoint(path), headers, servicejson::encode(body), timeoutMs);
    const HttpReply reply = co_await posting;

    // The token is compared too, so a reply is also dropped when the same account got a new token
    // during the wait.
    if (NotesAccount::publicId() != publicId || NotesAccount::token() != token)
        throw FormatError(QStringLiteral("アカウントが切り替わりました。"));
    co_return CorvelleSession::decodeResponse(path, reply);
}

}  // namespace

CorvelleSession::CorvelleSession(ServiceHttpClient* client) : client_(client) {}

// A time-out given by the caller wins, even for the coach path.
qint64 CorvelleSession::timeoutFor(const QString& path, std::optional<qint64> timeoutMs) {
    if (timeoutMs)
        return *timeoutMs;
    return path == QLatin1String("ai-coach.php") ? kCoachTimeoutMs : kDefaultTimeoutMs;
}

QFuture<boost::json::object> CorvelleSession::post(const QString& path, const boost::json::object& body,
                                                   std::optional<qint64> timeoutMs) const {
    return postTask(client_, path, body, timeoutFor(path, timeoutMs));
}

boost::json::object CorvelleSession::decodeResponse(const QString& path, const HttpReply& reply) {
    Q_UNUSED(path);
    // A body that is not UTF-8 JSON, or not an object, gives no reply object.
    const std::optional<boost::json::object> object = servicejson::parseObject(reply.body);
    if (reply.status >= 200 && reply.status <= 299) {
        if (!object)
            throw FormatError(QStringLiteral("サーバーの応答を確認できませんでした。"));
        return *object;
    }
    QString message;
    std::optional<QString> code;
    if (object) {
        message = servicejson::memberAsText(*object, "message").value_or(QString());
        code = servicejson::memberAsText(*object, "code");
        if (!code)
            code = servicejson::memberAsText(*object, "error");
    }
    // A 401 replaces whatever sentence the service sent, while its code still travels with the
    // failure.
    if (reply.status == 401)
        message = QStringLiteral("再ログインが必要です。未同期の記録は端末に残っています。");
    else if (message.trimmed().isEmpty())  // no message, or a blank one that would show nothing
        message = QStringLiteral("通信を完了できませんでした。");
    throw CorvelleApiFailure(message, code);
}

}  // namespace notes
