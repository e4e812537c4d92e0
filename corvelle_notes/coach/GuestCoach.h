#pragma once

// The coach chat of a user who is not signed in: the conversation lives in
// "notes_guest_coach.json" of the application-support folder, and each question goes,
// with a short excerpt of the recent conversation, to the service's guest endpoint, which
// needs no account.

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>

namespace notes {

class LocalStore;
class ServiceHttpClient;

// The number of Unicode code points of a text (a surrogate pair counts once).
qsizetype codePointCount(const QString& text);
// The first `count` code points of a text.
QString firstCodePoints(const QString& text, qsizetype count);

// The excerpt sent as "history": walking from the newest message back, at most 4 messages
// of role "user" or "assistant" with text content that is not blank, each trimmed and cut
// to 600 code points, 2400 in all; oldest first.
QList<boost::json::object> guestCoachContext(const QList<boost::json::object>& messages);

class GuestCoach : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQuestion = 2000;
    static constexpr int kMaxReportedAnswer = 2000;
    static constexpr int kContextMessages = 4;
    static constexpr int kContextMessageLength = 600;
    static constexpr int kContextLength = 2400;
    static constexpr qint64 kQuestionTimeoutMs = 75'000;
    static constexpr qint64 kReportTimeoutMs = 20'000;

    inline static const QString kQuestionTooLong = QStringLiteral("質問は2000文字以内で入力してください。");
    inline static const QString kUnreadableReply = QStringLiteral("ゲストSagebloomのサーバーを確認できませんでした。");
    inline static const QString kNoAnswer = QStringLiteral("回答を取得できませんでした。");
    inline static const QString kUnreadableReport =
        QStringLiteral("報告を送信できませんでした。時間をおいて再試行してください。");
    inline static const QString kReportFailed = QStringLiteral("報告を送信できませんでした。");
    inline static const QString kUnreadableFile =
        QStringLiteral("以前のゲスト会話を読み込めなかったため、新しい会話を始めます。");
    inline static const QString kNotSaved = QStringLiteral("回答を端末に保存できませんでした。");

    // The client belongs to the caller (the panel's session), which closes it. Without a
    // store the process's application-support folder is used.
    explicit GuestCoach(ServiceHttpClient* client, std::shared_ptr<LocalStore> store = {}, QObject* parent = nullptr);
    ~GuestCoach() override;

    // Reads the file. A file that is not a JSON list starts a new conversation (the file is
    // kept aside at the next write) and fails with kUnreadableFile; elements that are not
    // maps are left out.
    QFuture<void> load();
    // Asks the guest endpoint and, on success, appends the exchange and writes the file.
    // Fails with a FormatError carrying the sentence to show. When the answer came but
    // the file could not be written, the exchange stays in `messages` and the failure
    // reads kNotSaved followed by the write's reason.
    QFuture<void> send(QString question);
    // Reports an answer (cut to 2000 code points) with a reason code.
    QFuture<void> report(QString answer, QString reason);
    // Replaces the conversation with `messages` and writes the file whole (a reaction the
    // guest chose). A failed write puts the earlier conversation back and fails.
    QFuture<void> save(QList<boost::json::object> messages);

    const QList<boost::json::object>& messages() const { return messages_; }

private:
    friend struct GuestCoachSteps;

    ServiceHttpClient* client_;
    std::shared_ptr<LocalStore> store_;
    QList<boost::json::object> messages_;
};

}  // namespace notes
