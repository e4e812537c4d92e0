/*
 * Drives the process-wide NotesAccount state through restore, login, saving, switching and logout,
 * against a fake secure store and a local HTTP server. The store holds the current session under
 * one key, the saved accounts by id under a second, and token pairs awaiting revocation under a
 * third. A typical test signs in, routes the service's answers, runs one operation and compares
 * memory, store, requests and the number of change signals. Answers have to be routed before the
 * operation that needs them. Tests that loop over cases reset the account and empty the store on
 * each pass, because both outlast a pass.
 */
#include "AccountFixture.h"

#include "account/NotesNotifications.h"
#include "account/ServiceHttpClient.h"
#include "model/SecureStorage.h"
#include "support/ManualServiceClock.h"

using namespace account_testing;
using notes::NotesAccount;
using notes::SessionRevocation;

namespace {

// Holds one snapshot, the session that restore() signs in.
const QString kAccountKey = QStringLiteral("notes_account");
// Holds an object of snapshots keyed by account id, the current account among them.
const QString kSavedKey = QStringLiteral("notes_saved_accounts_v1");

// Counts change signals. Tests set it back to zero after preparing accounts, so they compare the
// signals of the tested operation alone.
int changesSeen = 0;

}  // namespace

class Account : public AccountTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since the server routed below belongs to it.
        AccountTest::SetUp();
        changesSeen = 0;
        connection = QObject::connect(NotesAccount::changesNotifier(), &notes::NotesAccountChanges::changed,
                                      [] { ++changesSeen; });
        // By default every revocation is confirmed, so the queue empties. Tests that need it to
        // stay stop the server.
        server.route(QStringLiteral("/api/logout.php"), HttpResponse::json(200, "{\"ok\":true}"));
    }
    void TearDown() override {
        // A connection left behind would go on counting in later tests.
        QObject::disconnect(connection);
        AccountTest::TearDown();
    }

    // Two saved accounts, "u1" signed in.
    void twoAccounts() {
        signIn("access-2", "refresh-2", "u2", "二郎");
        // The second sign-in replaces the first as the current account, while u2 stays among the
        // saved ones.
        signIn("access-1", "refresh-1", "u1", "一郎");
        // Signing in sends requests and raises changes of its own. Both are cleared so that tests
        // can count from zero.
        server.clearRequests();
        changesSeen = 0;
    }
    // The service's profile endpoint answering by token.
    void profileService(QHash<QByteArray, HttpResponse> answers) {
        // The table is captured by value because the route is used long after this call returned.
        server.route(QStringLiteral("/api/profile.php"), [answers](const HttpRequestRecord& request) {
            // The key is the whole header, "Bearer " included. A token missing from the table gets
            // a 401, so an empty table refuses everyone.
            return answers.value(request.header("authorization"), HttpResponse::json(401, "{\"message\":\"no\"}"));
        });
    }
    static HttpResponse profileReply(const char* id, const char* name) {
        boost::json::object reply;
        reply["profile"] = profileOf(id, name);
        return HttpResponse::json(200, json(reply));
    }

    QMetaObject::Connection connection;
};

TEST_F(Account, RestoreSignsInFromSecureStorageWithoutRaisingChanges) {
    // Written straight to the store, as an earlier run would have left it, so that no sign-in
    // takes part.
    store.values.insert(kAccountKey, QString::fromUtf8(json(snapshotOf("access-1", "refresh-1", "u1", "一郎"))));
    resultOf(NotesAccount::restore());
    EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-1"));
    EXPECT_EQ(NotesAccount::refreshToken(), QStringLiteral("refresh-1"));
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("一郎"));
    ASSERT_TRUE(NotesAccount::profile());
    EXPECT_EQ(NotesAccount::profile()->at("handle").as_string(), "u1_handle");
    // Restoring is not a change of account: neither the counter nor the signal moves.
    EXPECT_EQ(NotesAccount::changes(), 0);
    EXPECT_EQ(changesSeen, 0);
}

