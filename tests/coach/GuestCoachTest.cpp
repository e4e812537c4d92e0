// The guest chat: the question's limit, the context excerpt, the replies and the file.

#include "CoachFixture.h"

#include "account/ServiceHttpClient.h"
#include "coach/GuestCoach.h"
#include "model/LocalStore.h"

#include <QDir>
#include <QFile>

using namespace coach_testing;
using notes::GuestCoach;

namespace {

const QString kGuest = QStringLiteral("/api/notes-guest-coach.php");
const QString kReport = QStringLiteral("/api/notes-coach-report.php");

// Builds a chat entry with just a role and a content, the form in which the context is expected as
// well.
boost::json::object message(const char* role, const QString& content) {
    return boost::json::object{{"role", role}, {"content", notes::servicejson::string(content)}};
}

}  // namespace

class Guest : public CoachTest {
protected:
    // A good answer is the default; tests about failures replace the route before they send.
    void SetUp() override {
        CoachTest::SetUp();
        server.route(kGuest, HttpResponse::json(200, R"({"content":"答え"})"));
    }
    QString guestFile() const { return support.path() + QStringLiteral("/notes_guest_coach.json"); }
    // Each call makes a new store over the same folder, so what a second coach finds has come
    // through the file. The lambda holds its own copy of the path because it outlives this call.
    std::shared_ptr<notes::LocalStore> store() {
        notes::LocalStoreOptions options;
        const QString folder = support.path();
        options.supportFolder = [folder] { return folder; };
        return std::make_shared<notes::LocalStore>(options);
    }

    notes::ServiceHttpClient http;
};

TEST(GuestCoachContext, TakesTheNewestMessagesWithinTheBudget) {
    // Roles alternate, and each message repeats one letter of its own, so the first character of
    // an entry tells which message it came from.
    auto list = [](int count, int length) {
        QList<boost::json::object> messages;
        for (int i = 0; i < count; ++i)
            messages << message(i % 2 ? "assistant" : "user", QString(length, QChar(u'あ' + i)));
        return messages;
    };
    // Each message is cut to 600 code points and at most four are taken, 2400 in all: six of 700
    // give four of 600, three of 1000 give three of 600.
    const struct {
        QList<boost::json::object> messages;
        QList<int> lengths;
        QChar newest;
    } cases[] = {
        {list(6, 700), {600, 600, 600, 600}, QChar(u'あ' + 5)},
        {list(3, 1000), {600, 600, 600}, QChar(u'あ' + 2)},
        {list(5, 600), {600, 600, 600, 600}, QChar(u'あ' + 4)},
    };
    for (const auto& c : cases) {
        const QList<boost::json::object> context = notes::guestCoachContext(c.messages);
        QList<int> lengths;
        for (const boost::json::object& entry : context)
            lengths << int(notes::codePointCount(notes::servicejson::textMember(entry, "content").value()));
        EXPECT_EQ(lengths, c.lengths);
        // The newest message must come last, so the excerpt drops from the old end and keeps the
        // order of the chat.
        EXPECT_EQ(notes::servicejson::textMember(context.last(), "content")->at(0), c.newest);
    }
    // "system", blank and non-text contents are skipped and do not count.
    QList<boost::json::object> mixed{message("user", QStringLiteral("a")), message("system", QStringLiteral("s")),
                                     message("assistant", QStringLiteral("  ")),
                                     boost::json::object{{"role", "user"}, {"content", 5}},
                                     message("assistant", QStringLiteral(" b "))};
    const QList<boost::json::object> context = notes::guestCoachContext(mixed);
    // Two of the five entries remain, and the second one shows that the spaces around a text are
    // trimmed.
    ASSERT_EQ(context.size(), 2);
    EXPECT_EQ(context[1], (boost::json::object{{"role", "assistant"}, {"content", "b"}}));
}

