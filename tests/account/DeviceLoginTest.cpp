/*
 * Plays both sides of signing in on a device by way of another one, against a local server. The
 * first half drives the page that creates a request, shows its link and polls until it is
 * approved, denied, expired or closed; DeviceLoginService stands in for the server and records
 * every body. The second half drives the approving side, which inspects a ticket and then approves
 * or denies it. Time comes from a manual clock, moved second by second so that each answer is in
 * before the next second starts. Bodies are logged in order of arrival, and most checks count them
 * by action.
 */
#include "AccountFixture.h"

#include "account/AuthException.h"
#include "account/DeviceLoginApproval.h"
#include "account/DeviceLoginRequest.h"
#include "account/NotesProfileApi.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "support/ManualAppClock.h"

#include <QCryptographicHash>

using namespace account_testing;
using notes::DeviceLoginApproval;
using notes::DeviceLoginRequest;
using series::AppLifecycleState;
using series::SeriesAppLifecycle;

namespace {

// The length matters: an id or a device token of 42 characters is turned down in
// RepliesThatCannotShowACode.
const std::string kRequestId(43, 'R');
const std::string kScanToken(43, 'S');
const std::string kDeviceToken(43, 'D');
const std::string kCode(64, 'c');

std::string ticketLink(const std::string& host, const std::string& id = kRequestId,
                       const std::string& path = "/device-login/notes/") {
    // The id and the ticket sit behind the "#". HTTP clients do not send that part to the server
    // when the link is opened.
    return "https://" + host + path + "#id=" + id + "&ticket=" + kScanToken;
}

// "device-login.php" as the service plays it: create opens one request, poll answers the
// queued statuses (then "pending"), cancel closes it, and the exchange check compares the
// stored challenge with the verifier handed over.
struct DeviceLoginService {
    boost::json::object createReply;
    QList<boost::json::object> pollReplies;
    QList<boost::json::object> bodies;
    std::string challenge;
    bool holdCreate = false;

    int count(const char* action) const {
        // at() throws when a key is missing, so every recorded body must have an "action".
        return int(std::count_if(bodies.begin(), bodies.end(),
                                 [action](const auto& body) { return body.at("action").as_string() == action; }));
    }
    void install(testing_support::LocalHttpServer& server) {
        // The handler keeps a pointer to this object, which therefore has to stay in place for as
        // long as the route can be called.
        server.route(QStringLiteral("/api/device-login.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            bodies.append(body);
            const auto action = body.at("action").as_string();
            if (action == "create") {
                // Each create overwrites the challenge, so verifierMatches() compares with the
                // latest request.
                challenge = std::string(body.at("code_challenge").as_string());
                HttpResponse response = HttpResponse::json(200, json(createReply));
                response.hold = holdCreate;
                return response;
            }
            if (action == "poll") {
                // A queued reply is used up by the poll it answers; once the queue is empty, polls
                // get "pending" without end.
                const boost::json::object reply =
                    pollReplies.isEmpty() ? boost::json::object{{"status", "pending"}} : pollReplies.takeFirst();
                return HttpResponse::json(200, json(reply));
            }
            return HttpResponse::json(200, "{\"ok\":true}");
        });
    }
    bool verifierMatches(const QString& verifier) const {
        // The S256 method of PKCE: the challenge is the SHA-256 of the verifier's ASCII text in
        // unpadded base64url. The 32 bytes of the digest give 43 characters once the "=" is left
        // off.
        const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
        return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString() == challenge;
    }
};

}  // namespace

class DeviceLogin : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The links in the replies have to name the service's own host, which here is the local
        // server's, without the port.
        host = server.baseUrl().host().toStdString();
        service.createReply = {{"request_id", kRequestId},
                               {"device_token", kDeviceToken},
                               {"display_code", "0A1B2C3D"},
                               {"verification_uri", ticketLink(host)}};
        service.install(server);
    }
    void TearDown() override {
        // Destroying a page can still send a cancel, so it goes while the server is up, and before
        // the shared lifecycle is put back to resumed.
        page.reset();
        SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
        AccountTest::TearDown();
    }

    void open() {
        page = std::make_unique<DeviceLoginRequest>(DeviceLoginRequest::serviceRequest(), QStringLiteral("タブレット"),
                                                    [this](const boost::json::object& approval) { approvals.append(approval); });
        page->create();
        settle();
    }
    // Lets the request under way come back.
    void settle() {
        // Covers a create as well as a poll. It would run into its time limit while a create is
        // held, so tests that hold one do not call it.
        ASSERT_TRUE(testing_support::waitUntil([this] { return !page->isCreating() && !page->isPolling(); }));
        testing_support::drainPostedEvents();
    }
    void advanceSeconds(int seconds) {
        // Whole seconds, each with its answers, rather than one jump: the answer to a poll can
        // change the wait before the next one, as slow_down does.
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1000);
            settle();
        }
    }

    testing_support::ManualAppClock clock;
    DeviceLoginService service;
    std::string host;
    std::unique_ptr<DeviceLoginRequest> page;
    QList<boost::json::object> approvals;
};

