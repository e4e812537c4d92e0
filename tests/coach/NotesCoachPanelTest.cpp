// The Sagebloom chat panel against the coach service played by the local server: loading,
// the welcome view, sending, merging, older pages, figure requests, the guest chat and
// replies that arrive after the account changed.

#include "CoachFixture.h"

#include "coach/AiSharingPermission.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachPhotos.h"
#include "model/FormatError.h"
#include "engine/MethodChannel.h"
#include "coach/DmComposer.h"
#include "coach/GuestCoach.h"
#include "coach/CoachLoginRequired.h"
#include "coach/CoachRemotePhoto.h"
#include "account/ServiceHttpClient.h"
#include "coach/NotesCoachEntry.h"
#include "coach/NotesCoachPanel.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/PointerScript.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/TopSnackBar.h"
#include "model/LocalStore.h"

#include <QAbstractButton>
#include <QCborArray>
#include <QFile>
#include <QImageReader>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

using namespace coach_testing;
using notes::NotesAccount;
using notes::NotesCoachPanel;
using notes::NotesCoachPanelSteps;

namespace {

const QString kCoach = QStringLiteral("/api/ai-coach.php");
const QString kGuest = QStringLiteral("/api/notes-guest-coach.php");
const QString kSettings = QStringLiteral("/api/settings.php");

// The id is any JSON value, because the service may use numbers or texts and the panel must order
// and return both.
boost::json::object chatMessage(boost::json::value id, const char* role, const char* content, const char* at) {
    boost::json::object m{{"role", role}, {"content", content}, {"created_at", at}};
    m["id"] = id;
    return m;
}

// The study day matches the fixture's clock: 15:30 UTC on 4 January is half past midnight on 5
// January at nine hours ahead.
QByteArray statusWith(boost::json::array messages, bool more = false) {
    boost::json::object reply{{"messages", std::move(messages)}, {"study_day", "2025-01-05"}};
    reply["history_has_more"] = more;
    return json(reply);
}

// A content that is absent or not text shows as a marker, so such a message still keeps its place
// in the list.
QStringList contents(const NotesCoachPanel& panel) {
    QStringList list;
    for (const boost::json::object& m : panel.messages())
        list << notes::servicejson::textMember(m, "content").value_or(QStringLiteral("<none>"));
    return list;
}

}  // namespace

// Holds the server routes and steps that the panel tests share. A test starts signed out, so it
// runs the guest chat unless it calls signInAsOwner before it opens a panel.
class CoachPanel : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        // The account has agreed to the current policy.
        server.route(kSettings, [](const HttpRequestRecord&) {
            boost::json::object consent{{"accepted", true}, {"policy", notes::AiSharingPermission::kPolicy},
                                        {"accepted_at", "2025-01-01T00:00:00Z"}};
            // The consent is stored as JSON text inside the preference and not as a nested object,
            // so it is encoded once more here.
            boost::json::object preferences{{"ai_sharing_consent_notes_v1", notes::servicejson::encodeText(consent).toStdString()}};
            return HttpResponse::json(200, json(boost::json::object{{"preferences", preferences}}));
        });
        // The raw string needs the delimiter j because the answer contains a closing bracket
        // followed by a quote. Its doubled backslashes are JSON escapes for single ones.
        server.route(kGuest, HttpResponse::json(200, R"j({"content":"ゲストの答え \\(x^2\\)"})j"));
    }

    // Signing in causes requests of its own; they are cleared so that the counts in a test start
    // at zero.
    void signInAsOwner() {
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.clearRequests();
    }

    // Builds a panel that asks no real dialog and keeps its guest file in the test's folder. No
    // caller requests the first load: the panel starts it by itself, so routes must be set before
    // this is called.
    std::unique_ptr<NotesCoachPanel> open(NotesCoachPanelSteps steps = {}) {
        auto panel = std::make_unique<NotesCoachPanel>(std::move(steps));
        notes::AiSharingSteps sharing;
        sharing.shown = [] { return true; };
        // Agrees at once and counts the question, so a test can tell whether consent was asked
        // again.
        sharing.ask = [this](const notes::AiSharingDialogContent&) {
            ++asked;
            return engine::readyFuture(true);
        };
        sharing.snackBar = [](const QString&, int) {};
        panel->setAiSharingSteps(sharing);
        notes::LocalStoreOptions options;
        const QString folder = support.path();
        options.supportFolder = [folder] { return folder; };
        // A new store for each panel over one folder, so a second panel sees what the first one
        // wrote to the file and nothing from its memory.
        panel->setGuestStore(std::make_shared<notes::LocalStore>(options));
        panel->resize(420, 700);
        return panel;
    }
    // Waits until the panel neither loads nor sends. Posted events are delivered first, since work
    // still in the queue would leave both flags false and end the wait too early.
    static void settle(NotesCoachPanel& panel) {
        testing_support::drainPostedEvents();
        EXPECT_TRUE(testing_support::waitUntil([&] { return !panel.loading() && !panel.sending(); }, 20000));
    }
    // Replaces the whole draft and does not simulate single keys.
    void type(NotesCoachPanel& panel, const QString& text) { panel.composer()->setText(text); }

    // The button of the open in-panel sheet under that name, or null.
    static QAbstractButton* sheetButton(const NotesCoachPanel& panel, const QString& name) {
        return panel.panelSheet() ? panel.panelSheet()->findChild<QAbstractButton*>(name) : nullptr;
    }
    // Tells whether the message at that place shows the reaction. An index past the end gives an
    // empty key, and the check for a null row turns that into false.
    static bool hasChip(const NotesCoachPanel& panel, int index, const QString& reaction) {
        QWidget* row = panel.row(panel.rowKeys().value(index));
        return row && row->findChild<QWidget*>(QStringLiteral("coach-reaction-") + reaction);
    }
    // Gathers the texts of the notices now on the root overlay of the host. Entries of other
    // kinds, or with a content that is no label, are passed over, so a test attaches an overlay to
    // the host first.
    static QStringList snackTexts(QWidget* host) {
        QStringList texts;
        for (series::SeriesOverlayEntry* entry : series::SeriesOverlay::root(host)->entries())
            if (auto* view = qobject_cast<notes::TopSnackBarView*>(entry->widget()))
                if (auto* label = qobject_cast<QLabel*>(view->content()))
                    texts << label->text();
        return texts;
    }

    int asked = 0;
};

TEST_F(CoachPanel, ShowsLoadingThenWelcomeThenOnlyThinking) {
    signInAsOwner();
    HttpResponse held = HttpResponse::json(200, statusWith({}));
    // The reply is held back so that the loading state lasts long enough to be looked at.
    held.hold = true;
    server.route(kCoach, held);
    auto panel = open();
    // One held request means the service was asked and has not answered, the one moment at which
    // the loading line must show.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(panel->statusLines(), QStringList{NotesCoachPanel::kLoading});
    EXPECT_FALSE(panel->welcomeShown());
    server.releaseHeld();
    settle(*panel);
    EXPECT_TRUE(panel->statusLines().isEmpty());
    EXPECT_TRUE(panel->welcomeShown());

    // A suggestion fills the composer and sends nothing.
    panel->suggest(NotesCoachPanel::suggestions()[1]);
    EXPECT_EQ(panel->composer()->text(), QStringLiteral("問題の考え方を教えて"));
    // The cursor stands after the suggestion, so the user can go on typing at its end.
    EXPECT_EQ(panel->composer()->textBox()->textCursor().position(), panel->composer()->text().size());
    // The count is still the single status request from opening.
    EXPECT_EQ(server.requestCount(kCoach), 1);

    boost::json::object reply{{"user_message", chatMessage(1, "user", "問題の考え方を教えて", "2025-01-04T15:30:00Z")},
                              {"message", chatMessage(2, "assistant", "考え方 \\(x\\)", "2025-01-04T15:30:01Z")}};
    HttpResponse chat = HttpResponse::json(200, json(reply));
    // Held again, this time to see the state between the question and its answer.
    chat.hold = true;
    server.route(kCoach, chat);
    (void)panel->send();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // The thinking line stands alone: neither the loading line nor the welcome view may show
    // beside it.
    EXPECT_EQ(panel->statusLines(), QStringList{NotesCoachPanel::kThinking});
    EXPECT_FALSE(panel->welcomeShown());
    server.releaseHeld();
    settle(*panel);
    EXPECT_EQ(contents(*panel), (QStringList{QStringLiteral("問題の考え方を教えて"), QStringLiteral("考え方 \\(x\\)")}));
    EXPECT_TRUE(panel->composer()->text().isEmpty());
    // Row keys are made from the ids the service gave, which lets a row be found again after a
    // rebuild.
    EXPECT_EQ(panel->rowKeys(), (QStringList{QStringLiteral("coach-message-1"), QStringLiteral("coach-message-2")}));
    const boost::json::object sent = bodyOf(server.requests(kCoach).last());
    // Compared as a whole object, so an extra member, such as an empty list of images, would fail.
    EXPECT_EQ(sent, (boost::json::object{{"action", "chat"}, {"message", "問題の考え方を教えて"}}));
}

