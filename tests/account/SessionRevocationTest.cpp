/*
 * Exercises a stored queue of access and refresh token pairs that is sent, pair by pair, to the
 * logout endpoint of a local server. A test enqueues pairs, which are kept as JSON text under one
 * key of the fixture's store, then starts a drain, which posts them in order and removes those the
 * service confirms. Results are read from the stored text, the tokens the service noted and the
 * recorded requests. The reply decides whether a pair leaves, stays or ends the drain, so the
 * route is set, or the server stopped, before the drain begins.
 */
#include "AccountFixture.h"

#include "support/ManualServiceClock.h"

using namespace account_testing;
using notes::NotesAccount;
using notes::SessionRevocation;

namespace {

// The service's logout endpoint: confirms every pair whose refresh token is not in
// `refused`, answers `refusal` for the others.
struct LogoutService {
    QSet<QByteArray> refused;
    HttpResponse refusal = HttpResponse::json(401, "{\"ok\":false,\"message\":\"unknown token\"}");
    QList<QByteArray> seen;  // refresh tokens (or the access token) in order

    // The returned handler keeps a pointer to this object, so the object has to outlive the route.
    // In return, a later change to refused or refusal also takes effect on a route that is already
    // set.
    testing_support::LocalHttpServer::Handler handler() {
        return [this](const HttpRequestRecord& request) {
            const boost::json::object body = parse(request.body);
            const QByteArray key = body.contains("refresh_token")
                                       ? QByteArray(body.at("refresh_token").as_string().c_str())
                                       : request.header("authorization");
            seen.append(key);
            return refused.contains(key) ? refusal : HttpResponse::json(200, "{\"ok\":true}");
        };
    }
};

}  // namespace

class Revocation : public AccountTest {
protected:
    SessionRevocation& queueOwner() { return NotesAccount::revocations(); }
    // A null pointer becomes a missing half, while an empty string is passed on as a present but
    // empty one; the queue is tested with both.
    void enqueue(const char* access, const char* refresh) {
        resultOf(queueOwner().enqueue(access ? std::optional<QString>(QString::fromUtf8(access)) : std::nullopt,
                                      refresh ? std::optional<QString>(QString::fromUtf8(refresh)) : std::nullopt));
    }
    void drain() { resultOf(queueOwner().flush()); }
    LogoutService service;
};

// Five calls leave two entries: the repeated a1/r1 is dropped, and so is a pair with neither
// token, whether its halves are empty or null.
TEST_F(Revocation, APairIsQueuedOnceInItsExactForm) {
    enqueue("a1", "r1");
    enqueue("a1", "r1");
    enqueue(nullptr, "r2");
    enqueue("", "");
    enqueue(nullptr, nullptr);
    // The stored value is an array of strings, each holding the JSON text of one pair, which is
    // why the quotes are escaped twice. A missing half is written as null, and the key order
    // matters because the text is compared whole.
    EXPECT_EQ(store.values.value(SessionRevocation::queueKey()),
              QStringLiteral("[\"{\\\"access\\\":\\\"a1\\\",\\\"refresh\\\":\\\"r1\\\"}\","
                             "\"{\\\"access\\\":null,\\\"refresh\\\":\\\"r2\\\"}\"]"));
}

TEST_F(Revocation, ConfirmedPairsLeaveInOrderAndTheKeyGoes) {
    server.route(QStringLiteral("/api/logout.php"), service.handler());
    enqueue("a1", "r1");
    enqueue("a2", "r2");
    enqueue("a3", "r3");
    drain();
    EXPECT_EQ(service.seen, (QList<QByteArray>{"r1", "r2", "r3"}));
    EXPECT_FALSE(store.values.contains(SessionRevocation::queueKey()));
    const HttpRequestRecord first = server.requests(QStringLiteral("/api/logout.php")).value(0);
    EXPECT_EQ(first.header("authorization"), QByteArray("Bearer a1"));
    EXPECT_EQ(first.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(first.body, QByteArray("{\"refresh_token\":\"r1\"}"));
}

// Each half travels in its own place, access token in the header and refresh token in the body, so
// a missing half leaves out just its place.
TEST_F(Revocation, HalfPairsAreSentWithWhatTheyHave) {
    server.route(QStringLiteral("/api/logout.php"), service.handler());
    enqueue(nullptr, "r-only");
    enqueue("a-only", nullptr);
    drain();
    const QList<HttpRequestRecord> requests = server.requests(QStringLiteral("/api/logout.php"));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests[0].hasHeader("authorization"));
    EXPECT_EQ(requests[0].body, QByteArray("{\"refresh_token\":\"r-only\"}"));
    EXPECT_EQ(requests[1].header("authorization"), QByteArray("Bearer a-only"));
    EXPECT_EQ(requests[1].body, QByteArray("{}"));
    EXPECT_TRUE(queue().isEmpty());
}

