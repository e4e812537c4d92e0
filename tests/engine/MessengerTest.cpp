/*
 * Exercises method calls through engine::Messenger and the engine::whenDone continuations that
 * wait for such work. Calls enter through a Messenger or through a MethodChannel, which goes by
 * the current Messenger, and FakePlatform supplies the handlers that answer. Answers come back
 * through futures or callbacks, so the tests turn the event loop before judging the outcome. The
 * later tests check when a continuation runs, on which thread and how often.
 */
#include "engine/Async.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <numeric>
#include <stdexcept>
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
    // The current messenger is shared by the whole process, so the previous one is put back before
    // the expectation, and later tests find it unchanged.
    engine::Messenger* previous = engine::Messenger::current();
    engine::Messenger::setCurrent(nullptr);
    const MethodResult result = waitFor(engine::MethodChannel(QStringLiteral("corvelle.notes/speech")).invoke(QStringLiteral("start")));
    engine::Messenger::setCurrent(previous);
    EXPECT_TRUE(result.isNotAvailable());
}

TEST(Messenger, CallsAndAnswersCrossEncoded) {
    testing_support::FakePlatform platform;
    // The handler sends back what it received, so one comparison of the reply covers the encoding
    // of the call as well as that of the answer.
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
        // Each result goes to bytes and back. Code and message are compared for the kinds without
        // an error too, so decoding must not invent either.
        const MethodResult decoded = engine::Messenger::decodeResult(engine::Messenger::encodeResult(c.sent));
        EXPECT_EQ(decoded.kind(), c.kind);
        EXPECT_EQ(decoded.errorCode(), c.sent.errorCode());
        EXPECT_EQ(decoded.errorMessage(), c.sent.errorMessage());
    }
    // Bytes that are no valid reply must decode to an error result. The length is passed
    // explicitly because the second byte is zero and would end a C string.
    EXPECT_TRUE(engine::Messenger::decodeResult(QByteArray("\xff\x00", 2)).isError());
}

TEST(Messenger, HandlerAnswersLaterAndOnlyOnce) {
    testing_support::FakePlatform platform;
    engine::MethodResultCallback pending;
    platform.messenger().setMethodHandler(QStringLiteral("slow"),
                                          [&](const engine::MethodCall&, engine::MethodResultCallback reply) { pending = reply; });
    // The handler only stores its reply callback, so the call can be seen to have arrived while no
    // answer has been given yet.
    int answers = 0;
    platform.messenger().invokeMethod(QStringLiteral("slow"), {QStringLiteral("go"), {}},
                                      [&](MethodResult) { ++answers; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return static_cast<bool>(pending); }));
    EXPECT_EQ(answers, 0);
    pending(MethodResult::success(1));
    // The second reply through the same callback must be swallowed.
    pending(MethodResult::success(2));
    testing_support::waitUntil([&] { return answers > 0; });
    // One more turn of the loop gives a wrongly delivered second answer the chance to arrive;
    // without it, a count of 1 could merely be early.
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
    // The guard goes after its wait was attached and before this test turns the loop again, so the
    // wait itself has to notice the loss.
    gone.reset();
    ASSERT_TRUE(testing_support::waitUntil([&] { return seen == 7; }));
    // The guarded call was made second, so its answer may still be under way when the first one
    // has been seen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(goneRan);
}

TEST(Async, EveryWaitOnOneFutureSeesItsResult) {
    // Several owners may wait on the same work; each callback gets the finished future.
    QObject owner;
    QPromise<int> promise;
    promise.start();
    QFuture<int> work = promise.future();
    QList<int> seen;
    bool sawUnfinished = false;
    for (int i = 0; i < 3; ++i)
        engine::whenDone(work, QPointer<QObject>(&owner), [&](QFuture<int> f) {
            sawUnfinished = sawUnfinished || !f.isFinished();
            seen.append(f.result());
        });
    // Turning the loop while the work is unfinished lets a premature callback show itself through
    // sawUnfinished.
    QCoreApplication::processEvents();
    promise.addResult(5);
    promise.finish();
    ASSERT_TRUE(testing_support::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QList<int>{5, 5, 5}));
    EXPECT_FALSE(sawUnfinished);
}

TEST(Async, WaitsAttachedWhileWorkersFinishAreEachDeliveredOnce) {
    // Work finishing on pool threads while the UI thread attaches one or two waits to it:
    // every wait runs exactly once, on the UI thread, with the result or the failure.
    constexpr int kWork = 400;
    // These counters have no lock; they hold only as long as the callbacks run on the UI thread,
    // which offThread records.
    QList<int> runs(kWork, 0);
    int failures = 0;
    bool offThread = false;
    for (int i = 0; i < kWork; ++i) {
        QFuture<int> work = QtConcurrent::run([i] {
            if (i % 7 == 0)
                throw std::runtime_error("refused");
            return i;
        });
        // Even numbers get one wait and odd ones two: work 4 is delivered once, work 5 twice.
        const int waits = 1 + i % 2;
        for (int w = 0; w < waits; ++w)
            engine::whenDone(work, [&, i](QFuture<int> f) {
                offThread = offThread || QThread::currentThread() != qApp->thread();
                // result() rethrows what the worker threw, so multiples of 7 end in the catch
                // block and still count as a run.
                try {
                    EXPECT_EQ(f.result(), i);
                } catch (const std::exception&) {
                    ++failures;
                }
                ++runs[i];
            });
    }
    // The sum is 600: 400 first waits and 200 second ones for the odd numbers.
    int expected = 0;
    for (int i = 0; i < kWork; ++i)
        expected += 1 + i % 2;
    ASSERT_TRUE(testing_support::waitUntil([&] { return std::accumulate(runs.begin(), runs.end(), 0) == expected; }));
    // A surplus delivery could still follow once the total is reached, so the pool is drained and
    // the loop turned again. The check for each work item then finds a lost wait that a doubled
    // one had hidden in the sum.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (int i = 0; i < kWork; ++i)
        EXPECT_EQ(runs[i], 1 + i % 2) << i;
    EXPECT_FALSE(offThread);
    // There are 58 multiples of 7 below 400, 29 of them odd with a second wait, which makes 87
    // failures.
    int failing = 0;
    for (int i = 0; i < kWork; i += 7)
        failing += 1 + i % 2;
    EXPECT_EQ(failures, failing);
}
