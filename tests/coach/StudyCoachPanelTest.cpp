// The study coach panel against the coach service played by the local server: threads,
// the hint sequence, figure requests, quizzes, account switches, save failures, the paste
// flow and the source card's width.

#include "CoachFixture.h"

#include "coach/AiSharingPermission.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachQuestionModePicker.h"
#include "coach/CoachQuiz.h"
#include "coach/StudyCoachHistory.h"
#include "coach/StudyCoachPanel.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QFile>
#include <QTest>

using namespace coach_testing;
using notes::CoachPage;
using notes::CoachSource;
using notes::StudyCoachPanel;
using notes::StudyCoachPanelOptions;

namespace {

const QString kCoach = QStringLiteral("/api/ai-coach.php");
const QString kSettings = QStringLiteral("/api/settings.php");

// Builds a small real PNG in memory. The fill is needed because a new QImage has undefined pixels,
// and the byte array is declared before the buffer because the buffer writes into it and must go
// first.
QByteArray png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// All pages belong to note-1, so stored threads with that noteId match them and others do not.
// whole separates a full page, which continues the note's newest thread, from a selection, which
// starts a new one.
CoachPage pageOf(const char* pageId, const char* label, bool whole) {
    CoachPage page;
    page.source = CoachSource{QStringLiteral("note-1"), QString::fromUtf8(pageId), QString::fromUtf8(label), QString()};
    page.loadImage = [] { return engine::readyFuture(png()); };
    page.wholePage = whole;
    return page;
}

// The content is a JSON text inside the JSON reply, while study_day stands beside the message.
QByteArray answer(const QString& content) {
    boost::json::object message{{"role", "assistant"}, {"content", content.toStdString()}};
    return json(boost::json::object{{"message", message}, {"study_day", "2025-01-05"}});
}

// Messages get the ids 0, 1, 2 and so on from oldest to newest, which lets a test see which one
// was dropped.
boost::json::object threadOf(const char* id, const char* noteId, const char* title, int messages) {
    boost::json::array list;
    for (int i = 0; i < messages; ++i)
        list.emplace_back(boost::json::object{{"id", std::to_string(i)}, {"mode", "ask"}, {"question", "q"}, {"text", "a"}});
    return boost::json::object{{"id", id}, {"noteId", noteId}, {"title", title}, {"messages", std::move(list)}};
}

}  // namespace

// Panels opened in one test share the store, the reply queue and the closed counter, so a second
// panel sees what the first one saved.
class StudyPanel : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        // Answers settings requests with a consent already given under the current policy. The
        // preference value is itself a JSON text, so the consent object is encoded once on its own
        // and again with the whole reply.
        server.route(kSettings, [](const HttpRequestRecord&) {
            boost::json::object consent{{"accepted", true}, {"policy", notes::AiSharingPermission::kPolicy},
                                        {"accepted_at", "2025-01-01T00:00:00Z"}};
            boost::json::object preferences{
                {"ai_sharing_consent_notes_v1", notes::servicejson::encodeText(consent).toStdString()}};
            return HttpResponse::json(200, json(boost::json::object{{"preferences", preferences}}));
        });
        // Each coach request takes the front entry of replies; with the queue empty it gets a
        // plain default answer. A test that needs one special reply queues it just before sending.
        server.route(kCoach, [this](const HttpRequestRecord&) {
            return HttpResponse::json(200, answer(replies.isEmpty() ? QStringLiteral("{\"text\":\"答え\"}") : replies.takeFirst()));
        });
        // Signing in comes after the routes, so any request it causes finds an answer, and the log
        // is cleared afterwards so tests see their own requests.
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.clearRequests();
        // The store is pointed at a known folder below the test's support path, because some tests
        // reach the history file there by its path.
        const QString folder = support.path() + QStringLiteral("/support");
        notes::LocalStoreOptions options;
        options.supportFolder = [folder] { return folder; };
        store = std::make_shared<notes::LocalStore>(options);
    }

    // Pages, store, sharing steps and onClose are overwritten here, so a test sets just the other
    // options. The panel comes back settled, which lets tests read its threads and messages at
    // once. onClose merely counts: the panel object lives on after it asked to be closed.
    std::unique_ptr<StudyCoachPanel> open(QList<CoachPage> pages, StudyCoachPanelOptions options = {}) {
        options.pages = std::move(pages);
        options.store = store;
        // The sharing question is answered with yes at once, so no dialog can stop a send.
        notes::AiSharingSteps sharing;
        sharing.shown = [] { return true; };
        sharing.ask = [](const notes::AiSharingDialogContent&) { return engine::readyFuture(true); };
        sharing.snackBar = [](const QString&, int) {};
        options.sharing = sharing;
        options.onClose = [this] { ++closed; };
        auto panel = std::make_unique<StudyCoachPanel>(std::move(options));
        panel->resize(620, 760);
        settle(*panel);
        return panel;
    }
    // The first drain lets queued work start, so that busy() is not read too early; the second
    // delivers what the finished work posted. A timeout marks the test as failed but does not stop
    // it.
    static void settle(StudyCoachPanel& panel) {
        testing_support::drainPostedEvents();
        EXPECT_TRUE(testing_support::waitUntil([&] { return !panel.busy(); }, 20000));
        testing_support::drainPostedEvents();
    }
    // Writes the threads under the owner that SetUp signed in and into the store the panels use.
    // It has to run before open, which reads the stored threads. The list runs from newest to
    // oldest.
    void seed(QList<boost::json::object> threads) {
        notes::StudyCoachHistory history(QStringLiteral("u1"), store);
        history.threads() = std::move(threads);
        resultOf(history.save());
    }
    // Waiting on the future is followed by settle, so that busy() has dropped and posted events
    // are delivered before a test looks at the widgets.
    void sendAndSettle(StudyCoachPanel& panel, bool reveal = false) {
        resultOf(panel.send(reveal));
        settle(panel);
    }

    std::shared_ptr<notes::LocalStore> store;
    // Contents for coming coach answers, first in, first out.
    QStringList replies;
    int closed = 0;
};

