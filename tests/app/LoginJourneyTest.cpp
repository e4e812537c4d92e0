// A first start that signs in from the introduction: the welcome, the login offer, a
// wrong and then a right password, the writing-hand setup, the library. And a
// registration from a fresh profile. With QV_JOURNEY_SHOTS naming a folder, every step
// leaves a picture of the window there.

#include "AppFixture.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/ServiceJson.h"
#include "account_ui/LoginScreen.h"
#include "app/AppRoot.h"
#include "app/NotesApp.h"
#include "app/NotesStartup.h"
#include "coach/NotesStudy.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "model/NativeInstallationIdentity.h"
#include "shell/AskText.h"
#include "shell/IntroductionFlow.h"
#include "shell/LicenceRegistry.h"
#include "shell/NotesIntroduction.h"
#include "support/FakeSecureStorage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace notes {
namespace {

using testing::AppFixture;
using testing_support::HttpRequestRecord;
using testing_support::HttpResponse;
using testing_support::waitFor;
using testing_support::waitUntil;

// Plays a first start in a real window with simulated clicks and keys, against a local service
// with scripted replies. SetUp() clears the process-wide state, installs the app's pieces and sets
// the routes. Each test then calls start() and toLoginStep() to reach the login offer, and goes on
// from there by signing in or registering. Steps wait for a visible result with waitUntil and then
// settle() before the next click or picture. TearDown() closes the window before the shared state
// is reset.
class LoginJourney : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Account, identity and licences are shared by the whole process, so what an earlier test
        // left is cleared before the app's pieces are installed.
        LicenceRegistry::reset();
        NotesAccount::resetForTesting();
        NativeInstallationIdentity::instance().resetForTesting();
        installAppPieces();
        // The real introduction, over the real launch screen.
        LaunchScreen::setIntroduction([](QWidget* context) { return showNotesIntroduction(context); });
        // A null answer means that no link opened the app, so the start goes to the introduction.
        platform.answer(QString::fromLatin1(engine::channels::kAppLinks),
                        [](const engine::MethodCall&) { return engine::MethodResult::success(QCborValue(nullptr)); });
        service.route(QStringLiteral("/api/login.php"), [](const HttpRequestRecord& request) {
            const auto body = servicejson::parseObject(request.body);
            // An empty optional must not be dereferenced, so !body is tested first. An unreadable
            // body, a missing password and a wrong one all end in the same 401.
            if (!body || servicejson::textMember(*body, "password") != QStringLiteral("right-pass1"))
                return HttpResponse::json(401, R"({"message": "メールアドレスまたはパスワードが正しくありません。"})");
            // The profile is reported complete, so the journey goes on to the writing hand and not
            // to a profile form.
            return HttpResponse::json(200, R"({"access_token": "journey-token", "refresh_token": "journey-refresh",
                "profile": {"public_id": "j1", "display_name": "Journey", "handle": "journey", "profile_complete": true}})");
        });
        // The reply carries no token: registering signs nobody in, and the screen has to return to
        // signing in.
        service.route(QStringLiteral("/api/register.php"), HttpResponse::json(200, R"({"mail_sent": true})"));
        // Empty when the variable is not set, which turns shot() into a no-op.
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
    }
    void TearDown() override {
        // The window goes first, then the posted events and a running avatar refresh, so that none
        // of them meets an account that has already been reset.
        root.close();
        testing_support::drainPostedEvents();
        // The result is not checked: if the refresh outlasts the wait, the rest of the cleanup
        // still has to run.
        waitUntil([] { return !NotesAccount::avatar().isRefreshing(); });
        NotesAccount::resetForTesting();
        NativeInstallationIdentity::instance().resetForTesting();
        NotesStudy::instance()->setActiveSession({});
        // The login hook here and the name sheet below are set for the whole process. Empty values
        // keep them from reaching the next test.
        setNotesIntroductionLogin({});
        LicenceRegistry::reset();
        setNameEntrySheet({});
        AppFixture::TearDown();
    }

    void start() {
        root.resize(1024, 720);
        root.show();
        // The window already has its size and is shown when the app is started into it.
        waitFor(startNotes(&root, testing::repositoryAssets()));
        // The introduction appears some time after startNotes() is done, so it gets up to 20000
        // ms.
        ASSERT_TRUE(waitUntil([&] { return root.findChild<IntroductionFlow*>() != nullptr; }, 20000));
        settle();
        shot(QStringLiteral("01-welcome"));
    }
    // Waits in real time with the event loop running, so that transitions can end before the next
    // click or picture.
    static void settle(int ms = 700) { QTest::qWait(ms); }
    void shot(const QString& name) {
        if (shots.isEmpty())
            return;
        // mkpath() also succeeds for a folder that exists, so each picture can call it without a
        // check.
        QDir().mkpath(shots);
        root.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // A visible button with the label inside `scope`.
    static QAbstractButton* button(QWidget* scope, const QString& label) {
        // Searches the whole tree below scope and returns the first visible match. The accessible
        // name also finds buttons that show no text. With no match the result is nullptr, which
        // tap() reports as a failure.
        for (QAbstractButton* candidate : scope->findChildren<QAbstractButton*>())
            if (candidate->isVisible() && (candidate->text() == label || candidate->accessibleName() == label))
                return candidate;
        return nullptr;
    }
    void tap(QWidget* widget) {
        // A failed ASSERT ends only the function it stands in and needs a void return type, which
        // is why the helpers using it return nothing.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    LoginScreen* loginScreen() const {
        // Looks at visible screens only, so one that is closed but not yet deleted counts as gone.
        for (LoginScreen* screen : root.findChildren<LoginScreen*>())
            if (screen->isVisible())
                return screen;
        return nullptr;
    }
    void type(QLineEdit* field, const QString& text) {
        ASSERT_TRUE(field);
        field->setFocus();
        // Emptied first, so that a second password replaces the first one and is not appended to
        // it.
        field->clear();
        QTest::keyClicks(field, text);
    }
    // The introduction's login step.
    void toLoginStep() {
        auto* flow = root.findChild<IntroductionFlow*>();
        tap(button(flow, introduction_text::kStart));
        settle();
        // button() finds visible buttons only, so a match means that the login step is on show and
        // not merely built.
        ASSERT_TRUE(waitUntil([&] { return button(flow, introduction_text::kLogin) != nullptr; }));
        shot(QStringLiteral("02-login-offer"));
    }

    AppRoot root;
    // Built together with the fixture, before SetUp() runs, so the storage is in place before the
    // app starts.
    testing_support::FakeSecureStorage store{platform};
    QString shots;
};