TEST_F(CoachPanel, OlderPageOfAnEmptyChatSendsAnEmptyBeforeId) {
    signInAsOwner();
    // An empty chat that still claims to have older messages: there is no oldest id to start the
    // page from.
    server.route(kCoach, HttpResponse::json(200, statusWith({}, true)));
    auto panel = open();
    settle(*panel);
    ASSERT_TRUE(panel->historyHasMore());
    // A copy taken before the older page arrives, to show later that such a page leaves the status
    // alone.
    const boost::json::object status = *panel->status();
    boost::json::array page;
    // Exactly 24 messages, as many as the limit in the request below.
    for (int i = 1; i <= 24; ++i)
        page.emplace_back(chatMessage(i, i % 2 ? "user" : "assistant", "m", "2025-01-01T00:00:00Z"));
    server.route(kCoach, HttpResponse::json(200, json(boost::json::object{{"messages", page}, {"history_has_more", false}})));
    // The argument true asks for the page before the oldest message held, where a plain refresh
    // asks for the status.
    resultOf(panel->refresh(true));
    EXPECT_EQ(bodyOf(server.requests(kCoach).last()),
              (boost::json::object{{"action", "history"}, {"before_id", ""}, {"limit", 24}}));
    EXPECT_EQ(*panel->status(), status);
    EXPECT_EQ(panel->messages().size(), 24);
    // The flag follows the page's own reply, so the panel stops offering older messages.
    EXPECT_FALSE(panel->historyHasMore());
}

TEST_F(CoachPanel, MergesByIdAndOrdersByTimeThenNumericId) {
    signInAsOwner();
    server.route(kCoach, HttpResponse::json(200, statusWith({})));
    auto panel = open();
    settle(*panel);
    const char* same = "2025-01-02T00:00:00Z";
    // Time decides first. At equal times the ids count as numbers, so 2 comes before 10, which a
    // comparison as text would turn round, and an id that is no number comes before both. The last
    // two elements are no messages and are passed over.
    panel->merge({chatMessage(10, "assistant", "十", same), chatMessage("x", "assistant", "文字", same),
                  chatMessage(2, "user", "二", same), chatMessage(3, "user", "古い", "2025-01-01T00:00:00Z"),
                  boost::json::value("not a map"), boost::json::value(nullptr)});
    EXPECT_EQ(contents(*panel), (QStringList{QStringLiteral("古い"), QStringLiteral("文字"), QStringLiteral("二"),
                                             QStringLiteral("十")}));
    // A repeated id replaces the held message in its place.
    panel->merge({chatMessage(2, "user", "二（新）", same)});
    // There are still four messages: the id 2 was found again and its content replaced without
    // moving it.
    EXPECT_EQ(contents(*panel), (QStringList{QStringLiteral("古い"), QStringLiteral("文字"), QStringLiteral("二（新）"),
                                             QStringLiteral("十")}));
    panel->rebuild();
    EXPECT_EQ(panel->rowKeys().size(), 4);
}

TEST_F(CoachPanel, BadListsAndEntriesChangeNothingElse) {
    signInAsOwner();
    // One good message is held from the start, and each bad reply below must leave it in place.
    server.route(kCoach, HttpResponse::json(200, statusWith({chatMessage(1, "user", "a", "2025-01-01T00:00:00Z")})));
    auto panel = open();
    settle(*panel);
    // The cases build on one another in a single panel: a list that is no list, a list without
    // usable elements, then a message whose content is a number and which is taken in
    // nevertheless.
    const struct {
        const char* reply;
        QStringList contents;
    } cases[] = {
        {R"({"messages":"not a list"})", {QStringLiteral("a")}},
        {R"({"messages":[1,"x",null]})", {QStringLiteral("a")}},
        {R"({"messages":[{"id":2,"role":"assistant","content":7,"created_at":"2025-01-02","user_reaction":"angry"}]})",
         {QStringLiteral("a"), QStringLiteral("<none>")}},
    };
    for (const auto& c : cases) {
        server.route(kCoach, HttpResponse::json(200, c.reply));
        resultOf(panel->refresh());
        EXPECT_EQ(contents(*panel), c.contents) << c.reply;
        // Odd data is not a failure to the user, so no error line may appear.
        EXPECT_FALSE(panel->errorText().has_value());
    }
    // The row with a non-text content and an unknown reaction shows, empty and without chips.
    QWidget* row = panel->row(QStringLiteral("coach-message-2"));
    // The row has to exist before its lack of a reaction can mean anything.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("coach-reaction-angry")), nullptr);
}

TEST_F(CoachPanel, FailuresShowTheirSentences) {
    signInAsOwner();
    const struct {
        HttpResponse reply;
        bool formatMessage;
    } cases[] = {
        {HttpResponse::json(401, R"({"message":"ログインしてください"})"), true},
        {HttpResponse::json(503, R"({"message":"メンテナンス中"})"), true},
        {HttpResponse::text(200, "<html>"), true},
    };
    for (const auto& c : cases) {
        // The route is set before the panel opens, because opening already loads.
        server.route(kCoach, c.reply);
        auto panel = open();
        settle(*panel);
        ASSERT_TRUE(panel->errorText().has_value());
        EXPECT_FALSE(panel->errorText()->isEmpty());
        // A reply that did arrive has a sentence of its own, so the general one for a failed load
        // must not replace it.
        EXPECT_NE(*panel->errorText(), NotesCoachPanel::kLoadFailed);
    }
    HttpResponse dropped;
    // No reply arrives at all, which is the case left to the general sentence.
    dropped.dropConnection = true;
    server.route(kCoach, dropped);
    auto panel = open();
    settle(*panel);
    EXPECT_EQ(panel->errorText(), NotesCoachPanel::kLoadFailed);
}

