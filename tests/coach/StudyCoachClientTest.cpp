/*
 * Sends pictures and questions through StudyCoachClient to a local test server and checks the
 * request that goes out, how the reply becomes text, questions and actions, and which sentence a
 * failure carries. A test sets up its reply first, calls sendImage, then waits on the future
 * through resultOf, formatMessageOf or failureOf. The signed-in account and the history revision
 * are shared by all clients, so tests compare the revision with a value read just before the call,
 * not with a fixed number.
 */
#include "CoachFixture.h"

#include "coach/StudyCoachClient.h"
#include "support/ManualServiceClock.h"

using namespace coach_testing;
using notes::NotesAccount;
using notes::StudyCoachClient;
using notes::StudyCoachReply;

namespace {

const QString kCoach = QStringLiteral("/api/ai-coach.php");

// The content goes in as a JSON string even when it holds JSON itself: answer("{\"text\":\"t\"}")
// gives a message whose content must be parsed a second time. study_day sits beside the message,
// not inside it.
QByteArray answer(const char* content) {
    boost::json::object message;
    message["role"] = "assistant";
    message["content"] = content;
    boost::json::object reply;
    reply["message"] = message;
    reply["study_day"] = "2025-01-05";
    return json(reply);
}

}  // namespace

class CoachClient : public CoachTest {
protected:
    // The base sets up the server before anything is sent to it. Requests recorded up to the end
    // of the sign-in are cleared, so the tests count and index coach requests from zero.
    void SetUp() override {
        CoachTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.clearRequests();
    }
    int revision() const { return StudyCoachClient::historyRevision()->value(); }

    StudyCoachClient client;
};