TEST_F(StudyPanel, ALassoQuestionStartsANewThreadAndAWholePageOffersTheNotesThreads) {
    seed({threadOf("2", "note-1", "数学 · 1ページ", 3), threadOf("1", "note-1", "数学 · 2ページ", 1),
          threadOf("0", "other", "英語", 2)});
    {
        auto lasso = open({pageOf("p1", "数学 · 1ページの選択範囲", false)});
        EXPECT_TRUE(lasso->messages().isEmpty());
        EXPECT_TRUE(lasso->chooserLabels().isEmpty());
        // The three seeded threads plus the new empty one of the selection.
        EXPECT_EQ(lasso->history().threads().size(), 4);
    }
    auto whole = open({pageOf("p1", "数学 · 1ページ", true), pageOf("p2", "数学 · 2ページ", true)});
    EXPECT_EQ(whole->messages().size(), 3) << "the newest thread of the note continues";
    // The thread of the other note is left out, and so is the empty one from the selection. A
    // label joins the thread's title with its number of messages.
    EXPECT_EQ(whole->chooserLabels(),
              (QStringList{QStringLiteral("数学 · 1ページ · 3件の相談"), QStringLiteral("数学 · 2ページ · 1件の相談")}));
    // The argument is the thread's id, not its position: id 1 is the second entry and has one
    // message.
    whole->chooseThread(QStringLiteral("1"));
    EXPECT_EQ(whole->messages().size(), 1);
}