TEST_F(CoachPanel, BlankTextSendsNothingAndFigureRequestsGoToTheEditor) {
    signInAsOwner();
    server.route(kCoach, HttpResponse::json(200, statusWith({})));
    QStringList drawn;
    NotesCoachPanelSteps steps;
    // Decides by the text alone whether the editor should draw, so the test controls which
    // questions count as figure requests.
    steps.isFigureRequest = [](const QString& text) { return text.contains(QStringLiteral("グラフを描いて")); };
    // Reports a drawn figure at once. The list shows that the text arrives unchanged and just
    // once.
    steps.onDrawFigure = [&](QString request) {
        drawn << request;
        return engine::readyFuture(true);
    };
    auto panel = open(steps);
    settle(*panel);
    server.clearRequests();
    type(*panel, QStringLiteral("   \n "));
    resultOf(panel->send());
    EXPECT_EQ(server.requestCount(kCoach), 0);
    // A blank draft stops before the consent question as well as before the service.
    EXPECT_EQ(asked, 0);

    type(*panel, QStringLiteral("y=x^2のグラフを描いて"));
    resultOf(panel->send());
    settle(*panel);
    EXPECT_EQ(drawn, QStringList{QStringLiteral("y=x^2のグラフを描いて")});
    // A drawn figure uses up the draft, as a sent question does.
    EXPECT_TRUE(panel->composer()->text().isEmpty());
    // Only the refresh after the figure reached the service.
    for (const HttpRequestRecord& request : server.requests(kCoach))
        EXPECT_EQ(bodyOf(request).at("action"), "status");

    // Without a figure maker the user is asked to open a note.
    NotesCoachPanelSteps plainSteps;
    // The test for figure requests is set but nothing to draw with, so the request is recognised
    // and cannot be carried out.
    plainSteps.isFigureRequest = steps.isFigureRequest;
    auto plain = open(plainSteps);
    settle(*plain);
    type(*plain, QStringLiteral("y=x^2のグラフを描いて"));
    resultOf(plain->send());
    EXPECT_EQ(plain->errorText(), NotesCoachPanel::kOpenANote);
}

TEST_F(CoachPanel, AReplyAfterALogoutIsDroppedAndThePollStops) {
    signInAsOwner();
    server.route(kCoach, HttpResponse::json(200, statusWith({})));
    auto panel = open();
    settle(*panel);
    HttpResponse held = HttpResponse::json(200, json(boost::json::object{
        {"message", chatMessage(2, "assistant", "遅い答え", "2025-01-04T15:30:01Z")}}));
    // The answer is kept back until the account is gone, which makes the order of the two events
    // certain.
    held.hold = true;
    server.route(kCoach, held);
    type(*panel, QStringLiteral("質問"));
    // The future is kept because the logout has to happen while this send is still running.
    const QFuture<void> sending = panel->send();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // Logs out with the answer still held, then lets the answer go.
    resultOf(NotesAccount::logout());
    server.releaseHeld();
    (void)failureOf(sending);
    settle(*panel);
    // Neither the late answer nor an error may appear, since both belong to an account that is no
    // longer signed in.
    EXPECT_TRUE(panel->messages().isEmpty());
    EXPECT_FALSE(panel->errorText().has_value());
    EXPECT_FALSE(panel->sameAccount());

    server.clearRequests();
    // The tick is called directly and not awaited from a timer, so the lack of a request is down
    // to the account check.
    panel->pollTick();
    testing_support::drainPostedEvents();
    EXPECT_EQ(server.requestCount(kCoach), 0);
}

TEST_F(CoachPanel, GuestChatAsksConsentOnceAndKeepsItsFile) {
    auto panel = open();
    settle(*panel);
    EXPECT_TRUE(panel->guest());
    EXPECT_TRUE(panel->welcomeShown());
    // The composer's limit depends on who is asking, and guests have one of their own.
    EXPECT_EQ(panel->composer()->options().maxLength, NotesCoachPanel::kMaxLengthGuest);
    // A guest's figure-like question goes to the guest chat.
    type(*panel, QStringLiteral("y=x^2のグラフを描いて"));
    resultOf(panel->send());
    settle(*panel);
    // The first question asks for consent, once.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requestCount(kGuest), 1);
    EXPECT_EQ(contents(*panel), (QStringList{QStringLiteral("y=x^2のグラフを描いて"), QStringLiteral("ゲストの答え \\(x^2\\)")}));
    type(*panel, QStringLiteral("次"));
    resultOf(panel->send());
    settle(*panel);
    EXPECT_EQ(asked, 1);  // the consent is kept on the device

    // A new panel reads the file again.
    auto again = open();
    settle(*again);
    // Two questions with their answers, read from the file by a panel that sent none of them.
    EXPECT_EQ(again->messages().size(), 4);
}

TEST_F(CoachPanel, AGuestAnswerThatCannotBeStoredIsShownWithTheError) {
    auto panel = open();
    const QString blocked = support.path() + QStringLiteral("/blocked");
    {
        QFile file(blocked);
        // A plain file stands where the store expects a folder, so each write below it must fail.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    notes::LocalStoreOptions options;
    options.supportFolder = [blocked] { return blocked; };
    // The store is exchanged before settle delivers the posted events and waits for the first
    // load.
    panel->setGuestStore(std::make_shared<notes::LocalStore>(options));
    settle(*panel);
    type(*panel, QStringLiteral("質問"));
    resultOf(panel->send());
    settle(*panel);
    // The question and the answer are both shown although neither could be stored.
    EXPECT_EQ(panel->messages().size(), 2);
    ASSERT_TRUE(panel->errorText().has_value());
    // Just the start is compared, because the reason of the failed write follows it.
    EXPECT_TRUE(panel->errorText()->startsWith(notes::GuestCoach::kNotSaved));
}

TEST_F(CoachPanel, AnUnreadableGuestFileGivesOneErrorLineAndANewChat) {
    {
        QFile file(support.path() + QStringLiteral("/notes_guest_coach.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut-off JSON, which cannot be parsed at all.
        file.write("{broken");
    }
    auto panel = open();
    settle(*panel);
    EXPECT_EQ(panel->errorText(), notes::GuestCoach::kUnreadableFile);
    // The error line and the welcome view show together: the chat is empty but usable.
    EXPECT_TRUE(panel->welcomeShown());
    type(*panel, QStringLiteral("質問"));
    resultOf(panel->send());
    settle(*panel);
    EXPECT_EQ(panel->messages().size(), 2);
    // A question that goes through takes the old error line away.
    EXPECT_FALSE(panel->errorText().has_value());
}

// The message menu of a signed-in chat: a reaction goes to the service, the same one again
// takes it back, a failure keeps the old one; reply and copy; one sheet at a time.
TEST_F(CoachPanel, TheMessageMenuReactsRepliesAndCopies) {
    signInAsOwner();
    boost::json::object answer = chatMessage(7, "assistant", "答え", "2025-01-01T00:00:00Z");
    // The answer arrives with a reaction already set, so choosing the same one again must take it
    // back.
    answer["user_reaction"] = "heart";
    // Read by the route through a reference, so the test can change the service's behaviour
    // halfway.
    bool failReactions = false;
    // One address serves all actions, so the handler tells them apart by the action in the body.
    server.route(kCoach, [&](const HttpRequestRecord& request) {
        const std::string action(bodyOf(request).at("action").as_string());
        if (action == "react_message")
            return failReactions ? HttpResponse::json(500, "{}") : HttpResponse::json(200, R"({"ok":true})");
        return HttpResponse::json(200, statusWith({answer, chatMessage(8, "user", "質問", "2025-01-01T00:00:01Z")}));
    });
    auto panel = open();
    settle(*panel);
    ASSERT_TRUE(hasChip(*panel, 0, QStringLiteral("heart")));

    // A right click on the bubble opens the menu; a second request shares its result.
    QWidget* bubble = panel->row(panel->rowKeys().value(0))->findChild<QWidget*>(QStringLiteral("coach-bubble"));
    ASSERT_TRUE(bubble);
    // sendEvent delivers at once, so the sheet must be open by the next line without any waiting.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(4, 4), bubble->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(bubble, &rightClick);
    ASSERT_TRUE(panel->panelSheet());
    EXPECT_EQ(panel->panelSheet()->title(), NotesCoachPanel::kMenuTitle);
    // The builder given here would make an empty sheet; the unchanged title below shows that the
    // open sheet stays and this builder's content is not shown.
    const QFuture<std::optional<QString>> second =
        panel->showPanelSheet(QStringLiteral("別"), [](const notes::CoachPanelSheet::Finish&) { return nullptr; });
    EXPECT_EQ(panel->panelSheet()->title(), NotesCoachPanel::kMenuTitle);
    ASSERT_TRUE(sheetButton(*panel, QStringLiteral("coach-menu-reply")));
    EXPECT_TRUE(sheetButton(*panel, QStringLiteral("coach-menu-reply"))->isEnabled());
    EXPECT_TRUE(sheetButton(*panel, QStringLiteral("coach-menu-report")));
    // The heart is the reaction already held, so this press means taking it back.
    sheetButton(*panel, QStringLiteral("coach-react-heart"))->click();
    // The second caller gets the choice made in the first sheet.
    EXPECT_EQ(resultOf(second), QStringLiteral("heart"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !hasChip(*panel, 0, QStringLiteral("heart")); }, 20000));
    // Taking a reaction back is sent as an empty reaction, and the id stays a number as the
    // service gave it.
    EXPECT_EQ(bodyOf(server.requests(kCoach).last()),
              (boost::json::object{{"action", "react_message"}, {"reaction", ""}, {"message_id", 7}}));

    // A failed reaction keeps what was shown and says so.
    failReactions = true;
    (void)panel->messageMenu(panel->messages()[0]);
    // The route now answers 500 to this choice.
    sheetButton(*panel, QStringLiteral("coach-react-fire"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel->errorText().has_value(); }, 20000));
    EXPECT_EQ(*panel->errorText(), NotesCoachPanel::kReactionFailed);
    // The chip must not appear for a reaction that the service has not accepted.
    EXPECT_FALSE(hasChip(*panel, 0, QStringLiteral("fire")));

    // A user message: no report row; reply and copy.
    (void)panel->messageMenu(panel->messages()[1]);
    // Reports are about answers, and this is the user's own message.
    EXPECT_FALSE(sheetButton(*panel, QStringLiteral("coach-menu-report")));
    sheetButton(*panel, QStringLiteral("coach-menu-copy"))->click();
    // The copy follows once the sheet's result has been handled, so it is waited for.
    ASSERT_TRUE(testing_support::waitUntil([] { return QApplication::clipboard()->text() == QStringLiteral("質問"); }));
    (void)panel->messageMenu(panel->messages()[1]);
    sheetButton(*panel, QStringLiteral("coach-menu-reply"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return panel->composer()->options().replyPreview.has_value(); }));
    // A reply sets the preview of the message in the composer and sends nothing yet.
    EXPECT_EQ(*panel->composer()->options().replyPreview, QStringLiteral("質問"));

    // The barrier and Escape close the sheet with nothing.
    const int before = server.requestCount(kCoach);
    (void)panel->messageMenu(panel->messages()[0]);
    notes::CoachPanelSheet* sheet = panel->panelSheet();
    // The future is taken before the press, since the sheet may be gone once it has closed.
    const QFuture<std::optional<QString>> dismissed = sheet->result();
    // A press near the corner of the sheet widget lands on the barrier and not on the card with
    // the buttons.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(sheet, &press);
    // An empty result is how a dismissed sheet differs from one where something was chosen.
    EXPECT_EQ(resultOf(dismissed), std::nullopt);
    testing_support::drainPostedEvents();
    EXPECT_EQ(server.requestCount(kCoach), before);
}

