// The study coach's views on their own: the mode picker, the quiz card, the answer and
// paste sheets, the paste text, and the question pages built from a selection.

#include "account/NotesAccount.h"
#include "coach/CoachAnswerText.h"
#include "coach/CoachQuestionModePicker.h"
#include "coach/CoachQuiz.h"
#include "coach/StudyCoachPanel.h"
#include "coach/StudyCoachQuestions.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/GlassDialog.h"
#include "engine/Futures.h"
#include "model/Ink.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <boost/json.hpp>

using namespace notes;

namespace {

// Puts a bare page on a navigator inside a shown window, because the picker's menu and the login
// sheet open as routes and are closed again with pop().
class StudyCoachViews : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        // The route calls this builder when it needs its content. The page pointer is only an
        // observer that lets tests use the widget as a parent.
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            page = new QWidget;
            return page.data();
        });
        // Set before the push so that the page is in place without waiting for an animation.
        route->settings().transitionMs = 0;
        navigator->push(route);
        series::SeriesOverlay::attach(window.get());
        window->show();
        // A fatal failure here makes GoogleTest skip the test body, so tests can rely on a visible
        // window. The events drained afterwards let the pushed route settle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::drainPostedEvents();
    }
    // Deleting the window deletes the navigator and the widgets under it. Events posted during
    // that are handled now, before they can reach the next test.
    void TearDown() override {
        window.reset();
        testing_support::drainPostedEvents();
    }
    // Gives null when no button has that object name.
    static QAbstractButton* button(QWidget* in, const char* name) {
        return in->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Owns the whole widget tree. The navigator is a plain pointer to a child of the window, and
    // page turns null by itself once its widget is deleted.
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> page;
};

// The quiz refers to these by index from 0 to 2, while its headings count from 1.
QList<StudyCoachQuestion> threeQuestions() {
    return {{QStringLiteral("一"), QStringLiteral("1"), QStringLiteral("a")},
            {QStringLiteral("二"), QStringLiteral("2"), QStringLiteral("b")},
            {QStringLiteral("三"), QStringLiteral("3"), QStringLiteral("c")}};
}

}  // namespace

TEST_F(StudyCoachViews, ThePickerNamesSixModesAndOpensOneMenuForTwoQuickTaps) {
    QStringList labels;
    for (const CoachQuestionMode& mode : CoachQuestionModePicker::modes())
        labels << mode.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("答えを聞く"), QStringLiteral("段階ヒント"), QStringLiteral("解答の添削"),
                                   QStringLiteral("確認問題の作成"), QStringLiteral("図を描く"), QStringLiteral("自由に質問")}));
    // An unknown key falls back to the label of the first mode in the list.
    EXPECT_EQ(CoachQuestionModePicker::labelOf(QStringLiteral("nonsense")), QStringLiteral("答えを聞く"));

    QStringList chosen;
    auto* picker = new CoachQuestionModePicker(QStringLiteral("ask"), [&](const QString& key) { chosen << key; }, page);
    picker->setGeometry(100, 100, 360, 90);
    picker->show();
    testing_support::drainPostedEvents();
    EXPECT_TRUE(picker->findChild<QLabel*>() && picker->findChild<QLabel*>()->text() == QStringLiteral("どう学びたい？"));
    EXPECT_EQ(picker->box()->toolTip(), QStringLiteral("質問内容を選択"));
    // Counted before the clicks, so the check below measures only what they add. No posted events
    // are drained between the two clicks, which gives the second one a chance to arrive before the
    // menu has settled.
    const int before = int(navigator->routes().size());
    QTest::mouseClick(picker->box(), Qt::LeftButton);
    QTest::mouseClick(picker->box(), Qt::LeftButton);
    testing_support::drainPostedEvents();
    EXPECT_TRUE(picker->isOpen());
    EXPECT_EQ(int(navigator->routes().size()), before + 1) << "one menu";
    navigator->pop();
    // The picker learns of the pop with a delay, so its open state has to be waited for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !picker->isOpen(); }));
    EXPECT_TRUE(chosen.isEmpty()) << "a dismissed menu chooses nothing";

    // Without a callback there is nobody to tell about a choice, and the box is disabled.
    auto* disabled = new CoachQuestionModePicker(QStringLiteral("ask"), {}, page);
    EXPECT_FALSE(disabled->box()->isEnabled());
}

