// Decoding cvleaf bodies made of very many small records: the memory held at once stays
// within ten times the body's size, and every record comes back; a body of more timed
// records than a notebook may hold is refused.

#include "DocumentTestSupport.h"

#include "documents/CvLeafCodec.h"
#include "support/HeapPeak.h"

#include <array>
#include <vector>

namespace {

// A body of one page and one recording with `segments` short transcript segments.
std::string transcriptBody(int segments) {
    QByteArray wave("RIFF");
    wave += QByteArray(4, '\0') + "WAVE" + QByteArray(32, '\0');
    std::string body = R"({"schema":1,"id":"1700000000000001","title":"t","pages":[{"id":"p1","width":800,)"
                       R"("height":1132,"ink":[],"texts":[]}],"recordings":[{"id":"r1",)"
                       R"("created":"2024-05-06T07:08:09.123456","seconds":100000,"text":"","audio":")" +
                       wave.toBase64().toStdString() + R"(","segments":[)";
    for (int i = 0; i < segments; ++i) {
        if (i > 0)
            body += ',';
        body += R"({"ms":)" + std::to_string(i) + R"(,"endMs":)" + std::to_string(i + 1) + R"(,"text":"a"})";
    }
    body += "]}]}";
    return body;
}

}  // namespace

TEST(CvLeafLargeBody, ManyTranscriptSegmentsDecodeWithinTenTimesTheBody) {
    if (!testing_support::HeapPeak::available())
        GTEST_SKIP() << "the heap is counted only in the sanitized build";
    constexpr int kSegments = 200'000;
    const std::string body = transcriptBody(kSegments);
    const QByteArray file = [&] {
        boost::json::monotonic_resource arena;
        const boost::json::value note = boost::json::parse(body, &arena);
        return notes::CvLeafCodec::encode(note.as_object(), doctest::pngThumbnail(), std::nullopt, "icon");
    }();

    std::size_t peak = 0;
    long long allocations = 0;
    {
        testing_support::HeapPeak heap;
        const boost::json::object note = notes::CvLeafCodec::decode(file, std::nullopt);
        peak = heap.peakBytes();
        allocations = heap.allocations();
        const boost::json::array& segments =
            note.at("recordings").as_array()[0].as_object().at("segments").as_array();
        ASSERT_EQ(segments.size(), std::size_t(kSegments));
        EXPECT_EQ(segments.back().as_object().at("endMs").as_int64(), kSegments);
        EXPECT_EQ(segments.back().as_object().at("text").as_string(), "a");
    }
    EXPECT_LE(peak, 10 * body.size()) << "body " << body.size() << " bytes";
    EXPECT_GT(peak, body.size() / 2);  // the map itself is counted
    // Not a heap block per record or key: each costs the allocator's own overhead too,
    // which the bytes asked for do not show.
    EXPECT_LT(allocations, kSegments / 100);
}

TEST(CvLeafLargeBody, MoreTimedRecordsThanANotebookMayHoldAreRefused) {
    // Page visits, bookmarks and segments of every recording count together.
    constexpr int kLimit = int(notes::CvLeafCodec::kMaxRecordingTimes);
    const auto withTimes = [](std::vector<std::array<int, 3>> recordings) {
        boost::json::object note = boost::json::parse(transcriptBody(0)).as_object();
        boost::json::array& list = note["recordings"].as_array();
        const boost::json::object first = list[0].as_object();
        list.clear();
        for (const auto& [visits, marks, segments] : recordings) {
            boost::json::object recording = first;
            boost::json::array& pages = recording["pages"].emplace_array();
            for (int i = 0; i < visits; ++i)
                pages.push_back(boost::json::object{{"ms", 0}, {"pageId", "p1"}});
            boost::json::array& bookmarks = recording["bookmarks"].emplace_array();
            for (int i = 0; i < marks; ++i)
                bookmarks.push_back(boost::json::object{{"ms", 0}, {"label", "b"}});
            boost::json::array& spans = recording["segments"].as_array();
            for (int i = 0; i < segments; ++i)
                spans.push_back(boost::json::object{{"ms", 0}, {"endMs", 1}, {"text", "a"}});
            list.push_back(std::move(recording));
        }
        return doctest::formatErrorOf([&] { notes::CvLeafCodec::validate(note); });
    };
    const QString refused = QStringLiteral("録音の時刻データが不正です。");
    EXPECT_EQ(withTimes({{0, 0, kLimit}}), "<no error>");
    EXPECT_EQ(withTimes({{1, 1, kLimit - 2}}), "<no error>");
    EXPECT_EQ(withTimes({{0, 0, kLimit + 1}}), refused);
    EXPECT_EQ(withTimes({{1, 0, kLimit}}), refused);
    EXPECT_EQ(withTimes({{0, 1, kLimit / 2}, {0, 0, kLimit / 2}}), refused);
}