// A guest's reactions live in the guest file: they survive a new panel, and a failed write
// leaves the earlier one shown. A guest cannot reply.
TEST_F(CoachPanel, AGuestReactionIsKeptInTheFileOrNotShown) {
    auto panel = open();
    settle(*panel);
    type(*panel, QStringLiteral("質問"));
    resultOf(panel->send());
    settle(*panel);
    // Message 0 is the question and 1 the answer; the lines below index the answer.
    ASSERT_EQ(panel->messages().size(), 2);
    (void)panel->messageMenu(panel->messages()[1]);
    // The reply entry is present but disabled, so the menu keeps the same entries for a guest.
    ASSERT_TRUE(sheetButton(*panel, QStringLiteral("coach-menu-reply")));
    EXPECT_FALSE(sheetButton(*panel, QStringLiteral("coach-menu-reply"))->isEnabled());
    sheetButton(*panel, QStringLiteral("coach-react-laugh"))->click();
    // The chip shows only after the write to the file, so it is waited for.
    ASSERT_TRUE(testing_support::waitUntil([&] { return hasChip(*panel, 1, QStringLiteral("laugh")); }, 20000));
    auto again = open();
    settle(*again);
    ASSERT_EQ(again->messages().size(), 2);
    // The reaction is stored with its message under the same member name that the service uses.
    EXPECT_EQ(notes::servicejson::textMember(again->messages()[1], "user_reaction"), QStringLiteral("laugh"));

    const QString blocked = support.path() + QStringLiteral("/blocked");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    notes::LocalStoreOptions options;
    options.supportFolder = [blocked] { return blocked; };
    // The messages are already loaded, so from here on just the writing fails.
    again->setGuestStore(std::make_shared<notes::LocalStore>(options));
    (void)again->messageMenu(again->messages()[1]);
    sheetButton(*again, QStringLiteral("coach-react-wow"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return again->errorText().has_value(); }, 20000));
    EXPECT_EQ(*again->errorText(), NotesCoachPanel::kReactionFailed);
    // The earlier reaction is still shown, because the new one replaces it only after a successful
    // write.
    EXPECT_TRUE(hasChip(*again, 1, QStringLiteral("laugh")));
    EXPECT_FALSE(hasChip(*again, 1, QStringLiteral("wow")));
}

// The report button under an answer: the reasons, then the report and its notice; a
// refusal shows the service's sentence; the guest sheet says what is sent.
TEST_F(CoachPanel, AReportedAnswerGoesOutWithItsReason) {
    signInAsOwner();
    // Switches the service from accepting reports to refusing them between the two halves of the
    // test.
    bool refuse = false;
    server.route(kCoach, [&](const HttpRequestRecord& request) {
        const std::string action(bodyOf(request).at("action").as_string());
        if (action == "report_answer")
            return refuse ? HttpResponse::json(400, R"({"message":"報告は1日10件までです。"})")
                          : HttpResponse::json(200, R"({"ok":true})");
        return HttpResponse::json(200, statusWith({chatMessage("a1", "assistant", "答え", "2025-01-01T00:00:00Z")}));
    });
    auto panel = open();
    // Notices appear on an overlay, and snackTexts looks for them there, so the panel needs one of
    // its own.
    series::SeriesOverlay::attach(panel.get());
    settle(*panel);
    // This button sits in the row itself, a second way to the report beside the message menu.
    auto* report = panel->row(panel->rowKeys().value(0))->findChild<QAbstractButton*>(QStringLiteral("coach-report"));
    ASSERT_TRUE(report);
    report->click();
    ASSERT_TRUE(panel->panelSheet());
    EXPECT_EQ(panel->panelSheet()->title(), NotesCoachPanel::kReportTitle);
    // Signed in, a report names the message by its id, so the note about what a guest sends has no
    // place here.
    EXPECT_FALSE(panel->panelSheet()->findChild<QLabel*>(QStringLiteral("coach-report-guest-note")));
    for (const char* reason : {"inappropriate", "dangerous", "misinformation", "other"})
        EXPECT_TRUE(sheetButton(*panel, QStringLiteral("coach-menu-") + QLatin1String(reason))) << reason;
    sheetButton(*panel, QStringLiteral("coach-menu-misinformation"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return snackTexts(panel.get()).contains(NotesCoachPanel::kReported); },
                                           20000));
    // The id is a text here and must go back as a text, where the reaction test expects a number.
    EXPECT_EQ(bodyOf(server.requests(kCoach).last()),
              (boost::json::object{{"action", "report_answer"}, {"reason", "misinformation"}, {"message_id", "a1"}}));

    refuse = true;
    (void)panel->reportAnswer(panel->messages()[0]);
    sheetButton(*panel, QStringLiteral("coach-menu-other"))->click();
    // The sentence of the refusal comes from the service and is shown as it is.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return snackTexts(panel.get()).contains(QStringLiteral("報告は1日10件までです。")); }, 20000));
}