TEST_F(Account, RestoreOfNothingOrSomethingUnreadableStaysSignedOut) {
    // The last value is readable JSON with a token, so only the failing read can keep that case
    // signed out.
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool failingStore;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"not JSON", QStringLiteral("{oops"), false},
        {"a list", QStringLiteral("[]"), false},
        {"store failing", QStringLiteral("{\"token\":\"t\"}"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left in memory; the store is emptied next.
        NotesAccount::resetForTesting();
        store.values.clear();
        if (c.stored)
            store.values.insert(kAccountKey, *c.stored);
        if (c.failingStore)
            store.failingMethods = {QStringLiteral("read")};
        // Even a failing store must not make restore() fail, or the start of the application would
        // fail with it.
        EXPECT_EQ(failureOf(NotesAccount::restore()), nullptr);
        EXPECT_FALSE(NotesAccount::token());
        store.failingMethods.clear();
    }
}

TEST_F(Account, RememberStoresTheSessionAndTheSavedAccount) {
    NotesAccount::setToken(QStringLiteral("access-1"));
    boost::json::object reply;
    reply["access_token"] = "access-1";
    reply["refresh_token"] = "refresh-1";
    boost::json::object profile = profileOf("u1", "一郎");
    // A number here becomes the text "1234", which is then both the public id and the key of the
    // saved entry.
    profile["public_id"] = 1234;  // converted to text
    reply["profile"] = profile;
    resultOf(NotesAccount::remember(reply));

    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("1234"));
    EXPECT_EQ(changesSeen, 1);
    const boost::json::object stored = this->stored(kAccountKey);
    // The stored text equals the current snapshot byte for byte, so both come from the same member
    // order.
    EXPECT_EQ(json(stored), json(NotesAccount::snapshot()));
    // Fixes the order token, refresh, name, id. The 60 are bytes: 20 for the token member, 22 for
    // refresh and 16 for name, whose two characters take six bytes, then the first two of id.
    EXPECT_EQ(json(stored).left(60), QByteArray("{\"token\":\"access-1\",\"refresh\":\"refresh-1\",\"name\":\"一郎\",\"i"));
    EXPECT_EQ(json(this->stored(kSavedKey).at("1234")), json(stored));

    // A profile update keeps the tokens.
    boost::json::object update;
    // The reply holds a profile and no tokens, so remember() has to keep the session's tokens and
    // replace the rest.
    update["profile"] = profileOf("1234", "一郎 改");
    resultOf(NotesAccount::remember(update));
    EXPECT_EQ(NotesAccount::refreshToken(), QStringLiteral("refresh-1"));
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("一郎 改"));
    EXPECT_EQ(changesSeen, 2);
}

TEST_F(Account, LogoutEmptiesTheSessionFirstThenRemovesTheAccountFromTheDevice) {
    twoAccounts();
    QFuture<void> done = NotesAccount::logout();
    // Signed out and announced before any wait.
    EXPECT_FALSE(NotesAccount::token());
    EXPECT_FALSE(NotesAccount::refreshToken());
    EXPECT_FALSE(NotesAccount::publicId());
    EXPECT_FALSE(NotesAccount::profile());
    EXPECT_EQ(changesSeen, 1);

    // The store is touched only after the session has emptied, so its contents can be checked only
    // once the future has finished.
    resultOf(done);
    EXPECT_FALSE(store.values.contains(kAccountKey));
    const boost::json::object saved = stored(kSavedKey);
    EXPECT_FALSE(saved.contains("u1"));
    EXPECT_TRUE(saved.contains("u2"));
    // The revocation runs apart from the logout's future and needs a wait of its own before the
    // requests are read.
    waitForDrain();
    const QList<HttpRequestRecord> revoked = server.requests(QStringLiteral("/api/logout.php"));
    ASSERT_EQ(revoked.size(), 1);
    // The request uses the tokens of the session that ended, although memory no longer holds them.
    EXPECT_EQ(revoked[0].header("authorization"), QByteArray("Bearer access-1"));
    EXPECT_EQ(revoked[0].body, QByteArray("{\"refresh_token\":\"refresh-1\"}"));
    // The key itself goes once the last pair is confirmed; no empty list is left behind.
    EXPECT_FALSE(store.values.contains(SessionRevocation::queueKey()));
}

