/*
 * Checks the HTTP client beneath the account code and the rule for which addresses it may contact.
 * Requests go to the fixture's test server, and a failed one is judged by the kind of its
 * HttpFailure, while a reply with an error status is still a result. The base address and the
 * count of requests under way are shared by the whole process, so tests must put the first back
 * and expect the second to start at zero. Held answers keep requests open while a test closes a
 * client, destroys it or moves the clock.
 */
#include "AccountFixture.h"

#include "account/ServiceHttpClient.h"
#include "support/ManualServiceClock.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace account_testing;
using notes::HttpFailure;
using notes::HttpReply;
using notes::ServiceAddress;
using notes::ServiceHttpClient;

namespace {

// Throws the stored exception again to read its kind. For another exception type it marks the test
// as failed and still returns a value, so the caller's comparison can go on.
HttpFailure::Kind failureKind(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& error) {
        return error.kind();
    } catch (...) {
    }
    ADD_FAILURE() << "not an HttpFailure";
    return HttpFailure::Kind::Network;
}

}  // namespace

// An empty URL brings back the address of the build, under which plain http is refused even on
// loopback. Setting a loopback http base is what opens loopback http, for other ports and for
// localhost as well.
TEST(ServiceAddressRule, OnlyHttpsOrLoopbackHttpFromTests) {
    ServiceAddress::setBaseForTesting(QUrl());
    // The build setting.
    EXPECT_EQ(ServiceAddress::base().scheme(), QStringLiteral("https"));
    EXPECT_TRUE(ServiceAddress::endpoint(QStringLiteral("profile.php")).toString().endsWith(QStringLiteral("/api/profile.php")));
    EXPECT_FALSE(ServiceAddress::isAllowed(QUrl(QStringLiteral("http://127.0.0.1:8080/api/x"))));

    // Each address breaks the rule in its own way: http to a public host, http to a private
    // address that is not loopback, another scheme on loopback, and a user name inside an https
    // URL.
    for (const char* refused : {"http://example.com", "http://10.0.0.1:80", "ftp://127.0.0.1", "https://user@host.example"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(ServiceAddress::setBaseForTesting(QUrl(QString::fromLatin1(refused))), std::invalid_argument);
    }
    // The slash at the end of the base must not appear twice in the endpoint.
    ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("http://127.0.0.1:8080/")));
    EXPECT_EQ(ServiceAddress::endpoint(QStringLiteral("logout.php")), QUrl(QStringLiteral("http://127.0.0.1:8080/api/logout.php")));
    EXPECT_TRUE(ServiceAddress::isAllowed(QUrl(QStringLiteral("http://localhost:1/x"))));
    EXPECT_FALSE(ServiceAddress::isAllowed(QUrl(QStringLiteral("http://example.com/x"))));
    EXPECT_TRUE(ServiceAddress::isAllowed(QUrl(QStringLiteral("https://example.com/x"))));

    // A base with a path keeps it, so "/base" is followed by "/api/a.php".
    ServiceAddress::setBaseForTesting(QUrl(QStringLiteral("https://staging.example/base")));
    EXPECT_EQ(ServiceAddress::endpoint(QStringLiteral("a.php")), QUrl(QStringLiteral("https://staging.example/base/api/a.php")));
    // With an https base, no http address is allowed, loopback or not.
    EXPECT_FALSE(ServiceAddress::isAllowed(QUrl(QStringLiteral("http://127.0.0.1:8080/x"))));
    // The base outlives this test, so it is set back for those that follow.
    ServiceAddress::setBaseForTesting(QUrl());
}

class HttpClient : public AccountTest {};

// Error statuses arrive as replies with their bodies untouched, JSON or not. Judging the status is
// left to the caller.
TEST_F(HttpClient, AnyStatusComesBackWithItsBody) {
    server.route(QStringLiteral("/api/a"), HttpResponse::json(200, "{\"ok\":true}"));
    server.route(QStringLiteral("/api/b"), HttpResponse::json(401, "{\"message\":\"no\"}"));
    server.route(QStringLiteral("/api/c"), HttpResponse::text(500, "<html>oops</html>"));
    ServiceHttpClient client;
    const struct {
        const char* path;
        int status;
        QByteArray body;
    } cases[] = {{"a", 200, "{\"ok\":true}"}, {"b", 401, "{\"message\":\"no\"}"}, {"c", 500, "<html>oops</html>"}};
    for (const auto& c : cases) {
        const HttpReply reply = resultOf(client.post(ServiceAddress::endpoint(QString::fromLatin1(c.path)),
                                                     {{"Content-Type", "application/json"}}, "{}", 1000));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
    }
    const HttpRequestRecord request = server.requests(QStringLiteral("/api/a")).value(0);
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(request.body, QByteArray("{}"));
}