TEST_F(CoachPanel, AGuestReportSaysWhatIsSentAndUsesTheGuestEndpoint) {
    // Guests report to an address of their own and not to the one of the chat.
    server.route(QStringLiteral("/api/notes-coach-report.php"), HttpResponse::json(200, R"({"ok":true})"));
    auto panel = open();
    series::SeriesOverlay::attach(panel.get());
    settle(*panel);
    type(*panel, QStringLiteral("質問"));
    resultOf(panel->send());
    settle(*panel);
    (void)panel->reportAnswer(panel->messages()[1]);
    ASSERT_TRUE(panel->panelSheet());
    auto* note = panel->panelSheet()->findChild<QLabel*>(QStringLiteral("coach-report-guest-note"));
    ASSERT_TRUE(note);
    // The guest is told before choosing a reason, while the sheet can still be closed.
    EXPECT_EQ(note->text(), NotesCoachPanel::kGuestReportNote);
    sheetButton(*panel, QStringLiteral("coach-menu-dangerous"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return snackTexts(panel.get()).contains(NotesCoachPanel::kReported); },
                                           20000));
    const boost::json::object sent = bodyOf(server.requests(QStringLiteral("/api/notes-coach-report.php")).last());
    EXPECT_EQ(sent.at("reason"), "dangerous");
    // The full text of the answer goes out, backslashes included, in place of a message id.
    EXPECT_EQ(sent.at("answer"), "ゲストの答え \\(x^2\\)");
}

// Answers carrying proposals show their action cards under the bubble, keyed by the
// message; an answer of unknown kinds shows none.
TEST_F(CoachPanel, AnswersWithActionsShowTheirCards) {
    signInAsOwner();
    boost::json::object planned = chatMessage(21, "assistant", "計画です", "2025-01-01T00:00:00Z");
    // A known kind in the message's own list of actions, so a card must appear.
    planned["actions"] = boost::json::array{boost::json::object{{"type", "plan_proposal"}, {"proposal_id", "p9"}}};
    // Here the actions stand in a marked block inside the text, with a kind the panel does not
    // know.
    boost::json::object unknown = chatMessage(22, "assistant",
                                              "[[CORVELLE_ACTIONS]][{\"type\":\"other\"}][[/CORVELLE_ACTIONS]]続き",
                                              "2025-01-01T00:00:01Z");
    server.route(kCoach, HttpResponse::json(200, statusWith({planned, unknown})));
    server.route(QStringLiteral("/api/study-cycle.php"), HttpResponse::json(200, R"({"ok":true})"));
    auto panel = open();
    settle(*panel);
    // The name ends in the message's id, so the cards can be matched to the answer they belong to.
    auto* cards = panel->row(panel->rowKeys().value(0))->findChild<notes::CoachActionCards*>(QStringLiteral("coach-actions-21"));
    ASSERT_TRUE(cards);
    EXPECT_FALSE(panel->row(panel->rowKeys().value(1))->findChild<notes::CoachActionCards*>());
    cards->button(0)->click();
    // The button changes its text once the service has accepted the proposal.
    ASSERT_TRUE(testing_support::waitUntil([&] { return cards->button(0)->text() == notes::CoachActionCards::kApplied; },
                                           20000));
    EXPECT_EQ(bodyOf(server.requests(QStringLiteral("/api/study-cycle.php")).last()).at("proposal_id"), "p9");
    // A rebuild keeps the row and so the applied card.
    panel->rebuild();
    // The pointer from before the rebuild is used on purpose: a card built anew would have lost
    // its applied state.
    EXPECT_EQ(cards->button(0)->text(), notes::CoachActionCards::kApplied);
}

namespace {

// The JPEG signature followed by filler: enough for a check of the type, not for decoding. The
// size must be at least 3, as a smaller one would cut the signature.
QByteArray jpegOf(qsizetype size) {
    QByteArray bytes = QByteArray::fromHex("ffd8ff");
    bytes.resize(size, 'x');
    return bytes;
}

}  // namespace

// What adding the bytes says: empty when added, else the sentence.
QString added(notes::CoachPhotoDraft& draft, const QByteArray& bytes) {
    // Only the refusals meant for the user are turned into text; another exception passes on and
    // fails the test.
    try {
        draft.add(bytes);
        return QString();
    } catch (const notes::FormatError& error) {
        return error.message();
    }
}

TEST(CoachPhotoDraftTest, LimitsAndTypes) {
    using notes::CoachPhotoDraft;
    // The type is read from the leading bytes. WebP and WAVE both begin with RIFF, so the four
    // letters after the size field decide. The length 16 is given because the zero bytes would
    // otherwise end the literal early. Two bytes of the JPEG signature are too few.
    const struct {
        QByteArray bytes;
        const char* mime;
    } types[] = {{QByteArray::fromHex("ffd8ff00"), "image/jpeg"},
                 {QByteArray::fromHex("89504e470d0a1a0a00"), "image/png"},
                 {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
                 {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), nullptr},
                 {QByteArray("GIF89a......"), nullptr},
                 {QByteArray("BM.........."), nullptr},
                 {QByteArray::fromHex("ffd8"), nullptr}};
    for (const auto& type : types) {
        CoachPhotoDraft draft;
        EXPECT_EQ(added(draft, type.bytes), type.mime ? QString() : CoachPhotoDraft::kNotAPhoto) << type.bytes.toHex().data();
        // A refused photo leaves the draft empty, so the index is valid only for accepted types.
        if (type.mime) {
            EXPECT_EQ(draft.photos()[0].mimeType, QString::fromLatin1(type.mime));
        }
    }

    CoachPhotoDraft draft;
    // One byte over the limit for a single photo.
    EXPECT_EQ(added(draft, jpegOf(CoachPhotoDraft::kMostBytes + 1)), CoachPhotoDraft::kTooLarge);
    // Three photos of the largest size are still accepted together.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(added(draft, jpegOf(CoachPhotoDraft::kMostBytes)), QString());
    // Three bytes more break the limit on the total, although the photo is tiny and the draft
    // holds just three.
    EXPECT_EQ(added(draft, jpegOf(3)), CoachPhotoDraft::kTotalTooLarge);
    // Small photos, so that the count is reached long before the total size.
    CoachPhotoDraft ten;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(added(ten, jpegOf(10)), QString());
    EXPECT_EQ(added(ten, jpegOf(10)), CoachPhotoDraft::kTooMany);
    const boost::json::object request = ten.photos()[0].toRequest();
    EXPECT_EQ(request.at("image_mime_type"), "image/jpeg");
    // The request carries the photo as Base64, and decoding it must give back the same bytes.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(request.at("image_base64").as_string().c_str())), jpegOf(10));
}

