// The Drive controller: its state file, when passes run, the Google account rules and the
// status texts, against the fake of Google's services on a manual clock.

#include "DriveSyncFixture.h"

#include "library/DriveTransferPass.h"

#include <QRegularExpression>

using namespace notes;
using namespace library_testing;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class DriveSyncTest : public DriveSyncFixture {};

TEST_F(DriveSyncTest, WithoutAnOAuthClientTheControllerStaysOffAndEveryConnectionFails) {
    // The empty client and the reset sign-in have to be in place before makeSync(). The state
    // written next asks for an enabled sync with an account, so the controller must stay off in
    // spite of what is stored.
    DriveClient::setForTesting(DriveClient{});
    GoogleDriveAuth::instance().resetForTesting();
    waitFor(store->writeDriveState(QStringLiteral("{\"enabled\":true,\"account\":\"acct-1\"}")));
    makeSync();
    EXPECT_FALSE(NotesDriveSync::supported());
    EXPECT_EQ(NotesDriveSync::of(library.get()), sync.get());
    EXPECT_TRUE(clock.activeTimers().isEmpty());
    EXPECT_FALSE(sync->enabled());
    EXPECT_EQ(sync->status(), QStringLiteral("Google Drive同期はオフです"));

    // The attempt ends in the general failure text without opening the browser or sending a
    // request, and no account is left behind.
    waitFor(sync->connect());
    EXPECT_EQ(sync->status(), QStringLiteral("Google Driveに接続できませんでした。もう一度お試しください"));
    EXPECT_FALSE(sync->account().has_value());
    EXPECT_FALSE(sync->syncing());
    EXPECT_TRUE(browsed.isEmpty());
    EXPECT_EQ(drive.server.requestCount(), 0);
    // A notice schedules nothing.
    Q_EMIT library->notebookChanged(QStringLiteral("x"));
    // Posted events are delivered first, since a notice still waiting in the queue would let the
    // timer check below pass for the wrong reason.
    testing_support::drainPostedEvents();
    EXPECT_TRUE(clock.activeTimers().isEmpty());
}

TEST_F(DriveSyncTest, ConnectingSignsInWithPkceKeepsTheRefreshTokenSecretAndRunsAPass) {
    makeSync();
    connectAccount();
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_TRUE(browsed.first().toString().startsWith(drive.base().toString() + QStringLiteral("/o/oauth2/v2/auth")));
    EXPECT_EQ(drive.lastChallengeMethod, QStringLiteral("S256"));
    // An S256 challenge is a 32-byte SHA-256 digest in base64url without padding: 256 bits at 6
    // bits a character need 43 characters.
    EXPECT_EQ(drive.lastChallenge.size(), 43);
    // The fake sets this during the code exchange, when it hashes the verifier the client sends
    // and compares the result with the challenge from the authorization address.
    EXPECT_TRUE(drive.verifierMatched);
    // The redirect came back to the loopback listener.
    EXPECT_TRUE(QUrlQuery(browsed.first()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("http://127.0.0.1:")));

    EXPECT_EQ(sync->account(), QStringLiteral("acct-1"));
    EXPECT_EQ(sync->email(), QStringLiteral("writer@example.com"));
    EXPECT_TRUE(sync->enabled());
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(sync->lastSynced(), clock.now());
    // The refresh token is read from the secure store so that the state file can be searched for
    // its exact text: it may be in the first but not in the second.
    const QString refresh = secure.values.value(GoogleDriveAuth::kRefreshKey);
    EXPECT_FALSE(refresh.isEmpty());
    const QString state = stateFile();
    EXPECT_FALSE(state.contains(refresh));
    // The anchored pattern fixes the order of the keys as well as their values. The records may
    // hold anything, but the change token has to be a string of digits, as the fake hands out a
    // running number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(
                                       "^\\{\"enabled\":true,\"account\":\"acct-1\",\"email\":\"writer@example.com\","
                                       "\"records\":\\{.*\\},\"lastSynced\":\"2025-03-01T09:05:00.000.*\",\"seen\":\\{\"changes\":\"\\d+\"\\}\\}$"))
                    .match(state)
                    .hasMatch())
        << state.toStdString();
}

