// The coach chat from the editor, signed out: the welcome notebook, "Sagebloom" (the
// floating coach card), a suggestion, "送信", the consent dialog, a typeset answer; the
// card closed by its close button and opened again shows both messages and asks no more.
// The card docks beside the note by its strip and is pulled out again. Signed in, two
// photos picked through the file dialog go out with a question and the sent photo, fetched
// again, opens in the image sheet; the answer gets a heart and is reported; a timer card
// starts the study timer. With
// QV_JOURNEY_SHOTS naming a folder, the steps leave pictures of the window there.

#include "EditorJourney.h"

#include "coach/AiSharingPermission.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachAnswerText.h"
#include "coach/CoachPhotos.h"
#include "coach/CoachRemotePhoto.h"
#include "coach/DmComposer.h"
#include "coach/NotesCoachPanel.h"
#include "coach/NotesStudy.h"
#include "workspace/FloatingNotesCards.h"
#include "workspace/WorkspaceChromeLayer.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QAbstractButton>
#include <QLabel>
#include <QBuffer>
#include <QCborArray>
#include <QFile>
#include <QTemporaryDir>
#include <QAccessible>
#include <QPlainTextEdit>
#include <boost/json.hpp>

#include "engine/MethodChannel.h"

namespace notes {
namespace {

using testing_support::HttpResponse;
using testing_support::waitUntil;

// Drives the coach chat through the real editor while a fake service answers its requests. SetUp
// registers the guest reply before the navigator is shown; tests that sign in add their own routes
// before they open the editor. The helpers open the floating card and close it again, and the
// tests then check the panel, the routes and the recorded requests.
class CoachJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        // In the raw string a double backslash is JSON's escape for one, so the parsed text holds
        // \( \) around the first formula and \[ \] around the second. The guest test expects a
        // single entry in equations() from this answer.
        service.route(QStringLiteral("/api/notes-guest-coach.php"),
                      HttpResponse::json(200, R"j({"content":"## 考え方\nまず \\(x^2 = 4\\) を整理します。\n\\[x=\\pm\\sqrt{4}=\\pm 2\\]"})j"));
        showNavigator();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the routes that were shown last go first, and the base fixture
        // is torn down after them.
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }
    // Presses the chrome's action and polls until the card's content is a visible chat panel that
    // has finished loading and has a status. Callers must first wait for the button's key in
    // chromeKeys. The lambda sets the panel anew on every poll, so a card with other content
    // yields null, as does an editor without the action.
    NotesCoachPanel* openCoach(EditorScreenState* editor) {
        const std::function<void()> press = chromeAction(editor, QStringLiteral("sagebloom"));
        if (!press)
            return nullptr;
        press();
        // On a wide window the chat opens in the floating card, over the editor's route.
        NotesCoachPanel* panel = nullptr;
        waitUntil([&] {
            FloatingNotesCard* card = FloatingNotesCards::card();
            panel = card ? qobject_cast<NotesCoachPanel*>(card->content()) : nullptr;
            return panel && panel->isVisible() && !panel->loading() && panel->status();
        }, 20000);
        return panel;
    }
    // Presses the chat's close button "Sagebloomを閉じる" (as assistive technology does).
    static void closeCoach(NotesCoachPanel* panel) {
        // The ASSERT macros return from the function they stand in, so a failure here leaves this
        // helper and not the test. The caller therefore waits for the card to be gone before it
        // goes on.
        QWidget* close = panel->findChild<QWidget*>(QStringLiteral("coach-close"));
        ASSERT_NE(close, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(close);
        ASSERT_TRUE(node && node->actionInterface());
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Sagebloomを閉じる"));
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
};

TEST_F(CoachJourney, AGuestAsksAndFindsTheChatAgain) {
    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    // The chrome registers its buttons by key once it is built. value() gives null for a key that
    // is not there yet, so this waits for the button to exist before openCoach asks for its
    // action.
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().chromeKeys().value(QStringLiteral("sagebloom")) != nullptr; }));
    NotesCoachPanel* panel = openCoach(editor);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->guest());
    EXPECT_TRUE(panel->welcomeShown());
    shot(QStringLiteral("coach-1-welcome"));