TEST_F(Guest, LimitsTheQuestionInCodePoints) {
    GuestCoach coach(&http, store());
    const QString emoji = QStringLiteral("👍🏽");  // two code points, four UTF-16 units
    // 1000 letters and 500 emoji are 2000 code points and pass, although they take 3000 UTF-16
    // units. With 999 and 501 it is 2001, one too many. A blank question gets the same refusal.
    const struct {
        QString question;
        bool sent;
    } cases[] = {
        {QString(2000, QLatin1Char('a')), true},
        {QString(2001, QLatin1Char('a')), false},
        {QString(1000, QLatin1Char('a')) + emoji.repeated(500), true},
        {QString(999, QLatin1Char('a')) + emoji.repeated(501), false},
        {QStringLiteral("   "), false},
    };
    for (const auto& c : cases) {
        // Cleared in each round so that the count below belongs to this question alone.
        server.clearRequests();
        const QString outcome = formatMessageOf(coach.send(c.question));
        EXPECT_EQ(outcome, c.sent ? QStringLiteral("<success>") : GuestCoach::kQuestionTooLong);
        EXPECT_EQ(server.requestCount(kGuest), c.sent ? 1 : 0);
    }
}

TEST_F(Guest, AnswersAndFailures) {
    // The body must be a JSON object whatever the status is; then an error's own message is passed
    // on, and a content that is not text counts as no answer.
    const struct {
        HttpResponse reply;
        QString outcome;
    } cases[] = {
        {HttpResponse::json(200, "[1]"), GuestCoach::kUnreadableReply},
        {HttpResponse::text(502, "<html>bad gateway</html>"), GuestCoach::kUnreadableReply},
        {HttpResponse::json(200, R"({"content":5})"), GuestCoach::kNoAnswer},
        {HttpResponse::json(429, R"({"message":"混雑しています"})"), QStringLiteral("混雑しています")},
        {HttpResponse::json(200, R"({"content":"答え"})"), QStringLiteral("<success>")},
    };
    for (const auto& c : cases) {
        server.route(kGuest, c.reply);
        GuestCoach coach(&http, store());
        EXPECT_EQ(formatMessageOf(coach.send(QStringLiteral("質問"))), c.outcome);
    }
}

// Walks one exchange through the request, the file and a second coach.
TEST_F(Guest, TheFirstQuestionWritesTheFileWithTheExchange) {
    GuestCoach coach(&http, store());
    resultOf(coach.load());
    resultOf(coach.send(QStringLiteral("質問")));
    const boost::json::object body = bodyOf(server.requests(kGuest).value(0));
    EXPECT_EQ(body.at("message"), "質問");
    // The question travels as the message and is not yet part of the history.
    EXPECT_TRUE(body.at("history").as_array().empty());
    EXPECT_EQ(server.requests(kGuest).value(0).header("content-type"), QByteArray("application/json"));
    // Nobody is signed in, so the request must go out without a token.
    EXPECT_FALSE(server.requests(kGuest).value(0).hasHeader("authorization"));

    QFile file(guestFile());
    // The file is read straight after the result of send, so it has to be written by the time that
    // future finishes.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const boost::json::array stored = boost::json::parse(file.readAll().toStdString()).as_array();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].as_object().at("role"), "user");
    EXPECT_EQ(stored[1].as_object().at("content"), "答え");
    // Both entries carry the same time, so their place in the list tells which came first.
    EXPECT_EQ(stored[0].as_object().at("created_at"), stored[1].as_object().at("created_at"));

    // The next question sends the exchange as history; a new coach reads the file.
    resultOf(coach.send(QStringLiteral("次")));
    // The history now holds the first question and its answer; after the second exchange the file
    // has four entries.
    EXPECT_EQ(bodyOf(server.requests(kGuest).value(1)).at("history").as_array().size(), 2u);
    GuestCoach again(&http, store());
    resultOf(again.load());
    EXPECT_EQ(again.messages().size(), 4);
}