TEST_F(StudyPanel, TheHintSequenceCountsThreeStepsAndTheAnswerDoesNotAdvanceIt) {
    auto panel = open({pageOf("p1", "数学 · 1ページの選択範囲", false)});
    panel->setMode(QStringLiteral("hint"));
    EXPECT_FALSE(panel->revealButton()->isVisibleTo(panel.get()));
    // The label names the step the next send will ask for, so it is checked before sending. The
    // reveal button is hidden until the first hint has arrived and stays visible from then on.
    for (const char* label : {"ヒント 1/3", "ヒント 2/3", "ヒント 3/3"}) {
        EXPECT_EQ(panel->sendButton()->text(), QString::fromUtf8(label));
        EXPECT_TRUE(panel->sendButton()->isEnabled());
        sendAndSettle(*panel);
        EXPECT_TRUE(panel->revealButton()->isVisibleTo(panel.get()));
    }
    EXPECT_EQ(panel->hintStep(), 3);
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    // Revealing works although the send button is disabled after the third hint. The answer is
    // stored with hintStep 0, so the four messages carry 1, 2, 3 and 0, while the panel's own step
    // stays at 3.
    sendAndSettle(*panel, true);
    const QList<boost::json::object> messages = panel->messages();
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(notes::servicejson::textMember(messages[3], "mode"), QStringLiteral("answer"));
    EXPECT_EQ(messages[3].at("hintStep").as_int64(), 0);
    EXPECT_EQ(messages[1].at("hintStep").as_int64(), 2);
    // The question field was left blank, so a standard question for the hint mode is stored in its
    // place.
    EXPECT_EQ(notes::servicejson::textMember(messages[0], "question"), QStringLiteral("この問題のヒントをください。"));
    const boost::json::object last = bodyOf(server.requests(kCoach).last());
    EXPECT_TRUE(notes::servicejson::textMember(last, "message")->endsWith(QStringLiteral("\n解答と解説を表示してください。")));
    EXPECT_EQ(panel->hintStep(), 3);

    // Editing the question starts the sequence again.
    panel->questionField()->setPlainText(QStringLiteral("別の問い"));
    EXPECT_EQ(panel->hintStep(), 0);
    EXPECT_EQ(panel->sendButton()->text(), QStringLiteral("ヒント 1/3"));
    // The request has to ask for stage 1 again, which shows that the reset reaches the service and
    // not just the label.
    sendAndSettle(*panel);
    EXPECT_TRUE(notes::servicejson::textMember(bodyOf(server.requests(kCoach).last()), "message")
                    ->contains(QStringLiteral("段階1のヒントだけ。")));
}

TEST_F(StudyPanel, AFigureRequestGoesToTheFigureDialog) {
    QStringList asked;
    StudyCoachPanelOptions withFigure;
    // The predicate alone decides whether the text is a figure request; the callback then receives
    // the question as typed.
    withFigure.isFigureRequest = [](const QString& text) { return text.contains(QStringLiteral("グラフを描いて")); };
    withFigure.onDrawFigure = [&](const QString& request, const CoachPage&) {
        asked << request;
        return engine::readyFuture(true);
    };
    auto panel = open({pageOf("p1", "L", false)}, withFigure);
    panel->questionField()->setPlainText(QStringLiteral("y=x^2のグラフを描いて"));
    sendAndSettle(*panel);
    EXPECT_EQ(asked, QStringList{QStringLiteral("y=x^2のグラフを描いて")});
    // The dialog's future gave true, so the panel closes, and the question never reaches the coach
    // service.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(server.requests(kCoach).isEmpty());

    StudyCoachPanelOptions without;
    // Copies the predicate but leaves onDrawFigure unset. The text is still recognised as a figure
    // request, and with nobody to draw it the panel shows a sentence instead.
    without.isFigureRequest = withFigure.isFigureRequest;
    auto other = open({pageOf("p1", "L", false)}, without);
    other->questionField()->setPlainText(QStringLiteral("y=x^2のグラフを描いて"));
    sendAndSettle(*other);
    EXPECT_EQ(other->error(), QStringLiteral("ノートを開いて図を作成してください。"));
}

TEST_F(StudyPanel, FailuresShowTheirSentencesAndLeaveTheThread) {
    auto panel = open({pageOf("p1", "L", false)});
    // A quiz reply without questions.
    panel->setMode(QStringLiteral("quiz"));
    // The text alone would do as an answer in another mode; in quiz mode an empty question list
    // makes the reply a failure, and no message is added.
    replies << QStringLiteral("{\"text\":\"問題なし\",\"questions\":[]}");
    sendAndSettle(*panel);
    EXPECT_EQ(panel->error(), StudyCoachPanel::kQuizWithoutQuestions);
    EXPECT_TRUE(panel->messages().isEmpty());

    // A reply that arrives after an account switch is dropped.
    panel->setMode(QStringLiteral("ask"));
    HttpResponse held = HttpResponse::json(200, answer(QStringLiteral("{\"text\":\"遅い答え\"}")));
    held.hold = true;
    // Replaces the route from SetUp, so the replies queue no longer takes part in this test.
    server.route(kCoach, held);
    const QFuture<void> sending = panel->send();
    // The account may change only after the request has reached the server; otherwise the send
    // could already belong to the second user.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    signIn("access-2", "refresh-2", "u2", "二郎");
    server.releaseHeld();
    resultOf(sending);
    settle(*panel);
    EXPECT_TRUE(panel->messages().isEmpty());
    // After the switch the panel still belongs to the first account, so besides dropping the
    // answer it says so and refuses further questions.
    EXPECT_TRUE(panel->visibleLines().contains(StudyCoachPanel::kAccountChanged));
    EXPECT_FALSE(panel->sendButton()->isEnabled());
}

