// Device login on screen: the new device's code page and its place in the login screen,
// the approval page, the QR scanner and the link gate's opener.

#include "LoginFixture.h"
#include "QrDecode.h"

#include "account/NotesDeviceLoginLinkGate.h"
#include "account/NotesLoginLinks.h"
#include "account/NotesProfileApi.h"
#include "account_ui/DeviceLoginKit.h"
#include "account_ui/DeviceLoginOpeners.h"
#include "account_ui/NotesDeviceLoginScanner.h"
#include "account_ui/QrCode.h"
#include "account_ui/SeriesDeviceLoginApproval.h"
#include "account_ui/SeriesDeviceLoginPage.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "design/NotesFormSheet.h"
#include "shell/SettingsFlow.h"
#include "support/ManualAppClock.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>

using namespace login_testing;
using notes::LoginScreen;
using notes::LoginScreenOptions;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

namespace {

// Each value has 43 characters, the length 32 bytes take in base64url without padding. The three
// use different letters, so a request that sends one in place of another fails its comparison.
const std::string kRequestId(43, 'R');
const std::string kScanToken(43, 'S');
const std::string kDeviceToken(43, 'D');

// Boost.JSON keeps members in the order they were parsed, so comparing this list with a fixed one
// checks the order of the keys as well as their names.
QStringList keysOf(const QByteArray& body) {
    QStringList keys;
    for (const auto& member : parse(body))
        keys << QString::fromUtf8(member.key().data(), int(member.key().size()));
    return keys;
}

// The id and the ticket stand after the "#". A browser keeps that part of an address to itself and
// does not send it to the host.
std::string ticketLink(const std::string& host, const std::string& path = "/device-login/notes/") {
    return "https://" + host + path + "#id=" + kRequestId + "&ticket=" + kScanToken;
}

// "device-login.php" and "oauth-exchange.php" as the service plays them: create opens a
// request and keeps its challenge, poll answers the queued statuses (then "pending"),
// approve and deny are recorded, and the exchange gives tokens only for the verifier
// whose S256 challenge was sent.
struct Service {
    // Read again at each create, so a test can change the answer between two codes on the same
    // page.
    boost::json::object createReply;
    // Each poll takes one reply from the front. An empty queue means "pending", so a page with
    // nothing queued keeps waiting.
    QList<boost::json::object> pollReplies;
    // The body of every device-login.php request this service handles, in order of arrival. It is
    // appended before the action is looked at, so a held or refused request counts too.
    QList<boost::json::object> bodies;
    // Set by the latest create, so only the verifier that belongs to the newest code passes the
    // exchange.
    std::string challenge;
    // Looked at when a create arrives. Setting it back to false does not let go of a reply already
    // held; that takes server.releaseHeld().
    bool holdCreate = false;
    // Any value but 200 is answered before the verifier is looked at.
    int exchangeStatus = 200;
    boost::json::object inspectReply{{"client", "notes"}, {"device_name", "iPad"}, {"display_code", "0A1B2C3D"}};
    int decisionStatus = 200;

    // Built anew from bodies at each call, oldest first. at() throws when a body has no "action",
    // so a malformed request is not passed over.
    QList<std::string> actions() const {
        QList<std::string> names;
        for (const auto& body : bodies)
            names << std::string(body.at("action").as_string());
        return names;
    }
    int count(const char* action) const { return int(actions().count(action)); }