// A pair the service never confirms (a deleted account's tokens, an expired token) must
// not hold up the pairs behind it; it stays queued for a later drain.
TEST_F(Revocation, ARefusedPairStaysButNoLongerBlocksTheNext) {
    // The rows are replies that do not confirm: a wrong status, ok false, ok as text instead of a
    // boolean, or a body that is not JSON. Each one is still an answer, so the drain goes on to
    // the next pair.
    const struct {
        const char* name;
        HttpResponse refusal;
    } refusals[] = {
        {"401", HttpResponse::json(401, "{\"message\":\"expired\"}")},
        {"400", HttpResponse::json(400, "{\"ok\":false}")},
        {"200 ok false", HttpResponse::json(200, "{\"ok\":false}")},
        {"200 ok as text", HttpResponse::json(200, "{\"ok\":\"true\"}")},
        {"200 not JSON", HttpResponse::text(200, "<html>done</html>")},
        {"500", HttpResponse::text(500, "error")},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        service.seen.clear();
        service.refused = {"r-dead"};
        service.refusal = c.refusal;
        server.route(QStringLiteral("/api/logout.php"), service.handler());
        enqueue("a-dead", "r-dead");
        enqueue("a2", "r2");
        enqueue("a3", "r3");
        drain();
        EXPECT_EQ(service.seen, (QList<QByteArray>{"r-dead", "r2", "r3"}));
        EXPECT_EQ(queue(), QStringList{pair("a-dead", "r-dead")});
        // The next drain tries it again, once.
        drain();
        // Three requests from the first drain plus one for r-dead; r2 and r3 were confirmed and
        // are no longer queued.
        EXPECT_EQ(service.seen.size(), 4);
        EXPECT_EQ(queue(), QStringList{pair("a-dead", "r-dead")});
    }
}

// Without an answer the drain stops at the first pair, unlike after a refusal, and nothing is
// removed.
TEST_F(Revocation, NoAnswerEndsTheDrainAndKeepsEveryPair) {
    HttpResponse drop;
    drop.dropConnection = true;
    server.route(QStringLiteral("/api/logout.php"), drop);
    enqueue("a1", "r1");
    enqueue("a2", "r2");
    drain();
    // The connection may be tried again, but the second pair is never sent.
    const QList<HttpRequestRecord> requests = server.requests(QStringLiteral("/api/logout.php"));
    EXPECT_FALSE(requests.isEmpty());
    for (const HttpRequestRecord& request : requests)
        EXPECT_EQ(request.body, QByteArray("{\"refresh_token\":\"r1\"}"));
    EXPECT_EQ(queue(), (QStringList{pair("a1", "r1"), pair("a2", "r2")}));

    // Nobody listening at all: the same.
    server.stop();
    drain();
    EXPECT_EQ(queue(), (QStringList{pair("a1", "r1"), pair("a2", "r2")}));
}

TEST_F(Revocation, TheFiveSecondTimeOutEndsTheDrain) {
    // Has to exist before flush() so that the time-out is asked of this clock and no real seconds
    // pass.
    testing_support::ManualServiceClock clock;
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    held.hold = true;
    server.route(QStringLiteral("/api/logout.php"), held);
    enqueue("a1", "r1");
    enqueue("a2", "r2");
    QFuture<void> drained = queueOwner().flush();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(clock.requested(), QList<qint64>{5000});
    clock.advance(5000);
    resultOf(drained);
    // One request for two pairs: the time-out counts as no answer, so r2 is not tried.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/logout.php")), 1);
    EXPECT_EQ(queue().size(), 2);
}

TEST_F(Revocation, TheQueueSurvivesARestartAndDrainsOnceTheServiceAnswers) {
    const QUrl address = server.baseUrl();
    server.stop();
    enqueue("a1", "r1");
    enqueue("a2", "r2");
    drain();
    const QString before = store.values.value(SessionRevocation::queueKey());
    EXPECT_EQ(queue().size(), 2);

    // A new start: nothing of the queue lives in memory.
    NotesAccount::resetForTesting();
    // restore() starts the drain by itself; the test only waits for it and calls no flush().
    resultOf(NotesAccount::restore());
    waitForDrain();
    EXPECT_EQ(store.values.value(SessionRevocation::queueKey()), before);

    // The service is back.
    testing_support::LocalHttpServer revived;
    ASSERT_TRUE(revived.start());
    // The new server has an address of its own, which must be in place before restore() starts the
    // drain.
    notes::ServiceAddress::setBaseForTesting(revived.baseUrl());
    revived.route(QStringLiteral("/api/logout.php"), service.handler());
    NotesAccount::resetForTesting();
    resultOf(NotesAccount::restore());
    waitForDrain();
    EXPECT_EQ(service.seen, (QList<QByteArray>{"r1", "r2"}));
    EXPECT_FALSE(store.values.contains(SessionRevocation::queueKey()));
    Q_UNUSED(address);
}