TEST_F(DeviceLogin, ThePkceProofAndTheDefaultPace) {
    open();
    // The text after << is evaluated only when the check fails, and then message() has a value to
    // dereference.
    ASSERT_FALSE(page->message()) << page->message()->toStdString();
    const boost::json::object create = service.bodies.value(0);
    EXPECT_EQ(create.at("client").as_string(), "notes");
    EXPECT_EQ(create.at("link_version").as_int64(), 2);
    EXPECT_EQ(create.at("device_name").as_string(), "タブレット");
    EXPECT_EQ(page->codeVerifier().size(), 43);
    EXPECT_TRUE(service.verifierMatches(page->codeVerifier()));
    // Two calls must differ, since a verifier that repeats would prove nothing about who made the
    // request.
    EXPECT_NE(DeviceLoginRequest::makeVerifier(), DeviceLoginRequest::makeVerifier());

    // No "interval" and no "expires_in": a poll every 3 s for 180 s, then the expiry.
    advanceSeconds(177);
    // Polls fall at 3, 6, ... 177 s, which makes 177 / 3 = 59.
    EXPECT_EQ(service.count("poll"), 59);
    EXPECT_FALSE(page->message());
    advanceSeconds(3);
    // At 180 s a 60th poll and the expiry fall due together, and the expiry wins.
    EXPECT_EQ(service.count("poll"), 59);
    EXPECT_EQ(page->message(), DeviceLoginRequest::kExpired);
    advanceSeconds(30);
    EXPECT_EQ(service.count("poll"), 59);
}