    // The suggestion is not sent by itself here; the send button is clicked next, and even then
    // the question waits for the consent.
    panel->suggest(QStringLiteral("問題の考え方を教えて"));
    static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("send")))->click();
    // The consent dialog; agreeing sends the question.
    QAbstractButton* agree = nullptr;
    // The dialog is looked up under the navigator and not under the panel. The pointer lives
    // outside the lambda so that the last poll leaves it ready for the click below.
    ASSERT_TRUE(waitUntil([&] {
        agree = navigator.findChild<QAbstractButton*>(QStringLiteral("ai-sharing-confirm"));
        return agree && agree->isVisible();
    }, 20000));
    shot(QStringLiteral("coach-2-consent"));
    agree->click();
    // Two messages are the question and its answer. Checking sending() as well makes sure that the
    // exchange has ended before requests are counted.
    ASSERT_TRUE(waitUntil([&] { return panel->messages().size() == 2 && !panel->sending(); }, 30000));
    // The click on send and the agreement together must lead to one request, not one each.
    EXPECT_EQ(service.requestCount(QStringLiteral("/api/notes-guest-coach.php")), 1);
    QList<CoachAnswerText*> answers = panel->findChildren<CoachAnswerText*>();
    ASSERT_EQ(answers.size(), 1);
    ASSERT_EQ(answers[0]->equations().size(), 1);
    EXPECT_TRUE(answers[0]->equations()[0]->typeset());
    shot(QStringLiteral("coach-3-answer"));

    // Closed and opened again: both messages from the file; the next question goes out
    // without the dialog (which would hold it).
    const int routes = int(navigator.routes().size());
    closeCoach(panel);
    ASSERT_TRUE(waitUntil([&] { return !FloatingNotesCards::isOpen(); }, 20000));
    // The chat is a floating card and not a route, so closing it must leave the navigator's count
    // as it was.
    EXPECT_EQ(navigator.routes().size(), routes) << "the editor stays";
    // Runs what the close has posted before the chat is opened again, so that openCoach meets the
    // new card and not remains of the old one.
    testing_support::drainPostedEvents();
    NotesCoachPanel* again = openCoach(editor);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitUntil([&] { return again->messages().size() == 2; }, 20000));
    again->composer()->setText(QStringLiteral("もう少し詳しく"));
    static_cast<QAbstractButton*>(again->composer()->button(QStringLiteral("send")))->click();
    // Two restored messages plus the new question and its answer make four. A consent dialog would
    // hold the question back and the count would stay short until the wait ran out.
    ASSERT_TRUE(waitUntil([&] { return again->messages().size() == 4 && !again->sending(); }, 30000));
    shot(QStringLiteral("coach-4-reopened"));
}

}  // namespace
}  // namespace notes

