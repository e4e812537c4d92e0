#include "StrokeReplay.h"

#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace ink_testing;

namespace {

std::string testName(const ::testing::TestParamInfo<QString>& info) {
    return QFileInfo(info.param).completeBaseName().replace(u'-', u'_').toStdString();
}

class RecordedStroke : public ::testing::TestWithParam<QString> {};

}  // namespace

// Each recording says which of its samples pass the filter, which the stored stroke
// keeps and whether the stroke ends as a closed loop.
TEST_P(RecordedStroke, ReplaysToTheExpectedStroke) {
    const Recording recording = loadRecording(GetParam());
    ASSERT_FALSE(recording.samples.empty());
    ASSERT_TRUE(recording.expectKept.has_value()) << "the recording states what it keeps";
    const Replayed result = replay(recording);

    if (recording.expectFiltered) {
        EXPECT_EQ(result.sources, *recording.expectFiltered);
    }
    EXPECT_EQ(result.keptSources(), *recording.expectKept);
    // The filter's outputs run parallel, and its points are the samples' own
    // positions, pulled back by no more than the lag.
    ASSERT_EQ(result.times.size(), result.filtered.size());
    ASSERT_EQ(result.contacts.size(), result.filtered.size());
    ASSERT_EQ(result.widths.size(), result.filtered.size());
    const double maxPull = recording.lag / recording.screenScale + 1e-9;
    for (qsizetype i = 0; i < result.filtered.size(); ++i) {
        const int source = result.sources[i];
        ASSERT_GE(source, 0);
        const QPointF raw = recording.samples[size_t(source)].position;
        EXPECT_LE(std::hypot(raw.x() - result.filtered[i].x(), raw.y() - result.filtered[i].y()), maxPull)
            << "point " << i;
        EXPECT_GE(result.widths[i], 0.2);
        EXPECT_LE(result.widths[i], 2.5);
    }

    if (recording.expectClosed.has_value()) {
        EXPECT_EQ(result.closure.has_value(), *recording.expectClosed);
        if (result.closure) {
            EXPECT_EQ(result.points.last(), result.points.first());
            EXPECT_EQ(result.points.size(), result.closure->end - result.closure->start + 1 + result.closure->count);
            EXPECT_EQ(result.pressures.size(), result.points.size());
        } else {
            EXPECT_EQ(result.points, result.filtered.first(result.stableLength));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordedStroke, ::testing::ValuesIn(recordingFiles()), testName);

TEST(StrokeReplay, EveryRecordingIsFound) { EXPECT_GE(recordingFiles().size(), 8); }

TEST(StrokeReplay, WidthsThatAreNotFiniteEnterAsOne) {
    // A recorded stroke whose device reported broken width pressures now and then.
    Recording recording;
    recording.lag = 0.15;
    const double widths[] = {1.2, NAN, 1.2, INFINITY, 1.2, -INFINITY, 9.0, 0.0};
    for (int i = 0; i < 8; ++i)
        recording.samples.push_back({QPointF(i * 2.0, 0), notes::PenTime(i * 100000), 0.5, widths[i]});
    recording.penUp = notes::PenTime(800000);
    const Replayed result = replay(recording);
    ASSERT_EQ(result.widths.size(), 8);
    // 100 ms apart, every sample takes over its width entirely.
    const double expected[] = {1.2, 1.0, 1.2, 1.0, 1.2, 1.0, 2.5, 0.2};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(result.widths[i], expected[i], 1e-4) << i;
}

TEST(StrokeReplay, IndexRangesReadCompactly) {
    EXPECT_EQ(indexRanges(QStringLiteral("0-3 5 7-8")), (QList<int>{0, 1, 2, 3, 5, 7, 8}));
}