TEST_F(DeviceLogin, IntervalAndExpiryAreClamped) {
    const struct {
        // A nullptr here puts JSON null under the key, which counts as if the key were absent. The
        // interval stays within 3 to 10 s and the expiry within 1 to 180 s, with fractions cut
        // off: 4.9 gives 4 and 59.7 gives 59.
        boost::json::value interval, expiresIn;
        int seconds;
        qint64 expiry;
    } cases[] = {{1, nullptr, 3, 180}, {30, nullptr, 10, 180}, {4.9, 600, 4, 180}, {nullptr, 0, 3, 1}, {nullptr, 59.7, 3, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(boost::json::serialize(c.interval) + " " + boost::json::serialize(c.expiresIn));
        service.createReply["interval"] = c.interval;
        service.createReply["expires_in"] = c.expiresIn;
        // Read before the request goes out. The clock stands still during open(), so the expiry
        // can be compared exactly.
        const qint64 start = clock.monotonicMs();
        open();
        EXPECT_EQ(page->intervalSeconds(), c.seconds);
        EXPECT_EQ(page->expiryMs(), start + c.expiry * 1000);
        // The service keeps counting across the rows, so the check looks at the difference.
        const int polls = service.count("poll");
        advanceSeconds(c.seconds);
        // With "expires_in" 0 the request lives 1 s and ends before its first poll at 3 s. The
        // other rows outlive their interval and get exactly one poll.
        EXPECT_EQ(service.count("poll"), polls + (c.expiry > c.seconds ? 1 : 0));
        EXPECT_EQ(page->message().has_value(), c.expiry <= c.seconds);
        page.reset();
    }
}

TEST_F(DeviceLogin, SlowDownAddsThreeSecondsUpToFifteen) {
    for (int i = 0; i < 5; ++i)
        service.pollReplies.append({{"status", "slow_down"}});
    open();
    QList<int> intervals;
    for (int i = 0; i < 5; ++i) {
        const int polls = service.count("poll");
        // One second short of the current interval nothing may be sent; the next second brings the
        // poll. The polls therefore fall at 3, 9, 18, 30 and 45 s.
        advanceSeconds(page->intervalSeconds() - 1);
        EXPECT_EQ(service.count("poll"), polls);
        advanceSeconds(1);
        EXPECT_EQ(service.count("poll"), polls + 1);
        // Read after the answer, so it is the wait before the next poll: 3 + 3 = 6 at first, and
        // 15 + 3 held at 15 at the end.
        intervals.append(page->intervalSeconds());
    }
    EXPECT_EQ(intervals, (QList<int>{6, 9, 12, 15, 15}));
}

TEST_F(DeviceLogin, RepliesThatCannotShowACode) {
    // Each row spoils one field: a code in lower case or with seven characters, a token or an id
    // one character short, a link that is no ticket link, an interval that is no number.
    const struct {
        const char* key;
        boost::json::value value;
    } cases[] = {
        {"display_code", "0a1b2c3d"},
        {"display_code", "0A1B2C3"},
        {"device_token", boost::json::string(std::string(42, 'D'))},
        {"verification_uri", "https://example.com/somewhere"},
        {"verification_uri", boost::json::string(ticketLink(host, std::string(42, 'R')))},
        {"interval", "soon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + boost::json::serialize(c.value));
        // Kept so that the reply can be put back after the row; otherwise the faults would add up.
        boost::json::object reply = service.createReply;
        service.createReply[c.key] = c.value;
        open();
        EXPECT_EQ(page->message(), DeviceLoginRequest::kCreateFailed);
        EXPECT_FALSE(page->flow());
        // The default interval passes, and a page without a flow has nothing to poll for.
        advanceSeconds(3);
        EXPECT_EQ(service.count("poll"), 0);
        page.reset();
        service.createReply = reply;
    }
    // The service refusing the request says the same.
    server.route(QStringLiteral("/api/device-login.php"), HttpResponse::json(503, "{\"ok\":false}"));
    open();
    EXPECT_EQ(page->message(), DeviceLoginRequest::kCreateFailed);
}

TEST_F(DeviceLogin, TheAppFirstLinkReplacesOnlyTheSameTicketOnTheServiceHost) {
    // On the notes path further parameters such as "v=2" do no harm. On the shared path the link
    // must say client=notes. A different id, another host or plain http rules it out.
    const struct {
        std::string link;
        bool replaces;
    } cases[] = {
        {ticketLink(host) + "&v=2", true},
        {ticketLink(host, kRequestId, "/device-login/") + "&client=notes", true},
        {ticketLink(host, kRequestId, "/device-login/") + "&client=other", false},
        {ticketLink(host, std::string(43, 'X')), false},
        {ticketLink("elsewhere.example"), false},
        {"http://" + host + "/device-login/notes/#id=" + kRequestId + "&ticket=" + kScanToken, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        service.createReply["app_first_uri"] = c.link;
        open();
        ASSERT_FALSE(page->message());
        // A link that is ruled out does not fail the request: the page keeps the ordinary
        // verification link and shows no message.
        EXPECT_EQ(page->verificationUri().toStdString(), c.replaces ? c.link : ticketLink(host));
        page.reset();
    }
}

TEST_F(DeviceLogin, NoPollWhileInTheBackground) {
    open();
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::paused);
    // Nine seconds hold three poll times, and all of them are skipped.
    advanceSeconds(9);
    EXPECT_EQ(service.count("poll"), 0);
    SeriesAppLifecycle::instance()->simulate(AppLifecycleState::resumed);
    // One poll after a full interval in front; the three that were skipped are not made up for.
    advanceSeconds(3);
    EXPECT_EQ(service.count("poll"), 1);
}

TEST_F(DeviceLogin, ApprovalHandsOverTheCodeWithItsVerifier) {
    // The first poll brings a code of the wrong form, the second a proper one.
    service.pollReplies = {{{"status", "approved"}, {"code", "short"}}, {{"status", "approved"}, {"code", kCode}}};
    open();
    advanceSeconds(3);
    // An approval code that is no code is a failed poll: polling goes on.
    EXPECT_TRUE(approvals.isEmpty());
    EXPECT_FALSE(page->message());
    advanceSeconds(3);
    ASSERT_EQ(approvals.size(), 1);
    // The verifier leaves the page only here, next to the code, so that whoever exchanges the code
    // can answer the challenge sent with create.
    EXPECT_EQ(approvals[0], (boost::json::object{{"code", kCode}, {"code_verifier", page->codeVerifier().toStdString()}}));
    EXPECT_TRUE(service.verifierMatches(QString::fromStdString(std::string(approvals[0].at("code_verifier").as_string()))));
    EXPECT_TRUE(page->isFinished());
    // Three more poll times pass without a request, because the page is finished.
    advanceSeconds(9);
    EXPECT_EQ(service.count("poll"), 2);
    // A finished request is not cancelled when the page closes.
    page.reset();
    testing_support::drainPostedEvents();
    EXPECT_EQ(service.count("cancel"), 0);
}

TEST_F(DeviceLogin, DenialStopsPolling) {
    service.pollReplies = {{{"status", "pending"}}, {{"status", "denied"}}};
    open();
    // "pending" comes at 3 s and "denied" at 6 s. The nine seconds left would have room for three
    // more polls.
    advanceSeconds(15);
    EXPECT_EQ(page->message(), DeviceLoginRequest::kDenied);
    EXPECT_EQ(service.count("poll"), 2);
    // "新しいコードを表示" cancels the old request and opens a new one.
    page->create();
    settle();
    EXPECT_EQ(service.count("cancel"), 1);
    EXPECT_EQ(service.count("create"), 2);
    EXPECT_FALSE(page->message());
}

TEST_F(DeviceLogin, ClosingCancelsTheRequestAlsoOneStillOnItsWay) {
    open();
    page->close();
    ASSERT_TRUE(testing_support::waitUntil([this] { return service.count("cancel") == 1; }));
    const boost::json::object cancel = service.bodies.last();
    // The cancel names both the request and the device token from the create reply.
    EXPECT_EQ(cancel, (boost::json::object{{"action", "cancel"}, {"request_id", kRequestId}, {"device_token", kDeviceToken}}));
    advanceSeconds(6);
    EXPECT_EQ(service.count("poll"), 0);

    // Closed, and destroyed, while the create request runs: its reply is cancelled when it
    // arrives. A second press meanwhile opens nothing more.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        // Emptied for each round, so that the counts below start at zero.
        service.bodies.clear();
        service.holdCreate = true;
        // Built without open(), whose settle() would wait for the held create.
        page = std::make_unique<DeviceLoginRequest>(DeviceLoginRequest::serviceRequest(), QStringLiteral("タブレット"),
                                                    [](const boost::json::object&) {});
        page->create();
        ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
        // Ignored because a create is already running; the count of one below proves it.
        page->create();
        // In the destroyed round no page is left when the reply comes in, and the cancel must go
        // out all the same.
        if (destroy)
            page.reset();
        else
            page->close();
        server.releaseHeld();
        ASSERT_TRUE(testing_support::waitUntil([this] { return service.count("cancel") == 1; }));
        EXPECT_EQ(service.count("create"), 1);
        // The token was not known until the held reply arrived, which is why the cancel has to
        // wait for it.
        EXPECT_EQ(service.bodies.last().at("device_token").as_string(), kDeviceToken);
        service.holdCreate = false;
        page.reset();
    }
}

// The approving side ---------------------------------------------------------------------

class Approval : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        signIn("t1", "r1", "u1", "Aki");
        server.route(QStringLiteral("/api/device-login.php"), [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            bodies.append(body);
            // `inspect` and `decision` are read on each request, so a test can swap them before
            // the call they should answer.
            if (body.at("action").as_string() == "inspect")
                return inspect;
            return decision;
        });
    }

    std::unique_ptr<DeviceLoginApproval> make() {
        auto approval = std::make_unique<DeviceLoginApproval>(
            notes::SeriesDeviceLoginTicket{QString(43, QLatin1Char('R')), QString(43, QLatin1Char('S'))},
            DeviceLoginApproval::serviceRequest(notes::NotesProfileApi()), [this](bool approved) { done.append(approved); });
        // Waits for the inspection, so callers get an approval that already has its device name
        // and code, or its error.
        resultOf(approval->load());
        return approval;
    }

    HttpResponse inspect = HttpResponse::json(
        200, "{\"ok\":true,\"client\":\"notes\",\"device_name\":\"iPad\",\"display_code\":\"0A1B2C3D\"}");
    HttpResponse decision = HttpResponse::json(200, "{\"ok\":true}");
    QList<boost::json::object> bodies;
    // Filled by the callback once the service has accepted a decision; it stays empty after a
    // refusal or a failure.
    QList<bool> done;
};

