/*
 * Sends a picture with a prompt to the coach service and turns the JSON reply into a
 * StudyCoachReply. sendImage starts a coroutine that notes the signed-in account, posts, checks
 * the account again, and then stores the reply, raises the shared counter and parses the text, in
 * that order. What the coroutine throws reaches the caller through the returned future.
 */
#include "coach/StudyCoachClient.h"

#include "engine/AsyncTask.h"
#include "account/CorvelleSession.h"
#include "account/NotesAccount.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "coach/CoachActions.h"
#include "model/FormatError.h"

namespace notes {

void StudyCoachHistoryRevision::raise() {
    ++value_;
    Q_EMIT changed(value_);
}

struct StudyCoachClientSteps {
    static AsyncTask<StudyCoachReply> send(StudyCoachClient* client, QString prompt, QByteArray png,
                                           QString displayMessage) {
        const std::optional<QString> owner = NotesAccount::publicId();
        if (!owner)
            throw FormatError(QStringLiteral("囲って質問するにはCorvelleにログインしてください。"));

        boost::json::object body;
        body["action"] = "chat";
        body["message"] = servicejson::string(prompt);
        body["source"] = "notes_lasso";
        body["math_format"] = "latex_v1";
        body["display_message"] = servicejson::string(displayMessage);
        body["image_base64"] = servicejson::string(QString::fromLatin1(png.toBase64()));
        body["image_mime_type"] = "image/png";
        const QFuture<boost::json::object> posting =
            client->session_->post(QStringLiteral("ai-coach.php"), body);
        const boost::json::object reply = co_await posting;

        // Signing out during the request also counts as a change, since owner holds a value here.
        // The check comes before status_ is written, so a reply for one account is not kept under
        // another.
        if (NotesAccount::publicId() != owner)
            throw FormatError(QStringLiteral("アカウントが切り替わりました。"));
        client->status_ = reply;
        StudyCoachClient::historyRevision()->raise();

        const boost::json::object* message = servicejson::objectMember(reply, "message");
        const QString content =
            message ? servicejson::textMember(*message, "content").value_or(QString()) : QString();
        if (content.trimmed().isEmpty())
            throw FormatError(QStringLiteral("回答が空でした。"));
        StudyCoachReply answer = StudyCoachReply::parse(content);
        // message is not null by now: a missing one gives empty content, which has thrown above.
        answer.actions = CoachActions::fromMessage(message ? *message : boost::json::object());
        co_return answer;
    }
};

StudyCoachClient::StudyCoachClient(QObject* parent)
    : QObject(parent), http_(new ServiceHttpClient(this)), session_(std::make_unique<CorvelleSession>(http_)) {}

StudyCoachClient::~StudyCoachClient() { dispose(); }

QFuture<StudyCoachReply> StudyCoachClient::sendImage(QString prompt, QByteArray png, QString displayMessage) {
    return StudyCoachClientSteps::send(this, std::move(prompt), std::move(png), std::move(displayMessage));
}

void StudyCoachClient::dispose() { http_->close(); }

StudyCoachHistoryRevision* StudyCoachClient::historyRevision() {
    // Created on first use and never deleted, so connections to it can last until the process
    // ends.
    static StudyCoachHistoryRevision* revision = new StudyCoachHistoryRevision();
    return revision;
}

}  // namespace notes
