/*
 * Drives the profile, matching and profile-form calls against the fixture's local test server and
 * checks both what goes out and what comes back. Each test scripts a route, makes a call, waits
 * for its future, and then reads either the result or the failure as plain values. Set-up signs in
 * as u1 with access-1, and an api object works with the token held when it was made, so the order
 * of signing in or out, building the api and sending a request decides the outcome. Time-out tests
 * replace the service clock, so nothing waits in real time.
 */
#include "AccountFixture.h"

#include "account/AuthException.h"
#include "account/LoginDevicePayload.h"
#include "account/NotesProfileApi.h"
#include "support/ManualServiceClock.h"

using namespace account_testing;
using notes::AuthException;
using notes::NotesAccount;
using notes::NotesProfileApi;

namespace {

// A plain copy of what an AuthException carries, so tests can compare the fields after the
// exception is gone. A failure may lack a code or a status, and an empty optional keeps that apart
// from an empty text or zero.
struct Failure {
    QString message;
    std::optional<QString> code;
    std::optional<int> status;
};

// Waits for the future through failureOf and turns its exception into a Failure. An empty result
// means the call succeeded, which is why callers assert on it before reading fields. An exception
// of another type gives a marker message with no code or status, so the later comparisons fail
// with a readable text.
template <typename T>
std::optional<Failure> authFailureOf(QFuture<T> future) {
    const std::exception_ptr failure = failureOf(future);
    if (!failure)
        return std::nullopt;
    try {
        // The exception behind an exception_ptr can be examined by type once it is thrown again,
        // hence the throw and immediate catch.
        std::rethrow_exception(failure);
    } catch (const AuthException& error) {
        return Failure{error.message(), error.code(), error.status()};
    } catch (...) {
    }
    return Failure{QStringLiteral("<not an AuthException>"), std::nullopt, std::nullopt};
}

}  // namespace

// Starts each test signed in and with an empty request log, so index 0 is the first request the
// test itself caused.
class ProfileApi : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.clearRequests();
    }
};

TEST_F(ProfileApi, SendsJsonWithTheHeldToken) {
    server.route(QStringLiteral("/api/settings.php"), HttpResponse::json(200, "{\"ok\":true,\"settings\":{}}"));
    NotesProfileApi api;
    boost::json::object body;
    body["action"] = "get";
    const boost::json::object reply = resultOf(api.request(QStringLiteral("settings.php"), body));
    EXPECT_TRUE(reply.contains("settings"));
    // value(0) yields a default record when the list is empty, so a request that was never sent
    // shows up as failed comparisons and not as an out-of-range access.
    const HttpRequestRecord request = server.requests().value(0);
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(request.body, QByteArray("{\"action\":\"get\"}"));
}