    // Both handlers keep a pointer to this object and read its fields per request. Changes made
    // after install therefore take effect, and the object must stay where it is for as long as the
    // server answers.
    void install(testing_support::LocalHttpServer& server) {
        server.route(QStringLiteral("/api/device-login.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            bodies.append(body);
            const auto action = body.at("action").as_string();
            if (action == "create") {
                challenge = std::string(body.at("code_challenge").as_string());
                // The reply is turned into text here, when the request arrives. A held create thus
                // carries the createReply of that moment, whatever the test changes before it is
                // released.
                HttpResponse response = HttpResponse::json(200, json(createReply));
                response.hold = holdCreate;
                return response;
            }
            if (action == "poll") {
                const boost::json::object reply =
                    pollReplies.isEmpty() ? boost::json::object{{"status", "pending"}} : pollReplies.takeFirst();
                return HttpResponse::json(200, json(reply));
            }
            if (action == "inspect")
                return HttpResponse::json(200, json(inspectReply));
            if (action == "approve" || action == "deny")
                return HttpResponse::json(decisionStatus, decisionStatus == 200 ? "{\"ok\":true}" : "{\"ok\":false}");
            // Other actions, "cancel" among them, are only recorded and acknowledged.
            return HttpResponse::json(200, "{\"ok\":true}");
        });
        server.route(QStringLiteral("/api/oauth-exchange.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            const QByteArray verifier = QByteArray::fromStdString(std::string(body.at("code_verifier").as_string()));
            // S256: the SHA-256 of the verifier in base64url without padding. The 32 byte digest
            // gives 43 characters; with the "=" left on, it would not equal a challenge written in
            // the standard form.
            const std::string expected =
                QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                    .toStdString();
            if (exchangeStatus != 200)
                return HttpResponse::json(exchangeStatus, "{\"message\":\"server error\"}");
            if (expected != challenge)
                return HttpResponse::json(400, "{\"message\":\"bad verifier\"}");
            boost::json::object reply;
            reply["access_token"] = "qr-token";
            reply["refresh_token"] = "qr-refresh";
            reply["profile"] = profileOf("qr", "QR");
            return HttpResponse::json(200, json(reply));
        });
    }
};

// Every test starts with a service whose create succeeds and whose polls stay pending. Tests then
// change the fields of service, before opening the page or while it is open.
class DeviceLoginPages : public LoginTest {
protected:
    // The base part runs first, since the host in the links is taken from the server's address.
    void SetUp() override {
        LoginTest::SetUp();
        host = server.baseUrl().host().toStdString();
        // The reply has no expires_in and no app_first_uri. Tests add them where they matter;
        // without the first, the page announces three minutes.
        service.createReply = {{"request_id", kRequestId},
                               {"device_token", kDeviceToken},
                               {"display_code", "0A1B2C3D"},
                               {"verification_uri", ticketLink(host)}};
        service.install(server);
    }
    void TearDown() override {
        // The lifecycle and the scanner's factory are shared by the whole process. Left as a test
        // set them, they would reach the next one, and the factory of the scanner tests also holds
        // a pointer to its fixture.
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        notes::NotesDeviceLoginScanner::setCodeSourceFactory({});
        LoginTest::TearDown();
    }

    notes::SeriesDeviceLoginPage* codePage() const { return named<notes::SeriesDeviceLoginPage>(QStringLiteral("device-login-page")); }
    // A label that is absent, hidden or blank gives the same empty string, so an empty result
    // means that nothing can be read there. Visibility is asked relative to the window, so only
    // hiding inside the window counts.
    QString labelText(const QString& name) const {
        auto* label = named<QLabel>(name);
        return label && label->isVisibleTo(page.window.get()) ? label->text() : QString();
    }
    // What a phone reads from the code on screen.
    QStringList readCode() const {
        // Renders the card and decodes the picture, so it tests what is painted and not the stored
        // link. The list is empty while the card is absent or hidden.
        auto* card = named<notes::DeviceLoginQrCard>(QStringLiteral("device-login-qr"));
        if (!card || !card->isVisibleTo(page.window.get()))
            return {};
        return decodeQrCodes(card->grab().toImage());
    }
    // Opens the code page of the login screen.
    LoginScreen* openCodePage() {
        LoginScreen* s = open();
        click(QStringLiteral("login-qr"));
        // Creating also ends when the reply is refused, so the failure test can open the page this
        // way too. EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(until([&] { return codePage() && !codePage()->flow()->isCreating(); }));
        settle(100);
        return s;
    }
    void waitPolls(int polls) {
        ASSERT_TRUE(until([&] { return service.count("poll") >= polls; }, 30000));
    }

