/*
 * Checks how a session posts to the service and how it turns answers into a JSON object or a
 * failure with a sentence for the user. Each fixture test starts signed in and goes through post()
 * to a local server; the last test calls the decoding step directly, with no server. Failures come
 * back inside the future, so the helpers rethrow them to read their type. Holding an answer on the
 * server lets a test change the account or move the clock while a request is under way.
 */
#include "AccountFixture.h"

#include "account/CorvelleApiFailure.h"
#include "account/CorvelleSession.h"
#include "support/ManualServiceClock.h"

using namespace account_testing;
using notes::CorvelleApiFailure;
using notes::CorvelleSession;
using notes::HttpFailure;
using notes::HttpReply;
using notes::NotesAccount;
using notes::ServiceHttpClient;

namespace {

// Gives the failure's code, which is empty when the service sent none. Another exception type
// gives the marker text instead, so that it cannot pass for a failure without a code.
std::optional<QString> codeOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CorvelleApiFailure& error) {
        return error.code();
    } catch (...) {
    }
    return QStringLiteral("<not a CorvelleApiFailure>");
}

bool isTimeOut(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& error) {
        return error.kind() == HttpFailure::Kind::TimedOut;
    } catch (...) {
    }
    return false;
}

}  // namespace

class Session : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        // Lets the request counts of a test start at zero, whatever signing in did.
        server.clearRequests();
    }
    // Declared before the session, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse.
    ServiceHttpClient client;
    CorvelleSession session{&client};
};

TEST_F(Session, RefusesWhileSignedOutWithoutSending) {
    NotesAccount::resetForTesting();
    EXPECT_EQ(formatMessageOf(session.post(QStringLiteral("studyroom.php"), {})),
              QStringLiteral("Corvelleにログインしてください。"));
    // A token without a public id is not a signed-in account either.
    NotesAccount::setToken(QStringLiteral("access-1"));
    EXPECT_EQ(formatMessageOf(session.post(QStringLiteral("studyroom.php"), {})),
              QStringLiteral("Corvelleにログインしてください。"));
    // Covers both refusals above: neither of them reached the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Session, PostsSignedJsonAndGivesTheReply) {
    server.route(QStringLiteral("/api/studyroom.php"), HttpResponse::json(200, "{\"timer\":{\"revision\":3},\"ok\":true}"));
    boost::json::object body;
    body["action"] = "timer_state";
    body["名前"] = "値";
    const boost::json::object reply = resultOf(session.post(QStringLiteral("studyroom.php"), body));
    // Compared as text, so the order of the keys counts too: "timer" stays ahead of "ok".
    EXPECT_EQ(json(reply), QByteArray("{\"timer\":{\"revision\":3},\"ok\":true}"));
    // value(0) gives an empty record when nothing arrived, so the checks below fail instead of
    // reading past the end.
    const HttpRequestRecord request = server.requests(QStringLiteral("/api/studyroom.php")).value(0);
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(request.body, json(body));
}

TEST_F(Session, AReplyForAnotherAccountIsDropped) {
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    held.hold = true;
    server.route(QStringLiteral("/api/study-cycle.php"), held);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"logout", [] { NotesAccount::logout(); }},
        {"new token", [] { NotesAccount::setToken(QStringLiteral("access-2")); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Signs in again for every row, because the row before has logged out or swapped the
        // token. The "new token" row keeps public id "u1", so a different token alone is enough to
        // drop the reply.
        signIn("access-1", "refresh-1", "u1", "一郎");
        QFuture<boost::json::object> reply = session.post(QStringLiteral("study-cycle.php"), {});
        // The request must have reached the server under the old account before the change;
        // otherwise post() might see the new state from the start.
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
        c.change();
        server.releaseHeld();
        EXPECT_EQ(formatMessageOf(reply), QStringLiteral("アカウントが切り替わりました。"));
        waitForDrain();
    }
}

