/*
 * Pins down two small account helpers by their return values: the avatar cache key, computed from
 * an optional public id and an optional token, and the notification service's answers on a
 * platform where it registers nothing.
 */
#include "account/AccountAvatar.h"
#include "account/NotesNotifications.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using notes::AccountAvatar;

TEST(AccountAvatarKey, HashOfThePublicIdOrElseTheTokenAndNoneSignedOut) {
    const auto sha = [](const char* text) {
        return QString::fromLatin1(QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex());
    };
    EXPECT_EQ(AccountAvatar::cacheKey(QStringLiteral("u1"), QStringLiteral("t")), sha("u1"));
    EXPECT_EQ(AccountAvatar::cacheKey(std::nullopt, QStringLiteral("t")), sha("t"));
    // The token decides whether there is a key at all: a public id without one gives none.
    EXPECT_EQ(AccountAvatar::cacheKey(QStringLiteral("u1"), std::nullopt), std::nullopt);
}

TEST(Notifications, OnThisPlatformNothingIsEverRegistered) {
    auto* notifications = notes::NotesNotifications::instance();
    EXPECT_EQ(notifications->status(), QStringLiteral("通知は未設定です"));
    EXPECT_FALSE(testing_support::waitFor(notifications->prepareAccountChange()));
    QFuture<void> enabled = notifications->enable(QStringLiteral("t"));
    EXPECT_TRUE(enabled.isFinished());
    EXPECT_EQ(notifications->status(), QStringLiteral("通知はiOS・Android版で利用できます"));
}