TEST_F(Approval, ApproveOnlyAfterTheConfirmationWithTheInspectedCode) {
    auto approval = make();
    EXPECT_EQ(bodies.value(0), (boost::json::object{{"action", "inspect"}, {"request_id", std::string(43, 'R')},
                                                    {"scan_token", std::string(43, 'S')}}));
    EXPECT_EQ(server.requests(QStringLiteral("/api/device-login.php"))[0].header("Authorization"), "Bearer t1");
    EXPECT_EQ(approval->title(), QStringLiteral("Quillvaneにログイン"));
    EXPECT_EQ(approval->deviceName(), QStringLiteral("iPad"));
    EXPECT_FALSE(approval->canApprove());
    // Without the confirmation the future simply finishes: no error, no callback, and the inspect
    // request remains the only one sent.
    resultOf(approval->decide(true));
    EXPECT_EQ(bodies.size(), 1);
    EXPECT_TRUE(done.isEmpty());

    approval->setConfirmed(true);
    EXPECT_TRUE(approval->canApprove());
    resultOf(approval->decide(true));
    ASSERT_EQ(bodies.size(), 2);
    // The display code comes from the inspect reply, not from the ticket, which ties the approval
    // to the code shown to the user.
    EXPECT_EQ(bodies[1], (boost::json::object{{"action", "approve"}, {"request_id", std::string(43, 'R')},
                                              {"scan_token", std::string(43, 'S')}, {"display_code", "0A1B2C3D"}}));
    EXPECT_EQ(done, (QList<bool>{true}));
}