TEST_F(DriveSyncTest, TenNoticesWithinASecondMakeOnePassTwoSecondsAfterTheLast) {
    makeSync();
    connectAccount();
    // Connecting has already run a pass, so the count starts again here.
    passes = 0;
    for (int i = 0; i < 10; ++i) {
        Q_EMIT library->notebookChanged(QStringLiteral("n%1").arg(i));
        testing_support::drainPostedEvents();
        clock.advance(100);
    }
    EXPECT_EQ(passes, 0);
    // The last notice came at 900 ms and the loop ended at 1000. Another 1899 reach 2899, which is
    // 1999 after that notice and one short of the delay; the single millisecond that follows makes
    // the pass due. A delay counted from the first notice would have run out at 2000 and be caught
    // here.
    settle(1899);
    EXPECT_EQ(passes, 0);
    settle(1);
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(sync->pending().isEmpty());
}

TEST_F(DriveSyncTest, NoPassInTheBackgroundOrWhileInkIsBusyAndOneOnReturn) {
    makeSync();
    connectAccount();
    passes = 0;
    series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::paused);
    Q_EMIT library->notebookChanged(QStringLiteral("a"));
    testing_support::drainPostedEvents();
    EXPECT_FALSE(sync->scheduled());
    // 3000 ms is longer than the 2000 ms delay, so a pass that was merely postponed by the timer
    // would show up here.
    settle(3000);
    EXPECT_EQ(passes, 0);
    // Coming back schedules a pass at once for the notice that arrived while paused, and settle(0)
    // runs it without moving the clock.
    series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
    EXPECT_TRUE(sync->scheduled());
    settle(0);
    EXPECT_EQ(passes, 1);

    // The pen is down: the due pass does not run; the end of writing asks again.
    const int owner = 0;
    // The address of owner serves as the key for who is writing, so the same address has to be
    // given when the writing ends.
    ink.setWriting(&owner, true);
    Q_EMIT library->notebookChanged(QStringLiteral("b"));
    testing_support::drainPostedEvents();
    settle(2000);
    EXPECT_EQ(passes, 1);
    // No further notebook change is sent, so the second pass can come only from the notice held
    // back while the pen was down.
    ink.setWriting(&owner, false, true);
    testing_support::drainPostedEvents();
    settle(2000);
    EXPECT_EQ(passes, 2);
}

TEST_F(DriveSyncTest, TheSwitchWithoutAnAccountConnectsInstead) {
    makeSync();
    // With no account stored, turning the switch on goes through the sign-in: the single browser
    // visit shows that more happened than setting a flag.
    waitFor(sync->setEnabled(true));
    EXPECT_EQ(browsed.size(), 1);
    EXPECT_EQ(sync->account(), QStringLiteral("acct-1"));
    EXPECT_TRUE(sync->enabled());
}

TEST_F(DriveSyncTest, AnotherAccountIsRefusedAndSignedOut) {
    makeSync();
    connectAccount();
    const QString state = stateFile();
    // Kept to show that the refused sign-in does not overwrite the refresh token stored for
    // acct-1.
    const QString kept = secure.values.value(GoogleDriveAuth::kRefreshKey);
    drive.signingIn = {QStringLiteral("acct-2"), QStringLiteral("other@example.com")};
    waitFor(sync->connect());
    EXPECT_EQ(sync->status(), QStringLiteral("別のGoogleアカウントです。一度連携を解除してから接続してください"));
    // The sign-in object and the controller each hold an account: the refusal empties the first
    // while the second still names acct-1.
    EXPECT_FALSE(GoogleDriveAuth::instance().account().has_value());
    EXPECT_EQ(sync->account(), QStringLiteral("acct-1"));
    EXPECT_EQ(secure.values.value(GoogleDriveAuth::kRefreshKey), kept);
    // The revocation is a request of its own, so the test waits until the server has recorded it
    // instead of expecting it as soon as connect() ends.
    EXPECT_TRUE(waitUntil([this] { return drive.revoked.size() == 1; }));
    settle();
    // The next pass signs the stored account in again.
    EXPECT_EQ(GoogleDriveAuth::instance().account()->id, QStringLiteral("acct-1"));
    EXPECT_TRUE(stateFile().contains(QStringLiteral("\"account\":\"acct-1\"")));
    EXPECT_TRUE(state.contains(QStringLiteral("\"account\":\"acct-1\"")));
}