// A flush during a drain starts no second one. With a drain for each call, r1 would reach the
// service twice and the request count below would be higher than two.
TEST_F(Revocation, AFlushJoinsTheRunningDrain) {
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    held.hold = true;
    server.route(QStringLiteral("/api/logout.php"), held);
    enqueue("a1", "r1");
    QFuture<void> first = queueOwner().flush();
    QFuture<void> second = queueOwner().flush();
    // Both callers continue from their own futures; neither continuation is lost.
    int continued = 0;
    engine::whenDone(first, [&continued](QFuture<void>) { ++continued; });
    engine::whenDone(second, [&continued](QFuture<void>) { ++continued; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(queueOwner().isDraining());

    // A pair queued during the drain does not wait for the network, and is drained too.
    QFuture<void> queued = queueOwner().enqueue(QStringLiteral("a2"), QStringLiteral("r2"));
    // The first reply is still held here, so an enqueue that waited for the drain would not
    // finish.
    resultOf(queued);
    EXPECT_EQ(queue().size(), 2);

    // Set before the release, so that the request for r2 meets a route that answers at once; the
    // held request gets its own reply from releaseHeld().
    server.route(QStringLiteral("/api/logout.php"), HttpResponse::json(200, "{\"ok\":true}"));
    server.releaseHeld();
    resultOf(first);
    resultOf(second);
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/logout.php")), 2);
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(queueOwner().isDraining());
    EXPECT_TRUE(testing_support::waitUntil([&] { return continued == 2; }));
}

TEST_F(Revocation, RepliesAreReadInTheirCharacterSet) {
    // Without a declared character set only ASCII bytes pass: E6 B8 88 is proper UTF-8 for one
    // character, yet that reply does not confirm. A lone E9 is a letter in Latin-1 but broken
    // UTF-8, so the declared set has to be used.
    const struct {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        bool confirmed;
    } cases[] = {
        {"UTF-8", "application/json; charset=utf-8", "{\"ok\":true,\"m\":\"済み\"}", true},
        {"Latin-1", "application/json; charset=ISO-8859-1", "{\"ok\":true,\"m\":\"caf\xe9\"}", true},
        {"no charset, ASCII", "application/json", "{\"ok\":true}", true},
        {"no charset, not ASCII", "application/json", "{\"ok\":true,\"m\":\"\xe6\xb8\x88\"}", false},
        {"UTF-8 declared, broken", "application/json; charset=utf-8", "{\"ok\":true,\"m\":\"\xff\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        HttpResponse response = HttpResponse::json(200, c.body);
        response.contentType = c.contentType;
        server.route(QStringLiteral("/api/logout.php"), response);
        enqueue("a1", "r1");
        drain();
        EXPECT_EQ(queue().isEmpty(), c.confirmed);
    }
}

TEST_F(Revocation, AnElementThatIsNotAPairIsSkippedAndKept) {
    server.route(QStringLiteral("/api/logout.php"), service.handler());
    // Written to the store directly, as enqueue() would only add pairs. The first element is no
    // JSON, the second is JSON but no object.
    store.values.insert(SessionRevocation::queueKey(),
                        QStringLiteral("[\"not json\",\"[1]\",\"{\\\"access\\\":\\\"a1\\\",\\\"refresh\\\":\\\"r1\\\"}\"]"));
    drain();
    EXPECT_EQ(service.seen, QList<QByteArray>{"r1"});
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("not json"), QStringLiteral("[1]")}));
}

TEST_F(Revocation, AnUnreadableQueueFailsQueueingAndTheDrainQuietly) {
    store.values.insert(SessionRevocation::queueKey(), QStringLiteral("{broken"));
    EXPECT_NE(failureOf(queueOwner().enqueue(QStringLiteral("a"), QStringLiteral("r"))), nullptr);
    EXPECT_NE(failureOf(queueOwner().flush()), nullptr);
    // The unreadable text is left as it was and not replaced by a fresh queue holding the new
    // pair.
    EXPECT_EQ(store.values.value(SessionRevocation::queueKey()), QStringLiteral("{broken"));
    EXPECT_EQ(server.requestCount(), 0);
}

// The stored account goes when its token is the forgotten one or when no token can be read from
// it. It stays when the token differs, and null counts as different from old too.
TEST_F(Revocation, ForgettingAnAccountKeepsAnotherAccountsSession) {
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool kept;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"same token", QStringLiteral("{\"token\":\"old\",\"id\":\"u1\"}"), false},
        {"unreadable", QStringLiteral("{not json"), false},
        {"not an object", QStringLiteral("[\"old\"]"), false},
        {"another account", QStringLiteral("{\"token\":\"new\",\"id\":\"u2\"}"), true},
        {"signed out copy", QStringLiteral("{\"token\":null}"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.values.clear();
        if (c.stored)
            store.values.insert(QStringLiteral("notes_account"), *c.stored);
        resultOf(SessionRevocation::forgetAccount(QStringLiteral("old")));
        EXPECT_EQ(store.values.contains(QStringLiteral("notes_account")), c.kept);
    }
}