TEST_F(LoginJourney, AFirstStartSignsInFromTheIntroductionAndReachesTheLibrary) {
    start();
    toLoginStep();
    auto* flow = root.findChild<IntroductionFlow*>();
    QAbstractButton* login = button(flow, introduction_text::kLogin);
    // Tapped twice on purpose: the second tap must not open another login screen. The count of 1
    // further down includes hidden screens.
    tap(login);
    tap(login);
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }));
    settle();
    EXPECT_EQ(root.findChildren<LoginScreen*>().size(), 1);
    LoginScreen* screen = loginScreen();
    EXPECT_FALSE(screen->registering());
    shot(QStringLiteral("03-login-screen"));

    type(screen->emailField(), QStringLiteral("journey@example.com"));
    type(screen->passwordField(), QStringLiteral("wrong-pass1"));
    tap(screen->findChild<QWidget*>(QStringLiteral("login-submit")));
    ASSERT_TRUE(waitUntil([&] { return screen->notification() != nullptr; }));
    settle();
    // The text is the message of the 401 reply, shown to the user unchanged.
    EXPECT_EQ(screen->error(), QStringLiteral("メールアドレスまたはパスワードが正しくありません。"));
    shot(QStringLiteral("04-wrong-password"));

    type(screen->passwordField(), QStringLiteral("right-pass1"));
    // The first attempt used the button. This one submits with the Return key, so both ways are
    // covered.
    QTest::keyClick(screen->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return root.findChild<QWidget*>(QStringLiteral("writing-hand-setup")) != nullptr; }, 20000));
    settle();
    // The id comes from the profile in the 200 reply, which shows that the account was taken from
    // there.
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("j1"));
    // The sheet's exit may still run on a loaded machine.
    EXPECT_TRUE(waitUntil([&] { return loginScreen() == nullptr; }, 20000));
    shot(QStringLiteral("05-hand-setup"));

    tap(root.findChild<QWidget*>(QStringLiteral("writing-hand-left")));
    settle(300);
    tap(root.findChild<QWidget*>(QStringLiteral("writing-hand-confirm")));
    // The introduction may be deleted or only hidden when it ends. Either counts as closed.
    ASSERT_TRUE(waitUntil([&] {
        auto* intro = root.findChild<IntroductionFlow*>();
        return intro == nullptr || !intro->isVisible();
    }, 20000));
    settle();
    EXPECT_TRUE(NotesAppearance::instance().onboardingComplete);
    shot(QStringLiteral("06-library"));
}