TEST_F(Account, LoggingOutWhileSignedOutOnlyRaisesChanges) {
    resultOf(NotesAccount::logout());
    EXPECT_EQ(changesSeen, 1);
    // Writes and deletes are added together: with no session there is nothing to remove and
    // nothing to revoke.
    EXPECT_EQ(store.count(QStringLiteral("write")) + store.count(QStringLiteral("delete")), 0);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Account, LogoutKeepsACopyThatAnotherAccountAlreadyReplaced) {
    server.stop();  // revocation stays queued
    signIn("access-1", "refresh-1", "u1", "一郎");
    const QString other = QString::fromUtf8(json(snapshotOf("access-9", "refresh-9", "u9", "九郎")));
    // Puts another account's session into the store behind the back of the one in memory. Logout
    // must see that the copy is not its own and leave it, while still queueing its own tokens.
    store.values.insert(kAccountKey, other);
    resultOf(NotesAccount::logout());
    EXPECT_EQ(store.values.value(kAccountKey), other);
    EXPECT_EQ(queue(), QStringList{pair("access-1", "refresh-1")});
}

TEST_F(Account, LoggingOutTwiceWithTheSamePairQueuesItOnce) {
    server.stop();
    signIn("access-1", "refresh-1", "u1", "一郎");
    resultOf(NotesAccount::logout());
    // Brings the same pair back into memory, so the second logout offers the queue something it
    // already holds.
    resultOf(NotesAccount::restoreSnapshot(snapshotOf("access-1", "refresh-1", "u1", "一郎")));
    resultOf(NotesAccount::logout());
    EXPECT_EQ(queue(), QStringList{pair("access-1", "refresh-1")});
}

// A failed delete of "notes_account" at logout must not bring the account back at the
// next start.
TEST_F(Account, AnAccountWhoseTokensAwaitRevocationIsNotRestored) {
    server.stop();
    signIn("access-1", "refresh-1", "u1", "一郎");
    // Only the delete of this key fails. The write of the revocation queue still works, and the
    // next start depends on it.
    store.failWhen = [](const QString& method, const QString& key, const QString&) {
        return method == QLatin1String("delete") && key == QLatin1String("notes_account");
    };
    resultOf(NotesAccount::logout());
    // Makes sure that the copy survived; otherwise the restore below would prove nothing.
    ASSERT_TRUE(store.values.contains(kAccountKey));
    store.failWhen = nullptr;

    // The next start, still offline.
    NotesAccount::resetForTesting();
    resultOf(NotesAccount::restore());
    waitForDrain();
    EXPECT_FALSE(NotesAccount::token());
    // restore() finds the stored tokens in the queue, refuses the session and repeats the delete
    // that failed. The pair stays queued because the server is still down.
    EXPECT_FALSE(store.values.contains(kAccountKey));
    EXPECT_EQ(queue(), QStringList{pair("access-1", "refresh-1")});

    // A refresh token alone in the queue is enough to recognise the session.
    store.values.insert(kAccountKey, QString::fromUtf8(json(snapshotOf("access-new", "refresh-1", "u1", "一郎"))));
    // The access token differs from the queued one, as after a refresh, and the refresh token
    // matches. One match is enough to refuse the session.
    NotesAccount::resetForTesting();
    resultOf(NotesAccount::restore());
    EXPECT_FALSE(NotesAccount::token());
}

TEST_F(Account, ALoggedOutAccountLeftAmongTheSavedOnesIsRemovedAtRestore) {
    server.stop();
    signIn("access-2", "refresh-2", "u2", "二郎");
    signIn("access-1", "refresh-1", "u1", "一郎");
    // Both local copies of u1 survived its logout.
    store.failWhen = [](const QString& method, const QString& key, const QString&) {
        // Removing an account from the saved ones is a write of the shortened object, so a write
        // has to fail here where the current copy needs a failing delete.
        return (method == QLatin1String("delete") && key == QLatin1String("notes_account")) ||
               (method == QLatin1String("write") && key == QLatin1String("notes_saved_accounts_v1"));
    };
    resultOf(NotesAccount::logout());
    store.failWhen = nullptr;
    ASSERT_TRUE(stored(kSavedKey).contains("u1"));

    NotesAccount::resetForTesting();
    resultOf(NotesAccount::restore());
    EXPECT_FALSE(NotesAccount::token());
    EXPECT_FALSE(store.values.contains(kAccountKey));
    const boost::json::object saved = stored(kSavedKey);
    // Only the account whose tokens are queued is removed. u2 has no pair there and must survive
    // the clean-up.
    EXPECT_FALSE(saved.contains("u1"));
    EXPECT_TRUE(saved.contains("u2"));
}

