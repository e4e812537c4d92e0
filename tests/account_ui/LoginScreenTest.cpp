// The login screen: its checks, requests, completion steps, messages and ways out.

#include "LoginFixture.h"

#include "account/NotesLoginLinks.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "design/NotesSheetDialog.h"

#include <QLabel>

#include <QUrlQuery>

using namespace login_testing;
using notes::LoginScreen;
using notes::LoginScreenOptions;

namespace {

// Lists the body's top-level keys in the order they were sent, since a Boost.JSON object iterates
// in insertion order. A key is a view with no guaranteed terminator, so its size goes along with
// its data.
QStringList keysOf(const QByteArray& body) {
    QStringList keys;
    for (const auto& member : parse(body))
        keys << QString::fromUtf8(member.key().data(), int(member.key().size()));
    return keys;
}

// QStringList equality compares position by position, so this list fixes the order of the keys as
// well as their presence. Moving one entry here makes the sign-in test fail.
const QStringList kLoginKeys{"email",    "password",   "service", "device_name", "platform", "os_version",
                             "device_installation_id"};

// Works on a bare LoginScreen without the fixture: the layout is decided from the widget's size
// alone, so it is resized and never shown.
TEST(LoginLayout, FollowsTheShortestSideAndTheWidth) {
    struct Case {
        QSize window;
        bool tablet;
    };
    // The limit is 600 on the shorter side. 599x900 and 900x599 both have 599 there and stay on
    // the phone layout, although the second is 900 wide; 600x900 just reaches the tablet layout.
    for (const Case& c : {Case{{599, 900}, false}, Case{{600, 900}, true}, Case{{900, 599}, false},
                          Case{{1200, 800}, true}}) {
        LoginScreen screen;
        screen.resize(c.window);
        EXPECT_EQ(screen.tabletLayout(), c.tablet) << c.window.width() << "x" << c.window.height();
    }
    // The available size is the window less 40 px on each side.
    EXPECT_DOUBLE_EQ(LoginScreen::tabletContentWidth({1120, 760}), 520);
    // 720 less 80 leaves 640 available, yet the content takes 560; in the next case 520 leaves 440
    // and the content takes 430. So a portrait window is not filled to its available width.
    EXPECT_DOUBLE_EQ(LoginScreen::tabletContentWidth({720, 1000}), 560);
    EXPECT_DOUBLE_EQ(LoginScreen::tabletContentWidth({520, 1000}), 430);
    // The height does not scale in proportion to the argument: going from 1 to 2 adds 23.4 to 50
    // instead of doubling it. The second check allows 1e-9 because 73.4 has no exact binary form.
    EXPECT_DOUBLE_EQ(LoginScreen::submitHeight(1), 50);
    EXPECT_NEAR(LoginScreen::submitHeight(2), 73.4, 1e-9);
}

// Runs one screen through both modes, so it also proves that switchMode updates controls that
// already exist, not just those of a freshly built screen.
TEST(LoginLayout, EachModeShowsItsOwnControls) {
    LoginScreen screen;
    screen.resize(420, 860);
    screen.show();
    // isVisibleTo counts hidden parents up to the screen, so a control inside a hidden group reads
    // as hidden too. The name must belong to an existing child, because the lookup result is used
    // directly.
    auto visible = [&](const char* name) { return screen.findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(&screen); };
    EXPECT_TRUE(visible("login-forgot"));
    EXPECT_TRUE(visible("login-passkey"));
    EXPECT_TRUE(visible("login-qr"));
    EXPECT_FALSE(visible("auth-agreement-cluster"));
    EXPECT_FALSE(screen.confirmationField()->isVisibleTo(&screen));
    // Device login is open outside preview, and closed in preview.
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("login-qr"))->isEnabled());
    // The preview screen is only constructed, which is enough here because the enabled state does
    // not depend on being shown.
    LoginScreen preview(LoginScreenOptions{.preview = true});
    EXPECT_FALSE(preview.findChild<QWidget*>(QStringLiteral("login-qr"))->isEnabled());
    screen.switchMode();
    EXPECT_TRUE(screen.registering());
    EXPECT_FALSE(visible("login-forgot"));
    EXPECT_FALSE(visible("login-passkey"));
    EXPECT_FALSE(visible("login-qr"));
    EXPECT_TRUE(visible("auth-agreement-cluster"));
    EXPECT_TRUE(screen.confirmationField()->isVisibleTo(&screen));
}

