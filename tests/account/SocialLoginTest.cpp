// Browser sign-in: the start page, the callback link and the wait for it.

#include "AccountFixture.h"

#include "account/NotesLoginLinks.h"
#include "account/NotesSocialLogin.h"

#include <QUrlQuery>

using namespace account_testing;
using notes::NotesSocialLogin;

namespace {

// Stands in for the platform: the support probe and the browser launcher are replaced by lambdas
// that read the members below at call time, so a test can flip supported or launches between two
// sign-ins. Each address handed to the launcher lands in opened, even when the launch is reported
// as failed.
class SocialLoginTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        NotesSocialLogin::setSupportProbe([this] { return notes::readyFuture(supported); });
        NotesSocialLogin::setUrlLauncher([this](const QUrl& url) {
            opened.append(url);
            return launches;
        });
    }
    void TearDown() override {
        // The installed lambdas point to this fixture, so they are taken out before it goes.
        NotesSocialLogin::resetForTesting();
        AccountTest::TearDown();
    }
    static void callback(const QString& link) { notes::NotesLoginLinks::instance()->receive(link); }

    bool supported = true;
    bool launches = true;
    QList<QUrl> opened;
};

// readCode either returns the code or throws a FormatError with a sentence; both end in got, so
// one expected column covers the two outcomes.
TEST_F(SocialLoginTest, ReadsTheCodeOfTheCallbackOnly) {
    const QString code2048(2048, QLatin1Char('c'));
    const QString code2049(2049, QLatin1Char('c'));
    const QString wrongPlace = QStringLiteral("ログインの戻り先を確認できませんでした。");
    const QString cancelled = QStringLiteral("ログインがキャンセルされたか、完了できませんでした。");
    const QString noCode = QStringLiteral("ログイン情報を受け取れませんでした。");
    struct Case {
        QString link;
        QString provider;
        QString expected;  // the code, or the failure's sentence
    };
    // The place is checked before the content: a link for google read as apple is a wrong place
    // even when it carries an error. The path may be empty or a single slash, the code is
    // percent-decoded (x%2By gives x+y), and its length may be 1 to 2048.
    const QList<Case> cases{
        {"corvelle-notes://oauth?provider=google&code=abc", "google", "abc"},
        {"corvelle-notes://oauth/?provider=apple&code=x%2By", "apple", "x+y"},
        {"corvelle-notes://oauth?provider=google&code=abc", "apple", wrongPlace},
        {"corvelle-notes://oauth?provider=google&error=access_denied", "google", cancelled},
        {"corvelle-notes://oauth?provider=google&error=", "apple", wrongPlace},
        {"corvelle-notes://oauth/x?provider=google&code=abc", "google", wrongPlace},
        {"corvelle-notes://elsewhere?provider=google&code=abc", "google", wrongPlace},
        {"https://oauth?provider=google&code=abc", "google", wrongPlace},
        {"corvelle-notes://oauth?provider=google&code=" + code2048, "google", code2048},
        {"corvelle-notes://oauth?provider=google&code=" + code2049, "google", noCode},
        {"corvelle-notes://oauth?provider=google&code=", "google", noCode},
        {"corvelle-notes://oauth?provider=google", "google", noCode},
    };
    for (const Case& c : cases) {
        QString got;
        try {
            got = NotesSocialLogin::readCode(QUrl(c.link), c.provider);
        } catch (const notes::FormatError& error) {
            got = error.message();
        }
        EXPECT_EQ(got, c.expected) << c.link.left(80).toStdString() << " for " << c.provider.toStdString();
    }
}

