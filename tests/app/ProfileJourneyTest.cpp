// A start signed in with an incomplete profile: the gate's progress ring, the profile
// sheet, the handle and name typed, a grade from the panel, a picture through the file
// dialog and the crop page, a goal type, a year, a master search and pick, "はじめる",
// and the library. With QV_JOURNEY_SHOTS naming a folder, every step leaves a picture of
// the window there.

#include "AccountJourney.h"
#include "AppFixture.h"

#include "account/AccountAvatar.h"
#include "account/AccountKeys.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account_ui/AvatarCropPage.h"
#include "account_ui/MatchingProfilePage.h"
#include "account_ui/NotesAccountSelect.h"
#include "account_ui/NotesAccountCompletionGate.h"
#include "account_ui/ProfileSetupPage.h"
#include "app/AppRoot.h"
#include "app/NotesStartup.h"
#include "coach/NotesStudy.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"
#include "model/NativeInstallationIdentity.h"
#include "shell/AskText.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesIntroduction.h"
#include "support/FakeSecureStorage.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

namespace notes {
namespace {

using testing::AppFixture;
using testing::resetAccountJourneyState;
using testing::saveJourneyShot;
using testing::shownChild;
using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;
using testing_support::waitFor;
using testing_support::waitUntil;

// Takes a signed-in user with an incomplete profile through the profile form to the library, in a
// real window and against scripted service replies. SetUp() stores the account, sets the routes
// and writes the photo that the file selector will return. The routes tie the journey together:
// one holds back the first profile reply so that the progress ring can be seen, and the save
// request is kept in `saved` so that the test can compare it with what was entered.
class ProfileJourney : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Process-wide state from earlier tests is cleared before the pieces are installed and the
        // journey's own account is stored.
        LicenceRegistry::reset();
        NotesAccount::resetForTesting();
        NativeInstallationIdentity::instance().resetForTesting();
        installAppPieces();
        platform.answer(QString::fromLatin1(engine::channels::kAppLinks),
                        [](const engine::MethodCall&) { return engine::MethodResult::success(QCborValue(nullptr)); });
        // picturePath is read when the app asks for a file, not when this handler is set, so it
        // may be filled in further down.
        platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [this](const engine::MethodCall&) {
            return engine::MethodResult::success(QCborValue(picturePath));
        });
        // Signed in, the stored profile not complete yet.
        store.values.insert(accountkeys::kAccount, QStringLiteral(R"({"token":"journey-token","refresh":"journey-refresh",
            "name":"","id":"j1","profile":{"public_id":"j1","profile_complete":false}})"));
        // Answers by the action in the body: "save" returns a complete profile, anything else the
        // incomplete one.
        service.route(QStringLiteral("/api/profile.php"), [this](const HttpRequestRecord& request) {
            const auto body = servicejson::parseObject(request.body);
            // An unreadable body or a missing action becomes an empty string and so gets the
            // incomplete profile.
            const QString action = body ? servicejson::textMember(*body, "action").value_or(QString()) : QString();
            if (action == QLatin1String("save")) {
                // Copied, because the test looks at the request only after the form has closed.
                saved = *body;
                return HttpResponse::json(200, R"({"ok": true, "profile": {"public_id": "j1", "display_name": "あおい",
                    "handle": "aoi_study", "profile_complete": true}})");
            }
            HttpResponse response = HttpResponse::json(200, R"({"ok": true, "profile": {"public_id": "j1",
                "profile_complete": false}})");
            // Only requests that carry tz_offset_minutes are held, and only while holdProfile is
            // set. Other profile requests are answered at once. The body is tested before it is
            // dereferenced.
            response.hold = holdProfile && body && body->contains("tz_offset_minutes");
            return response;
        });
        service.route(QStringLiteral("/api/referrals.php"), HttpResponse::json(200, R"({"ok": true, "campaign_active": false})"));
        service.route(QStringLiteral("/api/matching.php"), [](const HttpRequestRecord& request) {
            const auto body = servicejson::parseObject(request.body);
            const QString action = body ? servicejson::textMember(*body, "action").value_or(QString()) : QString();
            // The user's own goals start empty, so whatever the form shows later was chosen in the
            // test.
            if (action == QLatin1String("own"))
                return HttpResponse::json(200, R"({"ok": true, "profile": {"grade": "", "goal_type": "", "exam_year": null,
                    "choices": [], "strong": [], "weak": [], "qualifications": [], "school_id": null, "visibility": {},
                    "enabled": false}, "labels": []})");
            // The list does not depend on the search text: a search gives the same two items, and
            // the first one is 41.
            if (action == QLatin1String("master"))
                return HttpResponse::json(200, R"({"ok": true, "items": [{"id": 41, "name": "日本漢字能力検定"},
                    {"id": 42, "name": "実用英語技能検定"}]})");
            // Other actions, such as storing a goal, just succeed.
            return HttpResponse::json(200, R"({"ok": true})");
        });
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
        // A photo to choose.
        QImage photo(1200, 900, QImage::Format_RGB32);
        photo.fill(QColor(0x9C, 0xC8, 0xEC));
        {
            // The inner block ends the painter before the photo is saved, so no painter is active
            // on the image by then.
            QPainter painter(&photo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xF4, 0xB4, 0x3C));
            painter.setPen(Qt::NoPen);
            // The disc sits in the middle of the 1200 x 900 picture, which makes the shift of the
            // crop visible in the step pictures.
            painter.drawEllipse(QPointF(600, 450), 260, 260);
        }
        picturePath = support.filePath(QStringLiteral("photo.png"));
        photo.save(picturePath, "PNG");
    }
    void TearDown() override {
        // A test that stopped early may leave a reply held. It is let go first, so that no request
        // is still waiting when the window closes.
        service.releaseHeld();
        root.close();
        resetAccountJourneyState();
        AppFixture::TearDown();
    }

    static void settle(int ms = 700) { QTest::qWait(ms); }
    void shot(const QString& name) { saveJourneyShot(root, shots, name); }
    template <typename T = QWidget>
    T* visible(const QString& name) const {
        return shownChild<T>(root, name);
    }
    void tap(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Opens a select by its face and chooses a row of its panel.
    void chooseIn(QWidget* select, int row) {
        ASSERT_TRUE(select);
        // Most selects here name their face "account-select-face". The grade select is reached by
        // "profile-setup-grade" instead, so that name is tried second.
        QWidget* face = select->findChild<QWidget*>(QStringLiteral("account-select-face"));
        if (!face)
            face = select->findChild<QWidget*>(QStringLiteral("profile-setup-grade"));
        tap(face);
        series::SeriesNotesChoices* panel = nullptr;
        // The assignment inside the condition keeps the panel that was found, for the choice
        // below.
        ASSERT_TRUE(waitUntil([&] { return (panel = root.findChild<series::SeriesNotesChoices*>()) != nullptr; }));
        settle();
        panel->choose(row);
        // The panel has to be gone before the next select is opened, or findChild() could return
        // the old one.
        ASSERT_TRUE(waitUntil([&] { return root.findChild<series::SeriesNotesChoices*>() == nullptr; }));
        settle(400);
    }

    AppRoot root;
    testing_support::FakeSecureStorage store{platform};
    QString shots;
    QString picturePath;
    // Starts as true, because the request to be held is sent during the start, before the test can
    // step in.
    bool holdProfile = true;
    boost::json::object saved;
};