TEST_F(Guest, AFileThatIsNotAListStartsAfreshAndIsKeptAside) {
    {
        QFile file(guestFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Valid JSON, but an object where a list is needed.
        file.write(R"({"not":"a list"})");
    }
    GuestCoach coach(&http, store());
    // The failed load is reported, yet the same coach goes on with an empty chat and can still
    // send.
    EXPECT_EQ(formatMessageOf(coach.load()), GuestCoach::kUnreadableFile);
    EXPECT_TRUE(coach.messages().isEmpty());
    resultOf(coach.send(QStringLiteral("質問")));
    EXPECT_EQ(coach.messages().size(), 2);
    // The unreadable file lies beside the new one.
    const QStringList files = QDir(support.path()).entryList(QDir::Files);
    EXPECT_EQ(files.filter(QStringLiteral("notes_guest_coach")).size(), 2) << files.join(u' ').toStdString();

    // Elements that are not maps are left out.
    {
        QFile file(guestFile());
        // Truncate drops the list that the coach has just written, so the file holds nothing but
        // this text.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"([1, {"role":"user","content":"a"}, "x"])");
    }
    GuestCoach next(&http, store());
    // Stray elements are no reason to refuse the file: the load succeeds with one entry of three.
    resultOf(next.load());
    EXPECT_EQ(next.messages().size(), 1);
}

TEST_F(Guest, NumbersTooLargeForADoubleReadAsNullAndTheFileWritesBackReadable) {
    // Kept as infinity, they would fail every later write of the file.
    {
        QFile file(guestFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A double ends near 1.8e308, so both large numbers overflow. One of them sits in a nested
        // array, so the check has to reach below the top level.
        file.write(R"([{"role":"user","content":"a","created_at":1e400,"marks":[1,-1e999]}])");
    }
    GuestCoach coach(&http, store());
    resultOf(coach.load());
    ASSERT_EQ(coach.messages().size(), 1);
    EXPECT_TRUE(coach.messages()[0].at("created_at").is_null());
    EXPECT_EQ(coach.messages()[0].at("marks"), (boost::json::array{1, nullptr}));
    resultOf(coach.send(QStringLiteral("質問")));
    GuestCoach again(&http, store());
    resultOf(again.load());
    // One entry was loaded and the exchange added two, so the file written after the overflow is
    // complete and readable.
    EXPECT_EQ(again.messages().size(), 3);
}

TEST_F(Guest, AnAnswerThatCannotBeStoredStaysWithTheWritesReason) {
    // The support folder is a file: nothing can be written under it.
    const QString blocked = support.path() + QStringLiteral("/blocked");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    notes::LocalStoreOptions options;
    options.supportFolder = [blocked] { return blocked; };
    GuestCoach coach(&http, std::make_shared<notes::LocalStore>(options));
    const QString outcome = formatMessageOf(coach.send(QStringLiteral("質問")));
    EXPECT_TRUE(outcome.startsWith(GuestCoach::kNotSaved)) << outcome.toStdString();
    // More than one character must follow the fixed sentence, so the reason of the failed write is
    // really there.
    EXPECT_GT(outcome.size(), GuestCoach::kNotSaved.size() + 1);
    // The exchange stays in memory, so the user keeps an answer that the disk could not take.
    EXPECT_EQ(coach.messages().size(), 2);
}

TEST_F(Guest, ReportsAnAnswer) {
    GuestCoach coach(&http, store());
    // The status counts before the body, so a 500 fails even with ok set to true. A refusal with
    // status 200 shows its own message.
    const struct {
        HttpResponse reply;
        QString outcome;
    } cases[] = {
        {HttpResponse::json(200, R"({"ok":true})"), QStringLiteral("<success>")},
        {HttpResponse::json(200, R"({"ok":false,"message":"だめ"})"), QStringLiteral("だめ")},
        {HttpResponse::json(500, R"({"ok":true})"), GuestCoach::kReportFailed},
        {HttpResponse::text(200, "ok"), GuestCoach::kUnreadableReport},
    };
    for (const auto& c : cases) {
        server.route(kReport, c.reply);
        EXPECT_EQ(formatMessageOf(coach.report(QString(2100, QLatin1Char('a')), QStringLiteral("wrong"))), c.outcome);
    }
    const boost::json::object body = bodyOf(server.requests(kReport).value(0));
    // The answer of 2100 characters is cut to 2000 before it goes out.
    EXPECT_EQ(body.at("answer").as_string().size(), 2000u);
    EXPECT_EQ(body.at("reason"), "wrong");
}