TEST_F(CoachClient, SendsThePictureQuestionAndReadsTheAnswer) {
    // The JSON object is followed directly by the marker block, so the content does not parse as a
    // whole although its first part would. The reply has no actions member, which leaves the block
    // as the one source of the action.
    server.route(kCoach, HttpResponse::json(200, answer("{\"text\":\"答え\",\"citations\":[\"P1\"]}"
                                                        "[[CORVELLE_ACTIONS]][{\"type\":\"timer\"}][[/CORVELLE_ACTIONS]]")));
    // Has to exist before the send, because the check below expects exactly one requested value
    // from it.
    testing_support::ManualServiceClock serviceClock;
    int notices = 0;
    QObject::connect(StudyCoachClient::historyRevision(), &notes::StudyCoachHistoryRevision::changed,
                     [&](int) { ++notices; });
    const int before = revision();
    // The length is given because the ninth byte is zero; without it the array would end after
    // eight bytes. Ten bytes make three full base64 groups and one left over, hence the 16
    // characters ending in == below.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\xff", 10);

    // Content that is not JSON stays text; the actions come from the message's block.
    const StudyCoachReply reply =
        resultOf(client.sendImage(QStringLiteral("問題を解説して"), png, QStringLiteral("数学 · 1ページ\n質問")));
    EXPECT_EQ(reply.text, QStringLiteral("{\"text\":\"答え\",\"citations\":[\"P1\"]}[[CORVELLE_ACTIONS]][{\"type\":\"timer\"}][[/CORVELLE_ACTIONS]]"));
    ASSERT_EQ(reply.actions.size(), 1);
    EXPECT_EQ(revision(), before + 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(notes::servicejson::textMember(client.status(), "study_day"), QStringLiteral("2025-01-05"));
    EXPECT_EQ(serviceClock.requested(), QList<qint64>{90'000});

    const HttpRequestRecord request = server.requests(kCoach).value(0);
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer access-1"));
    // The body is compared as bytes, so the order of these members matters: boost::json::object
    // keeps insertion order.
    boost::json::object expected;
    expected["action"] = "chat";
    expected["message"] = "問題を解説して";
    expected["source"] = "notes_lasso";
    expected["math_format"] = "latex_v1";
    expected["display_message"] = "数学 · 1ページ\n質問";
    expected["image_base64"] = "iVBORw0KGgoA/w==";
    expected["image_mime_type"] = "image/png";
    EXPECT_EQ(request.body, json(expected));
}

TEST_F(CoachClient, ParsesAJsonAnswerAndTakesTheMessagesActionList) {
    boost::json::object message;
    // The JSON stands inside a Markdown fence, which has to come off before the content can be
    // parsed.
    message["content"] = "```json\n{\"text\":\"解説\",\"questions\":[{\"question\":\"q\",\"answer\":\"a\"}]}\n```";
    message["actions"] = boost::json::parse(R"([{"type":"study_plan"},{"type":"timer"}])");
    boost::json::object reply;
    reply["message"] = message;
    server.route(kCoach, HttpResponse::json(200, json(reply)));
    const StudyCoachReply parsed = resultOf(client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d")));
    EXPECT_EQ(parsed.text, QStringLiteral("解説"));
    EXPECT_EQ(parsed.questions.size(), 1);
    EXPECT_EQ(parsed.actions.size(), 2);
}

TEST_F(CoachClient, RefusesWhileSignedOutWithoutSending) {
    NotesAccount::resetForTesting();
    // Read after the reset, so that only the refused call lies between the two readings.
    const int before = revision();
    EXPECT_EQ(formatMessageOf(client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"))),
              QStringLiteral("囲って質問するにはCorvelleにログインしてください。"));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(revision(), before);
}

TEST_F(CoachClient, DropsTheAnswerWhenTheAccountChangedMeanwhile) {
    HttpResponse held = HttpResponse::json(200, answer("{\"text\":\"t\"}"));
    // Holding the reply opens a gap between request and answer in which the account can change.
    held.hold = true;
    server.route(kCoach, held);
    const int before = revision();
    const QFuture<StudyCoachReply> sending = client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"));
    // Once the server holds the request, it has surely left under the first account. Switching
    // earlier could let it go out as the second user, and nothing would be dropped.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    signIn("access-2", "refresh-2", "u2", "二郎");
    server.releaseHeld();
    EXPECT_EQ(formatMessageOf(sending), QStringLiteral("アカウントが切り替わりました。"));
    EXPECT_EQ(revision(), before);
}

TEST_F(CoachClient, BlankContentFailsAfterTheRevisionRose) {
    // These replies are all JSON objects with status 200 but carry no usable text. They end in the
    // same sentence, and each still raises the revision by one.
    const struct {
        const char* name;
        QByteArray reply;
    } cases[] = {
        {"blank", answer(" \n\t ")},
        {"no content", "{\"message\":{\"role\":\"assistant\"}}"},
        {"content not a text", "{\"message\":{\"content\":3}}"},
        {"no message", "{\"ok\":true}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kCoach, HttpResponse::json(200, c.reply));
        const int before = revision();
        EXPECT_EQ(formatMessageOf(client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"))),
                  QStringLiteral("回答が空でした。"));
        EXPECT_EQ(revision(), before + 1);
    }
    // Valid JSON, but an array where an object is needed, so a different sentence is expected than
    // for an empty answer.
    server.route(kCoach, HttpResponse::json(200, "[1]"));
    EXPECT_EQ(formatMessageOf(client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"))),
              QStringLiteral("サーバーの応答を確認できませんでした。"));
}

TEST_F(CoachClient, DisposingClosesItsOwnConnectionOnly) {
    HttpResponse held = HttpResponse::json(200, answer("{\"text\":\"t\"}"));
    held.hold = true;
    server.route(kCoach, held);
    StudyCoachClient other;
    const QFuture<StudyCoachReply> mine = client.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"));
    const QFuture<StudyCoachReply> theirs = other.sendImage(QStringLiteral("p"), QByteArray("x"), QStringLiteral("d"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 2; }));
    // Both replies are still held here, so the failure of the first future can come from dispose
    // alone, not from the server. The second client's request then gets its answer as usual.
    client.dispose();
    EXPECT_TRUE(failureOf(mine) != nullptr);
    server.releaseHeld();
    EXPECT_EQ(resultOf(theirs).text, QStringLiteral("t"));
}