TEST_F(StudyPanel, AFailedSaveOffersTheRetryButton) {
    auto panel = open({pageOf("p1", "L", false)});
    // The panel has to open without an error first; with the folder already in the way, the load
    // could be what fails.
    ASSERT_EQ(panel->error(), std::nullopt);
    // A folder where the file should be makes every write fail.
    QDir().mkpath(support.path() + QStringLiteral("/support/notes_coach_u1.json"));
    sendAndSettle(*panel);
    EXPECT_EQ(panel->messages().size(), 1) << "the answer stays shown";
    EXPECT_EQ(panel->error(), StudyCoachPanel::kNotSaved);
    EXPECT_TRUE(panel->retryButton()->isVisibleTo(panel.get()));
    // With the folder gone the path is free again, and the retry can write the threads still held
    // in memory without another question to the service.
    QDir(support.path() + QStringLiteral("/support/notes_coach_u1.json")).removeRecursively();
    resultOf(panel->retrySave());
    EXPECT_EQ(panel->error(), std::nullopt);
}

TEST_F(StudyPanel, TheSourceCardWidthFollowsTheSpaceAndTheMode) {
    // The width is a static calculation, so it can be checked without a widget. The last argument
    // stands for the quiz mode, which narrows the card from 310 to 220 in the same space; the
    // other two calls shrink one dimension each.
    EXPECT_EQ(StudyCoachPanel::sourceCardWidth(760, 620, 0, false), 310);
    EXPECT_EQ(StudyCoachPanel::sourceCardWidth(760, 620, 0, true), 220);
    EXPECT_EQ(StudyCoachPanel::sourceCardWidth(500, 620, 0, false), 140);
    EXPECT_EQ(StudyCoachPanel::sourceCardWidth(900, 200, 0, false), 168);
    auto panel = open({pageOf("p1", "L", false)});
    // Shown, as in its sheet: a hidden widget gets its resize only when it is shown.
    panel->show();
    settle(*panel);
    // The panel from open is 620 wide and 760 high, the numbers of the first call above, so the
    // laid-out card has to reach the same 310.
    EXPECT_EQ(panel->sourceCard()->width(), 310);
    panel->setMode(QStringLiteral("quiz"));
    // The maximum is read instead of the width because no events have run since setMode, so the
    // layout may not have applied the new limit yet.
    EXPECT_EQ(panel->sourceCard()->maximumWidth(), 220);
}

TEST_F(StudyPanel, AQuizKeepsItsMarksAndPastesItsQuestions) {
    // The second question has no explanation, which checks that the pasted text leaves that line
    // out. The empty text is allowed because there are questions.
    replies << QStringLiteral(
        "{\"text\":\"\",\"questions\":[{\"question\":\"1+1\",\"answer\":\"2\",\"explanation\":\"足す\"},"
        "{\"question\":\"2+2\",\"answer\":\"4\"}]}");
    QStringList pasted;
    StudyCoachPanelOptions options;
    // Stands in for the user's choice: it hands the text back unchanged and picks the sticky kind.
    options.pasteSheet = [](const QString& text) {
        return engine::readyFuture(std::optional<notes::CoachPasteChoice>({text, notes::CoachPasteKind::sticky}));
    };
    options.onPaste = [&](const QString& text, const CoachSource& source, notes::CoachPasteKind) {
        pasted << text << source.pageId;
        return engine::readyFuture();
    };
    // Kept outside the block so the same quiz can be found again in the reopened panel.
    QString id;
    {
        auto panel = open({pageOf("p1", "L", true)}, options);
        panel->setMode(QStringLiteral("quiz"));
        sendAndSettle(*panel);
        ASSERT_EQ(panel->messages().size(), 1);
        id = *notes::servicejson::textMember(panel->messages()[0], "id");
        auto* quiz = qobject_cast<notes::CoachQuiz*>(panel->quizCard(id));
        ASSERT_TRUE(quiz);
        // Question numbers count from zero, so this reveals the second question and marks it for
        // review; the replay label then speaks of one wrong question.
        quiz->reveal(1);
        quiz->markReview(1);
        EXPECT_EQ(quiz->replayLabel(), QStringLiteral("間違えた1問だけ解き直す"));
        // Marking starts a save in the background. Waiting for it here makes sure the mark is on
        // disk before another panel loads the thread.
        resultOf(notes::StudyCoachHistory::pendingWrite(QStringLiteral("u1")));
        resultOf(panel->paste(panel->messages()[0]));
        // Each question is followed by its answer and, if there is one, its explanation, with an
        // empty line between questions. The source handed over is the page the quiz was asked
        // about.
        EXPECT_EQ(pasted, (QStringList{QStringLiteral("1+1\n解答：2\n足す\n\n2+2\n解答：4\n"), QStringLiteral("p1")}));
    }
    // Opened as a whole page, so the stored thread continues. The wrong mark survives the reload,
    // while revealed answers start hidden again.
    auto reopened = open({pageOf("p1", "L", true)});
    ASSERT_EQ(reopened->messages().size(), 1);
    auto* quiz = qobject_cast<notes::CoachQuiz*>(reopened->quizCard(id));
    ASSERT_TRUE(quiz);
    EXPECT_EQ(quiz->wrong(), QList<int>{1});
    EXPECT_TRUE(quiz->revealed().isEmpty());

    // A failed paste shows its sentence, which also offers the save retry.
    StudyCoachPanelOptions failing;
    failing.pasteSheet = options.pasteSheet;
    failing.onPaste = [](const QString&, const CoachSource&, notes::CoachPasteKind) {
        return engine::failedFuture<void>(std::runtime_error("locked layer"));
    };
    auto third = open({pageOf("p1", "L", true)}, failing);
    // The failed paste does not fail this future: it finishes normally, and the panel shows the
    // failure as its error.
    resultOf(third->paste(third->messages()[0]));
    EXPECT_EQ(third->error(), StudyCoachPanel::kPasteFailed);
    EXPECT_TRUE(third->retryButton()->isVisibleTo(third.get()));
}

