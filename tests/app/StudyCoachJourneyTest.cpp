// The study coach from the editor, signed in, at 1280 x 800 with the pointer scripted:
// a pen stroke beside the welcome page's highlighter line, the select tool, a pen lasso
// round both strokes, "選択範囲をSagebloomに質問", "段階ヒント" from the mode picker, the
// consent agreed, three hints, "解答を表示する", "確認問題の作成" with 3問 "基礎" from their
// menus, one question checked, marked "要復習" and retried, the quiz added to the page as a
// sticky note; then the notebook's pages asked again, where the thread and its marks are
// kept. With QV_JOURNEY_SHOTS naming a folder, the steps leave pictures of the window there.

#include "EditorJourney.h"

#include "account/ServiceJson.h"
#include "coach/AiSharingPermission.h"
#include "coach/CoachQuestionModePicker.h"
#include "coach/CoachQuiz.h"
#include "coach/StudyCoachPanel.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "editor/LassoActionBar.h"
#include "editor/PageCanvas.h"
#include "model/FormatError.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"
#include "model/WelcomeNotebook.h"
#include "workspace/EditorWorkspace.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing_support::HttpResponse;
using testing_support::waitUntil;
using Kind = series::testing::PointerScript::Kind;

// Walks one long path through the coach, from a lassoed selection to a sticky note saved in the
// store and a reopened thread, with scripted routes answering for the service. The coach route
// picks its canned answer by the wording of the prompt, and this function wraps that answer as the
// service's JSON. The fixture's helpers wait for a widget to come to rest before clicking it,
// because each step builds on the state left by the one before. Progress is measured by the
// panel's message count: three hints, one answer and one quiz make five.
QByteArray reply(const std::string& content) {
    // The content is itself JSON text, stored here as a plain string. Serialising escapes it once
    // more, so a reader has to parse the envelope first and the content after it.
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
        // The test must begin signed in, so the set-up waits here until the profile and the
        // refresh token have been taken in.
        testing_support::waitFor(NotesAccount::remember(profile));
        // No consent on record yet: the dialog asks, and the answer is stored.
        service.route(QStringLiteral("/api/settings.php"), HttpResponse::json(200, R"j({"preferences":{"ai_sharing_consent_notes_v1":""},"ok":true})j"));
        service.route(QStringLiteral("/api/ai-coach.php"), [this](const testing_support::HttpRequestRecord& request) {
            // The prompt is recorded before an answer is chosen, so the test can later check what
            // was asked. body.at and as_string throw if the request has no message text.
            const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
            const std::string prompt(body.at("message").as_string());
            prompts << QString::fromStdString(prompt);
            // The quiz wording is tested first, then the hint wording, and whatever is left gets
            // the full answer. A prompt with "短い確認問題を3問。" matches here and receives three
            // questions. The raw strings use the delimiter j because the JSON contains a closing
            // bracket followed by a quote, which would end a plain raw string.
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
        // The pages are closed first, before the base fixture takes down what it set up for them.
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }
    // The welcome notebook's editor over a catalogue in the test's folder, where it saves.
    EditorScreenState* openSavingEditor() {
        LocalStoreOptions options;
        // The path is captured by value, so the store has its own copy whenever it asks for the
        // folder.
        options.supportFolder = [path = support.path()] { return path; };
        library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
        const NotebookPtr note = welcomeNotebook();
        // Saved before the editor opens, so the notebook is already in the catalogue when later
        // edits are written and the test reads it back by its id.
        testing_support::waitFor(library->save(note));
        auto* route = new series::SeriesPageRoute([this, note](series::SeriesRoute&) -> QWidget* {
            return new EditorWorkspace(note, library, 0);
        });
        // With no transition there is no slide to wait out before the workspace is looked up.
        route->settings().transitionMs = 0;
        (void)navigator.push(route);
        EditorScreenState* editor = nullptr;
        // The workspace and its pane are looked up afresh on each poll, as the pane may appear
        // only after the route is pushed. The result stays null if it does not come in time, which
        // the caller checks.
        waitUntil([&] {
            auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
            editor = workspace ? qobject_cast<EditorScreenState*>(workspace->pane(QStringLiteral("note-0"))) : nullptr;
            return editor != nullptr;
        });
        return editor;
    }
    // The panel counts as ready once it is visible, idle and has the image of what is being asked
    // about. It is searched for under the navigator because it opens apart from the editor's own
    // call.
    StudyCoachPanel* waitForPanel() {
        StudyCoachPanel* panel = nullptr;
        waitUntil([&] {
            panel = navigator.findChild<StudyCoachPanel*>();
            return panel && panel->isVisible() && !panel->busy() && panel->image();
        }, 20000);
        return panel;
    }
    // A visible widget of that name under `in`, or null.
    template <typename T = QWidget>
    static T* named(QWidget* in, const QString& name) {
        // Several widgets can share a name, such as the check button that each quiz question has,
        // and some of them may be hidden. The first visible one is taken.
        for (T* widget : in->findChildren<T*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // Waits until a widget is scrolled into view, enabled, standing still (a sheet may still
    // slide in) and not covered (the panel's frosted header lies over the list's top).
    void standStill(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QScrollArea* scroll = nullptr;
        // Finds the nearest scroll area whose content holds the widget. An area that merely
        // surrounds it, without having it in the scrolled content, cannot bring it into view and
        // is passed over.
        for (QWidget* up = widget->parentWidget(); up && !scroll; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
                scroll = area;
        // No real centre is expected here, so the first poll does not count as still. The widget
        // has to be at the same place in two polls at least 30 ms apart.
        QPoint last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            QTest::qWait(30);
            // The margin of 120 pixels above and below keeps the widget away from the edges of the
            // view, where the panel's header would cover it.
            if (scroll)
                scroll->ensureWidgetVisible(widget, 0, 120);
            const QPoint now = widget->mapTo(&navigator, widget->rect().center());
            const bool still = now == last;
            last = now;
            // childAt answers the deepest child at that point, so a label inside a button is as
            // good as the button itself. Any other widget there means that something lies on top
            // and would take the click.
            QWidget* hit = navigator.childAt(now);
            return still && widget->isVisible() && widget->isEnabled() && hit &&
                   (hit == widget || widget->isAncestorOf(hit));
        }, 20000)) << widget->objectName().toStdString();
    }
    // A click of the mouse at the middle of a widget, delivered through the window.
    void click(QWidget* widget) {
        standStill(widget);
        pointer.wait(400);
        // The centre is worked out only now, because standStill may have scrolled the widget to a
        // new place.
        pointer.tap(Kind::Mouse, QPointF(widget->mapTo(&navigator, widget->rect().center())));
        testing_support::drainPostedEvents();
    }
    void clickNamed(QWidget* in, const QString& name) {
        QWidget* widget = nullptr;
        // The lookup is repeated inside the wait and leaves its result in widget, so a control
        // that is created late is still found.
        ASSERT_TRUE(waitUntil([&] { return (widget = named(in, name)) != nullptr; }, 20000)) << name.toStdString();
        click(widget);
    }
    // Opens a field's menu with a click, leaves a picture of it and clicks the row of that
    // name in it; returns once the menu has left the screen.
    void choose(QWidget* field, const QString& row, const QString& picture) {
        click(field);
        QWidget* option = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (option = named(&navigator, row)) != nullptr; }, 20000)) << row.toStdString();
        shot(picture);
        click(option);
        // A menu still on screen could take the next click, and the next menu may use the same row
        // names.
        ASSERT_TRUE(waitUntil([&] { return named(&navigator, row) == nullptr; }, 20000)) << "the menu closes";
    }

    // Waits for the exact number of messages and for the request to end, since a message may be
    // listed while the panel is still busy. On a time-out the text gives both counts and the
    // panel's own error.
    static void settle(StudyCoachPanel* panel, int messages) {
        ASSERT_TRUE(waitUntil([&] { return panel->messages().size() == messages && !panel->busy(); }, 30000))
            << messages << " messages; " << panel->messages().size() << " shown, busy " << panel->busy() << ", "
            << panel->error().value_or(QString()).toStdString();
        testing_support::drainPostedEvents();
    }

    QStringList prompts;
    std::shared_ptr<Library> library;
    // The pointer keeps the address of the navigator, which comes from the base fixture and is
    // therefore built before this member.
    series::testing::PointerScript pointer{&navigator, series::testing::PointerScript::Route::Window};
};