TEST_F(Session, AnswersThatAreNotASuccessCarryTheirSentence) {
    // A 401 gets the fixed sentence even when the body brings its own message. Other error
    // statuses show the body's message unless it is blank or absent. The code comes from "code", a
    // number as text (42 gives "42"), or from "error", as in the invalid_token row.
    const struct {
        const char* name;
        HttpResponse response;
        const char* message;
        std::optional<QString> code;
    } cases[] = {
        {"2xx without body", HttpResponse::json(200, ""), "サーバーの応答を確認できませんでした。", std::nullopt},
        {"2xx list", HttpResponse::json(201, "[1,2]"), "サーバーの応答を確認できませんでした。", std::nullopt},
        {"2xx not JSON", HttpResponse::text(200, "<html>ok</html>"), "サーバーの応答を確認できませんでした。", std::nullopt},
        {"2xx not UTF-8", HttpResponse::json(200, "{\"a\":\"\xff\"}"), "サーバーの応答を確認できませんでした。", std::nullopt},
        {"401 with its own message", HttpResponse::json(401, "{\"message\":\"Token expired\",\"code\":\"expired\"}"),
         "再ログインが必要です。未同期の記録は端末に残っています。", QStringLiteral("expired")},
        {"401 with an error key", HttpResponse::json(401, "{\"error\":\"invalid_token\"}"),
         "再ログインが必要です。未同期の記録は端末に残っています。", QStringLiteral("invalid_token")},
        {"401 HTML", HttpResponse::text(401, "<html/>"), "再ログインが必要です。未同期の記録は端末に残っています。", std::nullopt},
        {"500 HTML", HttpResponse::text(500, "<html>error</html>"), "通信を完了できませんでした。", std::nullopt},
        {"409 with message", HttpResponse::json(409, "{\"message\":\"カテゴリーがありません。\",\"code\":42}"),
         "カテゴリーがありません。", QStringLiteral("42")},
        {"400 blank message", HttpResponse::json(400, "{\"message\":\"  \"}"), "通信を完了できませんでした。", std::nullopt},
        {"403 without message", HttpResponse::json(403, "{\"code\":\"forbidden\"}"), "通信を完了できませんでした。",
         QStringLiteral("forbidden")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/api/settings.php"), c.response);
        QFuture<boost::json::object> reply = session.post(QStringLiteral("settings.php"), {});
        EXPECT_EQ(formatMessageOf(reply), QString::fromUtf8(c.message));
        // For the 2xx rows only the sentence is checked; their `code` column is not read.
        if (QString::fromUtf8(c.name).contains(QStringLiteral("2xx")))
            continue;
        EXPECT_EQ(codeOf(failureOf(reply)), c.code);
    }
}

TEST_F(Session, TimeOutsAreTwentySecondsAndNinetyForTheCoach) {
    testing_support::ManualServiceClock clock;
    HttpResponse held;
    held.hold = true;
    server.route(QStringLiteral("/api/studyroom.php"), held);
    server.route(QStringLiteral("/api/ai-coach.php"), held);

    QFuture<boost::json::object> study = session.post(QStringLiteral("studyroom.php"), {});
    QFuture<boost::json::object> coach = session.post(QStringLiteral("ai-coach.php"), {});
    QFuture<boost::json::object> snapshot = session.post(QStringLiteral("studyroom.php"), {}, 4000);
    // All three requests must be waiting before the clock moves, so that their time limits run
    // from the same moment.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 3; }));
    EXPECT_EQ(clock.requested(), (QList<qint64>{20000, 90000, 4000}));

    clock.advance(4000);
    EXPECT_TRUE(isTimeOut(failureOf(snapshot)));
    // 4000 + 15999 = 19999 ms, one short of the study limit. Later 20000 + 69999 = 89999 ms is one
    // short of the coach's. Draining the events would bring out a failure that came too early.
    clock.advance(15999);
    testing_support::drainPostedEvents();
    EXPECT_FALSE(study.isFinished());
    clock.advance(1);
    EXPECT_TRUE(isTimeOut(failureOf(study)));
    EXPECT_FALSE(coach.isFinished());
    clock.advance(69999);
    testing_support::drainPostedEvents();
    EXPECT_FALSE(coach.isFinished());
    clock.advance(1);
    EXPECT_TRUE(isTimeOut(failureOf(coach)));
}

TEST_F(Session, SeveralPostsShareTheClient) {
    server.route(QStringLiteral("/api/a.php"), [](const HttpRequestRecord& request) {
        return HttpResponse::json(200, "{\"echo\":" + request.body + "}");
    });
    // All five are sent before the first result is read, so a reply handed to the wrong caller
    // would show up as a wrong "n".
    QList<QFuture<boost::json::object>> replies;
    for (int i = 0; i < 5; ++i) {
        boost::json::object body;
        body["n"] = i;
        replies.append(session.post(QStringLiteral("a.php"), body));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(resultOf(replies[i]).at("echo").at("n").as_int64(), i);
}

TEST(SessionDecode, StatusAndBodyTable) {
    const struct {
        int status;
        QByteArray body;
        const char* message;  // nullptr: success
    } cases[] = {
        {200, "{\"a\":1}", nullptr},
        {299, "{}", nullptr},
        {204, "", "サーバーの応答を確認できませんでした。"},
        {200, "null", "サーバーの応答を確認できませんでした。"},
        {302, "{\"message\":\"moved\"}", "moved"},
        {503, "Service Unavailable", "通信を完了できませんでした。"},
        {401, "{\"message\":\"x\"}", "再ログインが必要です。未同期の記録は端末に残っています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        HttpReply reply;
        reply.status = c.status;
        reply.body = c.body;
        if (!c.message) {
            EXPECT_NO_THROW(CorvelleSession::decodeResponse(QStringLiteral("x.php"), reply));
            continue;
        }
        try {
            CorvelleSession::decodeResponse(QStringLiteral("x.php"), reply);
            // Reached when a row that should fail decodes without throwing. ADD_FAILURE does not
            // stop the test, so the remaining rows still run.
            ADD_FAILURE() << "no failure";
        } catch (const notes::FormatError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}