TEST_F(ProfileJourney, AnIncompleteProfileIsCompletedBeforeTheLibrary) {
    // With the first run done no introduction opens, so the profile form is what stands between
    // the start and the library.
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"99.0.0"})"));
    root.resize(1024, 760);
    root.show();
    waitFor(startNotes(&root, testing::repositoryAssets()));
    NotesAccountCompletionGate* gate = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (gate = root.findChild<NotesAccountCompletionGate*>()) != nullptr; }, 20000));
    // A held request shows that the gate has asked and cannot have an answer yet, so the ring is
    // checked without a race.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    settle();
    EXPECT_TRUE(gate->loading());
    EXPECT_TRUE(gate->spinner()->isVisible());
    shot(QStringLiteral("01-spinner"));

    // Cleared before the release, so that a follow-up request is not held again.
    holdProfile = false;
    service.releaseHeld();
    ProfileSetupPage* page = nullptr;
    // The form must be visible, not just built, before keys are sent to it.
    ASSERT_TRUE(waitUntil([&] { return (page = root.findChild<ProfileSetupPage*>()) != nullptr && page->isVisible(); }, 20000));
    settle();
    shot(QStringLiteral("02-sheet"));

    page->handleField()->setFocus();
    QTest::keyClicks(page->handleField(), QStringLiteral("aoi_study"));
    page->displayNameField()->setFocus();
    QTest::keyClicks(page->displayNameField(), QStringLiteral("Aoi"));
    // Rows count from 0. The check below ties row 10 to its text, and the same text must later be
    // in the saved request.
    chooseIn(page->gradeSelect(), 10);
    EXPECT_EQ(page->grade(), QStringLiteral("高校2年生"));
    shot(QStringLiteral("03-typed"));

    // The tap asks for a file and the selector's handler returns the photo's path, so no system
    // dialog opens. The picture may be read later than the page is built, hence the wait for
    // decoded().
    tap(visible(QStringLiteral("profile-setup-avatar")));
    AvatarCropPage* crop = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (crop = root.findChild<AvatarCropPage*>()) != nullptr && crop->decoded(); }));
    settle();
    QWidget* view = crop->view();
    const QPoint middle = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, {}, middle);
    // Drags 40 px to the left. The release repeats the end point of the move, so it adds no
    // further shift.
    QTest::mouseMove(view, middle + QPoint(-40, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, middle + QPoint(-40, 0));
    shot(QStringLiteral("04-crop"));
    tap(crop->useButton());
    ASSERT_TRUE(waitUntil([&] { return page->picture().has_value(); }));
    settle();

    MatchingProfilePage* goals = page->goals();
    // The goals are loaded by a request of their own. Choices are made only once its reply is
    // there.
    ASSERT_TRUE(waitUntil([&] { return goals->profile().has_value(); }));
    // Brings the goals into the visible part of the form before they are clicked.
    page->scrollArea()->ensureWidgetVisible(goals);
    settle(300);
    chooseIn(goals->findChild<QWidget*>(QStringLiteral("matching-goal-type")), 2);
    chooseIn(goals->findChild<QWidget*>(QStringLiteral("matching-exam-year")), 1);
    tap(goals->findChild<QWidget*>(QStringLiteral("matching-goal-button")));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("goal-kind-qualification")) != nullptr; }));
    settle();
    shot(QStringLiteral("05-goal-kinds"));
    tap(visible(QStringLiteral("goal-kind-qualification")));
    MasterPicker* picker = nullptr;
    // Two items means that the first list has arrived, so the typed search starts from a settled
    // picker.
    ASSERT_TRUE(waitUntil([&] { return (picker = root.findChild<MasterPicker*>()) != nullptr && picker->items().size() == 2; }));
    settle();
    picker->searchField()->setFocus();
    QTest::keyClicks(picker->searchField(), QStringLiteral("kanji"));
    // At least 2 and not an exact number, since five typed letters may lead to one search or
    // several. searchPending() being false rules out one that is still to come.
    ASSERT_TRUE(waitUntil([&] { return picker->sequence() >= 2 && !picker->searchPending(); }));
    settle();
    shot(QStringLiteral("06-master-picker"));
    // Taps the first row, which is item 41 of the scripted list, as the wait below confirms.
    tap(visible(QStringLiteral("master-picker-item")));
    ASSERT_TRUE(waitUntil([&] { return goals->firstGoal() == 41; }));
    // The choice is stored by its own request. Waiting for it keeps the form from being finished
    // in the middle of that.
    ASSERT_TRUE(waitUntil([&] { return !goals->saving(); }));
    settle();
    EXPECT_EQ(goals->goalText(), QStringLiteral("日本漢字能力検定"));
    shot(QStringLiteral("07-goals"));

    page->scrollArea()->ensureWidgetVisible(page->findChild<QWidget*>(QStringLiteral("profile-setup-start")));
    settle(300);
    tap(visible(QStringLiteral("profile-setup-start")));
    // The form may be deleted or only hidden when it closes. Both are accepted.
    ASSERT_TRUE(waitUntil([&] { return root.findChild<ProfileSetupPage*>() == nullptr || !root.findChild<ProfileSetupPage*>()->isVisible(); }, 20000));
    settle();
    EXPECT_EQ(servicejson::textMember(saved, "handle"), QStringLiteral("aoi_study"));
    EXPECT_EQ(servicejson::textMember(saved, "grade"), QStringLiteral("高校2年生"));
    // The cropped picture travels in the same request as the text fields.
    EXPECT_TRUE(saved.contains("avatar_data"));
    // Follows from the save reply, which reports the profile as complete.
    EXPECT_FALSE(NotesAccount::needsProfileSetup());
    EXPECT_FALSE(gate->sheetShown());
    // It is the same gate as at the start: it no longer shows the form, and its child is now
    // visible.
    EXPECT_TRUE(gate->child()->isVisible());
    shot(QStringLiteral("08-library"));
}

}  // namespace
}  // namespace notes