TEST_F(StudyCoachJourney, ALassoedQuestionRunsThroughHintsAnswerQuizAndASticky) {
    EditorScreenState* editor = openSavingEditor();
    ASSERT_NE(editor, nullptr);
    const NotePagePtr page = editor->page();
    ASSERT_EQ(page->ink.size(), 1) << "the highlighter line";
    PageCanvas* canvas = editor->canvas();
    ASSERT_NE(canvas, nullptr);
    QTest::qWait(600);
    // Turns page units into canvas coordinates: scale, shift by the page's corner, then apply the
    // view's transform. With a scale of 0.5 and a corner at (10, 20), the point (560, 232) becomes
    // (290, 136) before the view transform. The layout is read on each call, so a change of layout
    // between strokes is followed.
    const auto onCanvas = [canvas](QPointF at) {
        const CanvasLayout& layout = canvas->layout();
        return canvas->viewTransform().map(layout.pageBox.topLeft() + at * layout.pageScale);
    };
    // A stroke with the pen right of the highlighter line, then a pen lasso round both.
    series::testing::PointerScript pen(canvas);
    pen.wait(500);
    // Draws one pen stroke through the points, which must not be empty. Each segment is split into
    // eight moves 8 ms apart; between (560, 232) and (600, 212) the fourth move lands on (580,
    // 222).
    const auto trace = [&](const QList<QPointF>& points) {
        pen.penDown(onCanvas(points.first()));
        for (qsizetype i = 1; i < points.size(); ++i)
            for (int k = 1; k <= 8; ++k) {
                pen.wait(8);
                pen.penMove(onCanvas(points[i - 1] + (points[i] - points[i - 1]) * (k / 8.0)));
            }
        pen.wait(8);
        pen.penUp(onCanvas(points.last()));
        pen.wait(300);
        testing_support::drainPostedEvents();
    };
    // A zigzag on the page's empty part. It becomes the ink at index 1, after the highlighter line
    // at index 0, and the selection below is checked by these indices.
    trace({{560, 232}, {600, 212}, {640, 232}, {680, 212}});
    ASSERT_EQ(page->ink.size(), 2);
    clickNamed(editor, QStringLiteral("select-tool"));
    ASSERT_EQ(editor->tools().tool(), Tool::select);
    // The loop ends where it began and spans y from 196 to 250, so the stroke drawn between 212
    // and 232 lies well inside. It must follow the change of tool, or the pen would draw a third
    // stroke.
    trace({{40, 198}, {720, 196}, {722, 248}, {40, 250}, {40, 198}});
    EXPECT_EQ(editor->selection().selectedInks(), (QSet<int>{0, 1}));
    ASSERT_TRUE(waitUntil([&] { return editor->chromeState().lassoBar() && editor->chromeState().lassoBar()->isVisible(); }));
    // The coach has to be the first label, because the button is then fetched by its position, 0.
    // value(0) gives a default for an empty list instead of failing on the access.
    ASSERT_EQ(editor->chromeState().lassoBar()->shownLabels().value(0), LassoActionBar::kCoach);
    shot(QStringLiteral("study-01-lasso"));
    QWidget* coach = editor->chromeState().lassoBar()->findChild<QWidget*>(QStringLiteral("lasso-bar-button-0"));
    ASSERT_NE(coach, nullptr);
    // The named widget is a wrapper, and the button that takes the click and carries the
    // accessible name is a child of it.
    auto* coachButton = coach->findChild<QAbstractButton*>();
    ASSERT_NE(coachButton, nullptr);
    EXPECT_EQ(coachButton->accessibleName(), QStringLiteral("選択範囲をSagebloomに質問"));
    click(coachButton);
    StudyCoachPanel* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->messages().isEmpty());
    EXPECT_TRUE(panel->current().source.label.endsWith(QStringLiteral("1ページの選択範囲")));
    EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("囲って質問する"));
    shot(QStringLiteral("study-02-panel"));

    // "段階ヒント" from the mode picker's menu; the first hint after the consent dialog.
    choose(panel->picker()->box(), QStringLiteral("coach-mode-hint"), QStringLiteral("study-03-modes"));
    ASSERT_TRUE(waitUntil([&] { return panel->mode() == QLatin1String("hint"); }));
    EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("ヒント 1/3"));
    click(panel->sendButton());
    QAbstractButton* agree = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        agree = navigator.findChild<QAbstractButton*>(QStringLiteral("ai-sharing-confirm"));
        return agree && agree->isVisible();
    }, 20000));
    standStill(agree);
    shot(QStringLiteral("study-04-consent"));
    click(agree);
    // The hint arrives without a second press of the send button: agreeing lets the request that
    // was held back go on.
    settle(panel, 1);
    // The button names the hint it will ask for next, so it reads 2/3 while one message is shown,
    // and after the press two are shown.
    for (int n = 2; n <= 3; ++n) {
        EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("ヒント %1/3").arg(n));
        click(panel->sendButton());
        settle(panel, n);
    }
    // Three hints are the limit. From here the reveal button leads on to the answer.
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    shot(QStringLiteral("study-05-hints"));
    click(panel->revealButton());
    settle(panel, 4);
    EXPECT_EQ(servicejson::textMember(panel->messages()[3], "mode"), QStringLiteral("answer"));
    // The answer is the fourth message but not a fourth hint, so its step is 0.
    EXPECT_EQ(panel->messages()[3].at("hintStep").to_number<int>(), 0);

    // "確認問題の作成" with 3問 and "基礎" from their menus; one question marked for review and
    // tried again.
    choose(panel->picker()->box(), QStringLiteral("coach-mode-quiz"), QStringLiteral("study-06-quiz-mode"));
    ASSERT_TRUE(waitUntil([&] { return panel->mode() == QLatin1String("quiz"); }));
    auto* count = named<series::SeriesSelect>(panel, QStringLiteral("study-coach-count"));
    auto* difficulty = named<series::SeriesSelect>(panel, QStringLiteral("study-coach-difficulty"));
    ASSERT_TRUE(count && difficulty);
    choose(count, QStringLiteral("series-choice-row-2"), QStringLiteral("study-07-count"));
    // Waiting for the closed state matters here, because both selects name their rows in the same
    // way and the next lookup could otherwise find a row of this menu.
    ASSERT_TRUE(waitUntil([&] { return count->shownText() == QStringLiteral("3問") && !count->isOpen(); }));
    choose(difficulty, QStringLiteral("series-choice-row-0"), QStringLiteral("study-08-difficulty"));
    ASSERT_TRUE(waitUntil([&] { return difficulty->shownText() == QStringLiteral("基礎") && !difficulty->isOpen(); }));
    shot(QStringLiteral("study-09-quiz-form"));
    EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("確認問題を作成"));
    click(panel->sendButton());
    settle(panel, 5);
    // The prompt has to carry both choices from the menus, the level and the number of questions.
    EXPECT_TRUE(prompts.last().contains(QStringLiteral("難易度基礎の短い確認問題を3問。")));
    // The quiz is the fifth message, at index 4. Its id is kept to find the same card again after
    // the panel has been closed and reopened.
    const QString quizId = *servicejson::textMember(panel->messages()[4], "id");
    auto* quiz = qobject_cast<CoachQuiz*>(panel->quizCard(quizId));
    ASSERT_NE(quiz, nullptr);
    // The second question's "答え合わせ", then its "要復習".
    ASSERT_EQ(quiz->findChildren<QAbstractButton*>(QStringLiteral("coach-quiz-check")).size(), 3);
    QWidget* second = quiz->findChild<QWidget*>(QStringLiteral("coach-quiz-question-1"));
    ASSERT_NE(second, nullptr);
    clickNamed(second, QStringLiteral("coach-quiz-check"));
    ASSERT_TRUE(waitUntil([&] { return quiz->revealed().contains(1); }));
    shot(QStringLiteral("study-10-quiz-checked"));
    // The question is looked up again, since the quiz may rebuild its rows when an answer is
    // revealed and the earlier pointer would then be stale.
    second = quiz->findChild<QWidget*>(QStringLiteral("coach-quiz-question-1"));
    clickNamed(second, QStringLiteral("coach-quiz-review"));
    // Questions are numbered from 0, so the second one is 1. The retry below must list this one
    // alone out of the three.
    ASSERT_TRUE(waitUntil([&] { return quiz->wrong() == QList<int>{1}; }));
    clickNamed(quiz, QStringLiteral("coach-quiz-replay"));
    ASSERT_TRUE(waitUntil([&] { return quiz->retryWrong(); }));
    EXPECT_EQ(quiz->listed(), QList<int>{1});
    shot(QStringLiteral("study-11-quiz-retry"));

    // The quiz goes onto the page as a sticky note.
    QWidget* card = panel->messageCard(quizId);
    ASSERT_NE(card, nullptr);
    clickNamed(card, QStringLiteral("study-coach-add"));
    QAbstractButton* add = nullptr;
    // The add button shows that the sheet is open. The sticky form is chosen before it is pressed,
    // as the press pastes with the choice then in force.
    ASSERT_TRUE(waitUntil([&] {
        add = navigator.findChild<QAbstractButton*>(QStringLiteral("coach-paste-add"));
        return add && add->isVisible();
    }, 20000));
    clickNamed(&navigator, QStringLiteral("coach-paste-sticky"));
    standStill(add);
    shot(QStringLiteral("study-12-paste-sheet"));
    click(add);
    ASSERT_TRUE(waitUntil([&] {
        // The sticky note is recognised by its reference line. The panel must also be idle, so
        // that the paste has finished before the panel is closed.
        for (const NoteTextPtr& object : editor->page()->texts)
            if (object->isStickyNote() && object->text.contains(QStringLiteral("参照：")))
                return !panel->busy();
        return false;
    }, 20000)) << panel->error().value_or(QString()).toStdString();
    EXPECT_EQ(panel->error(), std::nullopt);
    panel->requestClose();
    ASSERT_TRUE(waitUntil([&] { return !navigator.findChild<StudyCoachPanel*>(); }, 20000));
    // Read back from the store and not from the editor's page, so the check fails if the note
    // exists only in memory.
    const NotebookPtr stored = testing_support::waitFor(library->store().readNotebookModel(editor->note()->id()));
    // Counting the matches, instead of stopping at the first, also catches a note that was pasted
    // twice. The blank line in the search text means that the references stand apart from the
    // quiz.
    int stickies = 0;
    for (const NoteTextPtr& object : stored->pages[0]->texts)
        stickies += object->isStickyNote() && object->text.contains(QStringLiteral("\n\n参照：")) ? 1 : 0;
    EXPECT_EQ(stickies, 1) << "saved with the notebook";
    shot(QStringLiteral("study-13-sticky"));

    // The notebook's pages asked again: the thread and its marks are kept, answers hidden.
    (void)editor->studyWithCoach(false);
    StudyCoachPanel* again = waitForPanel();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->messages().size(), 5);
    // The card is found by the id from before the panel was closed, so the message has kept its id
    // in the stored thread.
    auto* kept = qobject_cast<CoachQuiz*>(again->quizCard(quizId));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->wrong(), QList<int>{1});
    EXPECT_TRUE(kept->revealed().isEmpty());
    shot(QStringLiteral("study-14-reopened"));
}

}  // namespace
}  // namespace notes