    std::string host;
    Service service;
};

// --- The code ---------------------------------------------------------------------------

TEST(DeviceLoginQr, EncodesLinksThatAReaderReadsBack) {
    const std::string link =
        "corvellenotes://device-login/" + std::string(43, 'A') + "?ticket=" + std::string(43, 'b');
    // An address with a fragment, an app link with two long tokens, and Japanese text, whose
    // characters take several bytes each.
    for (const QString& text : {QStringLiteral("https://api.corvelle.jp/device-login/notes/#id=x&ticket=y"),
                                QString::fromStdString(link), QStringLiteral("日本語のリンク")}) {
        const std::optional<notes::QrCodeMatrix> matrix = notes::QrCodeMatrix::encode(text);
        ASSERT_TRUE(matrix) << text.toStdString();
        // Whole modules, scaled without smoothing, with the quiet zone a reader needs.
        const QImage picture = matrix->image(4).scaled(matrix->size * 6 + 48, matrix->size * 6 + 48);
        EXPECT_EQ(decodeQrCodes(picture), QStringList{text}) << text.toStdString();
    }
    // Level M: 63 bytes take version 5 (37 modules); level L would fit version 4 (33) and
    // level Q would need version 6 (41).
    EXPECT_EQ(notes::QrCodeMatrix::encode(QString(63, QLatin1Char('x')))->size, 37);
    // Version 40, the largest, holds 2331 bytes at level M and 2953 at level L. 3000 therefore
    // give no matrix at all, not a shortened text.
    EXPECT_EQ(notes::QrCodeMatrix::encode(QString(3000, QLatin1Char('x'))), std::nullopt);
    // 220 / 37 is 5.9 and only whole pixels count: at 5 the code takes 185 pixels, at 6 it would
    // need 222 and no longer fit.
    EXPECT_EQ(notes::qrModulePixels(37, 220), 5);
}

TEST_F(DeviceLoginPages, TheCardShowsTheLinkInSharpModulesEncodedOnce) {
    // The same ticket through the app-first link replaces the link the code shows.
    const std::string appFirst = "https://" + host + "/device-login/#client=notes&id=" + kRequestId + "&ticket=" + kScanToken;
    // The plain link has to come first, because app_first_uri stays in createReply once it is
    // added.
    for (const bool sameTicket : {false, true}) {
        if (sameTicket)
            service.createReply["app_first_uri"] = appFirst;
        openCodePage();
        const QString expected = QString::fromStdString(sameTicket ? appFirst : ticketLink(host));
        EXPECT_EQ(readCode(), QStringList{expected});
        EXPECT_EQ(labelText(QStringLiteral("device-login-display-code")), QStringLiteral("0A1B2C3D"));
        EXPECT_EQ(labelText(QStringLiteral("device-login-expiry")), QStringLiteral("有効期限は3分です"));
        auto* card = named<notes::DeviceLoginQrCard>(QStringLiteral("device-login-qr"));
        EXPECT_EQ(card->accessibleName(), QStringLiteral("ログイン用の二次元コード"));
        const QImage shot = card->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        // The check stays inside the modules and leaves the rest of the card out. QRect's right()
        // and bottom() are the last pixels inside, hence the "<=" in the loops.
        const QRect code = card->codeRect();
        // A smoothed module edge would leave a grey between 0 and 255. The result is gathered in
        // one flag so that a blurred code reports one failure, not one per pixel.
        bool twoTones = true;
        for (int y = code.top(); y <= code.bottom(); ++y)
            for (int x = code.left(); x <= code.right(); ++x)
                twoTones = twoTones && (qGray(shot.pixel(x, y)) == 0 || qGray(shot.pixel(x, y)) == 255);
        EXPECT_TRUE(twoTones);
        // The card has already been painted for two grabs. Painting it again, alone and with its
        // page, must reuse the matrix, so the count stays at 1.
        card->repaint();
        codePage()->repaint();
        EXPECT_EQ(card->encodeCount(), 1);
        // Closing the page makes the next round open a new one, with its own create and its own
        // card.
        screen()->closeDeviceLogin();
        settle(100);
    }
}

TEST_F(DeviceLoginPages, FailuresShowTheirSentenceAndANewCodeReplacesTheOld) {
    // Lower case letters in the number are enough to refuse a reply that is otherwise complete:
    // the sentence appears, and neither the code nor the number is shown.
    service.createReply["display_code"] = "0a1b2c3d";
    openCodePage();
    EXPECT_EQ(labelText(QStringLiteral("device-login-message")),
              QStringLiteral("コードを表示できませんでした。しばらくしてから再度お試しください。"));
    EXPECT_TRUE(readCode().isEmpty());
    EXPECT_TRUE(labelText(QStringLiteral("device-login-display-code")).isEmpty());

    // "新しいコードを表示": the first reply was refused, so nothing to cancel; a held create
    // ignores a second press.
    service.createReply["display_code"] = "0A1B2C3D";
    service.holdCreate = true;
    click(QStringLiteral("device-login-refresh"));
    ASSERT_TRUE(until([&] { return server.heldCount() == 1; }));
    // Called on the flow itself, while the second create is still held. The count stays at 2: the
    // refused one and the held one.
    codePage()->flow()->create();
    settle(100);
    EXPECT_EQ(service.count("create"), 2);
    // Cleared before the release so that the third create, further down, is answered at once.
    service.holdCreate = false;
    server.releaseHeld();
    ASSERT_TRUE(until([&] { return !readCode().isEmpty(); }));

    // Denied by the other device: the message; a new code cancels the old request first.
    service.pollReplies = {{{"status", "denied"}}};
    // This page runs on real time, so the wait has to cover the pause before the next poll.
    ASSERT_TRUE(until([&] { return !labelText(QStringLiteral("device-login-message")).isEmpty(); }, 30000));
    EXPECT_EQ(labelText(QStringLiteral("device-login-message")), QStringLiteral("ログインがキャンセルされました。"));
    click(QStringLiteral("device-login-refresh"));
    ASSERT_TRUE(until([&] { return service.count("create") == 3; }));
    // The list is in order of arrival, so its last two entries show that the cancel reached the
    // service before the new create.
    const QList<std::string> actions = service.actions();
    EXPECT_EQ(actions.mid(actions.size() - 2), (QList<std::string>{"cancel", "create"}));
}

// The code lives 7 seconds on a clock the test moves, in three steps of 3. The first step brings
// one poll. The second passes minimised and brings none. The third runs from 6 to 9, so the code
// expires at 7, before another poll is sent.
TEST_F(DeviceLoginPages, ExpiryAndWhatCountsAsInFront) {
    testing_support::ManualAppClock clock;
    service.createReply["expires_in"] = 7;
    openCodePage();
    notes::DeviceLoginRequest* flow = codePage()->flow();
    // Time moves one second at a time, and each second waits for a running poll to come back. The
    // answers travel over a real connection, so a jump of several seconds could overtake one. An
    // ASSERT in here leaves only the lambda, not the test.
    auto step = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1000);
            ASSERT_TRUE(until([&] { return !flow->isPolling(); }));
        }
    };
    // Another window has the focus: the shown window still polls.
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::inactive);
    step(3);
    EXPECT_EQ(service.count("poll"), 1);
    // Minimised: no poll.
    page.window->showMinimized();
    // Lets Qt deliver the change of window state before the clock moves on.
    QApplication::processEvents();
    step(3);
    EXPECT_EQ(service.count("poll"), 1);
    page.window->showNormal();
    QApplication::processEvents();
    step(3);
    EXPECT_EQ(labelText(QStringLiteral("device-login-message")), QStringLiteral("コードの有効期限が切れました。"));
    EXPECT_EQ(service.count("poll"), 1);
}

