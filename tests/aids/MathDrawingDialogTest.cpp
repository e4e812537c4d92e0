// The figure dialog over the coach service played on 127.0.0.1: consent first, the page
// shown from the scene inside the answer, adding it (and retrying a failed save), the
// sentences of failed figures, back refused while saving.

#include "coach/CoachFixture.h"

#include "aids/MathDrawingDialog.h"
#include "coach/AiSharingPermission.h"
#include "coach/ConfirmAiSharing.h"
#include "coach/StudyCoachClient.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QTest>

using namespace coach_testing;
using notes::MathDrawing;
using notes::MathDrawingDialog;
using notes::MathDrawingSteps;
using notes::NotePagePtr;

namespace {

const QString kCoach = QStringLiteral("/api/ai-coach.php");
const QString kSettings = QStringLiteral("/api/settings.php");
const QString kRequest = QStringLiteral("y=x^2のグラフを描いて");

// The same graph is repeated `items` times, so one helper serves both a valid scene and one with
// too many items.
std::string graphScene(int items) {
    boost::json::array list;
    for (int i = 0; i < items; ++i)
        list.push_back(boost::json::parse(
            R"({"type":"graph","box":[100,200,700,800],"range":[-3,3,-1,10],"coefficients":[0,0,1]})"));
    return boost::json::serialize(boost::json::object{{"title", "放物線"}, {"items", list}});
}

// The scene stays plain text inside the answer, which is itself serialized as the message content.
// A case can therefore pass a faulty scene without disturbing the envelope around it.
QByteArray coachReply(const std::string& scene) {
    boost::json::object answer{{"category", "study"}, {"answer", scene}, {"actions", boost::json::array()},
                               {"reaction", ""}};
    boost::json::object message{{"role", "assistant"}, {"content", boost::json::serialize(answer)}};
    return json(boost::json::object{{"message", message}});
}

// The dialog needs a real navigator with a page beneath it, so the fixture builds a window, a
// navigator and one route. The pages are closed through the same navigator the dialog was pushed
// on.
class MathDrawingDialogTest : public CoachTest {
protected:
    void SetUp() override {
        CoachTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.route(kSettings, [](const HttpRequestRecord& request) {
            const boost::json::object body = bodyOf(request);
            if (body.at("action") == "save_preference")
                return HttpResponse::json(200, "{\"ok\":true}");
            boost::json::object preferences;
            preferences[notes::AiSharingPermission::kPreferenceKey] = "";
            return HttpResponse::json(200, json(boost::json::object{{"preferences", preferences}}));
        });
        server.route(kCoach, HttpResponse::json(200, coachReply(graphScene(1))));
        server.clearRequests();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        // The window is the parent and deletes the navigator, so this plain pointer is valid only
        // until window.reset() in TearDown.
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        // `page` is set when the route builds its content, and as a QPointer it turns null once
        // the widget is deleted.
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            page = new QWidget;
            return page.data();
        });
        // Set before the push, so that the base page appears without a transition to wait for.
        route->settings().transitionMs = 0;
        navigator->push(route);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::drainPostedEvents();
    }
    void TearDown() override {
        // The widgets go first, while the fixture members their callbacks point to and the base
        // fixture's services still exist. Draining the events lets outstanding deletions run
        // before the base is torn down.
        window.reset();
        testing_support::drainPostedEvents();
        CoachTest::TearDown();
    }

    MathDrawingSteps steps() {
        // A fresh client for each set of steps, shared by the sending and disposing callbacks. It
        // lives as long as a copy of either, and disposing it touches no other dialog's client.
        auto client = std::make_shared<notes::StudyCoachClient>();
        return MathDrawingSteps{
            .confirmSharing =
                [this](int images, bool signedIn, bool notebook) {
                    return notes::confirmAiSharing(
                        notes::AiSharingSteps{
                            .shown = [] { return true; },
                            .ask =
                                [this](const notes::AiSharingDialogContent&) {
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
                [client](QString prompt, QByteArray png, QString display) {
                    return engine::onUiThread(client->sendImage(prompt, png, display),
                                              [](const notes::StudyCoachReply& reply) { return reply.text; });
                },
            .token = [] { return notes::NotesAccount::token(); },
            .buildPage = [](const MathDrawing& figure) { return figure.page({}); },
            .save =
                [this](NotePagePtr added) {
                    // Counts down the failures still to come: with 1, the first save fails and the
                    // second one is stored.
                    if (failSaves > 0) {
                        --failSaves;
                        // The error travels inside the future, as with a save that fails later,
                        // instead of being thrown out of the call.
                        return engine::failedFuture<void>(std::make_exception_ptr(notes::StateError("save")));
                    }
                    saved.append(added);
                    return notes::readyFuture();
                },
            .dispose = [this, client] {
                ++disposed;
                client->dispose();
            },
        };
    }

    // The dialog of the route on top (a closed one lingers until its exit has run).
    MathDrawingDialog* dialog() {
        // More than one dialog can be found while a closed one is leaving. The null check covers a
        // dialog that belongs to no route, and isCurrent() picks the one on top.
        for (MathDrawingDialog* shown : window->findChildren<MathDrawingDialog*>()) {
            series::SeriesRoute* route = series::SeriesRoute::of(shown);
            if (route && route->isCurrent())
                return shown;
        }
        return nullptr;
    }
    // The dialog is looked up anew at each poll, because it does not exist until the consent has
    // been given. Waiting on busy() alone would need a dialog to ask.
    bool settled() {
        return testing_support::waitUntil([&] { return dialog() && !dialog()->request()->busy(); }, 20000);
    }

    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> page;
    notes::AiSharingPermission permission;
    // The dialog agrees unless a test says otherwise, so figure tests pass the consent step
    // without extra setup.
    bool agree = true;
    int asked = 0;
    int failSaves = 0;
    int disposed = 0;
    QList<NotePagePtr> saved;
};

TEST_F(MathDrawingDialogTest, TheSceneBecomesThePageThatIsAdded) {
    // The returned future stays open as long as the dialog does. It yields true after a page was
    // added and false when the dialog was closed or was not shown.
    QFuture<bool> shown = notes::showMathDrawing(page, std::nullopt, steps(), kRequest);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requestCount(kCoach), 1);
    ASSERT_TRUE(dialog()->request()->preview()) << dialog()->view()->shownText().toStdString();
    EXPECT_EQ(dialog()->addButton()->text(), MathDrawingDialog::kAdd);
    EXPECT_EQ(dialog()->addButton()->height(), MathDrawingDialog::kAddHeight);
    EXPECT_EQ(dialog()->addButton()->width(), MathDrawingDialog::kAddWidth);
    // The close button is asserted before use because it depends on the layout; the fixture's
    // window of 1280 by 800 gives the wide one.
    ASSERT_TRUE(dialog()->closeButton()) << "wide layout";
    EXPECT_TRUE(dialog()->addButton()->isEnabled());
    dialog()->addButton()->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
    EXPECT_TRUE(shown.result());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(disposed, 1) << "the dialog's client is closed with it";
}

TEST_F(MathDrawingDialogTest, RefusedConsentSendsNothing) {
    agree = false;
    QFuture<bool> shown = notes::showMathDrawing(page, std::nullopt, steps(), kRequest);
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
    EXPECT_FALSE(shown.result());
    EXPECT_EQ(server.requestCount(kCoach), 0);
    // The refusal comes before the dialog is pushed, so the future finishes with nothing on
    // screen.
    EXPECT_FALSE(dialog());
    // An empty request asks nothing at all.
    QFuture<bool> empty = notes::showMathDrawing(page, std::nullopt, steps(), QStringLiteral("  "));
    ASSERT_TRUE(testing_support::waitUntil([&] { return empty.isFinished(); }));
    EXPECT_FALSE(empty.result());
    // Still 1 from the first call: the blank request ended before the consent question.
    EXPECT_EQ(asked, 1);
}

TEST_F(MathDrawingDialogTest, FailedFiguresShowTheirSentence) {
    struct Case {
        const char* name;
        std::string scene;
        QString sentence;
    };
    // The cases fail at different depths: the coach asks for clarification, the scene has too many
    // items, or a single item breaks a drawing rule. Only the last one shows the item's own
    // sentence; 97 graphs give the general one about the format.
    const Case cases[] = {
        {"clarification", R"({"needs_clarification":true,"items":[]})",
         QStringLiteral("数式や図形の条件を読み取れませんでした。質問・リクエスト欄に「y=x^2のグラフ」のように式や条件を入力して、もう一度お試しください。")},
        {"97 items", graphScene(97), QStringLiteral("図の形式を確認できませんでした。ページは追加していません。")},
        {"seven cuboid labels",
         R"({"items":[{"type":"cuboid","origin":[180,300],"size":[300,300],"depth":[130,-100],"labels":["A","B","C","D","E","F","G"]}]})",
         QStringLiteral("頂点名は8個指定してください。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the coach's reply for this round only; the fixture and its window are kept for
        // all three cases.
        server.route(kCoach, HttpResponse::json(200, coachReply(c.scene)));
        QFuture<bool> shown = notes::showMathDrawing(page, std::nullopt, steps(), kRequest);
        ASSERT_TRUE(settled());
        EXPECT_FALSE(dialog()->request()->preview());
        EXPECT_EQ(dialog()->view()->shownText(), c.sentence);
        EXPECT_FALSE(dialog()->addButton()->isEnabled());
        dialog()->closeButton()->click();
        ASSERT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
        EXPECT_FALSE(shown.result());
        // Lets the closed dialog finish its pending events before the next round opens another one
        // on the same navigator.
        testing_support::drainPostedEvents();
    }
}

TEST_F(MathDrawingDialogTest, AFailedSaveKeepsTheDialogForARetry) {
    failSaves = 1;
    // Handing over a parsed figure skips both consent and sending, so the test reaches the save
    // without the coach.
    const MathDrawing figure = MathDrawing::parse(QString::fromStdString(graphScene(1)));
    QFuture<bool> shown = notes::showMathDrawing(page, figure, steps(), kRequest);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked, 0) << "an existing figure needs no consent";
    EXPECT_EQ(server.requestCount(kCoach), 0);
    dialog()->addButton()->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !dialog()->request()->saving(); }));
    EXPECT_EQ(dialog()->view()->shownText(), QStringLiteral("保存できませんでした。再試行できます。"));
    // An unfinished future is what makes the retry possible: the failure leaves the dialog and its
    // page in place, and the second click saves the same figure.
    EXPECT_FALSE(shown.isFinished());
    EXPECT_TRUE(dialog()->addButton()->isEnabled());
    dialog()->addButton()->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
    EXPECT_TRUE(shown.result());
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(MathDrawingDialogTest, BackIsRefusedWhileSaving) {
    const MathDrawing figure = MathDrawing::parse(QString::fromStdString(graphScene(1)));
    auto pending = engine::startedPromise<void>();
    MathDrawingSteps held = steps();
    // The promise has been started but not finished, so the save hangs until the test ends it.
    // That holds the dialog in its saving state without relying on timing.
    held.save = [pending](NotePagePtr) { return pending->future(); };
    QFuture<bool> shown = notes::showMathDrawing(page, figure, held, kRequest);
    ASSERT_TRUE(settled());
    dialog()->addButton()->click();
    // Checked straight after the click, with no wait: the saving state has to be set within the
    // click itself, so that a second action cannot slip in.
    ASSERT_TRUE(dialog()->request()->saving());
    EXPECT_EQ(dialog()->addButton()->text(), MathDrawingDialog::kSaving);
    EXPECT_FALSE(dialog()->closeIcon()->isEnabled());
    // The way back goes through the navigator, not the disabled icon, so the route itself must
    // refuse it. Events are drained first, so that a pop that was let through would show.
    navigator->maybePop();
    testing_support::drainPostedEvents();
    EXPECT_TRUE(dialog()) << "still open while saving";
    pending->finish();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.isFinished(); }));
    EXPECT_TRUE(shown.result());
}

// The values fit 52 % of the screen height, held between 180 and 520: 200 gives 104 and is raised
// to 180, 800 gives 416, and 1400 gives 728 and is cut to 520.
TEST(MathFigureViewTest, TheContentHeightFollowsTheScreen) {
    EXPECT_EQ(notes::MathFigureView::heightFor(200), 180);
    EXPECT_EQ(notes::MathFigureView::heightFor(800), 416);
    EXPECT_EQ(notes::MathFigureView::heightFor(1400), 520);
}

}  // namespace
