// The study coach from the editor, signed in: the welcome page's highlighter line and its
// first text lassoed,
// "選択範囲をSagebloomに質問", the consent agreed, "段階ヒント" three times, "解答を表示する",
// "確認問題の作成" with 3問 "基礎", one question marked "要復習" and retried, the quiz
// added to the page as a sticky note; then the notebook's pages asked again, where the
// thread and its marks are kept. With QV_JOURNEY_SHOTS naming a folder, the steps leave
// pictures of the window there.

#include "EditorJourney.h"

#include "account/ServiceJson.h"
#include "coach/AiSharingPermission.h"
#include "coach/CoachQuiz.h"
#include "coach/StudyCoachPanel.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "editor/LassoActionBar.h"
#include "model/FormatError.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"
#include "model/WelcomeNotebook.h"
#include "workspace/EditorWorkspace.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing_support::HttpResponse;
using testing_support::waitUntil;

QByteArray reply(const std::string& content) {
    boost::json::object message{{"role", "assistant"}, {"content", content}};
    return QByteArray::fromStdString(boost::json::serialize(boost::json::object{{"message", message}, {"study_day", "2025-01-05"}}));
}

class StudyCoachJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        NotesAccount::setToken(QStringLiteral("access-1"));
        boost::json::object profile{{"refresh_token", "refresh-1"},
                                    {"profile",
                                     {{"public_id", "u1"},
                                      {"display_name", "学習者"},
                                      {"handle", "u1_handle"},
                                      {"profile_complete", true}}}};
        testing_support::waitFor(NotesAccount::remember(profile));
        // No consent on record yet: the dialog asks, and the answer is stored.
        service.route(QStringLiteral("/api/settings.php"), HttpResponse::json(200, R"j({"preferences":{"ai_sharing_consent_notes_v1":""},"ok":true})j"));
        service.route(QStringLiteral("/api/ai-coach.php"), [this](const testing_support::HttpRequestRecord& request) {
            const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
            const std::string prompt(body.at("message").as_string());
            prompts << QString::fromStdString(prompt);
            if (prompt.find("確認問題を") != std::string::npos)
                return HttpResponse::json(200, reply(R"j({"text":"","citations":["P1"],"questions":[)j"
                                                     R"j({"question":"\\(y=x^2\\) の頂点は？","answer":"\\((0,0)\\)","explanation":"平方完成の形です。"},)j"
                                                     R"j({"question":"\\(x=2\\) のときの \\(y\\) は？","answer":"4","explanation":"\\(2^2=4\\)"},)j"
                                                     R"j({"question":"軸の式は？","answer":"\\(x=0\\)","explanation":"左右対称です。"}]})j"));
            if (prompt.find("のヒントだけ。") != std::string::npos)
                return HttpResponse::json(200, reply(R"j({"text":"まず \\(x^2\\) の係数を見ましょう。","citations":["P1"],"questions":[]})j"));
            return HttpResponse::json(200, reply(R"j({"text":"頂点は \\((0,0)\\) です。\n\\[y=x^2\\]","citations":["P1"],"questions":[]})j"));
        });
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }
    // The welcome notebook's editor over a catalogue in the test's folder, where it saves.
    EditorScreenState* openSavingEditor() {
        LocalStoreOptions options;
        options.supportFolder = [path = support.path()] { return path; };
        library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
        const NotebookPtr note = welcomeNotebook();
        testing_support::waitFor(library->save(note));
        auto* route = new series::SeriesPageRoute([this, note](series::SeriesRoute&) -> QWidget* {
            return new EditorWorkspace(note, library, 0);
        });
        route->settings().transitionMs = 0;
        (void)navigator.push(route);
        EditorScreenState* editor = nullptr;
        waitUntil([&] {
            auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
            editor = workspace ? qobject_cast<EditorScreenState*>(workspace->pane(QStringLiteral("note-0"))) : nullptr;
            return editor != nullptr;
        });
        return editor;
    }
    StudyCoachPanel* waitForPanel() {
        StudyCoachPanel* panel = nullptr;
        waitUntil([&] {
            panel = navigator.findChild<StudyCoachPanel*>();
            return panel && panel->isVisible() && !panel->busy() && panel->image();
        }, 20000);
        return panel;
    }
    static void press(QWidget* in, const char* name) {
        auto* button = in->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isEnabled()) << name;
        button->click();
    }
    static void settle(StudyCoachPanel* panel, int messages) {
        ASSERT_TRUE(waitUntil([&] { return panel->messages().size() == messages && !panel->busy(); }, 30000))
            << messages << " messages";
        testing_support::drainPostedEvents();
    }

    QStringList prompts;
    std::shared_ptr<Library> library;
};

