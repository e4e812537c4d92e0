// The coach chat from the editor, signed out: the welcome notebook, "Sagebloom", a
// suggestion, "送信", the consent dialog, a typeset answer; the chat opened again shows
// both messages and asks no more. Signed in, "以前の会話" adds an older page. With
// QV_JOURNEY_SHOTS naming a folder, the steps leave pictures of the window there.

#include "AppFixture.h"

#include "account/NotesAccount.h"
#include "app/EditorOpening.h"
#include "app/EditorServices.h"
#include "coach/AiSharingPermission.h"
#include "coach/CoachAnswerText.h"
#include "coach/DmComposer.h"
#include "coach/NotesCoachPanel.h"
#include "design/GlassButton.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "model/WelcomeNotebook.h"
#include "support/FakeSecureStorage.h"
#include "workspace/EditorWorkspace.h"

#include <QAbstractButton>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing::AppFixture;
using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;
using testing_support::waitUntil;

class CoachJourney : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        NotesAccount::resetForTesting();
        installEditorPanes();
        installEditorServices();
        service.route(QStringLiteral("/api/notes-guest-coach.php"),
                      HttpResponse::json(200, R"j({"content":"## 考え方\nまず \\(x^2 = 4\\) を整理します。\n\\[x=\\pm\\sqrt{4}=\\pm 2\\]"})j"));
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
        navigator.resize(1280, 800);
        home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        home->settings().transitionMs = 0;
        navigator.push(home);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    }
    void TearDown() override {
        for (int i = 0; i < 4 && navigator.routes().size() > 1; ++i)
            navigator.maybePop();
        testing_support::drainPostedEvents();
        EditorWorkspace::setPaneFactory({});
        NotesAccount::resetForTesting();
        AppFixture::TearDown();
    }
    void shot(const QString& name) {
        if (shots.isEmpty())
            return;
        testing_support::drainPostedEvents();
        navigator.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    EditorScreenState* openWelcome() {
        (void)openNotebookEditor(home->content(), welcomeNotebook());
        auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
        return workspace ? qobject_cast<EditorScreenState*>(workspace->pane(QStringLiteral("note-0"))) : nullptr;
    }
    NotesCoachPanel* openCoach(EditorScreenState* editor) {
        QWidget* button = editor->chromeKeys.value(QStringLiteral("sagebloom"));
        if (!button)
            return nullptr;
        const int before = int(navigator.routes().size());
        auto* glass = qobject_cast<GlassButton*>(button);
        if (!glass || !glass->options().onPressed)
            return nullptr;
        glass->options().onPressed();
        NotesCoachPanel* panel = nullptr;
        waitUntil([&] {
            panel = navigator.findChild<NotesCoachPanel*>();
            return panel && int(navigator.routes().size()) > before && panel->isVisible() && !panel->loading() &&
                   panel->status();
        }, 20000);
        return panel;
    }

    series::SeriesNavigator navigator;
    series::SeriesPageRoute* home = nullptr;
    testing_support::FakeSecureStorage store{platform};
    QString shots;
};

TEST_F(CoachJourney, AGuestAsksAndFindsTheChatAgain) {
    EditorScreenState* editor = openWelcome();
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
    navigator.maybePop();
    ASSERT_TRUE(waitUntil([&] { return navigator.findChild<NotesCoachPanel*>() == nullptr ||
                                       !navigator.findChild<NotesCoachPanel*>()->isVisible(); }, 20000));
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
