/*
 * Checks SecureStorage's calls by setting a FakePlatform in the place of the platform side and, on
 * top of it, a FakeSecureStorage that keeps its entries in a plain map. Each test builds the
 * platform first, since the store attaches to it, then makes calls and waits on the futures they
 * return. Values come back through waitFor and errors through failureOf, so a refusal can be
 * compared as text. The tests cover the normal round trip, refusals, an absent plug-in and answers
 * of the wrong type.
 */
#include "model/SecureStorage.h"

#include "engine/MethodChannel.h"
#include "support/FakeSecureStorage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using notes::SecureStorage;
using notes::SecureStorageError;
using testing_support::waitFor;

namespace {

// The message of the failure a finished future carries, or empty when it succeeded.
template <typename T>
QString failureOf(QFuture<T> future) {
    testing_support::waitUntil([&] { return future.isFinished(); });
    try {
        // Rethrows the exception stored in the future, which is how the message reaches the catch
        // below. No result is read, so this works for QFuture<void> as well.
        future.waitForFinished();
    } catch (const SecureStorageError& error) {
        return error.message();
    }
    return {};
}

}  // namespace

TEST(SecureStorage, WritesReadsAndDeletesThroughTheChannel) {
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store(platform);

    EXPECT_EQ(waitFor(SecureStorage::read(QStringLiteral("notes_account"))), std::nullopt);
    EXPECT_FALSE(waitFor(SecureStorage::containsKey(QStringLiteral("notes_account"))));

    EXPECT_EQ(failureOf(SecureStorage::write(QStringLiteral("notes_account"), QStringLiteral("{\"token\":\"秘密\"}"))),
              QString());
    // Looks into the fake's map directly, so a write that stored altered text could not be hidden
    // by a read that alters it back. The quotes and the Japanese text must arrive unchanged.
    EXPECT_EQ(store.values.value(QStringLiteral("notes_account")), QStringLiteral("{\"token\":\"秘密\"}"));
    EXPECT_EQ(waitFor(SecureStorage::read(QStringLiteral("notes_account"))), QStringLiteral("{\"token\":\"秘密\"}"));
    EXPECT_TRUE(waitFor(SecureStorage::containsKey(QStringLiteral("notes_account"))));

    EXPECT_EQ(failureOf(SecureStorage::remove(QStringLiteral("notes_account"))), QString());
    EXPECT_FALSE(store.values.contains(QStringLiteral("notes_account")));
    // Deleting an absent key is no failure.
    EXPECT_EQ(failureOf(SecureStorage::remove(QStringLiteral("notes_account"))), QString());
}

TEST(SecureStorage, EveryKindOfRefusalFailsTheCallWithoutTheValue) {
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store(platform);
    store.failingMethods = {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("delete"),
                            QStringLiteral("containsKey")};
    const QString secret = QStringLiteral("access-token-value");

    const QString writeFailure = failureOf(SecureStorage::write(QStringLiteral("k"), secret));
    EXPECT_TRUE(writeFailure.contains(QStringLiteral("key store locked")));
    EXPECT_FALSE(writeFailure.contains(secret));
    EXPECT_FALSE(failureOf(SecureStorage::read(QStringLiteral("k"))).isEmpty());
    EXPECT_FALSE(failureOf(SecureStorage::remove(QStringLiteral("k"))).isEmpty());
    EXPECT_FALSE(failureOf(SecureStorage::containsKey(QStringLiteral("k"))).isEmpty());
    // The refused write must not have stored the value before it failed.
    EXPECT_TRUE(store.values.isEmpty());
}

TEST(SecureStorage, MissingPluginIsAFailureNeverAFallback) {
    {
        testing_support::FakePlatform platform;  // nobody answers the channel
        EXPECT_TRUE(failureOf(SecureStorage::write(QStringLiteral("k"), QStringLiteral("v")))
                        .contains(QStringLiteral("not available")));
        EXPECT_FALSE(failureOf(SecureStorage::read(QStringLiteral("k"))).isEmpty());
    }
    // The first platform has gone out of scope by now, so only one exists at a time.
    testing_support::FakePlatform platform;
    testing_support::FakeSecureStorage store(platform);
    store.missing = true;
    EXPECT_FALSE(failureOf(SecureStorage::write(QStringLiteral("k"), QStringLiteral("v"))).isEmpty());
    // Once the store answers again, the read finds nothing: the failed write was neither kept
    // elsewhere nor sent later.
    store.missing = false;
    EXPECT_EQ(waitFor(SecureStorage::read(QStringLiteral("k"))), std::nullopt);
}

TEST(SecureStorage, AValueThatIsNotTextIsAFailure) {
    testing_support::FakePlatform platform;
    // Answers every method with the number 42, which is neither the text that read expects nor the
    // boolean that containsKey expects. Both must fail rather than convert it.
    platform.answer(QString::fromLatin1(engine::channels::kSecureStorage),
                    [](const engine::MethodCall&) { return engine::MethodResult::success(42); });
    EXPECT_FALSE(failureOf(SecureStorage::read(QStringLiteral("k"))).isEmpty());
    EXPECT_FALSE(failureOf(SecureStorage::containsKey(QStringLiteral("k"))).isEmpty());
}
