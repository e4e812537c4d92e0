/*
 * Runs the campaign view against a local HTTP server and a clock moved by hand, so that the moment
 * of a request and the state on screen can be checked to the millisecond. The fixture's route
 * answers from `reply` and `hold`, which a test changes between requests to play the next answer.
 * Moving the clock fires the view's timer, the timer sends a request, and settle() waits for the
 * answer before anything is checked. Tests that hold an answer back must not settle until they
 * release it.
 */
#include "AccountFixture.h"

#include "account/CampaignAvailability.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "support/ManualAppClock.h"

#include <QDateTime>
#include <QLabel>

using namespace account_testing;
using notes::CampaignAvailability;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

class Campaign : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The handler reads `reply` and `hold` when a request arrives, not when the route is set,
        // so a test can change both after the view is up.
        server.route(QStringLiteral("/api/referrals.php"), [this](const HttpRequestRecord&) {
            HttpResponse response = HttpResponse::json(200, json(reply));
            response.hold = hold;
            return response;
        });
    }
    void TearDown() override {
        // The view goes first, so that the resume below cannot make it ask again. The lifecycle is
        // a shared instance: left paused, it would carry over into the next test.
        view.reset();
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        AccountTest::TearDown();
    }

    // The reply's moments, `seconds` from the clock's now.
    std::string at(double seconds) const {
        return QDateTime::fromMSecsSinceEpoch(clock.nowMs() + qint64(seconds * 1000), Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toStdString();
    }
    int asked() const { return server.requestCount(QStringLiteral("/api/referrals.php")); }
    void settle() {
        // Waits for the answer, then runs the events it queued. A failed ASSERT here leaves this
        // helper, not the test that called it.
        ASSERT_TRUE(testing_support::waitUntil([this] { return !view->isLoading(); }));
        testing_support::drainPostedEvents();
    }
    void show() {
        view = std::make_unique<CampaignAvailability>(notes::NotesProfileApi(), [this](QWidget* parent, bool active) {
            builds.append(active);
            return new QLabel(active ? QStringLiteral("招待コード") : QString(), parent);
        });
        view->show();
        settle();
    }
    void advance(qint64 ms) {
        clock.advance(ms);
        settle();
    }

    testing_support::ManualAppClock clock;
    boost::json::object reply{{"ok", true}, {"campaign_active", false}};
    bool hold = false;
    std::unique_ptr<CampaignAvailability> view;
    QList<bool> builds;
};

TEST_F(Campaign, WithoutMomentsItAsksEverySixtySeconds) {
    show();
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(server.requests(QStringLiteral("/api/referrals.php"))[0].hasHeader("Authorization"));
    EXPECT_EQ(parse(server.requests()[0].body), (boost::json::object{{"action", "campaign"}}));
    advance(59'999);
    EXPECT_EQ(asked(), 1);
    advance(1);
    EXPECT_EQ(asked(), 2);
    advance(60'000);
    EXPECT_EQ(asked(), 3);
    // Three requests later one timer is waiting: the asks replace one another and do not pile up.
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST_F(Campaign, AStartAheadIsAskedAboutAtThatMoment) {
    reply["starts_at"] = at(20);
    show();
    EXPECT_FALSE(view->active());
    // Replaces the whole object, so `starts_at` and "ok" are both gone. A reply without "ok" still
    // counts as running.
    reply = {{"campaign_active", true}};
    advance(19'999);
    EXPECT_EQ(asked(), 1);
    EXPECT_FALSE(view->active());
    advance(1);
    EXPECT_EQ(asked(), 2);
    EXPECT_TRUE(view->active());
    // One build for the first state and one for the change; the content is not built again in
    // between.
    EXPECT_EQ(builds, (QList<bool>{false, true}));
}

TEST_F(Campaign, AnEndAheadTurnsTheContentOffAtThatMomentThenAsks) {
    reply = {{"campaign_active", true}, {"ends_at", at(10)}};
    show();
    EXPECT_TRUE(view->active());
    hold = true;
    reply = {{"campaign_active", false}};
    // Moves the clock directly, because advance() would settle and wait for an answer that is
    // being held.
    clock.advance(10'000);
    // Off at once, before the service answers.
    EXPECT_FALSE(view->active());
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_EQ(asked(), 2);
    server.releaseHeld();
    settle();
    EXPECT_FALSE(view->active());
}

TEST_F(Campaign, APastEndStaysRunningUntilTheAnswer) {
    reply = {{"campaign_active", true}, {"ends_at", at(-5)}};
    show();
    EXPECT_TRUE(view->active());
    reply = {{"campaign_active", false}};
    // An end 5 s in the past sets no timer of its own and does not switch the content off. The
    // usual 60 s ask does that: 59 s, then 1 s more.
    advance(59'000);
    EXPECT_TRUE(view->active());
    advance(1'000);
    EXPECT_FALSE(view->active());
}

TEST_F(Campaign, BadRepliesCountAsNotRunning) {
    // Adding nine hours and formatting as UTC writes the wall time of UTC+9: at 00:00:00 UTC the
    // text ends in 09:00:30. Read as UTC, it would lie more than nine hours ahead.
    const std::string local = QDateTime::fromMSecsSinceEpoch(clock.nowMs() + 9 * 3600 * 1000 + 30'000, Qt::UTC)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  .toStdString();
    // A time without a zone is local time (UTC+9 on this clock): 30 s ahead.
    reply = {{"campaign_active", true}, {"ends_at", local}};
    show();
    EXPECT_EQ(clock.requested().last(), 30'000);

    const struct {
        const char* name;
        HttpResponse response;
    } cases[] = {
        {"not JSON", HttpResponse::text(200, "<html>")},
        {"ok false", HttpResponse::json(200, "{\"ok\":false,\"campaign_active\":true}")},
        {"status 500", HttpResponse::json(500, "{\"campaign_active\":true}")},
        {"unreadable ends_at", HttpResponse::json(200, "{\"campaign_active\":true,\"ends_at\":\"tomorrow\"}")},
        {"not true", HttpResponse::json(200, "{\"campaign_active\":\"yes\"}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/api/referrals.php"), c.response);
        view->load();
        settle();
        // A reply that cannot be used also falls back to the 60 s wait, so the view keeps asking.
        EXPECT_EQ(clock.requested().last(), 60'000);
        EXPECT_FALSE(view->active());
    }
}

TEST_F(Campaign, AReturnDuringARequestSendsNothingMore) {
    hold = true;
    // Built by hand, since show() would settle and wait for the held answer.
    view = std::make_unique<CampaignAvailability>(notes::NotesProfileApi(),
                                                  [](QWidget* parent, bool) { return new QWidget(parent); });
    view->show();
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    // The second way of coming back, after the app's resume: being shown again.
    view->hide();
    view->show();
    testing_support::drainPostedEvents();
    EXPECT_EQ(asked(), 1);
    hold = false;
    server.releaseHeld();
    settle();
    // Back in front with nothing under way: asked again.
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(clock.pendingCount(), 1);
}

TEST_F(Campaign, AClosedViewStartsNoTimer) {
    hold = true;
    view = std::make_unique<CampaignAvailability>(notes::NotesProfileApi(),
                                                  [](QWidget* parent, bool) { return new QWidget(parent); });
    view->show();
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    view.reset();
    server.releaseHeld();
    // The condition never holds, so this just runs the event loop for 200 ms and gives a late
    // answer time to arrive.
    testing_support::waitUntil([] { return false; }, 200);
    testing_support::drainPostedEvents();
    EXPECT_EQ(clock.pendingCount(), 0);
}
