// The account settings from the library, signed in with two saved accounts: "設定",
// "アカウントとプライバシー", "アカウント情報", a new display name saved, back, a switch to
// the other account, the header's picture badge with a picture through the file dialog and
// the crop page, then "ログアウト" confirmed; the header reads "未ログイン". With
// QV_JOURNEY_SHOTS naming a folder, every step leaves a picture of the window there.

#include "AccountJourney.h"
#include "AppFixture.h"

#include "account/AccountAvatar.h"
#include "account/AccountKeys.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account/SessionRevocation.h"
#include "account_ui/AccountSettingsContent.h"
#include "account_ui/AccountSettingsInfo.h"
#include "account_ui/AvatarCropPage.h"
#include "account_ui/NotesAccountSwitcher.h"
#include "app/AppRoot.h"
#include "app/AppearanceSettings.h"
#include "app/NotesStartup.h"
#include "coach/AiSharingPermission.h"
#include "coach/NotesStudy.h"
#include "model/NativeInstallationIdentity.h"
#include "shell/AskText.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesIntroduction.h"
#include "shell/SettingsRows.h"
#include "support/FakeSecureStorage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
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

QString snapshotText(const char* token, const char* id, const char* name, const char* handle) {
    return QString::fromUtf8(servicejson::encode(boost::json::object{
        {"token", token},
        {"refresh", std::string(token) + "-refresh"},
        {"name", name},
        {"id", id},
        {"profile", boost::json::object{{"public_id", id}, {"display_name", name}, {"handle", handle},
                                        {"email", std::string(handle) + "@example.jp"}, {"profile_complete", true}}}}));
}

// The real app root runs against a local server that plays the account service and a fake secure
// storage that already holds two accounts. The routes keep what the app sent in `saves` and
// `consentValue`, so the test can check the requests as well as the window.
class AccountSettingsJourney : public AppFixture {
protected:
    // The base fixture comes first: it starts the server and points the service address at it, and
    // the routes below are added to that server. The account state is cleared before the storage
    // is filled, so nothing from an earlier test mixes with the two snapshots.
    void SetUp() override {
        AppFixture::SetUp();
        LicenceRegistry::reset();
        NotesAccount::resetForTesting();
        NativeInstallationIdentity::instance().resetForTesting();
        installAppPieces();
        platform.answer(QString::fromLatin1(engine::channels::kAppLinks),
                        [](const engine::MethodCall&) { return engine::MethodResult::success(QCborValue(nullptr)); });
        // The path is read when the app asks for a file, not now, so this answer can be set before
        // the picture is written at the end of SetUp.
        platform.answer(QString::fromLatin1(engine::channels::kFileSelector), [this](const engine::MethodCall&) {
            return engine::MethodResult::success(QCborValue(picturePath));
        });
        const QString first = snapshotText("token-1", "a1", "あおい", "aoi_study");
        const QString second = snapshotText("token-2", "a2", "そうた", "sota");
        store.values.insert(accountkeys::kAccount, first);
        // Both snapshots are JSON already and go in without quotes, keyed by public id. The
        // two-argument form of arg replaces both places in one pass, so a percent sign inside the
        // first snapshot could not be taken for the second place.
        store.values.insert(accountkeys::kSavedAccounts,
                            QStringLiteral("{\"a1\":%1,\"a2\":%2}").arg(first, second));
        // The bearer token alone decides whose profile is answered: "Bearer token-1" is a1 and
        // everything else is a2.
        service.route(QStringLiteral("/api/profile.php"), [this](const HttpRequestRecord& request) {
            const auto body = servicejson::parseObject(request.body);
            // A body that does not parse, or has no action, leaves the action empty and is
            // answered like a plain read.
            const QString action = body ? servicejson::textMember(*body, "action").value_or(QString()) : QString();
            const bool firstAccount = request.header("authorization") == "Bearer token-1";
            boost::json::object profile{{"public_id", firstAccount ? "a1" : "a2"},
                                        {"display_name", firstAccount ? name.toStdString() : "そうた"},
                                        {"handle", firstAccount ? "aoi_study" : "sota"},
                                        {"email", firstAccount ? "aoi_study@example.jp" : "sota@example.jp"},
                                        {"profile_complete", true}};
            // A save of either account is recorded, but a new name is echoed for a1 only and only
            // in this one answer. `name` itself stays as it is, so a later read for token-1 gives
            // the first name again.
            if (action == QLatin1String("save")) {
                saves.append(*body);
                if (const auto newName = servicejson::textMember(*body, "display_name"); newName && firstAccount)
                    profile["display_name"] = servicejson::string(*newName);
            }
            return HttpResponse::json(200, servicejson::encode(boost::json::object{{"ok", true}, {"profile", profile}}));
        });
        service.route(QStringLiteral("/api/logout.php"), HttpResponse::json(200, "{\"ok\":true}"));
        // The AI consent on record with the service: agreed until a save changes it.
        boost::json::object agreed{{"accepted", true}, {"policy", AiSharingPermission::kPolicy},
                                   {"accepted_at", "2025-01-01T00:00:00Z"}};
        // The preference travels as a string that itself contains JSON, so the object is encoded
        // here and the test parses it once more.
        consentValue = servicejson::encodeText(agreed);
        service.route(QStringLiteral("/api/settings.php"), [this](const HttpRequestRecord& request) {
            const auto body = servicejson::parseObject(request.body);
            const QString action = body ? servicejson::textMember(*body, "action").value_or(QString()) : QString();
            // A saved preference replaces the value as it was sent, and every other action answers
            // with the current one, so a withdrawal shows in the next read.
            if (action == QLatin1String("save_preference")) {
                consentValue = servicejson::textMember(*body, "value").value_or(QString());
                return HttpResponse::json(200, "{\"ok\":true}");
            }
            boost::json::object preferences{{AiSharingPermission::kPreferenceKey, consentValue.toStdString()}};
            return HttpResponse::json(200, servicejson::encode(boost::json::object{{"preferences", preferences}}));
        });
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
        // The picture is wider than tall, so it is not square before the crop. The circle of
        // radius 220 around (450, 350) covers 230 to 670 across and 130 to 570 down, well inside
        // the edges.
        QImage photo(900, 700, QImage::Format_RGB32);
        photo.fill(QColor(0xC8, 0xE6, 0xC9));
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&photo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x3E, 0x5D, 0x83));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(450, 350), 220, 220);
        }
        picturePath = support.filePath(QStringLiteral("portrait.png"));
        photo.save(picturePath, "PNG");
    }
    // The order matters. Held answers go out first, because the reset waits until the avatar
    // refresh and the revocations have ended. The window closes before the account state under it
    // is cleared, and the base fixture takes the service address away last.
    void TearDown() override {
        service.releaseHeld();
        root.close();
        resetAccountJourneyState();
        AppFixture::TearDown();
    }

    // Waits in real time while events run. It proves nothing by itself: a state the test depends
    // on is awaited with waitUntil, and this only lets the window come to rest before a picture or
    // a read.
    static void settle(int ms = 700) { QTest::qWait(ms); }
    void shot(const QString& name) { saveJourneyShot(root, shots, name); }
    template <typename T = QWidget>
    T* visible(const QString& name) const {
        return shownChild<T>(root, name);
    }
    // Waits up to 20 seconds, then looks the widget up again after the pause, since the page may
    // have rebuilt it meanwhile. The result can be null, which tap reports.
    QWidget* waitVisible(const QString& objectName) {
        QWidget* found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = visible(objectName)) != nullptr; }, 20000)) << objectName.toStdString();
        settle(500);
        return visible(objectName);
    }
    // The assertion leaves only this helper, so after a missing widget the test itself goes on to
    // its next line.
    void tap(QWidget* widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // A label that is missing or hidden reads as empty, so a comparison with real text fails for
    // it as well.
    QString text(const QString& objectName) const {
        auto* label = visible<SettingsText>(objectName);
        return label ? label->text() : QString();
    }

    AppRoot root;
    // Built over the platform of the base fixture, which outlives it.
    testing_support::FakeSecureStorage store{platform};
    QString shots;
    QString picturePath;
    QString name = QStringLiteral("あおい");
    // The bodies of the save requests in order: the rename at index 0, the picture at index 1.
    QList<boost::json::object> saves;
    QString consentValue;
};