namespace notes {
namespace {

TEST_F(CoachJourney, TheCardDocksBesideTheNoteByItsStripAndIsPulledOutAgain) {
    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().chromeKeys().value(QStringLiteral("sagebloom")) != nullptr; }));
    NotesCoachPanel* panel = openCoach(editor);
    ASSERT_NE(panel, nullptr);
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_NE(card, nullptr);
    auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
    ASSERT_NE(workspace, nullptr);
    // Compares addresses: the card must use this workspace's own dock, since the checks below read
    // the dock through the workspace.
    ASSERT_EQ(card->dock(), &workspace->dock());
    shot(QStringLiteral("coach-card-1-floating"));

    // Held by its strip and let go near the window's right edge: it docks right of the note.
    // The pointer is scripted in the window's coordinates, as the strip moves with the card.
    QWidget* header = panel->findChild<QWidget*>(QStringLiteral("coach-header"));
    ASSERT_NE(header, nullptr);
    using Kind = series::testing::PointerScript::Kind;
    series::testing::PointerScript script(&navigator, series::testing::PointerScript::Route::Window);
    // Presses at the start and moves in twelve steps with 20 ms before each, about 240 ms in all.
    // Step i lies at i/12 of the way: from x = 656 to x = 1256 that is 50 pixels a step, so 706,
    // 756 and so on up to 1256. Dividing by 12.0 keeps the fraction, which whole numbers would cut
    // to zero until the last step. The button stays down, so the caller can look at the dock's
    // proposal before it releases.
    auto hold = [&](QPointF from, QPointF to) {
        script.press(Kind::Mouse, from);
        for (int i = 1; i <= 12; ++i) {
            script.wait(20);
            script.moveTo(Kind::Mouse, from + (to - from) * (i / 12.0));
        }
    };
    // The grip is a point inside the header, mapped to the navigator because the script works in
    // that window's coordinates.
    const QPointF grip = QPointF(header->mapTo(&navigator, QPoint(120, 36)));
    hold(grip, QPointF(1256, 400));
    // The proposal exists while the pointer is still held near the edge; letting go at the same
    // point is what docks the card.
    EXPECT_TRUE(workspace->dock().proposal().has_value());
    script.release(Kind::Mouse, QPointF(1256, 400));
    ASSERT_TRUE(waitUntil([&] { return card->docked(); }));
    // The ids run from left to right here: the note keeps the first place and the coach comes
    // after it.
    EXPECT_EQ(workspace->dock().ids(), (QStringList{QStringLiteral("note-0"), QStringLiteral("coach")}));
    testing_support::drainPostedEvents();
    // The pane's rectangle is in global coordinates and the card's geometry is relative to its
    // parent, so the workspace's global origin is subtracted. With the workspace at (100, 50), a
    // pane at (700, 50) becomes (600, 0). toAlignedRect then rounds outward to whole pixels, so a
    // fractional pane is fully covered.
    EXPECT_EQ(card->geometry(),
              workspace->dock().paneRect(QStringLiteral("coach"))
                  .translated(-QPointF(workspace->mapToGlobal(QPoint(0, 0))))
                  .toAlignedRect());
    // Beneath the chrome, which the workspace draws over both panes.
    qsizetype cardAt = -1;
    qsizetype chromeAt = -1;
    const QList<series::SeriesOverlayEntry*> entries = workspace->ownOverlay()->entries();
    // Finds the places of the card and the chrome in the workspace's overlay. An index left at -1
    // means that the widget has no entry there.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i]->widget() == card)
            cardAt = i;
        if (entries[i]->widget() == workspace->chromeLayer())
            chromeAt = i;
    }
    // Needed beside the next check: a card missing from the overlay would leave -1, which is below
    // any chrome index and would pass as being beneath it.
    EXPECT_GE(cardAt, 0);
    EXPECT_LT(cardAt, chromeAt);
    shot(QStringLiteral("coach-card-2-docked"));

    // Pulled out by the strip: it floats under the pointer, and that release over the
    // right edge does not dock it again.
    // The strip is held left of the hosted chrome's toolbar, which lies over the panes.
    script.wait(1000);
    // The header moved when the card docked, so its position is mapped afresh instead of reusing
    // the first grip. The drag ends at x = 1250, almost where the first one docked.
    hold(QPointF(header->mapTo(&navigator, QPoint(40, 36))), QPointF(1250, 420));
    // Ending near the same edge gives no proposal this time, because this drag began with a docked
    // card. Without a proposal the release leaves the card floating.
    EXPECT_FALSE(workspace->dock().proposal().has_value());
    script.release(Kind::Mouse, QPointF(1250, 420));
    testing_support::drainPostedEvents();
    EXPECT_FALSE(card->docked());
    EXPECT_EQ(workspace->dock().ids(), QStringList{QStringLiteral("note-0")});
    EXPECT_TRUE(card->isVisible());
    // The release must also end the drag itself; a card still marked as moving would go on
    // following the pointer.
    EXPECT_FALSE(card->moving());
    shot(QStringLiteral("coach-card-3-pulled-out"));
}

}  // namespace
}  // namespace notes

