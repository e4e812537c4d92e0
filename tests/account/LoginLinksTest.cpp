// The device-login link listener and the link gate over the launch screen.

#include "account/NotesDeviceLoginLinkGate.h"
#include "account/NotesLoginLinks.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborValue>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;

// Ids and tickets are 43 characters long; LoginTicketTest shows ids of 42 and 44 refused.
const QString kId = QString(43, QLatin1Char('A'));
const QString kOtherId = QString(43, QLatin1Char('B'));
const QString kTicket = QString(43, QLatin1Char('t'));
const QString kOtherTicket = QString(43, QLatin1Char('u'));

QString loginLink(const QString& id = kId, const QString& ticket = kTicket) {
    return QStringLiteral("corvellenotes://device-login/%1?ticket=%2").arg(id, ticket);
}

class LoginLinks : public ::testing::Test {
protected:
    // The listener is a single process-wide object, so its pending ticket, arrival flag and
    // listening state would carry over from one test to the next unless they are cleared on both
    // sides.
    void SetUp() override { NotesLoginLinks::instance()->resetForTesting(); }
    void TearDown() override {
        NotesLoginLinks::instance()->resetForTesting();
        // RecordingOpener installs a lambda that points at a local of the test body. That local is
        // gone by now, so the empty opener has to replace it.
        NotesDeviceLoginLinkGate::setApprovalOpener({});
    }
    NotesLoginLinks& links = *NotesLoginLinks::instance();
};

TEST_F(LoginLinks, OneLinkTwiceLeavesOnePendingTicket) {
    QSignalSpy changed(&links, &NotesLoginLinks::changed);
    links.receive(loginLink());
    links.receive(loginLink());
    // The repeated link equals the pending ticket, so it raises no second signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(links.received());
    ASSERT_TRUE(links.take().has_value());
    EXPECT_FALSE(links.take().has_value());
    EXPECT_TRUE(links.received()) << "taking the ticket never clears the arrival";
}

TEST_F(LoginLinks, ANewerTicketReplacesThePendingOne) {
    links.receive(loginLink());
    // Both links name the same request and differ in the token alone. One ticket is held at a
    // time, and the later one wins.
    links.receive(loginLink(kId, kOtherTicket));
    ASSERT_TRUE(links.pending().has_value());
    EXPECT_EQ(links.pending()->scanToken, kOtherTicket);
}