TEST_F(Account, RestoreStartsTheDrainOfPendingRevocations) {
    // The queued pair belongs to neither token of the stored session, so the session is restored
    // and the queue is drained in the background.
    store.values.insert(SessionRevocation::queueKey(), queueValue({pair("old-a", "old-r")}));
    store.values.insert(kAccountKey, QString::fromUtf8(json(snapshotOf("access-1", "refresh-1", "u1", "一郎"))));
    resultOf(NotesAccount::restore());
    waitForDrain();
    EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-1"));
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/logout.php")), 1);
    EXPECT_FALSE(store.values.contains(SessionRevocation::queueKey()));
}

TEST_F(Account, SavedAccountsListProfilesWithTheirIds) {
    twoAccounts();
    boost::json::object saved = stored(kSavedKey);
    // The last argument leaves the profile out of the snapshot.
    saved["u3"] = snapshotOf("access-3", "refresh-3", "u3", "三郎", false);
    // The id inside the profile is made to disagree with the entry's key. The list must report the
    // key, since that is what a switch looks up.
    saved["u2"].as_object()["profile"].as_object()["public_id"] = "stale";
    store.values.insert(kSavedKey, QString::fromUtf8(json(saved)));

    const QList<boost::json::object> accounts = resultOf(NotesAccount::savedAccounts());
    ASSERT_EQ(accounts.size(), 2);  // u3 has no profile
    // The accounts come in the order they were saved, u2 before u1.
    EXPECT_EQ(accounts[0].at("public_id").as_string(), "u2");
    EXPECT_EQ(accounts[0].at("display_name").as_string(), "二郎");
    EXPECT_EQ(accounts[1].at("public_id").as_string(), "u1");
}

TEST_F(Account, SavedAccountWritesNeverInterleave) {
    QList<QFuture<void>> saves;
    // All eight saves start before any is awaited. Each rewrites the one stored object, so two
    // that read the same old object would lose an entry; eight entries at the end show that they
    // ran one after the other.
    for (int i = 0; i < 8; ++i) {
        const std::string id = "u" + std::to_string(i);
        saves.append(NotesAccount::saveSnapshot(snapshotOf(("t" + id).c_str(), nullptr, id.c_str(), "名")));
    }
    for (auto& save : saves)
        resultOf(save);
    EXPECT_EQ(stored(kSavedKey).size(), 8u);
    // Snapshots without an id or a text token are not saved.
    resultOf(NotesAccount::saveSnapshot(snapshotOf("t", nullptr, "", "名")));
    boost::json::object noToken = snapshotOf("t", nullptr, "u99", "名");
    noToken["token"] = nullptr;
    resultOf(NotesAccount::saveSnapshot(noToken));
    EXPECT_EQ(stored(kSavedKey).size(), 8u);
}

TEST_F(Account, SwitchingChecksTheProfileAndMakesTheTargetCurrent) {
    twoAccounts();
    // Only u2's token is known to the service, so a check made with u1's token would be refused.
    profileService({{"Bearer access-2", profileReply("u2", "二郎 新")}});
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));

    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u2"));
    EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-2"));
    EXPECT_EQ(NotesAccount::displayName(), QStringLiteral("二郎 新"));
    // The whole switch raises a single change; listeners never see a signed-out state in between.
    EXPECT_EQ(changesSeen, 1);
    const HttpRequestRecord check = server.requests(QStringLiteral("/api/profile.php")).value(0);
    // The check is a post with this exact body, sent with the target's token before the target
    // becomes current.
    EXPECT_EQ(check.body, QByteArray("{\"action\":\"get\"}"));
    EXPECT_EQ(check.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(stored(kAccountKey).at("id").as_string(), "u2");
    const boost::json::object saved = stored(kSavedKey);
    // The name from the check replaces the older one in the saved entry too.
    EXPECT_EQ(saved.at("u2").at("name").as_string(), "二郎 新");
    EXPECT_EQ(saved.at("u1").at("token").as_string(), "access-1");  // the previous account stays
}