// Each row breaks one rule and keeps the others, so the expected sentence shows which check
// answered. A new row should follow this, or the result would depend on the order in which the
// checks run.
TEST_F(LoginTest, RegistrationChecksEachFieldBeforeSending) {
    const QString email = QStringLiteral("a@example.com");
    // 243 letters plus the 12 characters of "@example.com" give 255, a well-formed address that is
    // refused for its length alone.
    const QString longEmail = QString(243, QLatin1Char('a')) + QStringLiteral("@example.com");  // 255
    ASSERT_EQ(longEmail.size(), 255);
    struct Case {
        QString email, password, confirmation;
        bool agreed;
        QString expected;
    };
    const QString badEmail = QStringLiteral("正しいメールアドレスを入力してください。");
    const QString badPassword = QStringLiteral("パスワードは英字と数字を含む8〜128文字にしてください。");
    // The password rows sit just outside the rule of 8 to 128 characters with letters and digits:
    // "abc1234" has 7, 128 letters plus "1" make 129, "abcdefgh" has no digit and "12345678" no
    // letter. "a@example" fails for want of a dot in the domain.
    const QList<Case> cases{
        {longEmail, "abcd1234", "abcd1234", true, badEmail},
        {"a@example", "abcd1234", "abcd1234", true, badEmail},
        {email, "abc1234", "abc1234", true, badPassword},
        {email, QString(128, 'a') + "1", QString(128, 'a') + "1", true, badPassword},
        {email, "abcdefgh", "abcdefgh", true, badPassword},
        {email, "12345678", "12345678", true, badPassword},
        {email, "abcd1234", "abcd1235", true, QStringLiteral("パスワードが一致しません。")},
        {email, "abcd1234", "abcd1234", false, QStringLiteral("利用規約とプライバシーポリシーへの同意が必要です。")},
    };
    // One screen serves every row, so the fields and the agreement are set again each time and
    // nothing carries over from the row before.
    LoginScreen* s = open({.registering = true});
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        fill(c.email, c.password, c.confirmation);
        s->setAgreed(c.agreed);
        resultOf(s->registerAccount());
        EXPECT_EQ(s->error().value_or(QString()), c.expected) << c.password.toStdString();
        EXPECT_FALSE(s->busy());
    }
    // Counted after the loop, so one request from any row would show here.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/register.php")), 0);
}

