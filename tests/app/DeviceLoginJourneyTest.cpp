// Device login from a first start: the introduction's login offer, "ログイン", then
// "二次元コードでログイン"; the code on screen is read from a picture of the window, the
// other device approves it at the service, and the page signs in and closes. Then a
// device-login link reaches the running application: the approval page, the ticked box
// and "ログインを許可". With QV_JOURNEY_SHOTS naming a folder, every step leaves a picture.

#include "AccountJourney.h"
#include "AppFixture.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/SeriesDeviceLoginApproval.h"
#include "app/AppRoot.h"
#include "app/NotesStartup.h"
#include "coach/NotesStudy.h"
#include "model/NativeInstallationIdentity.h"
#include "tests/account_ui/QrDecode.h"
#include "shell/AskText.h"
#include "shell/IntroductionFlow.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesIntroduction.h"
#include "support/FakeSecureStorage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>


namespace notes {
namespace {

using testing::AppFixture;
using testing::resetAccountJourneyState;
using testing::saveJourneyShot;
using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;
using testing_support::waitFor;
using testing_support::waitUntil;

// What the other device's camera reads from a picture of the screen.
QStringList readQrCodes(const QImage& picture) { return login_testing::decodeQrCodes(picture); }

// The service's device login: one request at a time, approved when the other device
// (the test) says so; the exchange checks the S256 proof.
struct DeviceLoginService {
    // The two values use different letters, so a link with id and ticket swapped fails the
    // comparisons in the test.
    std::string requestId = std::string(43, 'Q');
    std::string scanToken = std::string(43, 'W');
    // Set by "create" and read by the exchange. It is empty until then, and a digest never is, so
    // an exchange without an earlier "create" is refused.
    std::string challenge;
    // Read afresh at each poll: the test sets it while the application is already polling, and the
    // next poll then gets the code.
    bool approved = false;
    QStringList actions;

    // The handlers hold a pointer to this object, and the first one also a reference to the
    // server, so both must be alive whenever a request is answered.
    void install(testing_support::LocalHttpServer& server) {
        server.route(QStringLiteral("/api/device-login.php"), [this, &server](const HttpRequestRecord& request) {
            const boost::json::object body = *servicejson::parseObject(request.body);
            const QString action = *servicejson::textMember(body, "action");
            // Noted before the branches, so actions without a branch of their own, such as
            // "approve", are recorded too.
            actions << action;
            if (action == QLatin1String("create")) {
                // A later "create" replaces the challenge, so only the newest request can be
                // exchanged.
                challenge = std::string(body.at("code_challenge").as_string());
                // The id and ticket stand behind the "#", so they are the fragment of the link and
                // not its query; the test has to take them from there.
                const std::string link = "https://" + server.baseUrl().host().toStdString() +
                                         "/device-login/notes/#id=" + requestId + "&ticket=" + scanToken;
                return HttpResponse::json(200, servicejson::encode(boost::json::object{
                                                   {"request_id", requestId},
                                                   {"device_token", std::string(43, 'D')},
                                                   {"display_code", "5E0C71AB"},
                                                   {"verification_uri", link},
                                                   {"interval", 3}}));
            }
            if (action == QLatin1String("poll"))
                return HttpResponse::json(200, approved ? QByteArray(R"({"status":"approved","code":")") +
                                                              QByteArray(50, 'k') + QByteArray("\"}")
                                                        : QByteArray(R"({"status":"pending"})"));
            if (action == QLatin1String("inspect"))
                return HttpResponse::json(200, R"({"client":"notes","device_name":"iPhone","display_code":"77AA0011"})");
            // Any other action succeeds. "approve" ends here, which is why the test looks for it
            // in the list of actions and not in the answer.
            return HttpResponse::json(200, "{\"ok\":true}");
        });
        server.route(QStringLiteral("/api/oauth-exchange.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = *servicejson::parseObject(request.body);
            const QByteArray verifier = servicejson::textMember(body, "code_verifier")->toLatin1();
            // The SHA-256 digest has 32 bytes, which makes 43 base64url characters without
            // padding. With the trailing "=" kept, the text would have 44 and never equal an
            // unpadded challenge.
            const QByteArray digest = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            if (digest.toStdString() != challenge)
                return HttpResponse::json(400, R"({"message":"proof"})");
            return HttpResponse::json(200, R"({"access_token": "device-token", "refresh_token": "device-refresh",
                "profile": {"public_id": "d1", "display_name": "Device", "handle": "device", "profile_complete": true}})");
        });
    }
};

class DeviceLoginJourney : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        LicenceRegistry::reset();
        // The account is shared by the whole process. A token left by an earlier test could
        // satisfy the wait for "device-token" before any login took place.
        NotesAccount::resetForTesting();
        NativeInstallationIdentity::instance().resetForTesting();
        installAppPieces();
        // Has to be in place before startNotes runs in the test, which then waits for the
        // introduction to appear.
        LaunchScreen::setIntroduction([](QWidget* context) { return showNotesIntroduction(context); });
        // Each call on this channel succeeds with null, so it supplies no link; the one link of
        // the test comes through the events channel.
        platform.answer(QString::fromLatin1(engine::channels::kAppLinks),
                        [](const engine::MethodCall&) { return engine::MethodResult::success(QCborValue(nullptr)); });
        deviceLogin.install(service);
        // Empty when the variable is not set.
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
    }
    void TearDown() override {
        root.close();
        resetAccountJourneyState();
        AppFixture::TearDown();
    }
    // Waits a fixed time while events keep running, so that movement can end before a click or a
    // picture. It proves nothing by itself; the conditions are checked with waitUntil.
    static void settle(int ms = 700) { QTest::qWait(ms); }
    void shot(const QString& name) { saveJourneyShot(root, shots, name); }
    // Gives null while no visible button has the label, so it also serves as a condition to wait
    // on.
    static QAbstractButton* button(QWidget* scope, const QString& label) {
        for (QAbstractButton* candidate : scope->findChildren<QAbstractButton*>())
            if (candidate->isVisible() && (candidate->text() == label || candidate->accessibleName() == label))
                return candidate;
        return nullptr;
    }
    void tap(QWidget* widget) {
        // A failed assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // A hidden screen counts as none, so null means closed or merely hidden.
    LoginScreen* loginScreen() const {
        for (LoginScreen* screen : root.findChildren<LoginScreen*>())
            if (screen->isVisible())
                return screen;
        return nullptr;
    }

    AppRoot root;
    testing_support::FakeSecureStorage store{platform};
    DeviceLoginService deviceLogin;
    QString shots;
};