// --- The login screen -----------------------------------------------------------------------

TEST_F(DeviceLoginPages, ThePageReplacesTheFormAndBackClosesItQuietly) {
    LoginScreen* s = openCodePage();
    EXPECT_TRUE(s->deviceLoginOpen());
    // The form is hidden, not destroyed: its widgets are still found here, and the email field is
    // visible again after going back.
    for (const char* hidden : {"login-auth-block", "auth-mode-switch", "login-email"})
        EXPECT_FALSE(named(QString::fromLatin1(hidden))->isVisible()) << hidden;
    EXPECT_EQ(labelText(QStringLiteral("login-device-title")), QStringLiteral("別の端末でログイン"));
    EXPECT_TRUE(named(QStringLiteral("login-back-slot")));
    // The create is the first request of the test, so it is the first body recorded.
    const boost::json::object create = service.bodies.value(0);
    EXPECT_EQ(create.at("device_name").as_string(), "タブレット");
    // Runs the button's own callback, without a mouse event.
    named<series::SeriesGlassIconButton>(QStringLiteral("login-back"))->options().onPressed();
    settle(100);
    EXPECT_FALSE(s->deviceLoginOpen());
    EXPECT_TRUE(named(QStringLiteral("login-email"))->isVisible());
    // The page is closed before the cancel has necessarily arrived, so the test waits for it.
    ASSERT_TRUE(until([&] { return service.count("cancel") == 1; }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/oauth-exchange.php")), 0);
    EXPECT_FALSE(s->error());
    EXPECT_EQ(notification(), QString());
    // Only the code page was left. The login screen is still open, so its result is still
    // outstanding.
    EXPECT_FALSE(shown.isFinished());
}

TEST_F(DeviceLoginPages, AnApprovalIsExchangedAndSignsIn) {
    const std::string code(64, 'c');
    // One reply per poll. The code in the second has 42 characters, one fewer than the 43 the
    // tests below get through to the login; the 64 in the third are accepted as well.
    service.pollReplies = {{{"status", "pending"}}, {{"status", "approved"}, {"code", std::string(42, 'c')}},
                           {{"status", "approved"}, {"code", code}}};
    LoginScreen* s = openCodePage();
    ASSERT_TRUE(until([&] { return shown.isFinished(); }, 40000));
    EXPECT_EQ(shown.result(), std::optional<bool>(true));
    // The 42-character code was no approval: polling went on to the third answer.
    EXPECT_EQ(service.count("poll"), 3);
    const QList<HttpRequestRecord> exchanged = server.requests(QStringLiteral("/api/oauth-exchange.php"));
    ASSERT_EQ(exchanged.size(), 1);
    // Lists are compared in order, so an added, dropped or moved field fails here.
    EXPECT_EQ(keysOf(exchanged.first().body),
              QStringList({"code", "code_verifier", "service", "device_name", "platform", "os_version",
                           "device_installation_id"}));
    EXPECT_EQ(parse(exchanged.first().body).at("code").as_string(), code);
    // The service gives this token only when the verifier hashes to the challenge sent with the
    // create, so it also proves that the two belong together.
    EXPECT_EQ(notes::NotesAccount::token(), QStringLiteral("qr-token"));
    // An approved request is used up by the exchange, so closing the code page must not cancel it.
    EXPECT_EQ(service.count("cancel"), 0);
    (void)s;
    settlePicture();
}

TEST_F(DeviceLoginPages, AFailedExchangeOrADenialShowsItsSentence) {
    service.exchangeStatus = 500;
    service.pollReplies = {{{"status", "approved"}, {"code", std::string(43, 'c')}}};
    LoginScreen* s = openCodePage();
    // The sentence belongs to the login screen, not to the code page: by then the page is closed
    // and the screen is no longer busy, so the user can start again.
    ASSERT_TRUE(until([&] { return s->error().has_value(); }, 30000));
    EXPECT_EQ(s->error(), QStringLiteral("ログインを完了できませんでした。もう一度お試しください。"));
    EXPECT_FALSE(s->busy());
    EXPECT_FALSE(s->deviceLoginOpen());
    EXPECT_FALSE(notes::NotesAccount::token());
}

TEST_F(DeviceLoginPages, AStudySessionStartedMeanwhileIsAskedAbout) {
    service.pollReplies = {{{"status", "approved"}, {"code", std::string(43, 'c')}}};
    openCodePage();
    boost::json::object session{{"mode", "stopwatch"}, {"base_ms", 1000}, {"local_only", true}};
    // The session begins after the code page has opened, so a check made only on opening would not
    // see it. The question has to be asked when the approval arrives.
    notes::NotesStudy::instance()->setActiveSession(session);
    // Answering no stops the login before the exchange, so no tokens are requested and nobody is
    // signed in.
    answer(QStringLiteral("login-timer-dialog"), false);
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/oauth-exchange.php")), 0);
    EXPECT_FALSE(screen()->busy());
    EXPECT_FALSE(notes::NotesAccount::token());
}

TEST_F(DeviceLoginPages, OpenedForDeviceLoginTheCodeComesAtOnce) {
    open({.openDeviceLogin = true});
    ASSERT_TRUE(until([&] { return !readCode().isEmpty(); }));
    // Opening straight on the code must not ask for a second one; each create would replace the
    // challenge of the one before.
    EXPECT_EQ(service.count("create"), 1);
}

// --- The approval page -------------------------------------------------------------------

class ApprovalPage : public DeviceLoginPages {
protected:
    // Approving is done from a device that is already signed in, so each test here starts with an
    // account.
    void SetUp() override {
        DeviceLoginPages::SetUp();
        signIn("t1", "r1", "u1", "Aki");
    }
    notes::SeriesDeviceLoginApproval* openApproval() {
        // The page is built inside the callback, and the returned future finishes when it closes:
        // true after an approval, false after a denial.
        result = notes::showNotesSettingsPage(page.pageContent, [] {
            notes::SeriesDeviceLoginApprovalOptions options;
            options.ticket = {QString::fromStdString(kRequestId), QString::fromStdString(kScanToken)};
            // Decisions go through the real request code to the local server, so the recorded
            // bodies are what the app sends.
            options.request = notes::DeviceLoginApproval::serviceRequest(notes::NotesProfileApi());
            return new notes::SeriesDeviceLoginApproval(std::move(options));
        });
        settle();
        auto* approval = named<notes::SeriesDeviceLoginApproval>(QStringLiteral("device-login-approval"));
        // Waits for the inspection to end either way, since the failure test opens its pages here
        // as well. The null check comes first because approval is used in the condition.
        EXPECT_TRUE(approval && until([&] { return approval->approval()->info() || approval->approval()->error(); }));
        settle(100);
        return approval;
    }
    // Replaced each time a page or the scanner is opened, so a test that opens several must let
    // one finish before the next.
    QFuture<QVariant> result;
};

TEST_F(ApprovalPage, ApprovalNeedsTheTickedBoxAndSendsTheInspectedNumber) {
    openApproval();
    EXPECT_EQ(labelText(QStringLiteral("device-login-approval-heading")), QStringLiteral("Quillvaneにログイン"));
    EXPECT_EQ(labelText(QStringLiteral("device-login-approval-device")), QStringLiteral("iPad"));
    EXPECT_EQ(labelText(QStringLiteral("device-login-approval-code")), QStringLiteral("0A1B2C3D"));
    EXPECT_EQ(labelText(QStringLiteral("device-login-approval-title")), QStringLiteral("ログインを確認"));
    auto* approve = named<QAbstractButton>(QStringLiteral("device-login-approve"));
    EXPECT_FALSE(approve->isEnabled());
    // QAbstractButton::click() does nothing on a disabled button, so no request may follow.
    approve->click();
    settle(100);
    EXPECT_EQ(service.count("approve"), 0);
    named<QCheckBox>(QStringLiteral("device-login-approval-confirm"))->setChecked(true);
    EXPECT_TRUE(approve->isEnabled());
    approve->click();
    ASSERT_TRUE(until([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(true));
    // Objects are equal only with the same members and values, in any order, so an extra field
    // fails as well. The display_code is the one from the inspection, which ties the decision to
    // the number the user saw.
    EXPECT_EQ(service.bodies.last(), (boost::json::object{{"action", "approve"}, {"request_id", kRequestId},
                                                          {"scan_token", kScanToken}, {"display_code", "0A1B2C3D"}}));
}

TEST_F(ApprovalPage, CancelDeniesWithoutTheBoxAndAnotherClientIsCorvelle) {
    service.inspectReply["client"] = "study";
    openApproval();
    EXPECT_EQ(labelText(QStringLiteral("device-login-approval-heading")), QStringLiteral("Corvelleにログイン"));
    // The box is left unticked: only the approval depends on it.
    click(QStringLiteral("device-login-deny"));
    ASSERT_TRUE(until([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(false));
    EXPECT_EQ(service.bodies.last().at("action").as_string(), "deny");
    EXPECT_EQ(service.bodies.last().at("display_code").as_string(), "0A1B2C3D");
}

TEST_F(ApprovalPage, FailuresShowTheirSentenceAlsoAfterAnAccountSwitch) {
    struct Case {
        const char* name;
        bool inspectFails;
        bool switchAccount;
        QString sentence;
    };
    const QString inspect = QStringLiteral("このコードは使えません。ログイン先で表示し直してください。");
    const QString decision = QStringLiteral("許可できませんでした。ログイン先で新しいコードを表示してください。");
    for (const Case& c : {Case{"inspect refused", true, false, inspect}, Case{"decision refused", false, false, decision},
                          Case{"account switched", false, true, decision}}) {
        // Takes the place of the service's own route, so these requests do not appear in
        // service.bodies.
        server.route(QStringLiteral("/api/device-login.php"), [&](const HttpRequestRecord& request) {
            const auto action = parse(request.body).at("action").as_string();
            if (action == "inspect")
                return c.inspectFails ? HttpResponse::json(410, "{\"ok\":false}") : HttpResponse::json(200, json(service.inspectReply));
            return HttpResponse::json(c.switchAccount ? 200 : 409, "{\"ok\":false}");
        });
        auto* approval = openApproval();
        if (!c.inspectFails) {
            // The switch falls between the inspection and the decision: the page was opened for
            // one account and is confirmed under another.
            if (c.switchAccount)
                signIn("t2", "r2", "u2", "Ben");
            named<QCheckBox>(QStringLiteral("device-login-approval-confirm"))->setChecked(true);
            click(QStringLiteral("device-login-approve"));
            ASSERT_TRUE(until([&] { return approval->approval()->error().has_value(); })) << c.name;
        }
        EXPECT_EQ(labelText(QStringLiteral("device-login-approval-error")), c.sentence) << c.name;
        // After a failure the approval cannot be sent again from this page; the other device has
        // to show a new code.
        EXPECT_FALSE(named(QStringLiteral("device-login-approve"))->isVisible()) << c.name;
        // Closing the sheet finishes the result and removes the page, so the next round finds its
        // own widgets under the same names.
        notes::notesPopSheet(approval);
        ASSERT_TRUE(until([&] { return result.isFinished(); }));
        settle();
    }
}

// --- The scanner ------------------------------------------------------------------------------

class FakeCodes : public notes::DeviceLoginCodeSource {
public:
    using DeviceLoginCodeSource::DeviceLoginCodeSource;
    // No camera is involved: start and stop are only counted, and the tests emit batch themselves
    // to play what a frame contained.
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

class Scanner : public ApprovalPage {
protected:
    notes::NotesDeviceLoginScanner* openScanner(bool preview = false, bool demo = false) {
        // Set before the scanner opens, because the scanner gets its source from this factory. It
        // captures the fixture, and TearDown clears it.
        notes::NotesDeviceLoginScanner::setCodeSourceFactory([this](QObject* parent) {
            codes = new FakeCodes(parent);
            return codes;
        });
        result = notes::showDeviceLoginScanner(page.pageContent, preview, demo);
        settle();
        return named<notes::NotesDeviceLoginScanner>(QStringLiteral("device-login-scanner"));
    }
    // The fake belongs to the parent it was given, and QPointer turns null when it is destroyed,
    // so a test never reads a dead source.
    QPointer<FakeCodes> codes;
};

TEST_F(Scanner, TheFirstLoginCodeOfABatchIsTakenAndBackScansAgain) {
    notes::NotesDeviceLoginScanner* scanner = openScanner();
    ASSERT_TRUE(scanner && codes);
    EXPECT_EQ(codes->starts, 1);
    // Here the id is part of the path and the ticket a query value, under another scheme than the
    // link tests use.
    const QString valid = QStringLiteral("corvelle://device-login/%1?ticket=%2")
                              .arg(QString::fromStdString(kRequestId), QString::fromStdString(kScanToken));
    const QString other = QStringLiteral("https://example.com/menu");
    Q_EMIT codes->batch({other});
    EXPECT_EQ(scanner->message(), notes::NotesDeviceLoginScanner::kNotALoginCode);
    // The unusable code comes first, so the scanner has to look past it. Taking the ticket also
    // clears the message left by the batch before.
    Q_EMIT codes->batch({other, valid});
    ASSERT_TRUE(scanner->ticket());
    EXPECT_EQ(scanner->ticket()->requestId, QString::fromStdString(kRequestId));
    EXPECT_FALSE(scanner->message());
    // The source is stopped once a ticket is taken, so no further frames are read behind the
    // approval.
    EXPECT_EQ(codes->stops, 1);
    ASSERT_TRUE(until([&] { return service.count("inspect") == 1 && scanner->fade() == 1; }));
    EXPECT_EQ(labelText(QStringLiteral("device-login-scanner-title")), QStringLiteral("ログインを確認"));
    // Back from the approval: the camera again, and a new code is read.
    scanner->back();
    EXPECT_FALSE(scanner->ticket());
    EXPECT_EQ(codes->starts, 2);
    // The same code as before: going back forgets it, so it is accepted again and not skipped as a
    // repeat.
    Q_EMIT codes->batch({valid});
    ASSERT_TRUE(scanner->ticket());
    ASSERT_TRUE(until([&] { return scanner->approvalPage() && scanner->approvalPage()->approval()->info(); }));
    // The second reading opens a new approval, which asks the service again and does not reuse the
    // first answer.
    EXPECT_EQ(service.count("inspect"), 2);
    named<QCheckBox>(QStringLiteral("device-login-approval-confirm"))->setChecked(true);
    click(QStringLiteral("device-login-approve"));
    ASSERT_TRUE(until([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), QVariant(true));
    EXPECT_EQ(service.count("approve"), 1);
}

TEST_F(Scanner, TheSameWrongCodeIsToldOnce) {
    notes::NotesDeviceLoginScanner* scanner = openScanner();
    int shownMessages = 0;
    QString last;
    for (int frame = 0; frame < 5; ++frame) {
        Q_EMIT codes->batch({QStringLiteral("not a link")});
        if (scanner->message() && last != QStringLiteral("not a link"))
            ++shownMessages, last = QStringLiteral("not a link");
    }
    EXPECT_EQ(shownMessages, 1);
    EXPECT_EQ(labelText(QStringLiteral("device-login-scanner-message")), notes::NotesDeviceLoginScanner::kNotALoginCode);
    // The scan window: 0.9 of the smaller of 300 and the shortest side.
    EXPECT_DOUBLE_EQ(scanner->scanWindow().width(), 270);
}

TEST_F(Scanner, PreviewSendsNothing) {
    for (const bool demo : {false, true}) {
        // Signing in has already sent requests, so the test compares totals and does not expect
        // zero.
        const int before = server.requests().size();
        notes::NotesDeviceLoginScanner* scanner = openScanner(true, demo);
        ASSERT_TRUE(scanner);
        // The demo starts on the approval by itself; the plain preview starts on the camera and
        // gets there with its button.
        if (!demo)
            click(QStringLiteral("device-login-scanner-demo"));
        ASSERT_TRUE(until([&] { return !labelText(QStringLiteral("device-login-approval-device")).isEmpty(); }));
        EXPECT_EQ(labelText(QStringLiteral("device-login-approval-device")), QStringLiteral("iPhone 17"));
        EXPECT_EQ(labelText(QStringLiteral("device-login-approval-code")), QStringLiteral("123456"));
        named<QCheckBox>(QStringLiteral("device-login-approval-confirm"))->setChecked(true);
        click(QStringLiteral("device-login-approve"));
        settle();
        // Approving ends the demo, while the plain preview stays open.
        if (demo) {
            ASSERT_TRUE(until([&] { return result.isFinished(); }));
        } else {
            // Back to the camera; the back button leaves.
            EXPECT_FALSE(scanner->ticket());
            scanner->back();
            ASSERT_TRUE(until([&] { return result.isFinished(); }));
        }
        settle();
        EXPECT_EQ(server.requests().size(), before) << demo;
    }
}

// --- Links ---------------------------------------------------------------------------------

class LinkOpener : public DeviceLoginPages {
protected:
    void SetUp() override {
        DeviceLoginPages::SetUp();
        // The links are one object for the whole process, so a link left pending elsewhere must be
        // gone before the opener is installed.
        notes::NotesLoginLinks::instance()->resetForTesting();
        notes::installDeviceLoginLinkOpener();
    }
    void TearDown() override {
        // The gate goes first, so it cannot react while the opener and the links are being reset.
        // Deleting is harmless when the test made no gate, because the pointer is then null.
        delete gate;
        notes::NotesDeviceLoginLinkGate::setApprovalOpener({});
        notes::NotesLoginLinks::instance()->resetForTesting();
        DeviceLoginPages::TearDown();
    }
    QString link() const {
        return QStringLiteral("corvellenotes://device-login/%1?ticket=%2")
            .arg(QString::fromStdString(kRequestId), QString::fromStdString(kScanToken));
    }
    // Turns null if the gate is destroyed along with a parent, which keeps TearDown from deleting
    // it twice.
    QPointer<notes::NotesDeviceLoginLinkGate> gate;
};

TEST_F(LinkOpener, OneLinkTwiceOpensOnePageOnTheCurrentAccount) {
    signIn("t1", "r1", "u1", "Aki");
    auto* links = notes::NotesLoginLinks::instance();
    // The link arrives before there is a gate; it stays pending and is picked up when the gate is
    // created.
    links->receive(link());
    gate = new notes::NotesDeviceLoginLinkGate(new QWidget, page.pageContent);
    ASSERT_TRUE(until([&] { return named(QStringLiteral("device-login-approval")) != nullptr; }));
    ASSERT_TRUE(until([&] {
        return named<notes::SeriesDeviceLoginApproval>(QStringLiteral("device-login-approval"))->approval()->info().has_value();
    }));
    // The same link while its page is open must neither stack a second page nor, as the counts at
    // the end show, cause a second inspection or approval.
    links->receive(link());
    settle();
    EXPECT_EQ(page.window->findChildren<notes::SeriesDeviceLoginApproval*>().size(), 1);
    // The inspection is sent with the access token of the account signed in above.
    EXPECT_EQ(server.requests(QStringLiteral("/api/device-login.php")).first().header("Authorization"), "Bearer t1");
    named<QCheckBox>(QStringLiteral("device-login-approval-confirm"))->setChecked(true);
    click(QStringLiteral("device-login-approve"));
    ASSERT_TRUE(until([&] { return !gate->busy(); }));
    EXPECT_EQ(service.count("approve"), 1);
    EXPECT_EQ(service.count("inspect"), 1);
}

TEST_F(LinkOpener, SignedOutTheLoginComesFirstAndAClosedLoginDropsTheTicket) {
    // This fixture does not sign in, so the gate has to bring up the login screen before it can
    // use the ticket.
    notes::NotesLoginLinks::instance()->receive(link());
    gate = new notes::NotesDeviceLoginLinkGate(new QWidget, page.pageContent);
    ASSERT_TRUE(until([&] { return screen() != nullptr; }));
    settle();
    ASSERT_TRUE(screen()->closeWithoutLogin());
    ASSERT_TRUE(until([&] { return !gate->busy(); }));
    settle();
    EXPECT_EQ(named(QStringLiteral("device-login-approval")), nullptr);
    EXPECT_EQ(service.count("inspect"), 0);
    // The ticket is dropped with the closed login, so it cannot open an approval at some later
    // sign-in.
    EXPECT_FALSE(notes::NotesLoginLinks::instance()->pending());
}

}  // namespace
