#include "engine/Async.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QPromise>
#include <gtest/gtest.h>

using engine::MethodResult;
using testing_support::waitFor;

TEST(Messenger, UnregisteredChannelAnswersMissingPlugin) {
    engine::Messenger messenger;
    const MethodResult result = waitFor(messenger.invoke(QStringLiteral("corvelle.notes/pencil"), QStringLiteral("attach")));
    EXPECT_EQ(result.kind(), MethodResult::Kind::MissingPlugin);
    EXPECT_TRUE(result.isNotAvailable());
    EXPECT_EQ(result.errorMessage(), QStringLiteral("missing plug-in"));
}

TEST(Messenger, ChannelWithoutEngineIsNotAvailable) {
    engine::Messenger* previous = engine::Messenger::current();
    engine::Messenger::setCurrent(nullptr);
    const MethodResult result = waitFor(engine::MethodChannel(QStringLiteral("corvelle.notes/speech")).invoke(QStringLiteral("start")));
    engine::Messenger::setCurrent(previous);
    EXPECT_TRUE(result.isNotAvailable());
}

TEST(Messenger, CallsAndAnswersCrossEncoded) {
    testing_support::FakePlatform platform;
    platform.answer(QStringLiteral("echo"), [](const engine::MethodCall& call) {
        QCborMap reply;
        reply.insert(QStringLiteral("method"), call.method);
        reply.insert(QStringLiteral("args"), call.arguments);
        return MethodResult::success(reply);
    });
    QCborMap args;
    args.insert(QStringLiteral("text"), QStringLiteral("ノート"));
    args.insert(QStringLiteral("list"), QCborArray{1, 2.5, true});
    const MethodResult result = waitFor(engine::MethodChannel(QStringLiteral("echo")).invoke(QStringLiteral("say"), args));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.value().toMap().value(QStringLiteral("method")).toString(), QStringLiteral("say"));
    EXPECT_EQ(result.value().toMap().value(QStringLiteral("args")).toMap(), args);
}

TEST(Messenger, ErrorsAndNotImplementedSurvive) {
    const struct {
        MethodResult sent;
        MethodResult::Kind kind;
    } cases[] = {
        {MethodResult::error(QStringLiteral("unavailable"), QStringLiteral("no recorder")), MethodResult::Kind::Error},
        {MethodResult::notImplemented(), MethodResult::Kind::NotImplemented},
        {MethodResult::success(), MethodResult::Kind::Success},
    };
    for (const auto& c : cases) {
        const MethodResult decoded = engine::Messenger::decodeResult(engine::Messenger::encodeResult(c.sent));
        EXPECT_EQ(decoded.kind(), c.kind);
        EXPECT_EQ(decoded.errorCode(), c.sent.errorCode());
        EXPECT_EQ(decoded.errorMessage(), c.sent.errorMessage());
    }
    EXPECT_TRUE(engine::Messenger::decodeResult(QByteArray("\xff\x00", 2)).isError());
}

TEST(Messenger, HandlerAnswersLaterAndOnlyOnce) {
    testing_support::FakePlatform platform;
    engine::MethodResultCallback pending;
    platform.messenger().setMethodHandler(QStringLiteral("slow"),
                                          [&](const engine::MethodCall&, engine::MethodResultCallback reply) { pending = reply; });
    int answers = 0;
    platform.messenger().invokeMethod(QStringLiteral("slow"), {QStringLiteral("go"), {}},
                                      [&](MethodResult) { ++answers; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return static_cast<bool>(pending); }));
    EXPECT_EQ(answers, 0);
    pending(MethodResult::success(1));
    pending(MethodResult::success(2));
    testing_support::waitUntil([&] { return answers > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1);
}

TEST(Async, WhenDoneSkipsAGoneGuard) {
    testing_support::FakePlatform platform;
    platform.answer(QStringLiteral("c"), [](const engine::MethodCall&) { return MethodResult::success(7); });
    auto alive = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    int seen = 0;
    bool goneRan = false;
    engine::whenDone(platform.messenger().invoke(QStringLiteral("c"), QStringLiteral("m")), QPointer<QObject>(alive.get()),
                     [&](QFuture<MethodResult> f) { seen = f.result().value().toInteger(); });
    engine::whenDone(platform.messenger().invoke(QStringLiteral("c"), QStringLiteral("m")), QPointer<QObject>(gone.get()),
                     [&](QFuture<MethodResult>) { goneRan = true; });
    gone.reset();
    ASSERT_TRUE(testing_support::waitUntil([&] { return seen == 7; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(goneRan);
}

TEST(Async, AReplacedWaitNeverSeesAnUnfinishedFuture) {
    // A QFuture carries one continuation; the second wait replaces the first. The first
    // callback then runs at once, and must get a finished (cancelled) future whose result
    // nobody can block on.
    QObject owner;
    QPromise<int> promise;
    promise.start();
    QFuture<int> work = promise.future();
    bool firstSawUnfinished = false;
    int second = 0;
    engine::whenDone(work, QPointer<QObject>(&owner), [&](QFuture<int> f) { firstSawUnfinished = !f.isFinished(); });
    engine::whenDone(work, QPointer<QObject>(&owner), [&](QFuture<int> f) { second = f.result(); });
    QCoreApplication::processEvents();
    promise.addResult(5);
    promise.finish();
    ASSERT_TRUE(testing_support::waitUntil([&] { return second == 5; }));
    EXPECT_FALSE(firstSawUnfinished);
}
