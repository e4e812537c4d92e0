/*
 * Runs a coach chat over HTTP and keeps its messages in memory and in a local store. Each public
 * call starts a coroutine in GuestCoachSteps that works on the coach's message list, store and
 * client, and reports failure by throwing through the returned future. Sending a question builds a
 * bounded history from earlier messages, posts it, then appends the question and answer and writes
 * the whole list back. Loading and saving replace the list, while a report leaves it alone.
 */
#include "coach/GuestCoach.h"

#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "engine/AsyncTask.h"
#include "model/FormatError.h"
#include "model/JsonRead.h"
#include "model/LocalStore.h"

#include <QDateTime>
#include <boost/json.hpp>

namespace notes {

// Counts a surrogate pair as one and a lone surrogate as one too: a letter followed by an emoji
// outside the basic plane has size 3 but counts 2.
qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Cuts by the same rule as codePointCount, so a pair is never split. A shorter text comes back
// whole, and a count of 0 gives an empty one.
QString firstCodePoints(const QString& text, qsizetype count) {
    qsizetype i = 0;
    for (qsizetype taken = 0; i < text.size() && taken < count; ++taken) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return text.left(i);
}

// Walks from the newest message back, so the oldest are the ones left out when the budget or
// message limit is reached; prepending restores the original order. Entries with another role, or
// missing or blank content, use up neither limit.
QList<boost::json::object> guestCoachContext(const QList<boost::json::object>& messages) {
    QList<boost::json::object> collected;
    qsizetype budget = GuestCoach::kContextLength;
    for (qsizetype i = messages.size() - 1; i >= 0 && budget > 0; --i) {
        const std::optional<QString> role = servicejson::textMember(messages[i], "role");
        const std::optional<QString> content = servicejson::textMember(messages[i], "content");
        if (!role || (*role != QLatin1String("user") && *role != QLatin1String("assistant")) || !content)
            continue;
        const QString trimmed = content->trimmed();
        if (trimmed.isEmpty())
            continue;
        // The tighter of the two limits applies and the beginning is kept: with 10 code points of
        // budget left, a message of 25 gives its first 10 and ends the walk.
        const QString taken = firstCodePoints(trimmed, std::min<qsizetype>(GuestCoach::kContextMessageLength, budget));
        boost::json::object entry;
        entry["role"] = servicejson::string(*role);
        entry["content"] = servicejson::string(taken);
        collected.prepend(std::move(entry));
        budget -= codePointCount(taken);
        if (collected.size() == GuestCoach::kContextMessages)
            break;
    }
    return collected;
}

namespace {

const HttpHeaders kJsonHeaders{{"Content-Type", "application/json"}, {"Accept", "application/json"}};

std::optional<boost::json::object> replyObject(const HttpReply& reply) {
    return servicejson::parseObject(reply.body);
}

}  // namespace

// The coroutines take their arguments by value, so these live on across each co_await. The coach
// is a plain pointer used after the waits and must outlive the operation.
struct GuestCoachSteps {
    // With nothing stored the current messages stay. Text that is not a JSON array clears them and
    // throws; elements that are not objects are dropped. The new list replaces the old only once
    // it is complete.
    static AsyncTask<void> load(GuestCoach* coach) {
        const QFuture<std::optional<QString>> reading = coach->store_->readGuestCoach();
        const std::optional<QString> text = co_await reading;
        if (!text)
            co_return;
        boost::system::error_code error;
        boost::json::value value = boost::json::parse(text->toStdString(), error);
        if (!error)
            jsonfield::dropNonFinite(value);  // what is read writes back as JSON
        if (error || !value.is_array()) {
            coach->messages_.clear();
            throw FormatError(GuestCoach::kUnreadableFile);
        }
        QList<boost::json::object> messages;
        for (const boost::json::value& element : value.as_array()) {
            if (element.is_object())
                messages.append(element.as_object());
        }
        coach->messages_ = std::move(messages);
    }