TEST_F(StudyPanel, TheCitationChipOpensThePageAndTheFortyFirstAnswerDropsTheOldest) {
    // Filled up to the limit of 40 with the ids 0 to 39, so one more answer has to push out id 0.
    boost::json::object full = threadOf("5", "note-1", "数学 · 1ページ", 40);
    seed({full});
    QList<CoachSource> opened;
    StudyCoachPanelOptions options;
    options.onOpenSource = [&](const CoachSource& source) { opened << source; };
    auto panel = open({pageOf("p1", "数学 · 1ページ", true), pageOf("p2", "数学 · 2ページ", true)}, options);
    ASSERT_EQ(panel->messages().size(), 40);
    // P1 names the first of the panel's pages, so the chip carries that page's label and leads to
    // p1.
    replies << QStringLiteral("{\"text\":\"答え\",\"citations\":[\"P1\"]}");
    sendAndSettle(*panel);
    const QList<boost::json::object> messages = panel->messages();
    ASSERT_EQ(messages.size(), 40);
    EXPECT_EQ(notes::servicejson::textMember(messages.first(), "id"), QStringLiteral("1")) << "the oldest went";
    // The new message gets its id from the panel, so the test reads it from the last entry to find
    // the chip.
    const QString id = *notes::servicejson::textMember(messages.last(), "id");
    auto* chip = qobject_cast<QAbstractButton*>(panel->citationChip(id));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), QStringLiteral("参照：数学 · 1ページ"));
    // One click does two things: it asks for the panel to be closed and passes the cited source to
    // onOpenSource.
    chip->click();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].pageId, QStringLiteral("p1"));

    // Another page of the notebook: the thread stays, its picture is rendered.
    resultOf(panel->changeSource(1));
    EXPECT_EQ(panel->pageIndex(), 1);
    EXPECT_TRUE(panel->image());
    EXPECT_EQ(panel->messages().size(), 40);
}