// Picking through the file dialog: eight held and five chosen add two and say the rest
// was not added; a file over 4 MiB is refused and the next tried; the question carries
// the photos in order and the sent question empties the strip.
TEST_F(CoachPanel, PickedPhotosAreAttachedAndSentWithTheQuestion) {
    signInAsOwner();
    // The chat gets a full exchange as its reply; other actions get an empty status.
    server.route(kCoach, [](const HttpRequestRecord& request) {
        const std::string action(bodyOf(request).at("action").as_string());
        if (action == "chat")
            return HttpResponse::json(200, R"({"user_message":{"id":1,"role":"user","content":"写真"},"message":{"id":2,"role":"assistant","content":"答え"}})");
        return HttpResponse::json(200, statusWith({}));
    });
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString path = support.path() + QStringLiteral("/photo-%1.jpg").arg(i);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file has a size of its own, 100 plus its number, so the attached bytes tell which
        // file they came from. File 1 is one byte too large.
        file.write(jpegOf(i == 1 ? notes::CoachPhotoDraft::kMostBytes + 1 : 100 + i));
        files << path;
    }
    // Stands in for the file dialog and answers with all the paths at once.
    platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [&files](const engine::MethodCall&) {
        QCborArray paths;
        for (const QString& path : std::as_const(files))
            paths.append(path);
        return engine::MethodResult::success(paths);
    });
    auto panel = open();
    settle(*panel);
    // The thumbnails' own bound leaves the image readers' limit of the process alone:
    // lowered, it would refuse pictures every other part of the program reads.
    QImageReader::setAllocationLimit(512);
    // Eight attached photos leave room for two more.
    for (int i = 0; i < 8; ++i)
        panel->attachPhoto(jpegOf(50));
    EXPECT_EQ(QImageReader::allocationLimit(), 512);
    resultOf(panel->pickPhoto());
    EXPECT_EQ(panel->photos().photos().size(), 10);
    // Places 9 and 10 go to files 0 and 2: file 1 is refused for its size without using up a
    // place, and the files after 2 no longer fit.
    EXPECT_EQ(panel->photos().photos()[8].bytes, jpegOf(100));
    EXPECT_EQ(panel->photos().photos()[9].bytes, jpegOf(102));
    // The last message stands for the files left out, not for the single one that was too large.
    EXPECT_EQ(panel->errorText(), notes::CoachPhotoDraft::kTooManyPicked);
    EXPECT_FALSE(panel->preparingPhotos());
    ASSERT_TRUE(panel->photoStrip()->isVisibleTo(panel.get()));
    QStringList counts;
    // Hidden labels are passed over, so the list shows what the user sees.
    for (QLabel* label : panel->photoStrip()->findChildren<QLabel*>(QStringLiteral("coach-photo-count")))
        if (label->isVisibleTo(panel.get()))
            counts << label->text();
    EXPECT_EQ(counts, QStringList{QStringLiteral("写真 10/10")});

    // An eleventh is refused before any dialog opens.
    const int dialogs = int(platform.calls(QString::fromLatin1(engine::channels::kFileSelector)).size());
    resultOf(panel->pickPhoto());
    EXPECT_EQ(panel->errorText(), notes::CoachPhotoDraft::kTooMany);
    EXPECT_EQ(platform.calls(QString::fromLatin1(engine::channels::kFileSelector)).size(), dialogs);

    // Removing one clears the error line; the question goes out with nine photos.
    panel->removePhoto(0);
    EXPECT_FALSE(panel->errorText().has_value());
    // The composer is empty here: photos alone are enough for a question.
    resultOf(panel->send());
    settle(*panel);
    const boost::json::object chat = bodyOf(server.requests(kCoach).last());
    ASSERT_TRUE(chat.contains("images"));
    EXPECT_EQ(chat.at("images").as_array().size(), 9u);
    // The photo of 100 bytes was at index 8 and moved to 7 when the first one was removed.
    EXPECT_EQ(std::string(chat.at("images").as_array()[7].as_object().at("image_base64").as_string()), jpegOf(100).toBase64().toStdString());
    // The draft is emptied by the successful send, so the next question starts without photos.
    EXPECT_TRUE(panel->photos().isEmpty());
    EXPECT_FALSE(panel->photoStrip()->isVisibleTo(panel.get()));
}

// The camera source takes one shot of the default camera: a large shot comes down to
// 2000 x 2000 as JPEG; a shot not taken in time adds nothing and says nothing; no camera
// ends in the picking failure's sentence.
TEST_F(CoachPanel, TheCameraSourceAttachesOneShotFittedToTwoThousandPixels) {
    signInAsOwner();
    server.route(kCoach, [](const HttpRequestRecord&) { return HttpResponse::json(200, statusWith({})); });
    // Twice as wide as high, so fitting it to 2000 a side must give 2000 by 1000.
    QImage large(3000, 1500, QImage::Format_RGB32);
    large.fill(QColor(0x6c, 0x94, 0xb4));
    QByteArray shot;
    QBuffer buffer(&shot);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "JPEG", 90));
    // The handler reads this variable at each call, so the test changes the camera's behaviour by
    // assigning to it.
    std::optional<engine::MethodResult> answer = engine::MethodResult::success(QCborValue(shot));
    platform.answer(QStringLiteral("corvelle/camera"), [&answer](const engine::MethodCall& call) {
        EXPECT_EQ(call.method, QStringLiteral("capture"));
        return *answer;
    });
    auto panel = open();
    settle(*panel);

    // The argument true selects the camera as the source.
    resultOf(panel->pickPhoto(true));
    ASSERT_EQ(panel->photos().photos().size(), 1);
    EXPECT_EQ(panel->photos().photos()[0].mimeType, QStringLiteral("image/jpeg"));
    // Decoded again to measure the picture that is really attached, and not a size that was merely
    // noted.
    EXPECT_EQ(QImage::fromData(panel->photos().photos()[0].bytes).size(), QSize(2000, 1000));
    EXPECT_FALSE(panel->errorText().has_value());
    EXPECT_FALSE(panel->preparingPhotos());
    EXPECT_TRUE(platform.calls(QString::fromLatin1(engine::channels::kFileSelector)).isEmpty())
        << "the camera opens no file dialog";

    // A null result is the shot that was not taken, which is no error.
    answer = engine::MethodResult::success(QCborValue(nullptr));
    resultOf(panel->pickPhoto(true));
    EXPECT_EQ(panel->photos().photos().size(), 1);
    EXPECT_FALSE(panel->errorText().has_value());

    answer = engine::MethodResult::error(QStringLiteral("no_camera"), QStringLiteral("No video input"));
    // The platform's own wording is replaced by the panel's sentence, and the photo attached
    // earlier stays.
    resultOf(panel->pickPhoto(true));
    EXPECT_EQ(panel->photos().photos().size(), 1);
    EXPECT_EQ(panel->errorText(), notes::CoachPhotoDraft::kUnreadable);
    // The busy flag must be taken back after a failure just as after a success.
    EXPECT_FALSE(panel->preparingPhotos());
}