TEST_F(StudyCoachJourney, ALassoedQuestionRunsThroughHintsAnswerQuizAndASticky) {
    EditorScreenState* editor = openSavingEditor();
    ASSERT_NE(editor, nullptr);
    const NotePagePtr page = editor->page();
    ASSERT_FALSE(page->ink.isEmpty());
    ASSERT_FALSE(page->texts.isEmpty());
    editor->setState([&] {
        editor->selection().select({0}, {page->texts[0]});
        editor->selection().setSelectionRect(editor->selection().selectedBounds());
    });
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().lassoBar() && editor->chromeState().lassoBar()->isVisible(); }));
    ASSERT_EQ(editor->chromeState().lassoBar()->shownLabels().value(0), LassoActionBar::kCoach);
    shot(QStringLiteral("study-1-lasso"));
    QWidget* coach = editor->chromeState().lassoBar()->findChild<QWidget*>(QStringLiteral("lasso-bar-button-0"));
    ASSERT_NE(coach, nullptr);
    auto* coachButton = coach->findChild<QAbstractButton*>();
    ASSERT_NE(coachButton, nullptr);
    EXPECT_EQ(coachButton->accessibleName(), QStringLiteral("選択範囲をSagebloomに質問"));
    coachButton->click();
    StudyCoachPanel* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->messages().isEmpty());
    EXPECT_TRUE(panel->current().source.label.endsWith(QStringLiteral("1ページの選択範囲")));
    shot(QStringLiteral("study-2-panel"));

    // Hints, the first after the consent dialog.
    panel->setMode(QStringLiteral("hint"));
    panel->sendButton()->click();
    QAbstractButton* agree = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        agree = navigator.findChild<QAbstractButton*>(QStringLiteral("ai-sharing-confirm"));
        return agree && agree->isVisible();
    }, 20000));
    shot(QStringLiteral("study-3-consent"));
    agree->click();
    settle(panel, 1);
    for (int n = 2; n <= 3; ++n) {
        EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("ヒント %1/3").arg(n));
        panel->sendButton()->click();
        settle(panel, n);
    }
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    shot(QStringLiteral("study-4-hints"));
    press(panel, "study-coach-reveal");
    settle(panel, 4);
    EXPECT_EQ(servicejson::textMember(panel->messages()[3], "mode"), QStringLiteral("answer"));

    // A quiz of three basic questions; one marked for review and tried again.
    panel->setMode(QStringLiteral("quiz"));
    panel->setQuestionCount(3);
    panel->setDifficulty(QStringLiteral("基礎"));
    panel->sendButton()->click();
    settle(panel, 5);
    EXPECT_TRUE(prompts.last().contains(QStringLiteral("難易度基礎の短い確認問題を3問。")));
    EXPECT_EQ(panel->findChild<series::SeriesSelect*>(QStringLiteral("study-coach-difficulty"))->shownText(), QStringLiteral("基礎"));
    const QString quizId = *servicejson::textMember(panel->messages()[4], "id");
    auto* quiz = qobject_cast<CoachQuiz*>(panel->quizCard(quizId));
    ASSERT_NE(quiz, nullptr);
    // The second question's "答え合わせ", then its "要復習".
    auto checks = quiz->findChildren<QAbstractButton*>(QStringLiteral("coach-quiz-check"));
    ASSERT_EQ(checks.size(), 3);
    QWidget* second = quiz->findChild<QWidget*>(QStringLiteral("coach-quiz-question-1"));
    ASSERT_NE(second, nullptr);
    press(second, "coach-quiz-check");
    ASSERT_TRUE(waitUntil([&] { return quiz->revealed().contains(1); }));
    second = quiz->findChild<QWidget*>(QStringLiteral("coach-quiz-question-1"));
    press(second, "coach-quiz-review");
    ASSERT_TRUE(waitUntil([&] { return quiz->wrong() == QList<int>{1}; }));
    press(quiz, "coach-quiz-replay");
    ASSERT_TRUE(waitUntil([&] { return quiz->retryWrong(); }));
    EXPECT_EQ(quiz->listed(), QList<int>{1});
    shot(QStringLiteral("study-5-quiz-retry"));

    // The quiz goes onto the page as a sticky note.
    QWidget* card = panel->messageCard(quizId);
    ASSERT_NE(card, nullptr);
    press(card, "study-coach-add");
    QAbstractButton* add = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        add = navigator.findChild<QAbstractButton*>(QStringLiteral("coach-paste-add"));
        return add && add->isVisible();
    }, 20000));
    shot(QStringLiteral("study-6-paste-sheet"));
    add->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const NoteTextPtr& object : editor->page()->texts)
            if (object->isStickyNote() && object->text.contains(QStringLiteral("参照：")))
                return !panel->busy();
        return false;
    }, 20000)) << panel->error().value_or(QString()).toStdString();
    EXPECT_EQ(panel->error(), std::nullopt);
    panel->requestClose();
    ASSERT_TRUE(waitUntil([&] { return !navigator.findChild<StudyCoachPanel*>(); }, 20000));
    const NotebookPtr stored = testing_support::waitFor(library->store().readNotebookModel(editor->note()->id()));
    int stickies = 0;
    for (const NoteTextPtr& object : stored->pages[0]->texts)
        stickies += object->isStickyNote() && object->text.contains(QStringLiteral("\n\n参照：")) ? 1 : 0;
    EXPECT_EQ(stickies, 1) << "saved with the notebook";
    shot(QStringLiteral("study-7-sticky"));

    // The notebook's pages asked again: the thread and its marks are kept, answers hidden.
    (void)editor->studyWithCoach(false);
    StudyCoachPanel* again = waitForPanel();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->messages().size(), 5);
    auto* kept = qobject_cast<CoachQuiz*>(again->quizCard(quizId));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->wrong(), QList<int>{1});
    EXPECT_TRUE(kept->revealed().isEmpty());
    shot(QStringLiteral("study-8-reopened"));
}

}  // namespace
}  // namespace notes