TEST_F(StudyPanel, BadStoredValuesAreSkippedAndAnUnreadableSourceFailsThePaste) {
    // Stands first in the seeded list and is therefore the thread a whole page opens with.
    boost::json::object odd{{"id", "9"}, {"noteId", "note-1"}, {"title", "t"}, {"messages", "not a list"}};
    // One good value sits among bad ones in each list. Of the questions just the first has a text,
    // so index 0 remains. Of the wrong marks the text, the fraction and the out-of-range 99 fall
    // away, which leaves 0. The correct marks and the source are not of the expected type at all.
    boost::json::object marks{{"id", "8"}, {"noteId", "note-1"}, {"title", "t"},
                              {"messages", boost::json::array{boost::json::object{
                                               {"id", "m"}, {"mode", "quiz"}, {"question", "q"},
                                               {"questions", boost::json::array{boost::json::object{{"question", "a"}, {"answer", "1"}}, 7,
                                                                                boost::json::object{{"question", 2}}}},
                                               {"wrong", boost::json::array{"0", 1.5, 99, 0}},
                                               {"correct", "none"},
                                               {"source", "unreadable"}}}}};
    seed({odd, marks});
    auto first = open({pageOf("p1", "L", true)});
    EXPECT_TRUE(first->messages().isEmpty()) << "messages that are not a list show none";
    first->chooseThread(QStringLiteral("8"));
    ASSERT_EQ(first->messages().size(), 1);
    auto* quiz = qobject_cast<notes::CoachQuiz*>(first->quizCard(QStringLiteral("m")));
    ASSERT_TRUE(quiz);
    EXPECT_EQ(quiz->listed(), QList<int>{0});
    EXPECT_EQ(quiz->wrong(), QList<int>{0});
    EXPECT_TRUE(quiz->correct().isEmpty());

    int pasted = 0;
    StudyCoachPanelOptions options;
    options.pasteSheet = [](const QString& text) {
        return engine::readyFuture(std::optional<notes::CoachPasteChoice>({text, notes::CoachPasteKind::sticky}));
    };
    options.onPaste = [&](const QString&, const CoachSource&, notes::CoachPasteKind) {
        ++pasted;
        return engine::readyFuture();
    };
    auto second = open({pageOf("p1", "L", true)}, options);
    second->chooseThread(QStringLiteral("8"));
    // Read after the panel has opened and the thread is chosen, so that just the paste lies
    // between the two readings of the file.
    const QByteArray before = [&] {
        QFile file(support.path() + QStringLiteral("/support/notes_coach_u1.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    resultOf(second->paste(second->messages()[0]));
    EXPECT_EQ(second->error(), StudyCoachPanel::kPasteFailed);
    // The unreadable source stops the paste before the callback, so no text lands on some other
    // page.
    EXPECT_EQ(pasted, 0);
    QFile after(support.path() + QStringLiteral("/support/notes_coach_u1.json"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "nothing on disk changes";
}

// An answer carrying proposals shows its action cards under it, keyed by the message; a
// plan is saved for the study day the service gave with the answer, and the card reads as
// applied.
TEST_F(StudyPanel, AnAnswersActionsShowTheirCardsAndUseTheServicesStudyDay) {
    // Replaces the usual route with an answer that carries its plan in the message's actions list,
    // not in a marker block. The study day is a fixed date, so a plan saved under the device's
    // current day would not match it.
    server.route(kCoach, [](const HttpRequestRecord&) {
        boost::json::object plan{{"type", "study_plan"},
                                 {"items", boost::json::array{boost::json::object{{"category_id", 1}, {"minutes", 10}}}}};
        boost::json::object message{{"role", "assistant"},
                                    {"content", "{\"text\":\"計画を立てました\"}"},
                                    {"actions", boost::json::array{plan}}};
        return HttpResponse::json(200, json(boost::json::object{{"message", message}, {"study_day", "2025-01-05"}}));
    });
    server.route(QStringLiteral("/api/study-cycle.php"), HttpResponse::json(200, R"({"ok":true,"tasks":[]})"));
    auto panel = open({pageOf("p1", "数学 · 1ページ", false)});
    sendAndSettle(*panel);
    ASSERT_EQ(panel->messages().size(), 1);
    // The cards are looked up by the message's id, and their object name is built from the same
    // id.
    const QString id = *notes::servicejson::textMember(panel->messages().last(), "id");
    auto* cards = qobject_cast<notes::CoachActionCards*>(panel->actionCards(id));
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->objectName(), QStringLiteral("study-actions-") + id);
    ASSERT_TRUE(cards->hasCards());
    // The click starts requests that finish later, so the test waits for the button's text to
    // change before it looks at what was sent.
    cards->button(0)->click();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return cards->button(0)->text() == notes::CoachActionCards::kApplied; }, 20000));
    const QList<HttpRequestRecord> cycle = server.requests(QStringLiteral("/api/study-cycle.php"));
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(cycle.isEmpty());
    for (const HttpRequestRecord& request : cycle)
        EXPECT_EQ(bodyOf(request).at("anchor_date"), "2025-01-05");
}