TEST_F(LoginTest, ACompletedRegistrationReturnsToSignInWithTheAddress) {
    server.route(QStringLiteral("/api/register.php"), HttpResponse::json(200, R"({"mail_sent": true})"));
    LoginScreen* s = open({.registering = true});
    fill(QStringLiteral("  new@example.com "), QStringLiteral("abcd1234"), QStringLiteral("abcd1234"));
    s->setAgreed(true);
    // The future is kept and not waited for yet, because registration goes on to show a dialog
    // that the test has to answer first.
    QFuture<void> registering = s->registerAccount();
    ASSERT_TRUE(until([&] { return named(QStringLiteral("login-registered-dialog")) != nullptr; }));
    // The reply holds just mail_sent and no message, and the dialog shows this sentence.
    EXPECT_EQ(named<QLabel>(QStringLiteral("login-registered-dialog-text"))->text(), QStringLiteral("登録状況をご確認ください。"));
    answer(QStringLiteral("login-registered-dialog"), true);
    resultOf(registering);
    EXPECT_FALSE(s->registering());
    // The field keeps the address exactly as typed, spaces included, while the request below
    // carries it trimmed. Both passwords are cleared on the way back to sign-in.
    EXPECT_EQ(s->emailField()->text(), QStringLiteral("  new@example.com "));
    EXPECT_TRUE(s->passwordField()->text().isEmpty());
    EXPECT_TRUE(s->confirmationField()->text().isEmpty());
    const QList<HttpRequestRecord> sent = server.requests(QStringLiteral("/api/register.php"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(keysOf(sent.first().body), QStringList({"email", "password"}));
    EXPECT_EQ(parse(sent.first().body).at("email").as_string(), "new@example.com");
}

// Covers two attempts on one screen: an empty password ends the login quietly, with no request and
// no error, and the second attempt goes through the submit button to a finished sheet.
TEST_F(LoginTest, SignInSendsTheDeviceKeysInOrderAndNothingWithoutAPassword) {
    server.route(QStringLiteral("/api/login.php"), HttpResponse::json(200, json(loginReply("t1", "u1", "One"))));
    LoginScreen* s = open();
    fill(QStringLiteral("me@example.com"), QString());
    resultOf(s->login());
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/login.php")), 0);
    EXPECT_FALSE(s->error());

    // The spaces around the password are part of it and must reach the server unchanged, unlike
    // those around the address in registration.
    fill(QStringLiteral("me@example.com"), QStringLiteral(" pass word "));
    click(QStringLiteral("login-submit"));
    // A click returns no future, so the end of the login is seen through the sheet's own future,
    // which yields true after a sign-in.
    ASSERT_TRUE(until([&] { return shown.isFinished(); }));
    EXPECT_EQ(shown.result(), std::optional<bool>(true));
    const QList<HttpRequestRecord> sent = server.requests(QStringLiteral("/api/login.php"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(keysOf(sent.first().body), kLoginKeys);
    const boost::json::object body = parse(sent.first().body);
    EXPECT_EQ(body.at("password").as_string(), " pass word ");
    EXPECT_EQ(body.at("platform").as_string(), "linux");
    EXPECT_EQ(sent.first().header("Accept"), "application/json");
    EXPECT_EQ(notes::NotesAccount::token(), QStringLiteral("t1"));
    settlePicture();
}

// Pairs server replies with the sentence shown. A message sent by the server wins, as in the 401
// row. A 200 object without an access token gets the sentence about checking the credentials, and
// a bare 500, an HTML body or a JSON array gets the general one.
TEST_F(LoginTest, FailedSignInsShowTheirSentence) {
    struct Case {
        HttpResponse reply;
        QString expected;
    };
    const QList<Case> cases{
        {HttpResponse::json(500, "{}"), QStringLiteral("処理できませんでした。もう一度お試しください。")},
        {HttpResponse::json(401, R"({"message": "パスワードが違います。"})"), QStringLiteral("パスワードが違います。")},
        {HttpResponse::json(200, R"({"profile": {}})"),
         QStringLiteral("メールアドレス・パスワードとメール認証状況を確認してください。")},
        {HttpResponse::text(502, "<html>Bad gateway</html>"), QStringLiteral("処理できませんでした。もう一度お試しください。")},
        {HttpResponse::json(200, "[1, 2]"), QStringLiteral("処理できませんでした。もう一度お試しください。")},
    };
    LoginScreen* s = open();
    for (const Case& c : cases) {
        // Setting the route again replaces the reply for the next attempt, so the rows run in turn
        // on the same open screen.
        server.route(QStringLiteral("/api/login.php"), c.reply);
        fill(QStringLiteral("me@example.com"), QStringLiteral("secret1"));
        resultOf(s->login());
        EXPECT_EQ(s->error().value_or(QString()), c.expected) << c.reply.body.toStdString();
        EXPECT_FALSE(s->busy());
        EXPECT_FALSE(notes::NotesAccount::token());
    }
    // One request per row: a failed sign-in is not retried by itself.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/login.php")), cases.size());
}

// The code email_not_verified in the reply leads to a dialog in place of the error, even though
// the reply also carries a message. Confirming the dialog sends the verification mail again.
TEST_F(LoginTest, AnUnverifiedAddressAsksAndResends) {
    server.route(QStringLiteral("/api/login.php"),
                 HttpResponse::json(403, R"({"code": "email_not_verified", "message": "未確認です。"})"));
    server.route(QStringLiteral("/api/resend-verification.php"), HttpResponse::json(200, R"({"message": "送りました。"})"));
    LoginScreen* s = open();
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret1"));
    QFuture<void> signingIn = s->login();
    ASSERT_TRUE(until([&] { return named(QStringLiteral("login-verify-dialog")) != nullptr; }));
    EXPECT_TRUE(s->unverifiedEmail());
    EXPECT_FALSE(s->error());
    // Gives a notification time to slide in before checking that there is none, as a check made at
    // once could pass too early.
    settle();
    EXPECT_EQ(notification(), QString());
    answer(QStringLiteral("login-verify-dialog"), true);
    resultOf(signingIn);
    const QList<HttpRequestRecord> resent = server.requests(QStringLiteral("/api/resend-verification.php"));
    ASSERT_EQ(resent.size(), 1);
    // Comparing the whole object shows that the address is sent alone, without the password or the
    // device keys.
    EXPECT_EQ(parse(resent.first().body), (boost::json::object{{"email", "me@example.com"}}));
    EXPECT_EQ(s->notice(), QStringLiteral("送りました。"));
}

// Signs in over an existing account and records, at every change signal, whether the login flow
// was still active. Listeners thus get a last signal once the flow is over, when they can act on
// the final state.
TEST_F(LoginTest, ALoginKeepsThePreviousAccountAndRaisesChangesOnceMoreAtTheEnd) {
    signIn("old-token", "old-refresh", "old", "Old");
    server.route(QStringLiteral("/api/login.php"), HttpResponse::json(200, json(loginReply("new-token", "new", "New"))));
    LoginScreen* s = open();
    QList<bool> flagAtChanges;
    // The screen is the context object, so the connection ends with it. The flag is read inside
    // the slot because its value at the moment of the signal is what matters.
    QObject::connect(notes::NotesAccount::changesNotifier(), &notes::NotesAccountChanges::changed, s,
                     [&] { flagAtChanges << notes::NotesAccount::loginFlowActive(); });
    fill(QStringLiteral("new@example.com"), QStringLiteral("secret1"));
    resultOf(s->login());
    settlePicture();
    EXPECT_EQ(notes::NotesAccount::publicId(), QStringLiteral("new"));
    // Must stay a fatal check: the next line reads the entry before the last and would go out of
    // range on a shorter list.
    ASSERT_GE(flagAtChanges.size(), 2);
    EXPECT_TRUE(flagAtChanges.at(flagAtChanges.size() - 2));  // the session's own raise, during the flow
    EXPECT_FALSE(flagAtChanges.last());                         // the last one, after it
    // The saved data is keyed by public id, and the earlier account stays beside the new one.
    const boost::json::object saved = resultOf(notes::NotesAccount::readSaved());
    EXPECT_TRUE(saved.contains("old"));
    EXPECT_TRUE(saved.contains("new"));
    ASSERT_TRUE(until([&] { return shown.isFinished(); }));
    EXPECT_EQ(shown.result(), std::optional<bool>(true));
}

// Two ways for a login to fail after the server has accepted it: the user declines to complete the
// profile, or the profile cannot be fetched. Both must restore the old session and leave the sheet
// open for another try.
TEST_F(LoginTest, ADeclinedProfileOrALaterFailureBringsThePreviousSessionBack) {
    signIn("old-token", "old-refresh", "old", "Old");
    int asked = 0;
    // Stands in for the profile step and answers false, meaning declined. It already receives the
    // new token, so the new session exists by then and has to be undone afterwards. The fixture's
    // TearDown removes this hook, which refers to a local counter.
    notes::setLoginProfileSetup([&](QWidget*, QString token) {
        ++asked;
        EXPECT_EQ(token, QStringLiteral("new-token"));
        return notes::readyFuture(false);
    });
    server.route(QStringLiteral("/api/login.php"),
                 HttpResponse::json(200, json(loginReply("new-token", "new", "New", /*complete=*/false))));
    LoginScreen* s = open();
    fill(QStringLiteral("new@example.com"), QStringLiteral("secret1"));
    resultOf(s->login());
    settlePicture();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(notes::NotesAccount::token(), QStringLiteral("old-token"));
    EXPECT_EQ(notes::NotesAccount::publicId(), QStringLiteral("old"));
    EXPECT_FALSE(notes::NotesAccount::loginFlowActive());
    // Declining is the user's own choice, so it leaves no error, unlike the failed fetch further
    // down.
    EXPECT_FALSE(s->error());
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(screen());
    EXPECT_FALSE(shown.isFinished());

    // A profile that cannot be fetched undoes the login too, and says so.
    server.route(QStringLiteral("/api/login.php"), HttpResponse::json(200, R"({"access_token": "third"})"));
    // The login reply above has a token but no profile, so the screen has to ask for the profile,
    // and this route makes that fail.
    server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(500, "{}"));
    // The declined attempt emptied the password, so it has to be filled in again; with an empty
    // one, login() would send nothing and the rest would prove nothing.
    EXPECT_TRUE(s->passwordField()->text().isEmpty());
    fill(QStringLiteral("new@example.com"), QStringLiteral("secret1"));
    resultOf(s->login());
    settlePicture();
    waitForDrain();
    EXPECT_EQ(notes::NotesAccount::token(), QStringLiteral("old-token"));
    EXPECT_EQ(s->error(), QStringLiteral("ログインできませんでした。通信状態を確認して再試行してください。"));
    EXPECT_TRUE(screen());
}

// An unfinished study timer stops the login before any request. Cancelling the dialog must change
// nothing: the timer, the typed password and the empty messages stay as they were.
TEST_F(LoginTest, ARunningStudySessionMustBeFinishedFirst) {
    boost::json::object session;
    session["mode"] = "stopwatch";
    session["base_ms"] = 1000;
    session["local_only"] = true;
    // Puts the session straight into the study object. The fixture has loaded that object in
    // SetUp, so a later first load does not interfere with this value.
    notes::NotesStudy::instance()->setActiveSession(session);
    server.route(QStringLiteral("/api/login.php"), HttpResponse::json(200, json(loginReply("t1", "u1", "One"))));
    LoginScreen* s = open();
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret1"));
    QFuture<void> signingIn = s->login();
    ASSERT_TRUE(until([&] { return named(QStringLiteral("login-timer-dialog")) != nullptr; }));
    // The lookup by type also checks that the question is asked in a NotesSheetDialog, which the
    // wait above, looking for a plain QWidget, does not.
    auto* dialog = named<notes::NotesSheetDialog>(QStringLiteral("login-timer-dialog"));
    ASSERT_TRUE(dialog);
    answer(QStringLiteral("login-timer-dialog"), false);
    resultOf(signingIn);
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/login.php")), 0);
    EXPECT_FALSE(s->error());
    EXPECT_FALSE(s->notice());
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(notes::NotesStudy::instance()->hasUnfinishedTimer());
    EXPECT_EQ(s->passwordField()->text(), QStringLiteral("secret1"));
}

// Repeating a failed check must not raise the same notification twice, but leaving the mode and
// coming back clears that memory, so the same sentence is presented anew.
TEST_F(LoginTest, ARepeatedCheckIsPresentedOnceAndAgainAfterAModeSwitch) {
    LoginScreen* s = open({.registering = true});
    fill(QStringLiteral("not-an-address"), QStringLiteral("abcd1234"), QStringLiteral("abcd1234"));
    const QString sentence = QStringLiteral("正しいメールアドレスを入力してください。");
    int presented = 0;
    // Adds one when the notification differs from the last one seen, so it has to be called after
    // each step. The QPointer turns null when its widget is deleted, so a new widget at the same
    // address is still counted.
    auto count = [&] {
        // Every new notification is a new widget.
        static QPointer<notes::TopNotification> last;
        if (s->notification() && s->notification() != last) {
            last = s->notification();
            ++presented;
        }
    };
    resultOf(s->registerAccount());
    ASSERT_TRUE(until([&] { return !notification().isEmpty(); }));
    count();
    EXPECT_EQ(notification(), sentence);
    resultOf(s->registerAccount());
    // A short step, enough for a second notification to appear but far below the four seconds
    // after which the first would close.
    settle(100);
    count();
    EXPECT_EQ(presented, 1);

    // Two switches end in registration mode again, with the notification gone. The fields are
    // filled afresh before the third attempt.
    s->switchMode();
    s->switchMode();
    EXPECT_EQ(notification(), QString());
    fill(QStringLiteral("not-an-address"), QStringLiteral("abcd1234"), QStringLiteral("abcd1234"));
    resultOf(s->registerAccount());
    ASSERT_TRUE(until([&] { return !notification().isEmpty(); }));
    count();
    EXPECT_EQ(presented, 2);
    // The notification closes by itself after four seconds.
    EXPECT_TRUE(until([&] { return notification().isEmpty(); }, 15000));
    // Only the notification times out; the error itself stays set on the screen.
    EXPECT_EQ(s->error(), sentence);
}

// First the refusal when no browser can be used, then a full sign-in: open the address, wait,
// receive the link, exchange the code, close with true.
TEST_F(LoginTest, BrowserSignInNeedsAHandlerAndEndsInTheCodeExchange) {
    browserSupported = false;
    LoginScreen* s = open();
    click(QStringLiteral("login-google"));
    ASSERT_TRUE(until([&] { return s->error().has_value(); }));
    EXPECT_EQ(s->error(), QStringLiteral("この端末ではメールアドレスでログインしてください。"));
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    // The fixture's probe reads this member at each call, so changing it takes effect on the open
    // screen.
    browserSupported = true;
    server.route(QStringLiteral("/api/oauth-exchange.php"), HttpResponse::json(200, json(loginReply("g1", "g", "G"))));
    QFuture<void> signingIn = s->socialLogin(QStringLiteral("apple"));
    ASSERT_TRUE(until([&] { return opened.size() == 1; }));
    // Waiting for the browser counts as busy, yet the close button stays enabled, since the user
    // may never come back from the browser.
    EXPECT_TRUE(s->busy());
    EXPECT_TRUE(s->waitingForBrowser());
    EXPECT_TRUE(named(QStringLiteral("login-close"))->isEnabled());
    QStringList order;
    for (const auto& item : QUrlQuery(opened.first()).queryItems())
        order << item.first;
    EXPECT_EQ(order, QStringList({"provider", "action", "app", "client", "app_challenge"}));
    // Plays the link that the browser would hand back to the application. The login's future can
    // finish only after this, which is why it is awaited on the next line and not earlier.
    notes::NotesLoginLinks::instance()->receive(QStringLiteral("corvelle-notes://oauth?provider=apple&code=the-code"));
    resultOf(signingIn);
    const QList<HttpRequestRecord> exchanged = server.requests(QStringLiteral("/api/oauth-exchange.php"));
    ASSERT_EQ(exchanged.size(), 1);
    // The same device keys as in a password sign-in, with code and code_verifier in the place of
    // email and password.
    EXPECT_EQ(keysOf(exchanged.first().body),
              QStringList({"code", "code_verifier", "service", "device_name", "platform", "os_version",
                           "device_installation_id"}));
    EXPECT_EQ(parse(exchanged.first().body).at("code").as_string(), "the-code");
    ASSERT_TRUE(until([&] { return shown.isFinished(); }));
    EXPECT_EQ(shown.result(), std::optional<bool>(true));
    settlePicture();
}

// Busy has two kinds here. A request in flight blocks closing, while a wait for the browser can be
// given up. Callers that share the sheet all get the same empty result.
TEST_F(LoginTest, TheSheetClosesWithNothingWhenNotBusyOrWhileTheBrowserIsOpen) {
    LoginScreen* s = open();
    ASSERT_TRUE(s);
    // A second request while it is open shares the open sheet.
    QFuture<std::optional<bool>> again = notes::showNotesLogin(page.pageContent);
    settle();
    EXPECT_EQ(page.window->findChildren<LoginScreen*>().size(), 1);

    // While a request is out, the sheet stays.
    server.route(QStringLiteral("/api/forgot-password.php"), [](const HttpRequestRecord&) {
        // A held reply keeps the request open until releaseHeld, which gives the test a stable
        // busy state to look at.
        HttpResponse held = HttpResponse::json(200, "{}");
        held.hold = true;
        return held;
    });
    fill(QStringLiteral("me@example.com"), QString());
    QFuture<void> asking = s->emailAction(QStringLiteral("forgot-password.php"));
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    EXPECT_FALSE(named(QStringLiteral("login-close"))->isEnabled());
    // Refused by the method itself as well, so the rule does not rest on the disabled button
    // alone.
    EXPECT_FALSE(s->closeWithoutLogin());
    server.releaseHeld();
    resultOf(asking);
    EXPECT_EQ(s->notice(), QStringLiteral("メールをご確認ください。"));

    // Waiting for the browser, the close control ends the wait and the sheet.
    (void)s->socialLogin(QStringLiteral("google"));
    // The close button must not be clicked before the wait has begun, or this would test closing
    // an idle sheet instead.
    ASSERT_TRUE(until([&] { return notes::NotesSocialLogin::waiting(); }));
    click(QStringLiteral("login-close"));
    ASSERT_TRUE(until([&] { return shown.isFinished() && again.isFinished(); }));
    // An empty optional means closed without a login, distinct from the true of a finished
    // sign-in.
    EXPECT_EQ(shown.result(), std::nullopt);
    EXPECT_EQ(again.result(), std::nullopt);
    EXPECT_FALSE(notes::NotesSocialLogin::waiting());
    EXPECT_TRUE(until([&] { return screen() == nullptr || !screen()->isVisible(); }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/oauth-exchange.php")), 0);
}

// The same back action is tried twice, once with a request in flight and once after it: the first
// must leave the page, the second must close it.
TEST_F(LoginTest, TheBackActionLeavesOnlyAnIdlePage) {
    server.route(QStringLiteral("/api/login.php"), [](const HttpRequestRecord&) {
        HttpResponse held = HttpResponse::json(500, "{}");
        held.hold = true;
        return held;
    });
    LoginScreen* s = open();
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret1"));
    QFuture<void> signingIn = s->login();
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    page.navigator->maybePop();
    // Lets a closing animation run its course, so that a page on its way out would no longer be
    // visible at the next check.
    settle();
    EXPECT_TRUE(screen() && screen()->isVisible());
    // The released reply is a 500, so the login fails and the screen becomes idle but stays open
    // for the second back action.
    server.releaseHeld();
    resultOf(signingIn);
    EXPECT_FALSE(s->busy());
    page.navigator->maybePop();
    ASSERT_TRUE(until([&] { return shown.isFinished(); }));
    EXPECT_EQ(shown.result(), std::nullopt);
}

// In preview each action ends on the spot: login leaves a notice, whereas the mail action leaves
// an error, so the two are read from different places. The last check covers the passkey call too.
TEST_F(LoginTest, PreviewSendsNothing) {
    LoginScreen* s = open({.preview = true});
    fill(QStringLiteral("me@example.com"), QStringLiteral("secret1"));
    resultOf(s->login());
    EXPECT_EQ(s->notice(), LoginScreen::kPreviewNotice);
    resultOf(s->emailAction(QStringLiteral("forgot-password.php")));
    EXPECT_EQ(s->error(), LoginScreen::kPreviewSend);
    resultOf(s->passkeyLogin());
    EXPECT_TRUE(server.requests().isEmpty());
}

// The button is shown in sign-in mode even here, so pressing it has to end in a sentence that
// points to other ways, with no request sent and the screen idle again.
TEST_F(LoginTest, PasskeysAreNotOfferedOnThisDesktop) {
    LoginScreen* s = open();
    click(QStringLiteral("login-passkey"));
    ASSERT_TRUE(until([&] { return s->error().has_value(); }));
    EXPECT_EQ(s->error(),
              QStringLiteral("この端末ではパスキーを利用できません。メールアドレスまたは他の方法でログインしてください。"));
    EXPECT_FALSE(s->busy());
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