TEST_F(LoginJourney, AFreshProfileRegistersFromTheIntroduction) {
    start();
    toLoginStep();
    auto* flow = root.findChild<IntroductionFlow*>();
    tap(button(flow, introduction_text::kRegister));
    ASSERT_TRUE(waitUntil([&] { return loginScreen() != nullptr; }));
    settle();
    LoginScreen* screen = loginScreen();
    EXPECT_TRUE(screen->registering());
    type(screen->emailField(), QStringLiteral("fresh@example.com"));
    type(screen->passwordField(), QStringLiteral("fresh-pass1"));
    type(screen->confirmationField(), QStringLiteral("fresh-pass1"));
    tap(screen->findChild<QCheckBox*>(QStringLiteral("auth-agreement")));
    // Confirms that the click at the centre of the box really ticked it before the form is
    // submitted.
    EXPECT_TRUE(screen->agreed());
    shot(QStringLiteral("11-registration"));
    tap(screen->findChild<QWidget*>(QStringLiteral("login-submit")));
    ASSERT_TRUE(waitUntil([&] { return root.findChild<QWidget*>(QStringLiteral("login-registered-dialog")) != nullptr; }));
    settle();
    shot(QStringLiteral("12-mail-sent"));
    tap(root.findChild<QWidget*>(QStringLiteral("login-registered-dialog-confirm")));
    // Confirming the dialog does not open a new screen: the same one switches back to signing in.
    ASSERT_TRUE(waitUntil([&] { return !screen->registering(); }));
    settle();
    // The address is kept for the sign-in that follows, while the password has to be typed again.
    EXPECT_EQ(screen->emailField()->text(), QStringLiteral("fresh@example.com"));
    EXPECT_TRUE(screen->passwordField()->text().isEmpty());
    // Exactly one request for one tap on the button.
    EXPECT_EQ(service.requestCount(QStringLiteral("/api/register.php")), 1);
    shot(QStringLiteral("13-back-to-sign-in"));
    // The sheet can be left without signing in; the introduction stays on its login step.
    tap(screen->findChild<QWidget*>(QStringLiteral("login-close")));
    ASSERT_TRUE(waitUntil([&] { return loginScreen() == nullptr; }));
    settle();
    // flow was looked up before the login screen opened, so this also shows that the introduction
    // itself was not replaced.
    EXPECT_TRUE(button(flow, introduction_text::kLogin) != nullptr);
    shot(QStringLiteral("14-closed"));
}

}  // namespace
}  // namespace notes