// The table separates two groups. A reply that is a JSON object keeps its code and status, and its
// message if it has one: the 403 case has none and gets the general sentence. A reply that is no
// JSON object becomes network_error without a status, even when the server answered 200 or 500.
// The first case shows that status 200 does not mean success when "ok" is false.
TEST_F(ProfileApi, EveryFailureIsAnAuthExceptionWithItsSentence) {
    const struct {
        const char* name;
        HttpResponse response;
        const char* message;
        std::optional<QString> code;
        std::optional<int> status;
    } cases[] = {
        {"ok false", HttpResponse::json(200, "{\"ok\":false,\"message\":\"ハンドルは使用済みです。\",\"code\":\"handle_taken\"}"),
         "ハンドルは使用済みです。", QStringLiteral("handle_taken"), 200},
        {"403 without message", HttpResponse::json(403, "{\"code\":\"email_not_verified\"}"), "処理できませんでした。",
         QStringLiteral("email_not_verified"), 403},
        {"500 HTML", HttpResponse::text(500, "<html>error</html>"), "通信状態を確認して再試行してください。",
         QStringLiteral("network_error"), std::nullopt},
        {"200 not an object", HttpResponse::json(200, "[true]"), "通信状態を確認して再試行してください。",
         QStringLiteral("network_error"), std::nullopt},
        {"200 empty", HttpResponse::json(200, ""), "通信状態を確認して再試行してください。", QStringLiteral("network_error"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the route again replaces the answer of the previous round, so one path serves
        // all the cases.
        server.route(QStringLiteral("/api/settings.php"), c.response);
        const std::optional<Failure> failure = authFailureOf(NotesProfileApi().request(QStringLiteral("settings.php"), {}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        EXPECT_EQ(failure->code, c.code);
        EXPECT_EQ(failure->status, c.status);
    }
    // With no reply at all the code is the same as for an unreadable one.
    HttpResponse drop;
    drop.dropConnection = true;
    server.route(QStringLiteral("/api/settings.php"), drop);
    EXPECT_EQ(authFailureOf(NotesProfileApi().request(QStringLiteral("settings.php"), {}))->code,
              QStringLiteral("network_error"));
}

TEST_F(ProfileApi, NoAnswerWithinTwentySecondsIsANetworkError) {
    // The clock has to be in place before the request is made, because the request takes its
    // time-out from it.
    testing_support::ManualServiceClock clock;
    HttpResponse held;
    held.hold = true;
    server.route(QStringLiteral("/api/settings.php"), held);
    // The api object is a temporary that is destroyed at the end of this statement, so the request
    // has to go on, and time out, without it.
    QFuture<boost::json::object> reply = NotesProfileApi().request(QStringLiteral("settings.php"), {});
    // Waiting until the server holds the request makes sure the time-out ends one that was really
    // sent.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // Exactly one wait was asked for, of 20000 ms. The test then advances 19999 ms, where the
    // reply must still be open, and 1 ms more, where it must fail.
    EXPECT_EQ(clock.requested(), QList<qint64>{20000});
    clock.advance(19999);
    // Delivers queued events first, so that a time-out firing too early would be seen by the next
    // check.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(reply.isFinished());
    clock.advance(1);
    const std::optional<Failure> failure = authFailureOf(reply);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("通信状態を確認して再試行してください。"));
    EXPECT_EQ(failure->code, QStringLiteral("network_error"));
    EXPECT_EQ(failure->status, std::nullopt);
}

TEST_F(ProfileApi, BoundToTheTokenItWasMadeWith) {
    server.route(QStringLiteral("/api/referrals.php"), HttpResponse::json(200, "{\"campaign\":null}"));
    server.route(QStringLiteral("/api/settings.php"), HttpResponse::json(200, "{}"));
    // The log is cleared after the logout has drained, so that the zero count further down speaks
    // for the refused call alone.
    NotesAccount::logout();
    waitForDrain();
    server.clearRequests();
    // Made after the logout, so it holds no token. A call that needs one then fails with
    // session_changed before anything reaches the server.
    NotesProfileApi signedOut;
    const std::optional<Failure> refused = authFailureOf(signedOut.request(QStringLiteral("settings.php"), {}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, QStringLiteral("ログイン状態が変わりました。もう一度ログインしてください。"));
    EXPECT_EQ(refused->code, QStringLiteral("session_changed"));
    EXPECT_EQ(server.requestCount(), 0);

    // Unauthenticated requests still work, without a token.
    resultOf(signedOut.campaignStatus());
    const HttpRequestRecord campaign = server.requests(QStringLiteral("/api/referrals.php")).value(0);
    EXPECT_FALSE(campaign.hasHeader("authorization"));
    EXPECT_EQ(campaign.body, QByteArray("{\"action\":\"campaign\"}"));
    EXPECT_TRUE(signedOut.authorizationHeaders().isEmpty());
}

// The token changes while the server holds the answer. Although the reply is a good 200, it
// belongs to the earlier session and must not reach the caller. The code is the same as for a call
// made while signed out, but the sentence is shorter.
TEST_F(ProfileApi, AReplyAfterTheTokenChangedIsDropped) {
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    held.hold = true;
    server.route(QStringLiteral("/api/settings.php"), held);
    QFuture<boost::json::object> reply = NotesProfileApi().request(QStringLiteral("settings.php"), {});
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    NotesAccount::setToken(QStringLiteral("access-2"));
    server.releaseHeld();
    const std::optional<Failure> failure = authFailureOf(reply);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("ログイン状態が変わりました。"));
    EXPECT_EQ(failure->code, QStringLiteral("session_changed"));
}

// The result is the inner "profile" object, not the whole reply. If that member is not an object,
// as with the text "u1" in the second half, the call fails with its own sentence and no code.
TEST_F(ProfileApi, FetchProfileSendsTheTimeZoneAndNeedsAProfile) {
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, "{\"profile\":{\"public_id\":\"u1\",\"bio\":\"\"}}"));
    const boost::json::object profile = resultOf(NotesProfileApi().fetchProfile());
    EXPECT_EQ(json(profile), QByteArray("{\"public_id\":\"u1\",\"bio\":\"\"}"));
    const boost::json::object body = parse(profileRequests().value(0).body);
    EXPECT_EQ(body.at("action").as_string(), "get");
    // Compared with the function's own value, not a fixed number, so the test does not depend on
    // the time zone of the machine.
    EXPECT_EQ(body.at("tz_offset_minutes").as_int64(), NotesProfileApi::timeZoneOffsetMinutes());

    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, "{\"profile\":\"u1\"}"));
    const std::optional<Failure> failure = authFailureOf(NotesProfileApi().fetchProfile());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("プロフィール情報を確認できませんでした。"));
    EXPECT_FALSE(failure->code);
}

