/*
 * Tests the counter that tracks on how many calendar days in a row the app was visited and decides
 * when a review may be asked for. Each visit reads a small JSON file, works out the streak from
 * the last day stored there, and writes the result back. Once the streak reaches two and the
 * caller's check says yes, the file is marked as requested, and that mark stays. The tests pass in
 * the time of each visit and compare the file afterwards.
 */
#include "shell/NotesReviewRequest.h"

#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using notes::NotesReviewRequest;

namespace {

// A review counter over its own folder; visits are made at given local times.
struct ReviewFixture {
    QTemporaryDir dir;
    NotesReviewRequest request{dir.path()};
    testing_support::FakePlatform platform;
    // Counts how often a visit ran the eligibility check, which shows whether the question was
    // considered at all.
    int eligibleCalls = 0;

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("notes_review_usage.json")); }

    // Waits for the visit to finish, so the file can be read straight after the call.
    void visit(const QDateTime& now, bool eligible = true) {
        testing_support::waitFor(request.visit(now, [this, eligible] {
            ++eligibleCalls;
            return eligible;
        }));
    }

    // Empty when the file does not exist or cannot be opened.
    QByteArray readFile() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& text) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    boost::json::object usage() const {
        const QByteArray text = readFile();
        return boost::json::parse(boost::json::string_view(text.constData(), text.size())).as_object();
    }
};

// Days are counted from 1 December 2026, so at(1) is the 2nd and at(13) is the 14th.
QDateTime at(int day, int hour = 10, int minute = 0) {
    return QDateTime(QDate(2026, 12, 1).addDays(day), QTime(hour, minute));
}

}  // namespace

