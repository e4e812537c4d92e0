// The study tools from the editor. Signed out: "学習タイマー", "スタート", the floating bar
// ticks; it is flung right, restored, paused, resumed and finished with "終了して保存".
// "学習用Webサイト": a site is added and tapped, and the launcher receives its link. Signed
// in against the study-room service: the panel offers categories and books, and the
// start goes to the service. With QV_JOURNEY_SHOTS naming a folder, the steps leave
// pictures of the window there.

#include "EditorJourney.h"

#include "coach/DraggableStudyTimer.h"
#include "coach/NotesStudy.h"
#include "coach/NotesStudyBar.h"
#include "coach/StudyIcons.h"
#include "coach/StudyTimerPanel.h"
#include "coach/StudyWeb.h"
#include "coach/WebShortcutsCard.h"
#include "shell/NotesActionButton.h"
#include "support/ManualAppClock.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;
using testing_support::waitUntil;

namespace {
// The waits of these tests are generous: under a loaded parallel run a file write with its
// sync can take seconds.
bool waitLong(const std::function<bool()>& condition, int timeoutMs = 30000) {
    // The given time can only lengthen the wait: 20000 is raised to 30000, while 40000 would stay
    // as it is.
    return waitUntil(condition, std::max(timeoutMs, 30000));
}
}  // namespace

// Works the study timer and the study sites through the editor's own controls, once as a guest and
// once signed in. The platform's link launcher and the study-room service are scripted here, and
// what they receive is kept in launched and actions for the tests to check. NotesStudy is a single
// shared instance, so its state is cleared on both sides of a test. A test opens the editor first,
// then the panel through the editor's toolbar action, and follows the session through NotesStudy.
class StudyJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        NotesStudy::instance()->resetForTesting();
        WebShortcutsCard::setIconAddressForTesting([](const QUrl&) { return QUrl(); });
        platform.answer(QString::fromLatin1(engine::channels::kUrlLauncher), [this](const engine::MethodCall& call) {
            launched << call.arguments.toMap().value(QStringLiteral("url")).toString();
            return engine::MethodResult::success(true);
        });
        service.route(QStringLiteral("/api/studyroom.php"), [this](const HttpRequestRecord& request) {
            // One address serves all the actions, and the body's "action" tells them apart. Each
            // is recorded in order of arrival, and those without an answer of their own, such as
            // start_session, get a plain ok.
            const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
            const std::string action(body.at("action").as_string());
            actions << QString::fromStdString(action);
            // One category id is a number and the other a string, so the panel is fed both forms.
            // The book belongs to category 1.
            if (action == "bootstrap")
                return HttpResponse::json(
                    200, R"({"ok":true,"categories":[{"id":1,"name":"数学"},{"id":"2","name":"英語"}],)"
                         R"("materials":[{"id":5,"kind":"book","title":"青チャート","category_id":1}]})");
            if (action == "timer_snapshot")
                return HttpResponse::json(200, R"({"ok":true,"timer":{"timer_active":false,"revision":"r1"}})");
            return HttpResponse::json(200, R"({"ok":true})");
        });
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        // A request or poll still under way could write into the shared state after it has been
        // reset, so the reset waits until both have ended.
        waitLong([] { return !NotesStudy::instance()->busy() && !NotesStudy::instance()->polling(); });
        NotesStudy::instance()->resetForTesting();
        WebShortcutsCard::setIconAddressForTesting({});
        StudyWeb::setSitePicker({});
        EditorJourneyFixture::TearDown();
    }
    EditorScreenState* openWelcome() {
        EditorScreenState* editor = openWelcomeEditor();
        // The toolbar may fill in after the editor exists, and press() needs the timer's entry to
        // be there.
        if (editor)
            waitLong([&] { return editor->chromeState().chromeKeys().value(EditorScreenState::kStudyTimerKey) != nullptr; });
        return editor;
    }
    static void press(EditorScreenState* editor, const QString& key) {
        const std::function<void()> action = chromeAction(editor, key);
        // An empty function means that the toolbar has no action under this key; the failure then
        // names the key.
        ASSERT_TRUE(action) << key.toStdString();
        action();
    }
    StudyTimerPanel* openPanel(EditorScreenState* editor) {
        press(editor, EditorScreenState::kStudyTimerKey);
        StudyTimerPanel* panel = nullptr;
        waitLong([&] {
            panel = navigator.findChild<StudyTimerPanel*>();
            return panel && panel->isVisible();
        }, 20000);
        return panel;
    }

    QStringList launched;
    QStringList actions;
};