TEST_F(Account, SwitchingToTheCurrentAccountDoesNothing) {
    twoAccounts();
    // The target is already current, so the call ends successfully before any check.
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u1")));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(changesSeen, 0);
}

TEST_F(Account, SwitchingIsRefusedWhileAStudySessionRuns) {
    twoAccounts();
    boost::json::object running;
    running["mode"] = "stopwatch";
    notes::NotesStudy::instance()->setActiveSession(running);
    // Refused before any request goes out, as the zero count below shows.
    EXPECT_EQ(formatMessageOf(NotesAccount::activateSavedAccount(QStringLiteral("u2"))),
              QStringLiteral("学習タイマーを終了してから切り替えてください。"));
    EXPECT_EQ(server.requestCount(), 0);

    // A session started while the profile is checked refuses the switch too.
    notes::NotesStudy::instance()->setActiveSession({});
    HttpResponse held = profileReply("u2", "二郎");
    // The server keeps the answer back until releaseHeld(), which leaves time to start a session
    // in the middle of the switch.
    held.hold = true;
    profileService({{"Bearer access-2", held}});
    QFuture<void> switching = NotesAccount::activateSavedAccount(QStringLiteral("u2"));
    // Waits until the request has arrived. Starting the session earlier could trip the first test
    // for a session and not the one after the reply.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    notes::NotesStudy::instance()->setActiveSession(running);
    server.releaseHeld();
    EXPECT_EQ(formatMessageOf(switching), QStringLiteral("学習タイマーを終了してから切り替えてください。"));
    // The second refusal comes after a valid profile, and u1 must still be the current account.
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
}

TEST_F(Account, AnExpiredTokenIsRefreshedOnceAndTheCheckRepeated) {
    twoAccounts();
    server.route(QStringLiteral("/api/refresh.php"),
                 HttpResponse::json(200, "{\"access_token\":\"access-2b\",\"refresh_token\":\"refresh-2b\"}"));
    // Only the refreshed token is in the table. The path is access-2, refused; refresh; access-2b,
    // accepted.
    profileService({{"Bearer access-2b", profileReply("u2", "二郎")}});
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));
    EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-2b"));
    EXPECT_EQ(NotesAccount::refreshToken(), QStringLiteral("refresh-2b"));

    const QList<HttpRequestRecord> refreshes = server.requests(QStringLiteral("/api/refresh.php"));
    ASSERT_EQ(refreshes.size(), 1);
    // The refresh token travels in the body, and the expired access token is not sent along.
    EXPECT_FALSE(refreshes[0].hasHeader("authorization"));
    const boost::json::object body = parse(refreshes[0].body);
    std::vector<std::string> keys;
    for (const auto& member : body)
        keys.emplace_back(member.key());
    // A boost::json object keeps the order of insertion, so this compares the order of the members
    // as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"refresh_token", "service", "device_name", "platform", "os_version",
                                              "device_installation_id"}));
    EXPECT_EQ(body.at("refresh_token").as_string(), "refresh-2");
    EXPECT_EQ(body.at("service").as_string(), "notes");
    EXPECT_EQ(body.at("device_name").as_string(), "端末名を取得できませんでした");
    EXPECT_EQ(body.at("platform").as_string(), "linux");
    EXPECT_EQ(body.at("os_version").as_string(), "");
    const QString installation = QString::fromUtf8(body.at("device_installation_id").as_string().c_str());
    EXPECT_TRUE(notes::NativeInstallationIdentity::isValid(installation));
    // One check with the old token and one repeat with the new.
    EXPECT_EQ(profileRequests().size(), 2);
}