TEST_F(SocialLoginTest, TheStartPageCarriesTheChallengeInItsOrder) {
    const QString verifier = NotesSocialLogin::verifier();
    // 43 is the shortest verifier RFC 7636 allows, and the length of 32 bytes in base64 without
    // padding.
    EXPECT_EQ(verifier.size(), 43);
    EXPECT_NE(verifier, NotesSocialLogin::verifier());
    EXPECT_FALSE(verifier.contains(QLatin1Char('=')));
    // The digest of a known verifier (RFC 7636, appendix B).
    EXPECT_EQ(NotesSocialLogin::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));

    const QUrl start = NotesSocialLogin::startUri(QStringLiteral("apple"), verifier);
    EXPECT_EQ(start.path(), QStringLiteral("/auth.php"));
    EXPECT_EQ(start.host(), server.baseUrl().host());
    QStringList keys;
    for (const auto& item : QUrlQuery(start).queryItems())
        keys << item.first;
    EXPECT_EQ(keys, QStringList({"provider", "action", "app", "client", "app_challenge"}));
    const QUrlQuery query(start);
    EXPECT_EQ(query.queryItemValue("provider"), "apple");
    EXPECT_EQ(query.queryItemValue("action"), "start");
    EXPECT_EQ(query.queryItemValue("app"), "1");
    EXPECT_EQ(query.queryItemValue("client"), "notes");
    EXPECT_EQ(query.queryItemValue("app_challenge"), NotesSocialLogin::challenge(verifier));
    // No redirect address of ours travels with it.
    EXPECT_FALSE(start.toString().contains(QStringLiteral("redirect")));

    // Stays empty when nothing is thrown, so a provider that gets through fails the comparison
    // below.
    QString refused;
    try {
        (void)NotesSocialLogin::startUri(QStringLiteral("github"), verifier);
    } catch (const notes::FormatError& error) {
        refused = error.message();
    }
    EXPECT_EQ(refused, QStringLiteral("ログイン方法が不正です。"));
}

TEST_F(SocialLoginTest, AWaitEndsWithTheFirstCallbackOfTheStream) {
    QFuture<boost::json::object> signingIn = NotesSocialLogin::authorize(QStringLiteral("google"));
    // The support probe answers through a future, so the browser is not necessarily open when
    // authorize() returns.
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    EXPECT_TRUE(NotesSocialLogin::waiting());
    // Other links pass by; the first callback answers.
    callback(QStringLiteral("https://example.com/elsewhere"));
    callback(QStringLiteral("corvelle-notes://oauth?provider=google&code=one"));
    // Arrives after the wait was answered and must not replace the code one.
    callback(QStringLiteral("corvelle-notes://oauth?provider=google&code=two"));
    const boost::json::object result = resultOf(signingIn);
    EXPECT_EQ(result.at("code").as_string(), "one");
    // The returned verifier has to hash to the challenge that went out in the opened address;
    // otherwise the service could not match the code to this sign-in.
    const std::string sent = QUrlQuery(opened.first()).queryItemValue("app_challenge").toStdString();
    const QString challenge =
        NotesSocialLogin::challenge(QString::fromStdString(std::string(result.at("code_verifier").as_string())));
    EXPECT_EQ(challenge.toStdString(), sent);
    EXPECT_FALSE(NotesSocialLogin::waiting());
}

TEST_F(SocialLoginTest, AWaitFailsWithoutAHandlerABrowserACallbackOrWhenGivenUp) {
    supported = false;
    EXPECT_EQ(formatMessageOf(NotesSocialLogin::authorize(QStringLiteral("google"))),
              QStringLiteral("この端末ではメールアドレスでログインしてください。"));
    // Support is asked for before any address is opened.
    EXPECT_TRUE(opened.isEmpty());

    supported = true;
    launches = false;
    EXPECT_TRUE(formatMessageOf(NotesSocialLogin::authorize(QStringLiteral("google"))).startsWith("<other"));
    // A failed launch must not leave a wait behind for a callback that cannot come.
    EXPECT_FALSE(NotesSocialLogin::waiting());

    launches = true;
    QFuture<boost::json::object> givenUp = NotesSocialLogin::authorize(QStringLiteral("apple"));
    // cancel() needs a wait to end, so the test lets the sign-in reach that point first.
    ASSERT_TRUE(testing_support::waitUntil([] { return NotesSocialLogin::waiting(); }));
    NotesSocialLogin::cancel();
    EXPECT_TRUE(formatMessageOf(givenUp).startsWith("<other"));

    // Shortens the wait, so that a sign-in nobody answers or cancels ends by itself.
    NotesSocialLogin::setCallbackWaitForTesting(50);
    EXPECT_TRUE(formatMessageOf(NotesSocialLogin::authorize(QStringLiteral("apple"))).startsWith("<other"));
    EXPECT_FALSE(NotesSocialLogin::waiting());
}

}  // namespace
