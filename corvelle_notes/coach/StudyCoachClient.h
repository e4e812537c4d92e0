#pragma once

#include "coach/StudyCoachReply.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>

namespace notes {

class CorvelleSession;
class ServiceHttpClient;

// The process-wide counter that tells open chat panels to reload their history: raised
// by one after every answered picture question.
class StudyCoachHistoryRevision : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void raise();

Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

// The coach client of one owner (the study coach panel, the math figure dialog): a
// session of the maker's service over an HTTP client of its own, which dispose (or
// destruction) closes.
class StudyCoachClient : public QObject {
    Q_OBJECT
public:
    explicit StudyCoachClient(QObject* parent = nullptr);
    ~StudyCoachClient() override;

    // Sends one picture question to "ai-coach.php" and reads the answer. Fails with a
    // FormatError whose message is the sentence to show: signed out
    // ("囲って質問するにはCorvelleにログインしてください。", nothing sent), the account
    // changed meanwhile ("アカウントが切り替わりました。", the counter not raised), an
    // empty answer ("回答が空でした。", after the counter was raised); the session's
    // failures pass on as they come.
    QFuture<StudyCoachReply> sendImage(QString prompt, QByteArray png, QString displayMessage);

    // The fields of the coach service's latest reply (the panel reads "study_day").
    const boost::json::object& status() const { return status_; }

    CorvelleSession& session() { return *session_; }

    // Closes the HTTP client; running requests fail.
    void dispose();

    static StudyCoachHistoryRevision* historyRevision();

private:
    friend struct StudyCoachClientSteps;

    ServiceHttpClient* http_;
    std::unique_ptr<CorvelleSession> session_;
    boost::json::object status_;
};

}  // namespace notes