TEST_F(StudyCoachViews, SignedOutTheStudyCoachAsksForALoginInstead) {
    // The test depends on the account state left by earlier tests, so it stops here if someone is
    // still signed in.
    ASSERT_FALSE(NotesAccount::publicId());
    CoachPage asked;
    asked.source = CoachSource{QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("L"), QString()};
    asked.loadImage = [] { return engine::readyFuture(QByteArray()); };
    const QFuture<void> shown = showStudyCoach(page, 0, {}, {}, {}, {asked});
    QWidget* close = nullptr;
    // The login sheet is recognised by its close button, and the coach panel must not have been
    // built beside it.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        close = window->findChild<QWidget*>(QStringLiteral("coach-login-close"));
        return close != nullptr;
    }));
    EXPECT_FALSE(window->findChild<StudyCoachPanel*>());
    navigator->pop();
    // The returned future has to finish when the sheet is dismissed as well, or a caller waiting
    // on it would hang.
    EXPECT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
}

// Follows question index 1 through a full round: answered, marked for review, retried alone, then
// solved. The callback reports both complete lists after a mark, wrong ones first.
TEST_F(StudyCoachViews, TheQuizNarrowsToTheQuestionsMarkedForReview) {
    QList<QPair<QList<int>, QList<int>>> reports;
    CoachQuiz quiz(threeQuestions(), {}, {}, [&](const QList<int>& wrong, const QList<int>& correct) {
        reports.append({wrong, correct});
    });
    EXPECT_TRUE(quiz.replayLabel().isEmpty()) << "no marks, no replay button";
    quiz.field(1)->setPlainText(QStringLiteral("私の答え"));
    quiz.reveal(1);
    quiz.markReview(1);
    EXPECT_EQ(quiz.replayLabel(), QStringLiteral("間違えた1問だけ解き直す"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].first, QList<int>{1});
    // Starting a retry narrows the list to the wrong questions and also clears the revealed
    // answers and the typed text, so the learner begins afresh.
    quiz.toggleRetry();
    EXPECT_EQ(quiz.listed(), QList<int>{1});
    EXPECT_TRUE(quiz.revealed().isEmpty());
    // Looked up again after the toggle instead of reusing the earlier pointer, and checked for
    // null because only listed questions need a field.
    ASSERT_TRUE(quiz.field(1));
    EXPECT_TRUE(quiz.field(1)->toPlainText().isEmpty());
    auto* heading = quiz.findChild<QLabel*>(QStringLiteral("coach-quiz-heading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("問2 · 二")) << "numbered by its place in the whole list";
    quiz.reveal(1);
    // Solving the question moves its index from the wrong list to the correct one. The retry view
    // is then empty, and the button offers the way back to the full list.
    quiz.markSolved(1);
    EXPECT_TRUE(quiz.listed().isEmpty());
    EXPECT_EQ(quiz.replayLabel(), QStringLiteral("すべての問題に戻る"));
    EXPECT_EQ(reports.last().second, QList<int>{1});

    // Stored marks out of range, doubled or not integers never reach the card.
    CoachQuiz stored(threeQuestions(), {2, 2, 9, -1}, {2, 0}, {});
    EXPECT_EQ(stored.wrong(), QList<int>{2});
    // Index 2 is stored as both wrong and correct. The wrong mark wins, which leaves only 0 here.
    EXPECT_EQ(stored.correct(), QList<int>{0});
}

TEST_F(StudyCoachViews, TheAnswerAndPasteSheetsOfferTheirActions) {
    std::optional<bool> answered;
    std::unique_ptr<QWidget> answer(makeStudyCoachAnswerSheet(QStringLiteral("\\(x^2\\) です"), true,
                                                              [&](bool yes) { answered = yes; }));
    auto* dialog = qobject_cast<GlassDialog*>(answer.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->options().title, QStringLiteral("Sagebloomの回答"));
    EXPECT_FALSE(button(answer.get(), "coach-answer-add")->isEnabled()) << "disabled while the panel is busy";

    // The outer optional stays empty until the sheet calls back; the inner one is empty when the
    // sheet reports that nothing was chosen.
    std::optional<std::optional<CoachPasteChoice>> result;
    std::unique_ptr<QWidget> paste(makeCoachPasteSheet(QStringLiteral("答え"), [&](std::optional<CoachPasteChoice> c) {
        result = c;
    }));
    // The page becomes the Qt parent, but the unique_ptr still deletes the sheet at the end of the
    // test. That happens before TearDown, and a deleted widget leaves its parent's child list, so
    // it is not deleted twice.
    paste->setParent(page);
    paste->setGeometry(page->rect());
    paste->show();
    EXPECT_EQ(qobject_cast<GlassDialog*>(paste.get())->options().title, QStringLiteral("ノートに追加"));
    QAbstractButton* sticky = button(paste.get(), "coach-paste-sticky");
    QAbstractButton* box = button(paste.get(), "coach-paste-text");
    ASSERT_TRUE(sticky && box);
    EXPECT_EQ(sticky->text(), QStringLiteral("付箋"));
    EXPECT_EQ(box->text(), QStringLiteral("テキストボックス"));
    EXPECT_TRUE(sticky->isChecked());
    auto* field = paste->findChild<QPlainTextEdit*>(QStringLiteral("coach-paste-field"));
    QAbstractButton* add = button(paste.get(), "coach-paste-add");
    // Spaces alone count as no text, and there is nothing to add.
    field->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(add->isEnabled());
    // The field itself cuts 12500 characters down to 12000, so the limit already holds for what
    // the user sees.
    field->setPlainText(QString(12500, QLatin1Char('x')));
    EXPECT_EQ(field->toPlainText().size(), 12000);
    field->setPlainText(QStringLiteral("  残す部分 "));
    // The sticky note is chosen at first, so this click is what makes the result a text box. The
    // text comes back without its outer spaces, though those inside would stay.
    box->click();
    add->click();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->text, QStringLiteral("残す部分"));
    EXPECT_EQ((*result)->kind, CoachPasteKind::text);
}

TEST_F(StudyCoachViews, AnAnswerPastesAsPlainText) {
    const char* text = "## 答え\n\\(x^2 \\times 2\\) [[CORVELLE_ACTIONS]][{\"type\":\"timer\"}][[/CORVELLE_ACTIONS]]";
    const boost::json::object message{{"mode", "answer"}, {"text", text}};
    EXPECT_EQ(StudyCoachPanel::pasteText(message), coachPlainText(QString::fromUtf8(text)));
    // The heading marks and the action block are gone, and the formula is written with plain
    // characters. Outer whitespace is left out of this comparison.
    EXPECT_EQ(StudyCoachPanel::pasteText(message).trimmed(), QStringLiteral("答え\nx² × 2"));
    // Malformed questions are skipped.
    const boost::json::object quiz{{"mode", "quiz"},
                                   {"questions", boost::json::array{boost::json::object{{"question", "q"}, {"answer", "a"}},
                                                                    3, boost::json::object{{"question", 1}}}}};
    EXPECT_EQ(StudyCoachPanel::pasteText(quiz), QStringLiteral("q\n解答：a\n"));
}

TEST(StudyCoachQuestions, ALassoAsksAboutItsSquareAndWholePagesAboutEveryPage) {
    auto page = std::make_shared<NotePage>();
    // One stroke inside the area selected below; strokes = {0} refers to it by its index in the
    // page's ink.
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{110, 110}, {150, 130}}, 0xFF000000u, 2.0));
    CoachQuestionMaterial material{.noteId = QStringLiteral("n"),
                                   .noteTitle = QStringLiteral("数学"),
                                   .pages = {page},
                                   .lasso = {{100, 100}, {200, 100}},
                                   .selection = QRectF(),
                                   .strokes = {0},
                                   .objects = {},
                                   .document = {}};
    EXPECT_FALSE(coachQuestionPages(material)) << "two lasso points ask nothing";
    // The lasso still has only two points, so it is the selection rectangle that makes the
    // question possible.
    material.selection = QRectF(100, 100, 100, 40);
    const std::optional<CoachQuestionPages> lasso = coachQuestionPages(material);
    ASSERT_TRUE(lasso);
    ASSERT_EQ(lasso->pages.size(), 1);
    EXPECT_EQ(lasso->pages[0].source.label, QStringLiteral("数学 · 1ページの選択範囲"));
    EXPECT_FALSE(lasso->pages[0].wholePage);
    const QImage picture = QImage::fromData(testing_support::waitFor(lasso->pages[0].loadImage()));
    // The selection measures 100 by 40, yet the picture is square.
    EXPECT_EQ(picture.size(), QSize(800, 800));

    // The selection is left in place to show that it no longer counts once selectionOnly is off.
    // The page index 1 stays zero-based in initialPage, while the label calls the same page 2, and
    // the blank second page is included too.
    material.selectionOnly = false;
    material.pages.append(std::make_shared<NotePage>());
    material.current = 1;
    const std::optional<CoachQuestionPages> whole = coachQuestionPages(material);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->pages.size(), 2);
    EXPECT_EQ(whole->initialPage, 1);
    EXPECT_EQ(whole->pages[1].source.label, QStringLiteral("数学 · 2ページ"));
    EXPECT_TRUE(whole->pages[1].wholePage);
}