// The 302 itself is the result. Following it would send a request, possibly with the Authorization
// header, to an address the server chose.
TEST_F(HttpClient, RedirectsAreNotFollowed) {
    HttpResponse redirect = HttpResponse::text(302, "");
    redirect.headers.append({"Location", server.baseUrl().toEncoded() + "/elsewhere"});
    server.route(QStringLiteral("/api/moved"), redirect);
    ServiceHttpClient client;
    const HttpReply reply = resultOf(client.post(ServiceAddress::endpoint(QStringLiteral("moved")),
                                                 {{"Authorization", "Bearer secret"}}, "{}", 1000));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(server.requestCount(QStringLiteral("/elsewhere")), 0);
}

// Covers a connection that is dropped without an answer and a server that no longer listens. Both
// end as Network.
TEST_F(HttpClient, NoAnswerIsANetworkFailure) {
    HttpResponse drop;
    drop.dropConnection = true;
    server.route(QStringLiteral("/api/drop"), drop);
    ServiceHttpClient client;
    EXPECT_EQ(failureKind(failureOf(client.post(ServiceAddress::endpoint(QStringLiteral("drop")), {}, "{}", 1000))),
              HttpFailure::Kind::Network);
    // Built while the server still runs, so the URL names the port that has just gone quiet.
    const QUrl endpoint = ServiceAddress::endpoint(QStringLiteral("x"));
    server.stop();
    EXPECT_EQ(failureKind(failureOf(client.post(endpoint, {}, "{}", 1000))), HttpFailure::Kind::Network);
}

// The limit is exact: at 4999 ms the request is still open, and 1 ms later it fails as TimedOut,
// which callers can tell from Network.
TEST_F(HttpClient, TheTimeOutEndsAWaitingRequest) {
    // Has to stand before the request, which takes its timer from this clock.
    testing_support::ManualServiceClock clock;
    HttpResponse held;
    held.hold = true;
    server.route(QStringLiteral("/api/slow"), held);
    ServiceHttpClient client;
    QFuture<HttpReply> reply = client.post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 5000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    clock.advance(4999);
    testing_support::drainPostedEvents();
    EXPECT_FALSE(reply.isFinished());
    clock.advance(1);
    EXPECT_EQ(failureKind(failureOf(reply)), HttpFailure::Kind::TimedOut);
    EXPECT_EQ(clock.requested(), QList<qint64>{5000});
}

// Closing ends waiting futures with Closed, so no caller waits out the 60 seconds. A post after
// that fails in the same way and does not reopen the client.
TEST_F(HttpClient, ClosingFailsWhatRunsAndRefusesMore) {
    HttpResponse held;
    held.hold = true;
    server.route(QStringLiteral("/api/slow"), held);
    auto client = std::make_unique<ServiceHttpClient>();
    QFuture<HttpReply> running = client->post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    client->close();
    EXPECT_EQ(failureKind(failureOf(running)), HttpFailure::Kind::Closed);
    EXPECT_EQ(failureKind(failureOf(client->post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 1000))),
              HttpFailure::Kind::Closed);
    // Destroying a client with a request under way fails it too.
    auto other = std::make_unique<ServiceHttpClient>();
    QFuture<HttpReply> orphan = other->post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
    other.reset();
    EXPECT_EQ(failureKind(failureOf(orphan)), HttpFailure::Kind::Closed);
}