TEST_F(StudyJourney, AGuestTimesAStudySessionAndOpensASite) {
    // Created before the editor and the timer, so the session is timed by this clock from its
    // first moment and moves on when advance() is called.
    testing_support::ManualAppClock clock;
    EditorScreenState* editor = openWelcome();
    ASSERT_NE(editor, nullptr);
    StudyTimerPanel* panel = openPanel(editor);
    ASSERT_NE(panel, nullptr);
    // A guest has no catalogue from the service, so no category is offered.
    EXPECT_FALSE(panel->categoryChoice());
    shot(QStringLiteral("study-1-panel"));
    // The click is aimed at the middle of the button, which means nothing until the layout has
    // given it a size.
    ASSERT_TRUE(waitLong([&] { return panel->startButton() && !panel->startButton()->size().isEmpty(); }));
    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return NotesStudy::instance()->hasUnfinishedTimer(); }));
    ASSERT_TRUE(waitLong([&] { return navigator.findChild<StudyTimerPanel*>() == nullptr; }, 20000));

    // The floating bar over the canvas ticks with the clock.
    auto* floating = editor->findChild<DraggableStudyTimer*>();
    ASSERT_TRUE(floating);
    ASSERT_TRUE(waitLong([&] { return floating->bar()->isVisible(); }));
    const QString before = floating->bar()->timeText();
    // One millisecond past two full seconds, so the bar must show 0:00:02.
    clock.advance(2001);
    EXPECT_NE(floating->bar()->timeText(), before);
    EXPECT_EQ(floating->bar()->timeText(), QStringLiteral("0:00:02"));
    shot(QStringLiteral("study-2-running"));

    // Flung right it tucks; the handle brings it back.
    floating->dragStart();
    floating->dragUpdate(QPointF(40, 0));
    floating->dragEnd(QPointF(1500, 0));
    // The tucked state is kept in NotesStudy and not just in the widget: timerDock() is set while
    // the bar is tucked and is empty again once the handle has been clicked.
    ASSERT_TRUE(NotesStudy::instance()->timerDock());
    ASSERT_TRUE(waitLong([&] { return floating->handle()->isVisible() && floating->tuckHidden(); }));
    shot(QStringLiteral("study-3-tucked"));
    QTest::mouseClick(floating->handle(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return floating->bar()->isVisible() && !NotesStudy::instance()->timerDock(); }));

    // Pause, resume, finish.
    QTest::mouseClick(floating->bar()->pauseButton(), Qt::LeftButton);
    // The same button pauses and resumes. The bar has to be idle again before the next click, so
    // that the click is not made while the first change is still being stored.
    ASSERT_TRUE(waitLong([&] { return !NotesStudy::instance()->running() && !floating->bar()->busy(); }));
    shot(QStringLiteral("study-4-paused"));
    QTest::mouseClick(floating->bar()->pauseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return NotesStudy::instance()->running() && !floating->bar()->busy(); }));
    QTest::mouseClick(floating->bar()->finishButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return !NotesStudy::instance()->hasUnfinishedTimer(); }));
    // Signed out, the finished session is kept as a local record, and one session must leave
    // exactly one.
    EXPECT_EQ(NotesStudy::instance()->localRecords().size(), 1u);
    ASSERT_TRUE(waitLong([&] { return floating->bar()->isHidden(); }));

    // The study web sites: add one and open it.
    press(editor, QStringLiteral("study-web"));
    WebShortcutsCard* card = nullptr;
    // The saved sites load after the card appears, so the rows can be counted only when loading is
    // over.
    ASSERT_TRUE(waitLong([&] {
        card = navigator.findChild<WebShortcutsCard*>();
        return card && card->isVisible() && !card->sites().loading();
    }, 20000));
    EXPECT_EQ(card->rows().size(), 4);
    card->openForm();
    card->nameField()->setText(QStringLiteral("英和辞典"));
    card->linkField()->setText(QStringLiteral("dict.example.jp"));
    shot(QStringLiteral("study-5-sites-form"));
    QTest::mouseClick(card->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return card->rows().size() == 5; }));
    shot(QStringLiteral("study-6-sites"));
    // A new site goes to the end of the list, so the last of the five rows is the one just added.
    QTest::mouseClick(card->rows().back(), Qt::LeftButton);
    ASSERT_TRUE(waitLong([&] { return launched.size() == 1; }, 20000));
    EXPECT_EQ(launched[0], QStringLiteral("https://dict.example.jp"));
}

TEST_F(StudyJourney, SignedInThePanelOffersTheCatalogAndTheServiceStarts) {
    NotesAccount::setToken(QStringLiteral("access-1"));
    boost::json::object reply{{"refresh_token", "refresh-1"},
                              {"profile",
                               {{"public_id", "u1"},
                                {"display_name", "学習者"},
                                {"handle", "u1_handle"},
                                {"profile_complete", true}}}};
    // The account must be complete before the panel opens, because being signed in decides whether
    // it offers categories and books.
    testing_support::waitFor(NotesAccount::remember(reply));
    EditorScreenState* editor = openWelcome();
    ASSERT_NE(editor, nullptr);
    StudyTimerPanel* panel = openPanel(editor);
    ASSERT_NE(panel, nullptr);
    // The choices depend on the service's bootstrap answer, so they may come some time after the
    // panel is visible.
    ASSERT_TRUE(waitLong([&] { return panel->categoryChoice() && panel->bookChoice(); }, 20000));
    shot(QStringLiteral("study-7-signed-in"));
    panel->bookChoice()->toggle();
    panel->bookChoice()->choose(1);
    ASSERT_TRUE(waitLong([&] { return panel->startButton() && !panel->startButton()->size().isEmpty(); }));
    QTest::mouseClick(panel->startButton(), Qt::LeftButton);
    // isRemote() tells a session held by the service from a local one. The recorded action then
    // confirms that the start was really sent.
    ASSERT_TRUE(waitLong([&] { return NotesStudy::instance()->isRemote(); }, 20000));
    EXPECT_TRUE(actions.contains(QStringLiteral("start_session")));
    shot(QStringLiteral("study-8-started"));
    // The started session is cleared before TearDown, which waits for the study state to be
    // neither busy nor polling.
    NotesStudy::instance()->setActiveSession({});
}

}  // namespace
}  // namespace notes