TEST_F(DriveSyncTest, APassChecksThatTheSignedInAccountIsTheStoredOne) {
    makeSync();
    add(QStringLiteral("mine"));
    connectAccount();
    const std::size_t before = drive.files.size();
    // Somebody else signs in beside sync.
    drive.signingIn = {QStringLiteral("acct-2"), QStringLiteral("other@example.com")};
    // Connecting through the sign-in object itself goes past the account check in the controller's
    // connect(), so the mismatch is left for the pass to find.
    waitFor(GoogleDriveAuth::instance().connect());
    ASSERT_EQ(GoogleDriveAuth::instance().account()->id, QStringLiteral("acct-2"));
    add(QStringLiteral("new"));
    // The notebook just added gives the pass something to send. An unchanged upload count
    // therefore shows that the pass stopped before the transfer.
    const int uploads = drive.uploadsStarted;
    waitFor(sync->sync());
    EXPECT_EQ(sync->status(), QStringLiteral("Googleアカウントを再接続してください"));
    EXPECT_FALSE(GoogleDriveAuth::instance().account().has_value());
    EXPECT_EQ(drive.uploadsStarted, uploads);
    EXPECT_EQ(drive.files.size(), before);
}

TEST_F(DriveSyncTest, TheStateFileIsReadStrictly) {
    struct Case {
        const char* text;
        bool enabled;
        bool account;
    };
    // A flag given as text does not count as true, yet the valid account beside it is still read:
    // fields are judged one by one. Text that is not JSON, or JSON that is not an object, gives
    // the defaults, and so does an object whose fields have the wrong types.
    const Case cases[] = {
        {"{\"enabled\":\"true\",\"account\":\"acct-1\"}", false, true},
        {"not json at all", false, false},
        {"[true]", false, false},
        {"{\"enabled\":false,\"account\":7,\"email\":null,\"records\":[],\"lastSynced\":\"yesterday\"}", false,
         false},
    };
    for (const Case& each : cases) {
        waitFor(store->writeDriveState(QString::fromUtf8(each.text)));
        makeSync();
        EXPECT_EQ(sync->enabled(), each.enabled) << each.text;
        EXPECT_EQ(sync->status(), QStringLiteral("Google Drive同期はオフです")) << each.text;
        EXPECT_FALSE(sync->lastSynced().has_value()) << each.text;
        EXPECT_TRUE(sync->records().empty()) << each.text;
        EXPECT_EQ(sync->account().has_value(), each.account) << each.text;
        EXPECT_TRUE(clock.activeTimers().size() <= 1) << each.text;  // the period only
        // The controller goes before the next text is written, so each round starts with a new one
        // that reads its own state.
        sync.reset();
    }
}

TEST_F(DriveSyncTest, AFailedSwitchSaveKeepsTheOldValue) {
    makeSync();
    connectAccount();
    store->failDriveWrites = true;
    // The switch counts as changed only once it is saved. With the write failing, the old value
    // stays in force and the status tells of the failure; the same call succeeds below when writes
    // work again.
    waitFor(sync->setEnabled(false));
    EXPECT_TRUE(sync->enabled());
    EXPECT_EQ(sync->status(), QStringLiteral("同期設定を保存できませんでした"));
    store->failDriveWrites = false;
    waitFor(sync->setEnabled(false));
    EXPECT_FALSE(sync->enabled());
    EXPECT_EQ(sync->status(), QStringLiteral("自動同期はオフです。ノートは端末とDriveに残ります"));
    EXPECT_FALSE(sync->scheduled());
}