TEST_F(Approval, DenyNeedsNoConfirmationAndSendsTheInspectedCode) {
    // Client and code both differ from the fixture's defaults, so a fixed title or a fixed code
    // would be noticed.
    inspect = HttpResponse::json(200, "{\"client\":\"series\",\"display_code\":\"FFFF0000\"}");
    auto approval = make();
    EXPECT_EQ(approval->title(), QStringLiteral("Corvelleにログイン"));
    resultOf(approval->decide(false));
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies[1].at("action").as_string(), "deny");
    EXPECT_EQ(bodies[1].at("display_code").as_string(), "FFFF0000");
    EXPECT_EQ(done, (QList<bool>{false}));
}

TEST_F(Approval, FailuresShowTheirSentences) {
    inspect = HttpResponse::json(404, "{\"ok\":false,\"code\":\"not_found\"}");
    // resultOf() inside make() does not throw here: a failed inspection ends up in error(), not in
    // the future. The same goes for the refused decision below.
    EXPECT_EQ(make()->error(), DeviceLoginApproval::kInspectFailed);

    inspect = HttpResponse::json(200, "{\"client\":\"notes\",\"display_code\":\"0A1B2C3D\"}");
    decision = HttpResponse::json(409, "{\"ok\":false}");
    auto approval = make();
    approval->setConfirmed(true);
    resultOf(approval->decide(true));
    EXPECT_EQ(approval->error(), DeviceLoginApproval::kDecisionFailed);
    // No longer busy and still undecided, so the user is not left with a page that hangs.
    EXPECT_FALSE(approval->busy());
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(Approval, AChangedSessionFailsWithSessionChanged) {
    auto approval = make();
    approval->setConfirmed(true);
    // The approval was made and inspected under "t1". Once the token is another one, the decision
    // fails before it is sent, and `bodies` still holds just the inspection.
    notes::NotesAccount::setToken(QStringLiteral("t2"));
    resultOf(approval->decide(true));
    EXPECT_EQ(approval->error(), DeviceLoginApproval::kDecisionFailed);
    EXPECT_EQ(bodies.size(), 1);

    // Asks the request function directly, with an API tied to "t1" while "t2" is signed in,
    // because the page shows one general sentence and hides the code.
    const auto request = DeviceLoginApproval::serviceRequest(notes::NotesProfileApi(QStringLiteral("t1")));
    const std::exception_ptr failure = failureOf(request({{"action", "deny"}}));
    // Rethrowing an empty exception_ptr is undefined, so the test has to stop here if the call
    // succeeded.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const notes::AuthException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("session_changed"));
    }
}