namespace notes {
namespace {

// Encodes an image of one plain colour in memory. The buffer writes straight into the byte array,
// so the array is complete once save returns. The test uses it both for the picked files and for
// the photo that the service sends back.
QByteArray pngBytes(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Signed in: two photos through the file dialog go out with the question, the sent photo
// comes back from the media endpoint and opens whole in the sheet "画像", and the answer
// gets a heart and a report.
TEST_F(CoachJourney, SignedInTwoPhotosGoOutAndTheSentPhotoOpensInTheSheet) {
    NotesAccount::setToken(QStringLiteral("access-1"));
    boost::json::object reply{{"refresh_token", "refresh-1"},
                              {"profile",
                               {{"public_id", "u1"},
                                {"display_name", "学習者"},
                                {"handle", "u1_handle"},
                                {"profile_complete", true}}}};
    // remember() finishes later, so the test waits for it. The account must be in place before the
    // editor opens the chat, which otherwise would start as a guest.
    testing_support::waitFor(NotesAccount::remember(reply));
    boost::json::object consent{{"accepted", true}, {"policy", AiSharingPermission::kPolicy},
                                {"accepted_at", "2025-01-01T00:00:00Z"}};
    // The preference's value is itself JSON text: the consent is serialized once here and once
    // more as a string inside the settings reply. As consent is already given under the current
    // policy, the question goes out with no dialog, and the test looks for none.
    boost::json::object preferences{
        {"ai_sharing_consent_notes_v1", boost::json::serialize(consent)}};
    service.route(QStringLiteral("/api/settings.php"),
                  HttpResponse::json(200, QByteArray::fromStdString(boost::json::serialize(
                                              boost::json::object{{"preferences", preferences}}))));
    QList<qsizetype> sentImages;
    QStringList actions;
    // One endpoint serves several actions, told apart by the body's action field. Each action is
    // noted before any reply, so the test can later see that the reaction and the report arrived.
    // Actions without a branch of their own get an empty history, so the chat opens with no
    // messages.
    service.route(QStringLiteral("/api/ai-coach.php"), [&](const testing_support::HttpRequestRecord& request) {
        const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
        actions << QString::fromUtf8(std::string(body.at("action").as_string()));
        if (body.at("action").as_string() == "react_message" || body.at("action").as_string() == "report_answer")
            return HttpResponse::json(200, R"({"ok":true})");
        if (body.at("action").as_string() == "chat") {
            // Records how many images came with the question. A body without the images field
            // counts as zero instead of throwing at the lookup.
            sentImages << qsizetype(body.contains("images") ? body.at("images").as_array().size() : 0);
            // The ids matter: m1 is the id in the media route below and in the name of the photo
            // widget, and m2 belongs to the answer that gets the heart and the report.
            return HttpResponse::json(200, R"({"user_message":{"id":"m1","role":"user","content":"__corvelle_ai_image__ この図の問題"},"message":{"id":"m2","role":"assistant","content":"図の三角形は直角三角形です。"}})");
        }
        return HttpResponse::json(200, R"({"messages":[],"study_day":"2025-01-05"})");
    });
    // The json helper is used just to build a 200 reply around the bytes; the content type is then
    // replaced, since the body is a PNG.
    testing_support::HttpResponse photo = HttpResponse::json(200, pngBytes(QSize(800, 600), QColor(60, 130, 200)));
    photo.contentType = "image/png";
    service.route(QStringLiteral("/api/coach-media.php?message_id=m1"), photo);
    QTemporaryDir folder;
    QStringList files;
    for (const QColor color : {QColor(200, 80, 60), QColor(60, 160, 90)}) {
        // The size is read before the new path is appended, so the names come out as photo-1.png
        // and photo-2.png.
        files << folder.filePath(QStringLiteral("photo-%1.png").arg(files.size() + 1));
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(QSize(320, 240), color));
    }
    // Stands in for the system's file dialog: a call on the file selector channel is answered at
    // once with both paths, as if the user had picked them.
    platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [&files](const engine::MethodCall&) {
        QCborArray paths;
        for (const QString& path : std::as_const(files))
            paths.append(path);
        return engine::MethodResult::success(paths);
    });

    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().chromeKeys().value(QStringLiteral("sagebloom")) != nullptr; }));
    NotesCoachPanel* panel = openCoach(editor);
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->guest());
    static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("photo")))->click();
    // Both photos must be listed and their preparation finished before the question is sent, or it
    // could go out without them.
    ASSERT_TRUE(waitUntil([&] { return panel->photos().photos().size() == 2 && !panel->preparingPhotos(); }, 20000));
    shot(QStringLiteral("coach-photo-1-strip"));

    panel->composer()->setText(QStringLiteral("この図の問題"));
    static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("send")))->click();
    ASSERT_TRUE(waitUntil([&] { return panel->messages().size() == 2 && !panel->sending(); }, 30000));
    // Comparing the whole list checks two things: there was a single chat request, and it carried
    // two images. Two requests with one image each would give {1, 1} and fail.
    EXPECT_EQ(sentImages, QList<qsizetype>{2});
    EXPECT_TRUE(panel->photos().isEmpty());
    CoachRemotePhoto* sent = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The photo widget is named after the message id from the service, so it can appear only
        // once the reply is in. Waiting for the Loaded state also means that the media request
        // below has been recorded and may be indexed.
        sent = panel->findChild<CoachRemotePhoto*>(QStringLiteral("coach-photo-m1"));
        return sent && sent->state() == CoachRemotePhoto::State::Loaded;
    }, 20000));
    // The sent photo is not public: its fetch must carry the signed-in user's token.
    EXPECT_EQ(service.requests(QStringLiteral("/api/coach-media.php?message_id=m1"))[0].header("Authorization"),
              "Bearer access-1");
    shot(QStringLiteral("coach-photo-2-sent"));

    // Taken before the click, since the image sheet is a route of its own, unlike the chat card.
    // Opening it adds one and popping it must bring the count back.
    const qsizetype routes = navigator.routes().size();
    QWidget* thumbnail = sent->findChild<QWidget*>(QStringLiteral("coach-sent-photo-thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator.routes().size() == routes + 1; }));
    shot(QStringLiteral("coach-photo-3-sheet"));
    navigator.maybePop();
    EXPECT_TRUE(waitUntil([&] { return navigator.routes().size() == routes; }));

    // The answer's menu: a heart; then its report.
    auto sheetButton = [&](const QString& key) {
        QAbstractButton* found = nullptr;
        // The panel has no sheet until a menu has opened, so the sheet is asked for again on each
        // poll. When the button does not turn up the result is null, and callers assert on that.
        waitUntil([&] {
            found = panel->panelSheet() ? panel->panelSheet()->findChild<QAbstractButton*>(key) : nullptr;
            return found != nullptr;
        });
        return found;
    };
    (void)panel->messageMenu(panel->messages()[1]);
    QAbstractButton* heart = sheetButton(QStringLiteral("coach-react-heart"));
    ASSERT_NE(heart, nullptr);
    shot(QStringLiteral("coach-photo-4-menu"));
    heart->click();
    ASSERT_TRUE(waitUntil([&] {
        // The row is looked up again on every poll, as it may be rebuilt when the reaction is
        // stored. Index 1 is the answer, after the question at index 0.
        QWidget* row = panel->row(panel->rowKeys().value(1));
        return row && row->findChild<QWidget*>(QStringLiteral("coach-reaction-heart"));
    }, 20000));
    EXPECT_TRUE(actions.contains(QStringLiteral("react_message")));
    shot(QStringLiteral("coach-photo-5-heart"));
    (void)panel->reportAnswer(panel->messages()[1]);
    QAbstractButton* reason = sheetButton(QStringLiteral("coach-menu-misinformation"));
    ASSERT_NE(reason, nullptr);
    reason->click();
    // The click returns before the request has reached the service, so the recorded actions are
    // polled instead of checked at once.
    ASSERT_TRUE(waitUntil([&] { return actions.contains(QStringLiteral("report_answer")); }, 20000));
    shot(QStringLiteral("coach-photo-6-reported"));
}

}  // namespace
}  // namespace notes