TEST(ReviewRequestTest, StreaksFollowTheCalendarDaysOfTheVisits) {
    struct Case {
        const char* name;
        QList<QDateTime> visits;
        qint64 streak;
        bool requested;
        const char* lastDay;
    };
    // Calendar days count, not hours: 23:50 and 00:05 are fifteen minutes apart and make a streak
    // of two, while 08:00 and 23:59 on one day stay at one. A skipped day starts again at one, but
    // a request made earlier stays on record.
    const Case cases[] = {
        {"first visit", {at(13)}, 1, false, "2026-12-14T00:00:00.000"},
        {"same day twice", {at(13, 8), at(13, 23, 59)}, 1, false, "2026-12-14T00:00:00.000"},
        {"next day", {at(13, 23, 50), at(14, 0, 5)}, 2, true, "2026-12-15T00:00:00.000"},
        {"three days running", {at(1), at(2), at(3)}, 3, true, "2026-12-04T00:00:00.000"},
        {"two-day gap", {at(1), at(3)}, 1, false, "2026-12-04T00:00:00.000"},
        {"gap after a streak", {at(1), at(2), at(5)}, 1, true, "2026-12-06T00:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewFixture f;
        for (const QDateTime& now : c.visits)
            f.visit(now);
        const boost::json::object usage = f.usage();
        EXPECT_EQ(usage.at("streak").as_int64(), c.streak);
        EXPECT_EQ(usage.at("lastDay").as_string(), c.lastDay);
        // Before a request the key is absent; it is not written as false.
        EXPECT_EQ(usage.contains("requested"), c.requested);
        if (c.requested) {
            EXPECT_TRUE(usage.at("requested").as_bool());
        }
        // No prompt is asked for on this platform.
        EXPECT_TRUE(f.platform.calls(QString::fromLatin1(NotesReviewRequest::kChannel)).isEmpty());
    }
}

// A day without eligibility still lengthens the streak, so the request can follow on the next
// eligible visit. After that the check is no longer run, though the streak goes on counting.
TEST(ReviewRequestTest, IsAskedForOnlyOnceAndOnlyWhenEligible) {
    ReviewFixture f;
    f.visit(at(1));
    f.visit(at(2), false);  // not eligible: counted, not asked
    EXPECT_FALSE(f.usage().contains("requested"));
    f.visit(at(3));
    EXPECT_TRUE(f.usage().at("requested").as_bool());
    const int callsWhenAsked = f.eligibleCalls;
    f.visit(at(4));
    EXPECT_EQ(f.eligibleCalls, callsWhenAsked);  // never asked again
    EXPECT_EQ(f.usage().at("streak").as_int64(), 4);
}

// A visit dated before the stored day leaves the file byte for byte as it was. When the clock is
// right again, a later hour of the stored day counts as the same day, so the streak stays at one.
TEST(ReviewRequestTest, AClockSetBackWritesNothing) {
    ReviewFixture f;
    f.visit(at(10));
    const QByteArray before = f.readFile();
    f.visit(at(9));
    EXPECT_EQ(f.readFile(), before);
    f.visit(at(10, 18));
    EXPECT_EQ(f.usage().at("streak").as_int64(), 1);
}

TEST(ReviewRequestTest, UnknownKeysSurviveAndBadFilesAreLeftAlone) {
    ReviewFixture f;
    f.writeFile(R"({"lastDay":"2026-12-01T00:00:00.000","note":{"kept":[1,2]},"streak":4})");
    f.visit(at(1));
    // The last day was 1 December with a streak of 4, so the visit on the 2nd makes it 5. The
    // unknown note keeps its place, and the new key goes at the end.
    EXPECT_EQ(f.readFile(),
              QByteArray(R"({"lastDay":"2026-12-02T00:00:00.000","note":{"kept":[1,2]},"streak":5,"requested":true})"));

    // Each of these has the wrong shape: no object, a last day that is no string, a fractional
    // streak, or no JSON at all. The visit then changes nothing, so the contents are not lost.
    for (const QByteArray& bad : {QByteArray("[1]"), QByteArray("{\"lastDay\":3}"), QByteArray("{\"streak\":1.5}"),
                                 QByteArray("not json")}) {
        SCOPED_TRACE(bad.constData());
        ReviewFixture g;
        g.writeFile(bad);
        g.visit(at(1));
        EXPECT_EQ(g.readFile(), bad);
        // The next visit runs normally once the file is readable again.
        g.writeFile("{}");
        g.visit(at(1));
        EXPECT_EQ(g.usage().at("streak").as_int64(), 1);
    }
}

// 1e400 is beyond the range of a double and has no finite value to write back, so null takes its
// place.
TEST(ReviewRequestTest, KeptNumbersTooLargeForADoubleAreWrittenBackAsNull) {
    // Written as they read, they would make a file that is never read again.
    ReviewFixture f;
    f.writeFile(R"({"lastDay":"2026-12-01T00:00:00.000","note":{"kept":[1,1e400]},"streak":4})");
    f.visit(at(1));
    EXPECT_EQ(f.readFile(),
              QByteArray(R"({"lastDay":"2026-12-02T00:00:00.000","note":{"kept":[1,null]},"streak":5,"requested":true})"));
    // A further visit shows that the file written above can still be read: the streak goes from 5
    // to 6.
    f.visit(at(2));
    EXPECT_EQ(f.usage().at("streak").as_int64(), 6);
}

// A last day that is a string but no date does not block the visit. The old streak of 7 is dropped
// and counting starts again at one.
TEST(ReviewRequestTest, AnUnparsableLastDayCountsAsNone) {
    ReviewFixture f;
    f.writeFile(R"({"lastDay":"yesterday","streak":7})");
    f.visit(at(1));
    EXPECT_EQ(f.usage().at("streak").as_int64(), 1);
}

// The three visits are started without waiting in between. Run in another order, the visit of day
// 1 could come after day 2, look like a clock set back, and leave the streak at one.
TEST(ReviewRequestTest, VisitsRunOneAfterAnotherInCallOrder) {
    ReviewFixture f;
    QFuture<void> first = f.request.visit(at(1), [] { return true; });
    QFuture<void> second = f.request.visit(at(2), [] { return true; });
    QFuture<void> third = f.request.visit(at(2, 20), [] { return true; });
    // Only the last visit is waited for; the other two must then be finished as well.
    testing_support::waitFor(third);
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(f.usage().at("streak").as_int64(), 2);
    EXPECT_TRUE(f.usage().at("requested").as_bool());
}