TEST_F(DriveSyncTest, DisconnectingRevokesAndDeletesNothing) {
    add(QStringLiteral("kept"));
    makeSync();
    connectAccount();
    const std::size_t files = drive.files.size();
    ASSERT_EQ(files, 1u);
    // Read before disconnecting, because the entry is removed from the secure store on the way.
    const QString refresh = secure.values.value(GoogleDriveAuth::kRefreshKey);
    waitFor(sync->disconnect());
    EXPECT_EQ(sync->status(), QStringLiteral("連携を解除しました。端末とDriveのノートは削除されません"));
    EXPECT_FALSE(sync->enabled());
    EXPECT_FALSE(sync->account().has_value());
    EXPECT_FALSE(sync->email().has_value());
    EXPECT_TRUE(sync->records().empty());
    EXPECT_TRUE(drive.revoked.contains(refresh));
    EXPECT_FALSE(secure.values.contains(GoogleDriveAuth::kRefreshKey));
    EXPECT_EQ(drive.files.size(), files);
    EXPECT_EQ(drive.deletes, 0);
    EXPECT_EQ(library->orderedNotes().size(), 1);
    // Only the start of the file is compared, as more fields follow the records.
    EXPECT_TRUE(stateFile().startsWith(QStringLiteral("{\"enabled\":false,\"account\":null,\"email\":null,\"records\":{}")));
}

TEST_F(DriveSyncTest, ADeclinedGrantAsksToSignIn) {
    makeSync();
    drive.decline = true;
    // The fake redirects with access_denied instead of a code, and this gets a text of its own,
    // not the general connection failure.
    waitFor(sync->connect());
    EXPECT_EQ(sync->status(), QStringLiteral("Googleアカウントにログインし、同期を許可してください"));
    EXPECT_FALSE(sync->account().has_value());
}

TEST_F(DriveSyncTest, AConnectionWaitEnds) {
    makeSync();
    GoogleDriveAuth::instance().setConnectWaitForTesting(50);
    // The launcher reports that the browser opened but never follows the address, so no redirect
    // arrives and only the shortened wait can end the connection.
    GoogleDriveAuth::instance().setBrowserLauncher([](const QUrl&, std::function<void(bool)> done) { done(true); });
    waitFor(sync->connect());
    EXPECT_EQ(sync->status(), QStringLiteral("Google Driveに接続できませんでした。もう一度お試しください"));
    // The shortened wait applies to this test alone; the normal one is 300,000 ms, which is five
    // minutes.
    EXPECT_EQ(GoogleDriveAuth::kConnectWaitMs, 300'000);
}

TEST_F(DriveSyncTest, RestoringAtLoadUsesTheRefreshGrant) {
    makeSync();
    connectAccount();
    sync.reset();
    // The reset drops the signed-in account from memory, while the refresh token stays in the
    // secure store. The one extra token request counted below is the exchange of that token, made
    // at load and before a pass has run.
    GoogleDriveAuth::instance().resetForTesting();
    const int tokens = drive.tokenRequests;
    makeSync();
    EXPECT_TRUE(sync->enabled());
    EXPECT_EQ(sync->status(), QStringLiteral("Google Driveを確認中…"));
    EXPECT_EQ(drive.tokenRequests, tokens + 1);
    EXPECT_EQ(GoogleDriveAuth::instance().account()->id, QStringLiteral("acct-1"));
    settle();
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);

    // A refused grant asks for reconnection.
    sync.reset();
    GoogleDriveAuth::instance().resetForTesting();
    // The token is still in the secure store, but the fake now answers it with invalid_grant, so
    // restoring fails at the service and not for want of a token.
    drive.refuseRefresh(secure.values.value(GoogleDriveAuth::kRefreshKey));
    makeSync();
    settle();
    EXPECT_EQ(sync->status(), QStringLiteral("Googleアカウントを再接続してください"));
}

}  // namespace
