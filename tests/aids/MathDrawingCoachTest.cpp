// The figure request wired to the real coach services: the consent check of the AI data
// sharing and the study coach client, against the maker's service played on 127.0.0.1.

#include "coach/CoachFixture.h"

#include "aids/MathDrawingRequest.h"
#include "coach/AiSharingPermission.h"
#include "coach/ConfirmAiSharing.h"
#include "coach/StudyCoachClient.h"
#include "engine/Futures.h"

using namespace coach_testing;
using notes::MathDrawing;
using notes::MathDrawingRequest;
using notes::MathDrawingSteps;
using notes::NotePagePtr;
using notes::NotesAccount;

namespace {

const QString kCoach = QStringLiteral("/api/ai-coach.php");
const QString kSettings = QStringLiteral("/api/settings.php");
const char* kScene =
    R"({"title":"放物線","items":[{"type":"graph","box":[100,200,700,800],"range":[-3,3,-1,10],"coefficients":[0,0,1]}]})";

// The coach's answer with the scene as the text of "answer", as the service sends it.
QByteArray coachReply() {
    // The scene is wrapped twice: it is a string member of the answer object, and that object is
    // serialized into the string "content". A reader must therefore parse the message content
    // first and the scene text afterwards.
    boost::json::object answer{{"category", "study"}, {"answer", kScene}, {"actions", boost::json::array()},
                               {"reaction", ""}};
    boost::json::object message{{"role", "assistant"}, {"content", boost::json::serialize(answer)}};
    return json(boost::json::object{{"message", message}});
}

}  // namespace

// The step callbacks read the flags below when they run, so a test may set them after SetUp but
// before the step that uses them. The callbacks keep a pointer to the fixture, and a request must
// not outlive it.
class MathDrawingCoach : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        // The account's consent preference, as the settings service keeps it.
        server.route(kSettings, [this](const HttpRequestRecord& request) {
            const boost::json::object body = bodyOf(request);
            if (body.at("action") == "save_preference")
                return HttpResponse::json(200, "{\"ok\":true}");
            // An empty text: the account never made a choice.
            boost::json::object preferences;
            // The flag is read per request, not at SetUp, so a test can still withdraw consent
            // before its first call. The record is stamped with the fixture's clock, the same time
            // source the rest of the test runs on.
            preferences[notes::AiSharingPermission::kPreferenceKey] =
                consented ? boost::json::serialize(notes::AiSharingPermission::consentRecord(clock.nowMs())) : "";
            return HttpResponse::json(200, json(boost::json::object{{"preferences", preferences}}));
        });
        server.route(kCoach, HttpResponse::json(200, coachReply()));
        // Drops whatever was recorded during setup, so the counts in the tests cover their own
        // requests.
        server.clearRequests();
    }

    // The steps as the editor wires them: the consent check with a dialog answering
    // `agree`, the study coach client, the account's token.
    MathDrawingSteps steps() {
        // Designated initialisers must stay in the order in which MathDrawingSteps declares its
        // members.
        return MathDrawingSteps{
            .confirmSharing =
                [this](int images, bool signedIn, bool notebook) {
                    return notes::confirmAiSharing(
                        notes::AiSharingSteps{
                            .shown = [] { return true; },
                            .ask =
                                [this](const notes::AiSharingDialogContent&) {
                                    // Counts the question before answering it, so a test can tell
                                    // a stored consent (0) from a dialog that was answered (1).
                                    ++asked;
                                    return notes::readyFuture(agree);
                                },
                            .snackBar = [](const QString&, int) {},
                            .permission = &permission,
                        },
                        images, signedIn, notebook);
                },
            .capture = [] { return notes::readyFuture(QByteArray("\x89PNG page")); },
            .sendImage =
                [this](QString prompt, QByteArray png, QString display) {
                    // The token is switched in this continuation, after the reply has arrived but
                    // before its text is handed on. The request thus started under access-1 and
                    // gets its text under access-2.
                    return engine::onUiThread(client.sendImage(prompt, png, display),
                                              [this](const notes::StudyCoachReply& reply) {
                                                  if (switchAfterReply)
                                                      NotesAccount::setToken(QStringLiteral("access-2"));
                                                  return reply.text;
                                              });
                },
            .token = [] { return NotesAccount::token(); },
            .buildPage =
                [this](const MathDrawing& figure) {
                    // Each page built is recorded even if it is not saved, so an empty list shows
                    // that a reply was not turned into a page.
                    NotePagePtr page = figure.page({});
                    built.append(page);
                    return page;
                },
            .save =
                [this](NotePagePtr page) {
                    saved.append(page);
                    return notes::readyFuture();
                },
        };
    }

    bool confirm() { return resultOf(MathDrawingRequest::confirm(request, true, steps())); }

    const QString request = QStringLiteral("y=x^2のグラフを描いて");
    notes::AiSharingPermission permission;
    notes::StudyCoachClient client;
    bool consented = true;
    // With a refusing dialog as the default, a successful confirm() can only rest on the stored
    // record.
    bool agree = false;
    bool switchAfterReply = false;
    int asked = 0;
    QList<NotePagePtr> built;
    QList<NotePagePtr> saved;
};