// The action name picks the path: create_qualification has its own script, while master goes to
// matching.php. The bodies are compared byte for byte, so "action" must come first, followed by
// the caller's members in their order.
TEST_F(ProfileApi, MatchingActionsChooseTheirEndpoint) {
    server.route(QStringLiteral("/api/matching.php"), HttpResponse::json(200, "{\"ok\":true}"));
    server.route(QStringLiteral("/api/qualification-create.php"), HttpResponse::json(200, "{\"ok\":true}"));
    notes::MatchingApi matching;
    boost::json::object params;
    params["kind"] = "school";
    params["query"] = "東";
    resultOf(matching.request(QStringLiteral("master"), params));
    boost::json::object name;
    name["name"] = "英検";
    resultOf(matching.request(QStringLiteral("create_qualification"), name));
    EXPECT_EQ(server.requests(QStringLiteral("/api/matching.php")).value(0).body,
              QByteArray("{\"action\":\"master\",\"kind\":\"school\",\"query\":\"東\"}"));
    EXPECT_EQ(server.requests(QStringLiteral("/api/qualification-create.php")).value(0).body,
              QByteArray("{\"action\":\"create_qualification\",\"name\":\"英検\"}"));
}

// Texts are trimmed, and the invite code is also put in upper case, so "  ab12c " becomes "AB12C".
// The key list is compared in order. Fields the form leaves unset, such as grade, are still sent
// as empty texts, whereas the invite code and the picture members are left out when there is
// nothing to send.
TEST_F(ProfileApi, TheProfileFormBody) {
    notes::ProfileForm form;
    form.displayName = QStringLiteral("  花子 ");
    form.handle = QStringLiteral(" hanako ");
    form.inviteCode = QStringLiteral("  ab12c ");
    form.phone = QStringLiteral(" 090 ");
    // The four bytes 89 50 4E 47 encode to "iVBORw==" in Base64: three bytes give "iVBO", and the
    // last one gives "Rw" with two padding signs.
    form.picture = QByteArray("\x89PNG", 4);
    form.pictureMime = QStringLiteral("image/png");
    const boost::json::object body = notes::NotesProfileSession::completeProfileBody(form);
    std::vector<std::string> keys;
    for (const auto& member : body)
        keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"action", "handle", "display_name", "phone", "grade", "bio", "remove_avatar",
                                              "tz_offset_minutes", "invite_code", "avatar_data", "avatar_mime"}));
    EXPECT_EQ(body.at("handle").as_string(), "hanako");
    EXPECT_EQ(body.at("display_name").as_string(), "花子");
    EXPECT_EQ(body.at("phone").as_string(), "090");
    EXPECT_EQ(body.at("grade").as_string(), "");
    EXPECT_EQ(body.at("invite_code").as_string(), "AB12C");
    EXPECT_EQ(body.at("avatar_data").as_string(), "iVBORw==");

    notes::ProfileForm plain;
    plain.displayName = QStringLiteral("花子");
    plain.handle = QStringLiteral("hanako");
    // Blanks alone trim to nothing, which counts as no invite code.
    plain.inviteCode = QStringLiteral("   ");
    plain.pictureMime = QStringLiteral("image/png");  // no picture: no type either
    const boost::json::object short_ = notes::NotesProfileSession::completeProfileBody(plain);
    EXPECT_FALSE(short_.contains("invite_code"));
    EXPECT_FALSE(short_.contains("avatar_data"));
    EXPECT_FALSE(short_.contains("avatar_mime"));
}

TEST_F(ProfileApi, ACompletedProfileIsRemembered) {
    boost::json::object reply;
    reply["ok"] = true;
    reply["profile"] = profileOf("u1", "花子");
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, json(reply)));
    notes::ProfileForm form;
    form.displayName = QStringLiteral("花子");
    form.handle = QStringLiteral("hanako");
    // Read just before the call, since signing in may already have moved the counter. Saving must
    // raise it by exactly one.
    const int before = NotesAccount::changes();
    resultOf(notes::NotesProfileSession().completeProfile(form));
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("花子"));
    EXPECT_EQ(NotesAccount::changes(), before + 1);

    // "ok" is still true here. The profile built with false is what makes the call fail, so the
    // reply's profile is checked as well as its flag.
    reply["profile"] = profileOf("u1", "花子", false);
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(200, json(reply)));
    const std::optional<Failure> failure = authFailureOf(notes::NotesProfileSession().completeProfile(form));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("プロフィールを保存できませんでした。"));
}

// Compares exact bytes, so the order of the members counts too. Without a device name a fixed
// sentence takes its place, and an unknown system version stays an empty text.
TEST(LoginDevicePayload, DescribesThisDevice) {
    EXPECT_EQ(json(notes::notesLoginDevicePayload()),
              QByteArray("{\"service\":\"notes\",\"device_name\":\"端末名を取得できませんでした\",\"platform\":\"linux\","
                         "\"os_version\":\"\"}"));
}
