/*
 * Checks the daily activity report: at most one recorded per account, or per signed-out device,
 * and Japanese calendar day. Start-up, sign-in, sign-out and a return to the foreground trigger
 * reports through NotesUsage, which remembers the day and who has been reported on it. The tests
 * steer a manual clock, the simulated app lifecycle and the server's answers, then count the
 * requests that arrived. Tests that rely on triggers must settle before counting, because reports
 * run asynchronously.
 */
#include "AccountFixture.h"

#include "account/NotesUsage.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "model/LocalStore.h"
#include "support/ManualAppClock.h"

#include <QCryptographicHash>

using namespace account_testing;
using notes::NotesUsage;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

namespace {

// 2025-03-10 14:59 and 15:00 UTC: the last minute of the 10th in Japan, and the 11th.
constexpr qint64 k1459 = 1741618740000;
// One minute, 60000 ms, after the value above. Nine hours added give 00:00 on the 11th.
constexpr qint64 k1500 = 1741618800000;

}  // namespace

// Provides a NotesUsage on a clock that starts one minute before the day turns in Japan, with both
// endpoints answering successfully.
class Usage : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        server.route(QStringLiteral("/api/notes-activity.php"), HttpResponse::json(200, "{\"ok\":true}"));
        server.route(QStringLiteral("/api/logout.php"), HttpResponse::json(200, "{\"ok\":true}"));
    }
    void TearDown() override {
        // The reporter goes first, so that the resumed state simulated next cannot trigger one
        // more report. The lifecycle object is shared by the whole process and has to be left in
        // its usual state for later tests.
        usage.reset();
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        AccountTest::TearDown();
    }

    QList<HttpRequestRecord> reports() const { return server.requests(QStringLiteral("/api/notes-activity.php")); }
    // Waits until no report is under way.
    void settle() {
        // Queued triggers must run before the question whether a report is under way, or a report
        // not yet started would look like a finished one.
        testing_support::drainPostedEvents();
        ASSERT_TRUE(testing_support::waitUntil([this] { return !usage->isReporting(); }));
        testing_support::drainPostedEvents();
    }
    // Goes through paused first, so that there is a real change back to the foreground.
    void resume() {
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        settle();
    }

    // Members are built in this order and destroyed in reverse, so the clock exists before
    // NotesUsage and outlives it.
    testing_support::ManualAppClock clock{k1459};
    std::unique_ptr<NotesUsage> usage = std::make_unique<NotesUsage>();
};

// Also fixes how the participant is formed: the SHA-256 of "notes-activity:" followed by the id,
// written in hex.
TEST(UsageDay, JapanTimeTurnsTheDayAtFifteenUtc) {
    EXPECT_EQ(NotesUsage::dayText(k1459), QStringLiteral("2025-03-10"));
    EXPECT_EQ(NotesUsage::dayText(k1500), QStringLiteral("2025-03-11"));
    EXPECT_EQ(NotesUsage::participantFor(QStringLiteral("abc")),
              QString::fromLatin1(QCryptographicHash::hash("notes-activity:abc", QCryptographicHash::Sha256).toHex()));
}

TEST_F(Usage, OncePerAccountAndDay) {
    usage->begin();
    settle();
    // After the first frame: the signed-out device, without a token.
    ASSERT_EQ(reports().size(), 1);
    EXPECT_FALSE(reports()[0].hasHeader("Authorization"));
    notes::LocalStore store;
    // The participant comes from the installation id and not from the account, so the signed-in
    // report below has the same body and differs by its token.
    const QString participant = NotesUsage::participantFor(resultOf(store.installationId()));
    EXPECT_EQ(parse(reports()[0].body), (boost::json::object{{"participant", participant.toStdString()}}));

    // Signing in the same day: once more, for that account.
    signIn("t1", "r1", "u1", "Aki");
    settle();
    ASSERT_EQ(reports().size(), 2);
    EXPECT_EQ(reports()[1].header("Authorization"), "Bearer t1");
    EXPECT_EQ(parse(reports()[1].body), parse(reports()[0].body));

    // Out and in again, and a return to the foreground: nothing more that day.
    resultOf(notes::NotesAccount::logout());
    signIn("t1", "r1", "u1", "Aki");
    resume();
    EXPECT_EQ(reports().size(), 2);

    // At 15:00 UTC the day turns: the next trigger reports again.
    clock.advance(k1500 - k1459);
    resume();
    ASSERT_EQ(reports().size(), 3);
    EXPECT_EQ(reports()[2].header("Authorization"), "Bearer t1");
    // The signed-out device has not been reported on the 11th yet, so signing out gives the fourth
    // report.
    resultOf(notes::NotesAccount::logout());
    settle();
    ASSERT_EQ(reports().size(), 4);
    EXPECT_FALSE(reports()[3].hasHeader("Authorization"));
}

// Three calls lead to two requests: the 500 is not recorded, the 200 is, and the third call finds
// the day done.
TEST_F(Usage, AFailedReportIsSentAgainAtTheNextTrigger) {
    server.route(QStringLiteral("/api/notes-activity.php"), HttpResponse::json(500, "{}"));
    resultOf(usage->report());
    server.route(QStringLiteral("/api/notes-activity.php"), HttpResponse::json(200, "{}"));
    resultOf(usage->report());
    resultOf(usage->report());
    EXPECT_EQ(reports().size(), 2);
}

// When the late answer arrives, the reporter is already on the 11th. Recording it would mark the
// signed-out device, kept as an empty optional in the set, as done for a day it never reported.
TEST_F(Usage, AReplyAfterTheNextDayBeganIsNotRecorded) {
    // The signed-out report of the 10th is held; the 11th begins and u1 reports.
    server.route(QStringLiteral("/api/notes-activity.php"), [](const HttpRequestRecord& request) {
        HttpResponse response = HttpResponse::json(200, "{}");
        // Holds back requests without a token and lets the report of u1 through, so the later
        // report finishes first.
        response.hold = !request.hasHeader("Authorization");
        return response;
    });
    QFuture<void> early = usage->report();
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    clock.advance(k1500 - k1459);
    signIn("t1", "r1", "u1", "Aki");
    resultOf(usage->report());
    server.releaseHeld();
    resultOf(early);
    EXPECT_EQ(usage->lastDay(), QStringLiteral("2025-03-11"));
    EXPECT_EQ(usage->reported(), (std::set<std::optional<QString>>{QStringLiteral("u1")}));
}

// The token changes while the report still waits for the participant id. The report then ends
// without sending, and nothing is recorded for either session.
TEST_F(Usage, ASwitchDuringTheParticipantWaitSkipsTheOldRequest) {
    // The participant id is made by the first report, which waits for it.
    QFuture<void> reporting = usage->report();
    ASSERT_FALSE(reporting.isFinished());
    notes::NotesAccount::setToken(QStringLiteral("t2"));
    resultOf(reporting);
    EXPECT_EQ(reports().size(), 0);
    EXPECT_TRUE(usage->reported().empty());
}

// The second call comes before the first has been waited for, so a check of recorded reports alone
// would not be enough to prevent a double request.
TEST_F(Usage, TwoTriggersAtOnceSendOneReport) {
    QFuture<void> first = usage->report();
    QFuture<void> second = usage->report();
    resultOf(first);
    resultOf(second);
    EXPECT_EQ(reports().size(), 1);
}
