/*
 * Pins down how LocalDateTime reads date texts, writes them back and converts to and from
 * microseconds since the epoch. Text with no zone stays local, while text with Z or an offset
 * becomes UTC and is written with a Z. The tests compare against fixed texts where they can, and
 * against Qt's clock and calendar for the current time.
 */
#include "model/LocalDateTime.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace notes;

TEST(LocalDateTimeTest, WritesMillisecondsAndMicrosecondsOnlyWhenSet) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A seventh fraction digit is cut, not rounded. An offset is taken off to reach UTC:
    // 07:08:09.5 at +09:00 becomes 22:08:09.500Z of the day before, and at -0130 the hour and a
    // half is added. February 30 rolls over to March 1.
    for (const Case& c : {Case{"2024-05-06T07:08:09.123", "2024-05-06T07:08:09.123"},
                          Case{"2024-05-06T07:08:09.123456", "2024-05-06T07:08:09.123456"},
                          Case{"2024-05-06T07:08:09.000001", "2024-05-06T07:08:09.000001"},
                          Case{"2024-05-06T07:08:09.1234567", "2024-05-06T07:08:09.123456"},
                          Case{"2024-05-06", "2024-05-06T00:00:00.000"},
                          Case{"2024-05-06 07:08", "2024-05-06T07:08:00.000"},
                          Case{"20240506T070809", "2024-05-06T07:08:09.000"},
                          Case{"2024-05-06T07:08:09Z", "2024-05-06T07:08:09.000Z"},
                          Case{"2024-05-06T07:08:09.5+09:00", "2024-05-05T22:08:09.500Z"},
                          Case{"2024-05-06T07:08:09-0130", "2024-05-06T08:38:09.000Z"},
                          Case{"2024-02-30T00:00:00", "2024-03-01T00:00:00.000"},
                          Case{"+012345-01-01T00:00:00", "+012345-01-01T00:00:00.000"},
                          Case{"-0001-12-31T23:59:59.999", "-0001-12-31T23:59:59.999"}}) {
        SCOPED_TRACE(c.in);
        const std::optional<LocalDateTime> parsed = LocalDateTime::parse(QString::fromLatin1(c.in));
        // An assertion, because the next lines dereference the optional.
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->toIso8601().toStdString(), c.out);
        EXPECT_EQ(LocalDateTime::parse(parsed->toIso8601()), parsed);
    }
}

TEST(LocalDateTimeTest, RefusesTextThatIsNotADateTime) {
    for (const char* text : {"", "yesterday", "2024-5-6", "2024-05-06T", "2024-05-06T7:08", "2024-05-06T07:08:09.",
                             "2024-05-06T07:08:09 +9", "2024-05-06X", "1234567-01-01", "2024-05-06T07:08:09ZZ",
                             "999999-01-01"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LocalDateTime::parse(QString::fromLatin1(text)));
    }
}

TEST(LocalDateTimeTest, NowKeepsMicrosecondsAndMatchesTheClock) {
    const LocalDateTime now = LocalDateTime::now();
    EXPECT_FALSE(now.isUtc());
    const qint64 clock = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The clock is read after now() and only in whole milliseconds, so the difference can have
    // either sign. The limit is two seconds.
    EXPECT_LT(std::abs(now.toEpochMicroseconds() - clock), 2000000);
    const QDateTime qt = QDateTime::fromMSecsSinceEpoch(now.toEpochMicroseconds() / 1000);
    EXPECT_EQ(now.year(), qt.date().year());
    EXPECT_EQ(now.hour(), qt.time().hour());
    EXPECT_EQ(now.minute(), qt.time().minute());
}

TEST(LocalDateTimeTest, EpochConversionsRoundTrip) {
    const qint64 at = 1714979289123456;
    const LocalDateTime local = LocalDateTime::fromEpochMicroseconds(at);
    EXPECT_EQ(local.toEpochMicroseconds(), at);
    // The whole fraction of the second in microseconds, not just the last three digits, 456.
    EXPECT_EQ(local.microsecond(), 123456);
    const LocalDateTime utc = LocalDateTime::fromEpochMicroseconds(at, true);
    EXPECT_EQ(utc.toIso8601(), "2024-05-06T07:08:09.123456Z");
    EXPECT_EQ(utc.addMicroseconds(-123456).toIso8601(), "2024-05-06T07:08:09.000Z");
    EXPECT_EQ(local.addMicroseconds(1).toEpochMicroseconds(), at + 1);
}