TEST_F(CoachPanel, TheChatOpensInTheCardOnWideScreensAndInASheetOnPhones) {
    int opened = 0;
    QPointer<NotesCoachPanel> hosted;
    // Holds pairs: the pointer's global position at even places, the step since the last move at
    // odd ones.
    std::vector<QPointF> moves;
    bool closed = false;
    // Serves as the card's future and stays unfinished, so the card counts as open throughout the
    // test.
    auto promise = engine::startedPromise<void>();
    // Takes the place of the real card: it builds the content with a close and a move callback,
    // and keeps the panel without showing it.
    notes::setCoachCardOpener([&](QWidget*, notes::CoachCardBuilder content) {
        ++opened;
        QWidget* built = content([&] { closed = true; }, [&](QPointF global, QPointF delta) {
            moves.push_back(global);
            moves.push_back(delta);
        });
        hosted = qobject_cast<NotesCoachPanel*>(built);
        return promise->future();
    });
    struct Case {
        QSize window;
        bool card;
    };
    for (const Case c : {Case{{1280, 800}, true}, Case{{480, 900}, false}}) {
        auto window = std::make_unique<QWidget>();
        window->resize(c.window);
        series::SeriesMedia::track(window.get());
        auto* navigator = new series::SeriesNavigator(window.get());
        navigator->resize(c.window);
        auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget; });
        // Without a transition the page is in place at once and no wait for an animation is
        // needed.
        page->settings().transitionMs = 0;
        navigator->push(page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::drainPostedEvents();
        // A narrow pane of a wide window still opens the card.
        auto* pane = new QWidget(navigator->routes().first()->content());
        // 400 wide in a window of 1280: if the pane's width decided, the first case would wrongly
        // open a sheet.
        pane->resize(400, 800);
        series::SeriesMedia::track(pane);
        const int before = opened;
        const QFuture<void> chat = notes::openNotesCoach(pane, {});
        testing_support::drainPostedEvents();
        // Counted against the value before, since the counter runs on over both cases.
        EXPECT_EQ(opened - before, c.card ? 1 : 0) << c.window.width();
        // The page is one route; a sheet adds a second, while the card uses none.
        EXPECT_EQ(navigator->routes().size(), c.card ? 1 : 2) << "a phone shows a sheet";
        if (c.card) {
            ASSERT_TRUE(hosted);
            // The opener gave the panel no parent, so the test owns it and deletes it at the end
            // of this branch.
            std::unique_ptr<NotesCoachPanel> owned(hosted.data());
            owned->resize(420, 620);
            owned->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(owned.get()));
            // The header strip moves the card; the close button closes it.
            QWidget* header = owned->findChild<QWidget*>(QStringLiteral("coach-header"));
            ASSERT_TRUE(header);
            // Positions in the script are relative to the header, and the events are sent by way
            // of the window.
            series::testing::PointerScript script(header, series::testing::PointerScript::Route::Window);
            script.drag(series::testing::PointerScript::Kind::Mouse, QPointF(100, 30), QPointF(160, 50), 4, 80);
            ASSERT_GE(moves.size(), 2u);
            // The last but one element is the position of the last pair, which must match the end
            // of the drag.
            EXPECT_EQ(moves[moves.size() - 2], QPointF(header->mapToGlobal(QPoint(160, 50))));
            QPointF travelled;
            // The steps stand at odd places. However many there are, they must add up to the whole
            // way, 160 - 100 and 50 - 30.
            for (size_t i = 1; i < moves.size(); i += 2)
                travelled += moves[i];
            EXPECT_EQ(travelled, QPointF(60, 20));
            auto* close = owned->findChild<QWidget*>(QStringLiteral("coach-close"));
            ASSERT_TRUE(close);
            script.wait(500);
            // The centre of the button is converted to the header's coordinates, because the
            // script was made for the header.
            script.tap(series::testing::PointerScript::Kind::Mouse,
                       QPointF(close->mapTo(header, close->rect().center())));
            EXPECT_TRUE(testing_support::waitUntil([&] { return closed; }));
        } else {
            navigator->pop();
            // Popping the sheet is what ends the chat's future on a phone.
            EXPECT_TRUE(testing_support::waitUntil([&] { return chat.isFinished(); }));
        }
    }
    // The opener refers to locals of this test, so it is taken off before they go.
    notes::setCoachCardOpener({});
    promise->finish();
}

namespace {

// A window whose navigator holds one shown page.
struct PageWindow {
    // The window owns the navigator and, through it, the page, so the two pointers below are valid
    // as long as this member lives.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    series::SeriesNavigator* navigator = nullptr;
    QWidget* page = nullptr;

    PageWindow() {
        window->resize(1280, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->resize(window->size());
        // The route builds the page later and stores it through this, so a PageWindow must stay
        // where it was built.
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) { return page = new QWidget; });
        route->settings().transitionMs = 0;
        navigator->push(route);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lets the page be built and laid out before a test uses it.
        testing_support::drainPostedEvents();
    }
    // Waits for a button that may appear later and returns what the last look found. That is null
    // when there is no such button, so callers check it.
    QAbstractButton* button(const QString& key) const {
        QAbstractButton* found = nullptr;
        testing_support::waitUntil([&] {
            found = navigator->findChild<QAbstractButton*>(key);
            return found && found->isVisible();
        });
        return found;
    }
};

}  // namespace

TEST_F(CoachPanel, TheLoginDialogOpensTheLoginScreenInTheChosenMode) {
    struct Case {
        const char* key;
        // No value means that this button must not open the login screen at all.
        std::optional<bool> registering;
    };
    for (const Case c : {Case{"coach-login-close", std::nullopt}, Case{"coach-login-register", true},
                         Case{"coach-login-sign-in", false}}) {
        PageWindow shown;
        std::vector<bool> opened;
        // Stands for the login screen being open until the test finishes it.
        auto screen = engine::startedPromise<void>();
        // Records the mode in which the screen was asked for and shows nothing.
        notes::setCoachLoginOpener([&](QWidget*, bool registering) {
            opened.push_back(registering);
            return screen->future();
        });
        const QFuture<void> done = notes::showCoachLoginRequired(shown.page);
        QAbstractButton* choice = shown.button(QString::fromLatin1(c.key));
        ASSERT_TRUE(choice) << c.key;
        QWidget* dialog = shown.navigator->findChild<QWidget*>(QStringLiteral("coach-login-required"));
        ASSERT_TRUE(dialog);
        // Looked up in a fixed order, so the check is on the text that belongs to each key.
        QStringList labels;
        for (const char* key : {"coach-login-close", "coach-login-register", "coach-login-sign-in"})
            labels << dialog->findChild<QAbstractButton*>(QString::fromLatin1(key))->text();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("閉じる"), QStringLiteral("新規アカウント登録"), QStringLiteral("ログイン")}));
        choice->click();
        if (!c.registering) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return done.isFinished(); }));
            EXPECT_TRUE(opened.empty()) << "閉じる opens nothing";
        } else {
            // The opener is called only after the dialog has handled the choice, so the call is
            // waited for.
            ASSERT_TRUE(testing_support::waitUntil([&] { return !opened.empty(); })) << c.key;
            EXPECT_EQ(opened, std::vector<bool>{*c.registering});
            // The caller can rely on the future: when it finishes, the login screen is closed as
            // well.
            EXPECT_FALSE(done.isFinished()) << "it waits for the login screen";
            screen->finish();
            EXPECT_TRUE(testing_support::waitUntil([&] { return done.isFinished(); }));
        }
        // The opener holds references to this round's variables and must go before they do.
        notes::setCoachLoginOpener({});
    }
}

TEST_F(CoachPanel, AGuestPhotoButtonAsksForALoginAndSigningInClosesTheChat) {
    PageWindow shown;
    int closed = 0;
    NotesCoachPanelSteps steps;
    steps.onClose = [&] { ++closed; };
    // The page becomes the owner through setParent below, so the unique_ptr gives the panel up.
    NotesCoachPanel* panel = open(steps).release();
    panel->setParent(shown.page);
    panel->show();
    settle(*panel);
    ASSERT_TRUE(panel->guest());
    // Signs the user in as a login screen would and finishes at once.
    notes::setCoachLoginOpener([&](QWidget*, bool) {
        signIn("access-1", "refresh-1", "u1", "一郎");
        return engine::readyFuture();
    });
    auto* photo = static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("photo")));
    ASSERT_TRUE(photo->isEnabled()) << "a guest's photo button leads to the dialog";
    // The click starts the check for image access, which opens the login dialog.
    photo->click();
    QAbstractButton* signInButton = shown.button(QStringLiteral("coach-login-sign-in"));
    ASSERT_TRUE(signInButton);
    // The check is still running, because the dialog waits for an answer.
    EXPECT_TRUE(panel->checkingImageAccess());
    EXPECT_FALSE(resultOf(panel->imageAccess())) << "a second check answers false at once";
    signInButton->click();
    // The guest panel belongs to the signed-out state, so a successful login closes it, and no
    // photo is picked in it.
    EXPECT_TRUE(testing_support::waitUntil([&] { return closed == 1; }));
    EXPECT_FALSE(panel->checkingImageAccess());
    EXPECT_TRUE(panel->photos().isEmpty());
    EXPECT_TRUE(platform.calls(QString::fromLatin1(engine::channels::kFileSelector)).isEmpty()) << "no file dialog";
    notes::setCoachLoginOpener({});
}

