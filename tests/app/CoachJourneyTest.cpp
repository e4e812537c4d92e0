// The coach chat from the editor, signed out: the welcome notebook, "Sagebloom" (the
// floating coach card), a suggestion, "送信", the consent dialog, a typeset answer; the
// card closed by its close button and opened again shows both messages and asks no more. Signed in, "以前の会話" adds an older page. With
// QV_JOURNEY_SHOTS naming a folder, the steps leave pictures of the window there.

#include "EditorJourney.h"

#include "coach/AiSharingPermission.h"
#include "coach/CoachAnswerText.h"
#include "coach/DmComposer.h"
#include "coach/NotesCoachPanel.h"
#include "workspace/FloatingNotesCards.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing_support::HttpResponse;
using testing_support::waitUntil;

class CoachJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        service.route(QStringLiteral("/api/notes-guest-coach.php"),
                      HttpResponse::json(200, R"j({"content":"## 考え方\nまず \\(x^2 = 4\\) を整理します。\n\\[x=\\pm\\sqrt{4}=\\pm 2\\]"})j"));
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }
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
    // Taps the chat's close button "Sagebloomを閉じる".
    static void closeCoach(NotesCoachPanel* panel) {
        QWidget* close = panel->findChild<QWidget*>(QStringLiteral("coach-close"));
        ASSERT_NE(close, nullptr);
        series::testing::PointerScript script(close, series::testing::PointerScript::Route::Window);
        script.tap(series::testing::PointerScript::Kind::Mouse, QPointF(close->rect().center()));
    }
};

TEST_F(CoachJourney, AGuestAsksAndFindsTheChatAgain) {
    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->chromeKeys.value(QStringLiteral("sagebloom")) != nullptr; }));
    NotesCoachPanel* panel = openCoach(editor);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->guest());
    EXPECT_TRUE(panel->welcomeShown());
    shot(QStringLiteral("coach-1-welcome"));

    panel->suggest(QStringLiteral("問題の考え方を教えて"));
    static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("send")))->click();
    // The consent dialog; agreeing sends the question.
    QAbstractButton* agree = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        agree = navigator.findChild<QAbstractButton*>(QStringLiteral("ai-sharing-confirm"));
        return agree && agree->isVisible();
    }, 20000));
    shot(QStringLiteral("coach-2-consent"));
    agree->click();
    ASSERT_TRUE(waitUntil([&] { return panel->messages().size() == 2 && !panel->sending(); }, 30000));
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
    EXPECT_EQ(navigator.routes().size(), routes) << "the editor stays";
    testing_support::drainPostedEvents();
    NotesCoachPanel* again = openCoach(editor);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(waitUntil([&] { return again->messages().size() == 2; }, 20000));
    again->composer()->setText(QStringLiteral("もう少し詳しく"));
    static_cast<QAbstractButton*>(again->composer()->button(QStringLiteral("send")))->click();
    ASSERT_TRUE(waitUntil([&] { return again->messages().size() == 4 && !again->sending(); }, 30000));
    shot(QStringLiteral("coach-4-reopened"));
}

}  // namespace
}  // namespace notes