TEST_F(HttpClient, TheProcessCountsTheRequestsUnderWayUntilEachEnds) {
    HttpResponse held;
    held.hold = true;
    server.route(QStringLiteral("/api/slow"), held);
    // The counts below are absolute, so a request left over from another test would upset them.
    ASSERT_EQ(ServiceHttpClient::requestsUnderWay(), 0);
    ServiceHttpClient first;
    ServiceHttpClient second;
    QFuture<HttpReply> answered = first.post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
    QFuture<HttpReply> closedA = second.post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
    QFuture<HttpReply> closedB = second.post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
    // Counted as soon as post returns, before the server is known to have received anything.
    EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 3);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 3; }));
    // A refused address sends nothing and counts for nothing.
    EXPECT_EQ(failureKind(failureOf(first.post(QUrl(QStringLiteral("http://example.invalid/api/x")), {}, "{}", 1000))),
              HttpFailure::Kind::Refused);
    EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 3);
    // A closed client ends what it held at once, an answer ends its request.
    second.close();
    // Read straight after close, without running the event loop: three less the two of the second
    // client leaves the one of the first.
    EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 1);
    EXPECT_EQ(failureKind(failureOf(closedA)), HttpFailure::Kind::Closed);
    EXPECT_EQ(failureKind(failureOf(closedB)), HttpFailure::Kind::Closed);
    server.releaseHeld();
    EXPECT_EQ(resultOf(answered).status, 200);
    EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 0);
    // So does destroying a client.
    QFuture<HttpReply> dropped;
    {
        // The client ends with this block while its request is still held, and the count must be
        // back at zero right behind it.
        ServiceHttpClient doomed;
        dropped = doomed.post(ServiceAddress::endpoint(QStringLiteral("slow")), {}, "{}", 60000);
        EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 1);
    }
    EXPECT_EQ(ServiceHttpClient::requestsUnderWay(), 0);
    EXPECT_EQ(failureKind(failureOf(dropped)), HttpFailure::Kind::Closed);
}

// The address is turned down before a connection is tried, so the failure is Refused and not the
// Network failure of a host that cannot be reached.
TEST_F(HttpClient, PlainHttpElsewhereIsRefusedWithoutSending) {
    ServiceHttpClient client;
    EXPECT_EQ(failureKind(failureOf(client.post(QUrl(QStringLiteral("http://example.invalid/api/x")), {}, "{}", 1000))),
              HttpFailure::Kind::Refused);
}

TEST_F(HttpClient, ASizeLimitAbortsALongerBody) {
    ServiceHttpClient client;
    // 8 times 1024 times 1024 bytes. A body of exactly this size is accepted, and one byte more
    // fails as TooLarge.
    const qint64 limit = 8'388'608;
    server.route(QStringLiteral("/exact"), HttpResponse::text(200, QByteArray(limit, 'x'), "image/png"));
    server.route(QStringLiteral("/over"), HttpResponse::text(200, QByteArray(limit + 1, 'x'), "image/png"));
    const QUrl base = server.baseUrl();
    EXPECT_EQ(resultOf(client.get(base.resolved(QUrl(QStringLiteral("/exact"))), {}, 10000, limit)).body.size(), limit);
    EXPECT_EQ(failureKind(failureOf(client.get(base.resolved(QUrl(QStringLiteral("/over"))), {}, 10000, limit))),
              HttpFailure::Kind::TooLarge);

    // A body announced longer than the limit is refused as soon as it is announced: the
    // connection is dropped while the server still holds it open with the rest unsent.
    QTcpServer raw;
    ASSERT_TRUE(raw.listen(QHostAddress::LocalHost));
    // Becomes null when the socket is deleted, so the last check can accept either a deleted or a
    // disconnected socket.
    QPointer<QTcpSocket> socket;
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        socket = raw.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&] {
            socket->readAll();
            // Announces 8388609 bytes, one over the limit, but just 1024 follow. A client that
            // counted received bytes alone would go on waiting here until its time-out.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 8388609\r\n\r\n");
            socket->write(QByteArray(1024, 'x'));
        });
    });
    const QUrl rawUrl(QStringLiteral("http://127.0.0.1:%1/picture").arg(raw.serverPort()));
    EXPECT_EQ(failureKind(failureOf(client.get(rawUrl, {}, 10000, limit))), HttpFailure::Kind::TooLarge);
    // The failure alone does not show that the transfer stopped, so the server's side must also
    // see the connection go.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !socket || socket->state() != QAbstractSocket::ConnectedState; }));
}