namespace notes {
namespace {

// Signed in: an answer's timer card "タイマーをスタート" starts the study timer through the
// study room and then says "反映済み".
TEST_F(CoachJourney, SignedInATimerCardStartsTheStudyTimer) {
    // The study timer is one instance shared by the whole process, so it is reset before the test
    // and again at its end; a timer left running would otherwise carry over into other tests.
    NotesStudy::instance()->resetForTesting();
    NotesAccount::setToken(QStringLiteral("access-1"));
    boost::json::object reply{{"refresh_token", "refresh-1"},
                              {"profile",
                               {{"public_id", "u1"},
                                {"display_name", "学習者"},
                                {"handle", "u1_handle"},
                                {"profile_complete", true}}}};
    testing_support::waitFor(NotesAccount::remember(reply));
    // The study room keeps the session it started.
    QStringList roomActions;
    // The fake room's whole state: empty until a session has been started, then the id that the
    // client chose for it.
    std::optional<std::string> session;
    service.route(QStringLiteral("/api/studyroom.php"), [&](const testing_support::HttpRequestRecord& request) {
        const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
        const std::string action(body.at("action").as_string());
        roomActions << QString::fromStdString(action);
        // Category 1 here is the one that the timer card names in its category_id.
        if (action == "bootstrap")
            return HttpResponse::json(200, R"({"ok":true,"categories":[{"id":1,"name":"数学"}],"materials":[]})");
        // The id is stored first and the code then falls through to the shared reply below, so the
        // answer to start_session already shows the running timer.
        if (action == "start_session")
            session = std::string(body.at("client_id").as_string());
        if (action == "timer_snapshot" || action == "start_session") {
            // Both the flag and the revision follow from the stored session. Before the start a
            // snapshot gives inactive and r1; afterwards it gives active and r2, with the client's
            // own id and a target of 25 * 60 = 1500 seconds, which matches the card's 25 minutes.
            boost::json::object timer{{"timer_active", session.has_value()}, {"revision", session ? "r2" : "r1"}};
            if (session) {
                timer["session_id"] = *session;
                timer["mode"] = "timer";
                timer["timer_target_seconds"] = 25 * 60;
                timer["elapsed_ms"] = 0;
                timer["running"] = true;
                timer["category"] = "数学";
            }
            return HttpResponse::json(200, QByteArray::fromStdString(boost::json::serialize(
                                                boost::json::object{{"ok", true}, {"timer", timer}})));
        }
        return HttpResponse::json(200, R"({"ok":true})");
    });
    // A fixed reply, so the chat opens with this history and no question has to be sent. The times
    // are in UTC: 15:30 is 00:30 of the next day at UTC+9, which is the study_day given.
    service.route(QStringLiteral("/api/ai-coach.php"), HttpResponse::json(200, R"({"study_day":"2025-01-05","messages":[
        {"id":"q1","role":"user","content":"数学の演習をしたい","created_at":"2025-01-04T15:30:00Z"},
        {"id":"a1","role":"assistant","content":"25分の演習から始めましょう。","created_at":"2025-01-04T15:30:01Z",
         "actions":[{"type":"timer","title":"数学の演習","category_id":1,"category":"数学","minutes":25}]}]})"));

    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().chromeKeys().value(QStringLiteral("sagebloom")) != nullptr; }));
    NotesCoachPanel* panel = openCoach(editor);
    ASSERT_NE(panel, nullptr);
    CoachActionCards* cards = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The cards are named after the answer's id, a1. They may exist before their buttons do,
        // so the wait asks for the first button too.
        cards = panel->findChild<CoachActionCards*>(QStringLiteral("coach-actions-a1"));
        return cards && cards->button(0);
    }, 20000));
    EXPECT_EQ(cards->button(0)->text(), QStringLiteral("タイマーをスタート"));
    shot(QStringLiteral("coach-timer-1-card"));
    cards->button(0)->click();
    // The label changes only after the start has gone through the study room, so it is polled, and
    // the button is fetched anew each time.
    ASSERT_TRUE(waitUntil([&] { return cards->button(0)->text() == CoachActionCards::kApplied; }, 30000));
    EXPECT_TRUE(roomActions.contains(QStringLiteral("start_session")));
    EXPECT_TRUE(NotesStudy::instance()->hasUnfinishedTimer());
    shot(QStringLiteral("coach-timer-2-applied"));
    // The routes are closed here, ahead of TearDown, so that the chat is gone before the shared
    // timer is reset. The wait then lets requests and polling still under way come to an end, as a
    // late reply could otherwise fill the state again after the reset.
    closeRoutes();
    waitUntil([] { return !NotesStudy::instance()->busy() && !NotesStudy::instance()->polling(); }, 30000);
    NotesStudy::instance()->resetForTesting();
}

}  // namespace
}  // namespace notes
