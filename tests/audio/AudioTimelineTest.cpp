/*
 * Pins down how a recording's JSON record is turned into a timeline: which page was open at a
 * moment, how recognised segments join into readable spans, and how a length is written. Inputs
 * are JSON literals parsed into a JsonMap, and the span cases pass through one helper that wraps a
 * bare segment array. Thresholds are tested from both sides, so moving a limit by one unit fails a
 * case.
 */
#include "audio/AudioTimeline.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace notes;

namespace {

// parse throws on malformed text, so a typo in a literal fails its test instead of passing as an
// empty record.
JsonMap record(const char* json) { return JsonMap(boost::json::parse(json).as_object()); }

TEST(AudioTimeline, PageAtFindsTheLastVisitAtOrBeforeTheMoment) {
    const JsonMap visits = record(
        R"({"pages":[{"ms":0,"pageId":"A"},{"ms":5000,"pageId":"B"},{"ms":12000,"pageId":"A"}]})");
    const struct {
        qint64 ms;
        std::optional<QString> page;
    } cases[] = {{4999, u"A"_qs}, {5000, u"B"_qs}, {11999, u"B"_qs}, {60000, u"A"_qs}, {-1, std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(audioPageAt(visits, c.ms), c.page) << c.ms;
    EXPECT_EQ(audioPageAt(record(R"({"id":"x"})"), 1000), std::nullopt);
    // Malformed visits are skipped; a fractional time counts as its whole part.
    const JsonMap odd = record(
        R"({"pages":[7,{"ms":"9","pageId":"X"},{"ms":0.9,"pageId":"A"},{"ms":100,"pageId":3},{"ms":200.7,"pageId":"B"}]})");
    // 0.9 counts as 0, so A already holds at 0. The visit at 100 has a numeric pageId and is
    // skipped, which leaves A at 150, and 200.7 takes effect at 200.
    EXPECT_EQ(audioPageAt(odd, 0), u"A"_qs);
    EXPECT_EQ(audioPageAt(odd, 150), u"A"_qs);
    EXPECT_EQ(audioPageAt(odd, 200), u"B"_qs);
}

QList<AudioSpan> spans(const char* segments) {
    return audioSegments(record((std::string(R"({"segments":)") + segments + "}").c_str()));
}

TEST(AudioTimeline, SegmentsMergeIntoReadableSpans) {
    // The 300 ms pause merges, but 。 closes the span although the next pause is just 200 ms.
    // Japanese pieces join without a space; the Latin words below get one, except before 、.
    EXPECT_EQ(spans(R"([{"ms":0,"endMs":1200,"text":"今日は"},{"ms":1500,"endMs":2800,"text":"晴れです。"},
                        {"ms":3000,"endMs":3500,"text":"明日"}])"),
              (QList<AudioSpan>{{0, 2800, u"今日は晴れです。"_qs}, {3000, 3500, u"明日"_qs}}));
    EXPECT_EQ(spans(R"([{"ms":0,"endMs":500,"text":"hello"},{"ms":600,"endMs":900,"text":"world"}])"),
              (QList<AudioSpan>{{0, 900, u"hello world"_qs}}));
    EXPECT_EQ(spans(R"([{"ms":0,"endMs":500,"text":"hello"},{"ms":600,"endMs":900,"text":"、world"}])"),
              (QList<AudioSpan>{{0, 900, u"hello、world"_qs}}));
    EXPECT_EQ(spans(R"([{"ms":0,"endMs":500,"text":"ok?"},{"ms":600,"endMs":900,"text":"yes"}])").size(), 2);
}

TEST(AudioTimeline, PausesLengthsAndLongTextsOpenNewSpans) {
    // The first pair brackets the pause: 899 ms merges, 900 ms splits. The second brackets the
    // merged length: 0 to 8000 merges, 0 to 8001 splits.
    const struct {
        const char* segments;
        int count;
    } cases[] = {
        {R"([{"ms":0,"endMs":1000,"text":"a"},{"ms":1899,"endMs":2000,"text":"b"}])", 1},
        {R"([{"ms":0,"endMs":1000,"text":"a"},{"ms":1900,"endMs":2000,"text":"b"}])", 2},
        {R"([{"ms":0,"endMs":7000,"text":"a"},{"ms":7100,"endMs":8000,"text":"b"}])", 1},
        {R"([{"ms":0,"endMs":7000,"text":"a"},{"ms":7100,"endMs":8001,"text":"b"}])", 2},
        {R"([{"ms":0,"endMs":1000,"text":"a"},{"ms":500,"endMs":1200,"text":"b"}])", 1},  // overlap merges
    };
    for (const auto& c : cases)
        EXPECT_EQ(spans(c.segments).size(), c.count) << c.segments;

    // The mark 、 joins without a space, so 69 characters become exactly 70 and still merge, while
    // 70 would become 71 and open a second span.
    const std::string sixtyNine(69, 'x');
    const std::string seventy(70, 'x');
    EXPECT_EQ(spans((R"([{"ms":0,"endMs":10,"text":")" + sixtyNine + R"("},{"ms":20,"endMs":30,"text":"、"}])").c_str()).size(), 1);
    EXPECT_EQ(spans((R"([{"ms":0,"endMs":10,"text":")" + seventy + R"("},{"ms":20,"endMs":30,"text":"、"}])").c_str()).size(), 2);
}

TEST(AudioTimeline, TheRecordIsNotChangedAndMalformedSegmentsAreSkipped) {
    // Unlike a page visit, a segment with a fractional ms is skipped, not truncated: y is missing
    // from the result.
    const JsonMap original = record(
        R"({"segments":[{"ms":0,"endMs":500,"text":"a"},5,{"ms":"1","endMs":2,"text":"x"},{"ms":1.5,"endMs":2,"text":"y"},
                        {"ms":600,"endMs":700},{"ms":600,"endMs":900,"text":"b"}]})");
    const QByteArray before = original.encoded();
    EXPECT_EQ(audioSegments(original), (QList<AudioSpan>{{0, 900, u"a b"_qs}}));
    EXPECT_EQ(original.encoded(), before);
    EXPECT_TRUE(audioSegments(record(R"({"segments":"none"})")).isEmpty());
}

TEST(AudioTimeline, DurationIsMinutesAndTwoDigitSeconds) {
    EXPECT_EQ(audioDuration(75), u"1:15"_qs);
    EXPECT_EQ(audioDuration(5), u"0:05"_qs);
    EXPECT_EQ(audioDuration(3600), u"60:00"_qs);
    EXPECT_EQ(audioDuration(0), u"0:00"_qs);
}

}  // namespace