TEST_F(MathDrawingCoach, TheSceneInsideTheAnswerBecomesThePageThatIsSaved) {
    ASSERT_TRUE(confirm());
    EXPECT_EQ(asked, 0);
    MathDrawingRequest drawing(request, std::nullopt, steps());
    drawing.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !drawing.busy(); }, 20000));
    ASSERT_TRUE(drawing.preview()) << drawing.failureText().toStdString();
    // The scene's own title is 放物線, so this heading shows that the page's title is not simply
    // taken from the scene.
    EXPECT_EQ(drawing.preview()->texts[0]->text, QStringLiteral("y=x^2 のグラフ"));

    const QList<HttpRequestRecord> sent = server.requests(kCoach);
    ASSERT_EQ(sent.size(), 1);
    const boost::json::object body = bodyOf(sent[0]);
    // The display text holds the bare request behind a short prefix, while the message sent to the
    // coach ends with it after a line of its own label. Checking only the end leaves the
    // instructions before it free to change.
    EXPECT_EQ(body.at("display_message"), "図を描く：y=x^2のグラフを描いて");
    EXPECT_EQ(std::string_view(body.at("image_base64").as_string()), QByteArray("\x89PNG page").toBase64().toStdString());
    EXPECT_TRUE(QString::fromUtf8(body.at("message").as_string().c_str()).endsWith(QStringLiteral("\n依頼:") + request));

    EXPECT_TRUE(resultOf(drawing.add()));
    ASSERT_EQ(saved.size(), 1);
    // The very page that was previewed is saved, not a second one built from the figure.
    EXPECT_EQ(saved[0], drawing.preview());
}

TEST_F(MathDrawingCoach, AReplyForAnotherTokenIsNotRead) {
    switchAfterReply = true;
    MathDrawingRequest drawing(request, std::nullopt, steps());
    drawing.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !drawing.busy(); }, 20000));
    // The one request shows that the rejection happens after the reply: the image was sent, yet
    // the token no longer matched when the text came back.
    EXPECT_EQ(server.requestCount(kCoach), 1);
    EXPECT_TRUE(built.isEmpty());
    EXPECT_FALSE(drawing.preview());
    EXPECT_EQ(drawing.failureText(), QStringLiteral("作図できませんでした。"));
    EXPECT_FALSE(drawing.canAdd());
}

TEST_F(MathDrawingCoach, WithoutConsentNothingIsSent) {
    // Both flags are needed: without a stored record the dialog is asked, and its refusal then
    // ends the request before the coach is reached.
    consented = false;
    agree = false;
    EXPECT_FALSE(confirm());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requestCount(kCoach), 0);
}