TEST_F(DeviceLoginJourney, ACodeOnScreenSignsInAndALinkIsApproved) {
    root.resize(1024, 720);
    root.show();
    waitFor(startNotes(&root, testing::repositoryAssets()));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<IntroductionFlow*>() != nullptr; }, 20000));
    settle();
    auto* flow = root.findChild<IntroductionFlow*>();
    tap(button(flow, introduction_text::kStart));
    settle();
    ASSERT_TRUE(waitUntil([&] { return button(flow, introduction_text::kLogin) != nullptr; }));
    tap(button(flow, introduction_text::kLogin));
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }));
    settle();
    shot(QStringLiteral("21-login-screen"));

    LoginScreen* screen = loginScreen();
    tap(screen->findChild<QWidget*>(QStringLiteral("login-qr")));
    QStringList read;
    ASSERT_TRUE(waitUntil([&] {
        QTest::qWait(50);
        // Draws the window into a picture at each try, until a code can be read from it.
        read = readQrCodes(root.grab().toImage());
        return !read.isEmpty();
    }, 20000));
    shot(QStringLiteral("22-code-page"));
    // The other device reads the ticket of the request from the picture.
    ASSERT_EQ(read.size(), 1);
    const QUrl link(read.first());
    const QUrlQuery fragment(link.fragment());
    EXPECT_EQ(fragment.queryItemValue(QStringLiteral("id")).toStdString(), deviceLogin.requestId);
    EXPECT_EQ(fragment.queryItemValue(QStringLiteral("ticket")).toStdString(), deviceLogin.scanToken);
    deviceLogin.approved = true;
    // The service hands out this token only when the verifier matches the challenge, so its
    // arrival also proves the S256 step.
    ASSERT_TRUE(waitUntil([&] { return NotesAccount::token() == QStringLiteral("device-token"); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return loginScreen() == nullptr; }, 20000));
    settle();
    shot(QStringLiteral("23-signed-in"));

    // A link handed over by a second start reaches the running application.
    const QString handedOver = QStringLiteral("corvellenotes://device-login/%1?ticket=%2")
                                   .arg(QString(43, QLatin1Char('L')), QString(43, QLatin1Char('M')));
    // This waits for the call to be answered; the approval page may come later and has its own
    // wait.
    waitFor(platform.messenger().invoke(QString::fromLatin1(engine::channels::kAppLinksEvents),
                                        QStringLiteral("link"), handedOver));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<SeriesDeviceLoginApproval*>() != nullptr; }, 20000));
    auto* approval = root.findChild<SeriesDeviceLoginApproval*>();
    // The page can exist before its details do, so the picture and the tick wait for them.
    ASSERT_TRUE(waitUntil([&] { return approval->approval()->info().has_value(); }));
    settle();
    shot(QStringLiteral("24-approval"));
    tap(approval->findChild<QCheckBox*>(QStringLiteral("device-login-approval-confirm")));
    settle(300);
    shot(QStringLiteral("25-ticked"));
    tap(approval->findChild<QWidget*>(QStringLiteral("device-login-approve")));
    ASSERT_TRUE(waitUntil([&] { return deviceLogin.actions.contains(QStringLiteral("approve")); }));
    // Stricter than the check for the login screen: a page that is only hidden would still be
    // found, so it must have left the window's tree.
    ASSERT_TRUE(waitUntil([&] { return root.findChild<SeriesDeviceLoginApproval*>() == nullptr; }, 20000));
    settle();
    shot(QStringLiteral("26-approved"));
}

}  // namespace
}  // namespace notes