// One long test, because each step needs the state the last one left: the rename happens as a1,
// and after the switch the picture and the logout happen as a2.
TEST_F(AccountSettingsJourney, RenameSwitchPictureAndLogout) {
    // The journey begins at the library, so the preferences record the introduction as done and a
    // very high update as seen. They have to be loaded before startNotes.
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"99.0.0"})"));
    root.resize(1280, 800);
    root.show();
    waitFor(startNotes(&root, testing::repositoryAssets()));
    settle(1500);
    shot(QStringLiteral("00-library"));
    tap(waitVisible(QStringLiteral("library-settings")));
    // This pointer is used for the rest of the journey, so the settings sheet has to stay open
    // until the end.
    AppearanceSettings* settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = root.findChild<AppearanceSettings*>()) != nullptr; }));
    settle();
    shot(QStringLiteral("01-settings"));

    tap(waitVisible(QStringLiteral("settings-category-アカウントとプライバシー")));
    ASSERT_TRUE(waitUntil([&] { return settings->section() == QStringLiteral("アカウントとプライバシー"); }));
    waitVisible(QStringLiteral("settings-account-name"));
    EXPECT_EQ(text(QStringLiteral("settings-account-name")), QStringLiteral("あおい"));
    EXPECT_EQ(text(QStringLiteral("settings-account-identifier")), QStringLiteral("aoi_study@example.jp"));
    shot(QStringLiteral("02-account"));

    // The AI consent page: agreed on record; withdrawing leaves it not agreed.
    tap(waitVisible(QStringLiteral("settings-ai-consent")));
    QWidget* withdraw = waitVisible(QStringLiteral("settings-ai-consent-withdraw"));
    ASSERT_TRUE(withdraw);
    EXPECT_EQ(text(QStringLiteral("settings-ai-consent-state")), QStringLiteral("同意済み"));
    shot(QStringLiteral("02a-consent"));
    tap(withdraw);
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("settings-ai-consent-accept")) != nullptr; }, 20000));
    EXPECT_EQ(text(QStringLiteral("settings-ai-consent-state")), QStringLiteral("未同意"));
    // Reads what the service was sent, so a label that changed without a request would not pass.
    EXPECT_FALSE(boost::json::parse(consentValue.toStdString()).as_object().at("accepted").as_bool());
    shot(QStringLiteral("02b-consent-withdrawn"));
    settings->backSection();
    ASSERT_TRUE(waitUntil([&] { return settings->section() == QStringLiteral("アカウントとプライバシー"); }));

    tap(waitVisible(QStringLiteral("settings-account-info")));
    tap(waitVisible(QStringLiteral("account-info-profile")));
    auto* nameField = qobject_cast<QLineEdit*>(waitVisible(QStringLiteral("account-edit-name")));
    ASSERT_TRUE(nameField);
    nameField->setFocus();
    // With everything selected, the committed text replaces the old name instead of being added to
    // it.
    nameField->selectAll();
    // Typed as the input method commits it.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あおい改"));
    QApplication::sendEvent(nameField, &commit);
    shot(QStringLiteral("03-edit"));
    tap(visible(QStringLiteral("account-edit-save")));
    // No back is called here: the edit page returns to the account information by itself once the
    // save is through.
    ASSERT_TRUE(waitUntil([&] { return settings->section() == QStringLiteral("アカウント情報"); }, 20000));
    settle();
    // Asserted, not only expected, because the next line reads the first element.
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(servicejson::textMember(saves[0], "display_name"), QStringLiteral("あおい改"));
    EXPECT_EQ(settings->notice(), QStringLiteral("アカウント情報を保存しました。"));
    EXPECT_EQ(text(QStringLiteral("account-info-message")), QStringLiteral("アカウント情報を保存しました。"));
    EXPECT_EQ(text(QStringLiteral("settings-account-name")), QStringLiteral("あおい改"));
    shot(QStringLiteral("04-saved"));

    settings->backSection();
    ASSERT_TRUE(waitUntil([&] { return settings->section() == QStringLiteral("アカウントとプライバシー"); }));
    tap(waitVisible(QStringLiteral("settings-account-switch")));
    tap(waitVisible(QStringLiteral("switch-account-a2")));
    shot(QStringLiteral("05-switcher"));
    // The id changing and the switcher leaving are two separate moments, and the labels are read
    // after both.
    ASSERT_TRUE(waitUntil([] { return NotesAccount::publicId() == QStringLiteral("a2"); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<NotesAccountSwitcher*>() == nullptr; }, 20000));
    settle();
    EXPECT_EQ(text(QStringLiteral("settings-account-name")), QStringLiteral("そうた"));
    shot(QStringLiteral("06-switched"));

    tap(waitVisible(QStringLiteral("settings-avatar-edit")));
    AvatarCropPage* crop = nullptr;
    // The page exists before its picture is decoded, so the use button is tapped only after both.
    // The null check has to come first in the condition.
    ASSERT_TRUE(waitUntil([&] { return (crop = root.findChild<AvatarCropPage*>()) != nullptr && crop->decoded(); }));
    settle();
    shot(QStringLiteral("07-crop"));
    tap(crop->useButton());
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 2; }, 20000));
    EXPECT_TRUE(saves[1].contains("avatar_data"));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<AvatarCropPage*>() == nullptr; }));
    settle();
    shot(QStringLiteral("08-picture-sent"));

    tap(waitVisible(QStringLiteral("settings-account-session")));
    NotesLogoutCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = root.findChild<NotesLogoutCard*>()) != nullptr && card->isVisible(); }));
    // a1 is still among the saved accounts, so the card lists two. The current one is already
    // selected, and the tap below signs out a2 without a choice.
    ASSERT_TRUE(waitUntil([&] { return card->shownAccounts().size() == 2; }));
    settle();
    EXPECT_EQ(card->selected(), QStringLiteral("a2"));
    shot(QStringLiteral("09-logout-card"));
    tap(card->logoutButton());
    ASSERT_TRUE(waitUntil([] { return !NotesAccount::token().has_value(); }, 20000));
    settle();
    EXPECT_EQ(text(QStringLiteral("settings-account-identifier")), QStringLiteral("未ログイン"));
    EXPECT_TRUE(visible(QStringLiteral("settings-login")));
    shot(QStringLiteral("10-signed-out"));
    // The token disappearing locally does not show that the service was told, so the request is
    // awaited on its own. Its header must carry token-2, the account that was signed out, and not
    // a1's.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("/api/logout.php")).isEmpty(); }));
    EXPECT_EQ(service.requests(QStringLiteral("/api/logout.php"))[0].header("authorization"), QByteArray("Bearer token-2"));
}

}  // namespace
}  // namespace notes