    // Blank and overlong questions fail with the same error before anything is posted. The length
    // includes outer whitespace, since the question goes out untrimmed.
    static AsyncTask<void> send(GuestCoach* coach, QString question) {
        if (question.trimmed().isEmpty() || codePointCount(question) > GuestCoach::kMaxQuestion)
            throw FormatError(GuestCoach::kQuestionTooLong);
        // Built before the question joins messages_, so the question is not repeated in its own
        // history.
        boost::json::array history;
        for (boost::json::object& entry : guestCoachContext(coach->messages_))
            history.emplace_back(std::move(entry));
        boost::json::object body;
        body["message"] = servicejson::string(question);
        body["history"] = std::move(history);
        const QFuture<HttpReply> posting = coach->client_->post(ServiceAddress::endpoint(QStringLiteral("notes-guest-coach.php")),
                                                                kJsonHeaders, servicejson::encode(body),
                                                                GuestCoach::kQuestionTimeoutMs);
        const HttpReply reply = co_await posting;
        // The body is parsed before the status is checked, because a refusal carries its
        // explanation in the same JSON; kNoAnswer stands in when it has none.
        const std::optional<boost::json::object> map = replyObject(reply);
        if (!map)
            throw FormatError(GuestCoach::kUnreadableReply);
        const std::optional<QString> content = servicejson::textMember(*map, "content");
        if (reply.status != 200 || !content)
            throw FormatError(servicejson::textMember(*map, "message").value_or(GuestCoach::kNoAnswer));

        const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        boost::json::object asked{{"role", "user"}, {"content", servicejson::string(question)}, {"created_at", now}};
        boost::json::object answered{{"role", "assistant"}, {"content", servicejson::string(*content)}, {"created_at", now}};
        // Question and answer are added together and only after a valid reply, so a failed request
        // leaves no unanswered question in the list.
        coach->messages_.append(std::move(asked));
        coach->messages_.append(std::move(answered));
        const QFuture<void> writing = write(coach);
        try {
            co_await writing;
        } catch (const std::exception& failure) {
            // The exchange stays in memory when the write fails; the error tells the caller that
            // it was not stored and why.
            throw FormatError(GuestCoach::kNotSaved + QLatin1Char(' ') + QString::fromUtf8(failure.what()));
        }
    }

    // Encodes the whole list before the store is called, so later changes to messages_ do not
    // affect a write under way.
    static QFuture<void> write(GuestCoach* coach) {
        boost::json::array all;
        for (const boost::json::object& message : std::as_const(coach->messages_))
            all.emplace_back(message);
        return coach->store_->writeGuestCoach(servicejson::encodeText(all));
    }

    // The new list goes in first because write reads messages_. If the write fails, the earlier
    // list is put back and the same exception passes on, unlike send, which keeps its additions.
    static AsyncTask<void> save(GuestCoach* coach, QList<boost::json::object> messages) {
        QList<boost::json::object> earlier = std::exchange(coach->messages_, std::move(messages));
        const QFuture<void> writing = write(coach);
        try {
            co_await writing;
        } catch (...) {
            coach->messages_ = std::move(earlier);
            throw;
        }
    }

    // The answer is cut to its limit rather than refused. Success takes both status 200 and a true
    // "ok" in the reply; otherwise the server's message is thrown, or kReportFailed without one.
    static AsyncTask<void> report(GuestCoach* coach, QString answer, QString reason) {
        boost::json::object body;
        body["answer"] = servicejson::string(firstCodePoints(answer, GuestCoach::kMaxReportedAnswer));
        body["reason"] = servicejson::string(reason);
        const QFuture<HttpReply> posting = coach->client_->post(ServiceAddress::endpoint(QStringLiteral("notes-coach-report.php")),
                                                                kJsonHeaders, servicejson::encode(body),
                                                                GuestCoach::kReportTimeoutMs);
        const HttpReply reply = co_await posting;
        const std::optional<boost::json::object> map = replyObject(reply);
        if (!map)
            throw FormatError(GuestCoach::kUnreadableReport);
        if (reply.status != 200 || !servicejson::isTrue(*map, "ok"))
            throw FormatError(servicejson::textMember(*map, "message").value_or(GuestCoach::kReportFailed));
    }
};

// Without a store the coach creates a LocalStore of its own, so the steps can use store_ without a
// check.
GuestCoach::GuestCoach(ServiceHttpClient* client, std::shared_ptr<LocalStore> store, QObject* parent)
    : QObject(parent), client_(client), store_(store ? std::move(store) : std::make_shared<LocalStore>()) {}

GuestCoach::~GuestCoach() = default;

QFuture<void> GuestCoach::load() { return GuestCoachSteps::load(this); }
QFuture<void> GuestCoach::send(QString question) { return GuestCoachSteps::send(this, std::move(question)); }
QFuture<void> GuestCoach::report(QString answer, QString reason) {
    return GuestCoachSteps::report(this, std::move(answer), std::move(reason));
}
QFuture<void> GuestCoach::save(QList<boost::json::object> messages) {
    return GuestCoachSteps::save(this, std::move(messages));
}

}  // namespace notes