namespace {

// A real picture that can be decoded, unlike the bytes from jpegOf.
QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The id "m/1 a" in its escaped form: the slash becomes %2F and the space %20. An id put into the
// address as it is would not match this route.
const QString kMedia = QStringLiteral("/api/coach-media.php?message_id=m%2F1%20a");

}  // namespace

TEST_F(CoachPanel, ASentPhotoIsFetchedWithTheTokenAndEveryFailureHasItsSentence) {
    signInAsOwner();
    notes::ServiceHttpClient http;
    const QByteArray png = pngOf(QSize(600, 400));
    // A handler and not a fixed reply, as the content type has to be set on the response.
    server.route(kMedia, [&](const HttpRequestRecord&) {
        testing_support::HttpResponse response = HttpResponse::json(200, png);
        response.contentType = "image/png";
        return response;
    });
    EXPECT_EQ(resultOf(notes::CoachRemotePhoto::load(&http, QStringLiteral("m/1 a"), QStringLiteral("u1"))), png);
    ASSERT_EQ(server.requests(kMedia).size(), 1);
    EXPECT_EQ(server.requests(kMedia)[0].method, "GET");
    // The photo is private to the account, so the request must carry its token.
    EXPECT_EQ(server.requests(kMedia)[0].header("Authorization"), "Bearer access-1");
    // The image sheet's decode stays within 4096 px a side, and never lowers the image
    // readers' limit of the process.
    QImageReader::setAllocationLimit(512);
    // The longer side goes from 5000 to 4096, and the shorter follows as 100 x 4096 / 5000 =
    // 81.92, rounded to 82.
    EXPECT_EQ(notes::decodeCoachPhoto(pngOf(QSize(5000, 100)), notes::CoachRemotePhoto::kSheetLongestSide).size(),
              QSize(4096, 82));
    EXPECT_EQ(QImageReader::allocationLimit(), 512);

    struct Case {
        testing_support::HttpResponse response;
        QString sentence;  // empty: not a format failure (the view offers a reload)
    };
    testing_support::HttpResponse dropped;
    dropped.dropConnection = true;
    // 410 has a sentence of its own, and other errors share one with a reply that is a single byte
    // too large. A dropped connection has no sentence.
    const Case cases[] = {
        {HttpResponse::json(410, "{}"), notes::CoachRemotePhoto::kExpired},
        {HttpResponse::json(500, "{}"), notes::CoachRemotePhoto::kUnavailable},
        {HttpResponse::json(200, QByteArray(notes::CoachRemotePhoto::kMostBytes + 1, 'x')),
         notes::CoachRemotePhoto::kUnavailable},
        {dropped, QString()},
    };
    for (const Case& c : cases) {
        server.route(kMedia, c.response);
        const QFuture<QByteArray> loading = notes::CoachRemotePhoto::load(&http, QStringLiteral("m/1 a"), QStringLiteral("u1"));
        EXPECT_TRUE(testing_support::waitUntil([&] { return loading.isFinished(); }, 20000));
        const QString message = formatMessageOf(loading);
        // The marker shows a failure of another kind, which is how the view can tell a lost
        // connection from a refusal by the service.
        if (c.sentence.isEmpty())
            EXPECT_TRUE(message.startsWith(QStringLiteral("<other"))) << message.toStdString();
        else
            EXPECT_EQ(message, c.sentence) << c.response.status;
    }
    // Another account's photo, or nobody signed in: log in again; nothing is asked.
    const qsizetype asked = server.requests(kMedia).size();
    // A photo of another user and one without an owner are both refused while u1 is signed in.
    for (const std::optional<QString>& owner : {std::optional<QString>(QStringLiteral("u2")), std::optional<QString>()}) {
        EXPECT_EQ(formatMessageOf(notes::CoachRemotePhoto::load(&http, QStringLiteral("m/1 a"), owner)),
                  notes::CoachRemotePhoto::kSignInAgain);
    }
    // After a logout the owner's photo needs a login too.
    notes::NotesAccount::setToken(std::nullopt);
    EXPECT_EQ(formatMessageOf(notes::CoachRemotePhoto::load(&http, QStringLiteral("m/1 a"), QStringLiteral("u1"))),
              notes::CoachRemotePhoto::kSignInAgain);
    EXPECT_EQ(server.requests(kMedia).size(), asked);
}

TEST_F(CoachPanel, APhotoMessageShowsItsPhotoAndRetriesAFailedLoad) {
    signInAsOwner();
    boost::json::array messages;
    // The marker at the start of the text is what makes this a message with a photo.
    messages.push_back(chatMessage("m/1 a", "user", "__corvelle_ai_image__ この問題", "2025-01-04T15:30:00Z"));
    messages.push_back(chatMessage(2, "assistant", "答えです。", "2025-01-04T15:30:01Z"));
    server.route(kCoach, HttpResponse::json(200, statusWith(messages)));
    // The first load must fail, so that the retry has something to mend.
    server.route(kMedia, HttpResponse::json(500, "{}"));
    PageWindow shown;
    NotesCoachPanel* panel = open().release();
    panel->setParent(shown.page);
    panel->show();
    settle(*panel);
    // The object is named after the raw id; the escaping belongs to the address alone.
    auto* photo = panel->findChild<notes::CoachRemotePhoto*>(QStringLiteral("coach-photo-m/1 a"));
    ASSERT_TRUE(photo);
    ASSERT_TRUE(testing_support::waitUntil([&] { return photo->state() == notes::CoachRemotePhoto::State::Failed; }));
    EXPECT_EQ(photo->failureText(), notes::CoachRemotePhoto::kUnavailable);
    // The failed view has a size of its own, independent of any picture.
    EXPECT_EQ(photo->size(), QSize(240, 220));
    QWidget* row = panel->row(panel->rowKeys().value(0));
    ASSERT_TRUE(row);
    auto* text = row->findChild<QLabel*>(QStringLiteral("coach-user-text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("この問題")) << "the marker is taken off";

    // A rebuild keeps the load; the retry button starts a new one.
    panel->rebuild();
    // Still the one request from opening, so rebuilding the rows did not load the photo again.
    EXPECT_EQ(server.requests(kMedia).size(), 1);
    // The route is mended before the retry, and the picture is wider than the thumbnail needs.
    server.route(kMedia, HttpResponse::text(200, pngOf(QSize(1000, 800)), "image/png"));
    auto* retry = photo->findChild<QAbstractButton*>(QStringLiteral("coach-sent-photo-retry"));
    ASSERT_TRUE(retry && retry->isVisible());
    // The failure's sentence is itself the button that loads again.
    EXPECT_EQ(retry->text(), notes::CoachRemotePhoto::kUnavailable);
    retry->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return photo->state() == notes::CoachRemotePhoto::State::Loaded; }));
    // Opening and retrying make two requests, with none hidden in between.
    EXPECT_EQ(server.requests(kMedia).size(), 2);
    // 480 is twice the 240 that the view measures in width, so the picture of 1000 is reduced
    // while decoding.
    EXPECT_EQ(photo->thumbnail().width(), 480) << "decoded at 480 wide";
    QWidget* thumbnail = photo->findChild<QWidget*>(QStringLiteral("coach-sent-photo-thumbnail"));
    ASSERT_TRUE(thumbnail && thumbnail->isVisible());

    // A tap opens the whole photo in the sheet "画像".
    const qsizetype routes = shown.navigator->routes().size();
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_TRUE(testing_support::waitUntil([&] { return shown.navigator->routes().size() == routes + 1; }));
}