TEST_F(Account, ASecond401EndsTheSwitchButKeepsTheRefreshedTokens) {
    twoAccounts();
    server.route(QStringLiteral("/api/refresh.php"), HttpResponse::json(200, "{\"access_token\":\"access-2b\"}"));
    // The empty table refuses the refreshed token as well, so the repeated check meets the second
    // 401.
    profileService({});
    EXPECT_EQ(formatMessageOf(NotesAccount::activateSavedAccount(QStringLiteral("u2"))),
              QStringLiteral("アカウントを確認できません。再ログインしてください。"));
    // A second 401 must not start another refresh, or a refused account would loop.
    EXPECT_EQ(server.requests(QStringLiteral("/api/refresh.php")).size(), 1);
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    const boost::json::object target = stored(kSavedKey).at("u2").as_object();
    // The new token was saved although the switch failed. Losing it would leave the entry with a
    // token the service no longer takes.
    EXPECT_EQ(target.at("token").as_string(), "access-2b");
    EXPECT_EQ(target.at("refresh").as_string(), "refresh-2");  // kept when none was sent
}

TEST_F(Account, EverySwitchFailureShowsItsSentence) {
    // Each kind of failure has its own sentence: one case for an unknown account, three for a
    // refresh that yields no token, four for an unusable profile. Cases without a refresh answer
    // never ask for one, because their profile reply is not a 401 or no check is made.
    const struct {
        const char* name;
        HttpResponse profile;
        std::optional<HttpResponse> refresh;
        const char* target;
        const char* message;
    } cases[] = {
        {"unknown account", profileReply("u2", "二郎"), std::nullopt, "u7", "もう一度ログインしてください。"},
        {"refresh refused", HttpResponse::json(401, "{}"), HttpResponse::json(400, "{\"message\":\"invalid grant\"}"),
         "u2", "「アカウントを追加」から再ログインしてください。"},
        {"refresh without access token", HttpResponse::json(401, "{}"), HttpResponse::json(200, "{\"refresh_token\":\"x\"}"),
         "u2", "「アカウントを追加」から再ログインしてください。"},
        {"refresh reply not JSON", HttpResponse::json(401, "{}"), HttpResponse::text(200, "<html>maintenance</html>"),
         "u2", "「アカウントを追加」から再ログインしてください。"},
        {"profile reply not JSON", HttpResponse::text(200, "<html>maintenance</html>"), std::nullopt, "u2",
         "アカウントを確認できません。再ログインしてください。"},
        {"profile of someone else", profileReply("u3", "三郎"), std::nullopt, "u2",
         "アカウントを確認できません。再ログインしてください。"},
        {"profile not an object", HttpResponse::json(200, "{\"profile\":[]}"), std::nullopt, "u2",
         "アカウントを確認できません。再ログインしてください。"},
        {"server error", HttpResponse::text(500, "<html/>"), std::nullopt, "u2",
         "アカウントを確認できません。再ログインしてください。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotesAccount::resetForTesting();
        store.values.clear();
        twoAccounts();
        // Routed after the sign-ins, so that they do not meet the failing answer.
        server.route(QStringLiteral("/api/profile.php"), c.profile);
        if (c.refresh)
            server.route(QStringLiteral("/api/refresh.php"), *c.refresh);
        EXPECT_EQ(formatMessageOf(NotesAccount::activateSavedAccount(QString::fromUtf8(c.target))),
                  QString::fromUtf8(c.message));
        EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
        // A failed switch must be invisible to listeners, whichever step it failed at.
        EXPECT_EQ(changesSeen, 0);
    }
}

TEST_F(Account, ANetworkFailureIsNotAFormatFailure) {
    twoAccounts();
    HttpResponse drop;
    drop.dropConnection = true;
    server.route(QStringLiteral("/api/profile.php"), drop);
    const std::exception_ptr failure = failureOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));
    ASSERT_NE(failure, nullptr);
    // Network trouble keeps its own type, so a caller can tell it from the refusals that carry a
    // sentence for the user.
    EXPECT_THROW(std::rethrow_exception(failure), notes::HttpFailure);
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
}

