/*
 * Checks that newId gives 16-digit decimal ids close to the current time in microseconds, and that
 * successive ids strictly increase.
 */
#include "model/Ids.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace notes;

TEST(NewId, IsSixteenDigitsNearTheClock) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QString id = newId();
    // The clock is read in whole milliseconds, so up to 999 microseconds are cut off; the extra
    // 1000 covers them.
    const qint64 after = QDateTime::currentMSecsSinceEpoch() * 1000 + 1000;
    ASSERT_EQ(id.size(), 16);
    for (QChar c : id)
        EXPECT_TRUE(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    ASSERT_TRUE(ok);
    // A further second of slack is allowed on either side.
    EXPECT_GE(value, before - 1000000);
    EXPECT_LE(value, after + 1000000);
}

TEST(NewId, AMillionIdsInALoopAreDistinctAndIncreasing) {
    qint64 previous = newId().toLongLong();
    bool increasing = true;
    for (int i = 0; i < 1000000; ++i) {
        const qint64 next = newId().toLongLong();
        // Strictly increasing ids are also distinct, so no set of a million entries is needed. The
        // flag keeps a failure to one report.
        if (next <= previous)
            increasing = false;
        previous = next;
    }
    EXPECT_TRUE(increasing);
}