TEST_F(LoginLinks, OtherLinksAreIgnored) {
    QSignalSpy changed(&links, &NotesLoginLinks::changed);
    // This link differs from loginLink() in its scheme only, so the scheme alone makes the
    // listener pass over it.
    links.receive(QStringLiteral("corvelle://device-login/%1?ticket=%2").arg(kId, kTicket));
    links.receive(QStringLiteral("corvellenotes://open?note=1"));
    links.receive(QStringLiteral("https://example.com/"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(links.received());
}

TEST_F(LoginLinks, TheStartLinkIsTakenAtInitialization) {
    testing_support::FakePlatform platform;
    platform.answer(QString::fromLatin1(engine::channels::kAppLinks), [](const engine::MethodCall& call) {
        return call.method == QLatin1String("getInitialLink") ? engine::MethodResult::success(loginLink())
                                                              : engine::MethodResult::notImplemented();
    });
    waitFor(links.initialize());
    EXPECT_TRUE(links.received());
    EXPECT_TRUE(links.pending().has_value());
    // Listening once per process: a second call asks for nothing.
    waitFor(links.initialize());
    // One call after two initialize() runs: the first asked for the start link, and the second
    // returned without asking.
    EXPECT_EQ(platform.calls(QString::fromLatin1(engine::channels::kAppLinks)).size(), 1);
}

TEST_F(LoginLinks, InitializationEndsWithoutAPlugIn) {
    // The fake platform has no handler for the link channel here. Initialization must still finish
    // and count as listening, or a start without the plug-in would hang.
    testing_support::FakePlatform platform;
    waitFor(links.initialize());
    EXPECT_TRUE(links.listening());
    EXPECT_FALSE(links.received());
}

TEST_F(LoginLinks, AStartLinkThatNeverComesIsWaitedForAtMostTheSetTime) {
    testing_support::FakePlatform platform;
    // The handler lets go of its callback without answering, so the future for the start link
    // cannot finish by a reply.
    platform.messenger().setMethodHandler(QString::fromLatin1(engine::channels::kAppLinks),
                                          [](const engine::MethodCall&, engine::MethodResultCallback) {});
    // The shortened wait makes initialize() end by its own limit, before the limit given to
    // waitFor() runs out.
    links.setInitialLinkWaitForTesting(20);
    waitFor(links.initialize(), 5000);
    EXPECT_FALSE(links.received());
}

TEST_F(LoginLinks, LinksOnTheStreamAreReceived) {
    testing_support::FakePlatform platform;
    waitFor(links.initialize());
    // This plays the platform side of the stream. It comes after initialize(), and a successful
    // result shows that a handler took the link.
    const auto delivered = waitFor(platform.messenger().invoke(QString::fromLatin1(NotesLoginLinks::kLinkStreamChannel),
                                                               QStringLiteral("link"), QCborValue(loginLink())));
    EXPECT_TRUE(delivered.isSuccess());
    EXPECT_TRUE(links.received());
}

// The gate: an opener that records the tickets and finishes when told.
struct RecordingOpener {
    QList<SeriesDeviceLoginTicket> opened;
    // Set while a page is open and null otherwise, so close() may be called only after a ticket
    // was opened.
    std::shared_ptr<QPromise<void>> running;

    void install() {
        NotesDeviceLoginLinkGate::setApprovalOpener([this](QWidget*, const SeriesDeviceLoginTicket& ticket) {
            opened.append(ticket);
            running = engine::startedPromise<void>();
            // The future stays unfinished until close(), and that is what keeps the gate busy.
            return running->future();
        });
    }
    void close() {
        running->finish();
        running.reset();
    }
};

TEST_F(LoginLinks, TheGateShowsItsChildAndLeavesTicketsPendingWithoutTheApprovalPage) {
    links.receive(loginLink());
    auto* child = new QWidget();
    NotesDeviceLoginLinkGate gate(child);
    gate.resize(300, 200);
    // No opener is installed, so the gate has nowhere to send the ticket and must leave it with
    // the listener.
    gate.show();
    EXPECT_EQ(gate.child(), child);
    // The child fills the whole gate, 300 by 200 from the corner.
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 200));
    drainPostedEvents();
    EXPECT_TRUE(links.pending().has_value());
}

TEST_F(LoginLinks, TheGateOpensOneTicketAtATimeAndNeverTheSameRequestTwice) {
    RecordingOpener opener;
    opener.install();
    links.receive(loginLink());
    NotesDeviceLoginLinkGate gate(new QWidget());
    // The link came before the gate existed, and opening takes a turn of the event loop.
    drainPostedEvents();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(gate.busy());
    // The gate takes the ticket as it opens it, which leaves room for a later link to wait.
    EXPECT_FALSE(links.pending().has_value());

    // A link while the page is open waits; the same request with another token is
    // dropped when its turn comes.
    links.receive(loginLink(kId, kOtherTicket));
    drainPostedEvents();
    EXPECT_EQ(opener.opened.size(), 1);
    opener.close();
    drainPostedEvents();
    // Closing lets the gate take the waiting ticket. Its id is kId again, so it is dropped without
    // opening: the count stays at 1 and nothing is pending.
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(links.pending().has_value());

    // Another request opens.
    links.receive(loginLink(kOtherId, kTicket));
    // The token is the one used first, under a new id. It opens, so the id alone decides what
    // counts as the same request.
    drainPostedEvents();
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened.last().requestId, kOtherId);
    opener.close();
    drainPostedEvents();
}

}  // namespace
}  // namespace notes