TEST_F(Account, TheSwitchsRequestsTimeOutAfterTwentySeconds) {
    HttpResponse held;
    held.hold = true;
    const struct {
        const char* name;
        bool refreshing;
    } cases[] = {{"profile check", false}, {"token refresh", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotesAccount::resetForTesting();
        store.values.clear();
        // The session picture of the sign-ins is not held.
        server.route(QStringLiteral("/api/profile.php"), HttpResponse::json(401, "{}"));
        twoAccounts();
        // Installed after the sign-ins, so the waits it lists belong to the switch, and before the
        // switch, so that the switch's timer runs on it.
        testing_support::ManualServiceClock clock;
        // To reach the refresh the check has to be refused at once; to test the check itself, the
        // check is held.
        server.route(QStringLiteral("/api/profile.php"), c.refreshing ? HttpResponse::json(401, "{}") : held);
        server.route(QStringLiteral("/api/refresh.php"), held);
        QFuture<void> switching = NotesAccount::activateSavedAccount(QStringLiteral("u2"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
        ASSERT_FALSE(clock.requested().isEmpty());
        // The newest wait is that of the request being held, and it is 20000 in both cases.
        EXPECT_EQ(clock.requested().last(), 20000);
        // Stops one step short of the limit. The posted events are then drained so that a time-out
        // coming too early would show; the final step makes 20000.
        clock.advance(19999);
        testing_support::drainPostedEvents();
        EXPECT_FALSE(switching.isFinished());
        clock.advance(1);
        const std::exception_ptr failure = failureOf(switching);
        ASSERT_NE(failure, nullptr);
        try {
            std::rethrow_exception(failure);
        } catch (const notes::HttpFailure& error) {
            EXPECT_EQ(error.kind(), notes::HttpFailure::Kind::TimedOut);
        } catch (...) {
            ADD_FAILURE() << "not a time-out";
        }
        EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
        // The held request is let go, so that the next case counts only its own when it waits for
        // one.
        server.releaseHeld();
    }
}

TEST_F(Account, UnreadableSavedAccountsAskForANewLogin) {
    twoAccounts();
    store.values.insert(kSavedKey, QStringLiteral("{not json"));
    // A switch treats an unreadable list like an unknown account and sends nothing.
    EXPECT_EQ(formatMessageOf(NotesAccount::activateSavedAccount(QStringLiteral("u2"))),
              QStringLiteral("もう一度ログインしてください。"));
    EXPECT_EQ(server.requestCount(), 0);
    // The list fails without putting the reader's text in front of the user.
    const std::exception_ptr failure = failureOf(NotesAccount::savedAccounts());
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    // Seven characters are the length of this prefix, so the text that follows it is left open.
    EXPECT_EQ(formatMessageOf(NotesAccount::savedAccounts()).left(7), QStringLiteral("<other:"));
}

TEST_F(Account, AnAccountChangeDuringTheCheckEndsTheSwitch) {
    twoAccounts();
    HttpResponse held = profileReply("u2", "二郎");
    held.hold = true;
    profileService({{"Bearer access-2", held}});
    QFuture<void> switching = NotesAccount::activateSavedAccount(QStringLiteral("u2"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // The result is not awaited: logout empties the session before it returns, so the account has
    // already changed when the reply is released.
    NotesAccount::logout();
    server.releaseHeld();
    EXPECT_EQ(formatMessageOf(switching), QStringLiteral("アカウントが変更されました。もう一度お試しください。"));
    // The valid profile that arrives late must not sign u2 in after the user logged out.
    EXPECT_FALSE(NotesAccount::token());
}

TEST_F(Account, AnEntryWithoutAProfileCanStillBeSwitchedTo) {
    twoAccounts();
    boost::json::object saved = stored(kSavedKey);
    // An entry without a profile is missing from savedAccounts(), yet its tokens are enough for a
    // switch.
    saved["u3"] = snapshotOf("access-3", "refresh-3", "u3", "三郎", false);
    store.values.insert(kSavedKey, QString::fromUtf8(json(saved)));
    profileService({{"Bearer access-3", profileReply("u3", "三郎")}});
    resultOf(NotesAccount::activateSavedAccount(QStringLiteral("u3")));
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u3"));
    // The profile is the one that the check brought back.
    ASSERT_TRUE(NotesAccount::profile());
}

TEST_F(Account, AFailedSaveOfTheTargetRestoresThePreviousAccount) {
    twoAccounts();
    profileService({{"Bearer access-2", profileReply("u2", "二郎 新")}});
    // The last step, saving the checked target among the saved accounts, fails.
    store.failWhen = [](const QString& method, const QString& key, const QString& value) {
        return method == QLatin1String("write") && key == QLatin1String("notes_saved_accounts_v1") &&
               value.contains(QStringLiteral("二郎 新"));
    };
    const std::exception_ptr failure = failureOf(NotesAccount::activateSavedAccount(QStringLiteral("u2")));
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), notes::SecureStorageError);
    // By then the target had been made current. Memory and the stored session must both return to
    // u1, or the next start would open a different account from the one on screen.
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    EXPECT_EQ(NotesAccount::token(), QStringLiteral("access-1"));
    EXPECT_EQ(stored(kAccountKey).at("id").as_string(), "u1");
}

TEST_F(Account, LoggingOutAnotherSavedAccountLeavesTheCurrentOne) {
    twoAccounts();
    resultOf(NotesAccount::logoutSavedAccount(QStringLiteral("u2")));
    EXPECT_EQ(NotesAccount::publicId(), QStringLiteral("u1"));
    // The list of saved accounts changed, so a change is raised even though the current account
    // did not.
    EXPECT_EQ(changesSeen, 1);
    EXPECT_FALSE(stored(kSavedKey).contains("u2"));
    waitForDrain();
    const QList<HttpRequestRecord> revoked = server.requests(QStringLiteral("/api/logout.php"));
    ASSERT_EQ(revoked.size(), 1);
    // The revocation carries u2's own token and not that of the signed-in account.
    EXPECT_EQ(revoked[0].header("authorization"), QByteArray("Bearer access-2"));

    // The signed-in one goes through logout.
    resultOf(NotesAccount::logoutSavedAccount(QStringLiteral("u1")));
    EXPECT_FALSE(NotesAccount::token());
    EXPECT_FALSE(store.values.contains(kAccountKey));
}

TEST(ProfileRules, CompleteProfilesAndProfileSetup) {
    // The flag has to be the boolean true; the text "true" and the number 1 do not count. Handle
    // and name must be text that is not blank, and U+3000, the full-width space, counts as blank.
    const struct {
        const char* profile;
        bool complete;
    } cases[] = {
        {"{\"profile_complete\":true,\"handle\":\"h\",\"display_name\":\"名\"}", true},
        {"{\"profile_complete\":true,\"handle\":\"   \",\"display_name\":\"名\"}", false},
        {"{\"profile_complete\":true,\"handle\":\"h\",\"display_name\":\"\\u3000\"}", false},
        {"{\"profile_complete\":\"true\",\"handle\":\"h\",\"display_name\":\"名\"}", false},
        {"{\"profile_complete\":1,\"handle\":\"h\",\"display_name\":\"名\"}", false},
        {"{\"profile_complete\":true,\"handle\":7,\"display_name\":\"名\"}", false},
        {"{\"handle\":\"h\",\"display_name\":\"名\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const boost::json::object profile = parse(QByteArray(c.profile));
        EXPECT_EQ(notes::notesProfileComplete(&profile), c.complete);
    }
    // A null pointer stands for having no profile, and that is never complete.
    EXPECT_FALSE(notes::notesProfileComplete(nullptr));
}

TEST_F(Account, ProfileSetupIsNeededOnlyForAKnownIncompleteProfile) {
    EXPECT_FALSE(NotesAccount::needsProfileSetup());  // signed out
    // The session has a token but no profile. Not knowing the profile must not send the user to
    // the setup page.
    resultOf(NotesAccount::restoreSnapshot(snapshotOf("access-1", nullptr, "u1", "一郎", false)));
    EXPECT_FALSE(NotesAccount::needsProfileSetup());  // profile never fetched
    boost::json::object update;
    // The false makes the profile incomplete. It is now known to be so, and only this state asks
    // for the setup.
    update["profile"] = profileOf("u1", "一郎", false);
    resultOf(NotesAccount::remember(update));
    EXPECT_TRUE(NotesAccount::needsProfileSetup());
    update["profile"] = profileOf("u1", "一郎", true);
    resultOf(NotesAccount::remember(update));
    EXPECT_FALSE(NotesAccount::needsProfileSetup());
}
