// A cvleaf file whose body is one recording of as many transcript segments as a file may
// hold (about 6 MB) and half that: decoding it, and the whole path of an import and an
// export (read, notebook, write, read again), with the peak resident memory against the
// body's size. A body of a million segments (29 MB) is refused; its refusal is measured
// too.

#include "documents/CvLeafCodec.h"
#include "model/FormatError.h"
#include "model/Notebook.h"
#include "PeakMemory.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

QByteArray thumbnail() {
    QImage image(24, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A body of one page and one recording with `segments` short transcript segments.
std::string transcriptBody(int64_t segments) {
    QByteArray wave("RIFF");
    wave += QByteArray(4, '\0') + "WAVE" + QByteArray(32, '\0');
    std::string body = R"({"schema":1,"id":"1700000000000001","title":"t","color":4280391411,"updated":"2024-05-06T07:08:09.123456","pages":[{"id":"p1","width":800,)"
                       R"("height":1132,"ink":[],"texts":[]}],"recordings":[{"id":"r1",)"
                       R"("created":"2024-05-06T07:08:09.123456","seconds":100000,"text":"","audio":")" +
                       wave.toBase64().toStdString() + R"(","segments":[)";
    body.reserve(std::size_t(segments) * 30 + body.size() + 8);
    for (int64_t i = 0; i < segments; ++i) {
        if (i > 0)
            body += ',';
        const int64_t ms = i % 10;
        body += R"({"ms":)" + std::to_string(ms) + R"(,"endMs":)" + std::to_string(ms + 1) + R"(,"text":"a"})";
    }
    body += "]}]}";
    return body;
}

QByteArray transcriptFile(int64_t segments, qsizetype& bodyBytes) {
    const std::string body = transcriptBody(segments);
    bodyBytes = qsizetype(body.size());
    boost::json::monotonic_resource arena;
    const boost::json::value note = boost::json::parse(body, &arena);
    return notes::CvLeafCodec::encode(note.as_object(), thumbnail(), std::nullopt, "icon");
}

void BM_CvLeafDecodeTranscript(benchmark::State& state) {
    qsizetype bodyBytes = 0;
    const QByteArray file = transcriptFile(state.range(0), bodyBytes);
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        {
            const boost::json::object note = notes::CvLeafCodec::decode(file, std::nullopt);
            benchmark::DoNotOptimize(note.size());
        }
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["body_MB"] = double(bodyBytes) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_body"] = peak / double(bodyBytes);
}

}  // namespace

// Read, make the notebook, write it, read it again: what an import and an export of the
// imported notebook hold at once.
void BM_CvLeafTranscriptRoundTrip(benchmark::State& state) {
    qsizetype bodyBytes = 0;
    const QByteArray file = transcriptFile(state.range(0), bodyBytes);
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        const char* step = "read";
        try {
            const std::shared_ptr<notes::Notebook> first =
                notes::Notebook::fromJson(notes::CvLeafCodec::decode(file, std::nullopt));
            step = "write";
            const QByteArray written = notes::CvLeafCodec::encode(first->toJson(), thumbnail(), std::nullopt, "icon");
            step = "read again";
            const std::shared_ptr<notes::Notebook> second =
                notes::Notebook::fromJson(notes::CvLeafCodec::decode(written, std::nullopt));
            benchmark::DoNotOptimize(second->recordings.size());
        } catch (const notes::FormatError& error) {
            state.SkipWithError((std::string(step) + " refused: " + error.message().toStdString()).c_str());
            break;
        }
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["body_MB"] = double(bodyBytes) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_body"] = peak / double(bodyBytes);
}

// The body of a million segments, read as the decoder reads a body, up to its refusal.
void BM_CvLeafTranscriptRefused(benchmark::State& state) {
    const std::string body = transcriptBody(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        bench_support::PeakMemory memory;
        bool refused = false;
        try {
            const boost::json::value value = notes::CvLeafCodec::boundedJson(
                QByteArrayView(body.data(), qsizetype(body.size())),
                boost::json::make_shared_resource<boost::json::monotonic_resource>(body.size() * 6 + 4096));
            notes::CvLeafCodec::validate(value.as_object());
        } catch (const notes::FormatError&) {
            refused = true;
        }
        if (!refused)
            state.SkipWithError("the body was not refused");
        peak = std::max(peak, memory.peakBytes());
    }
    state.counters["body_MB"] = double(body.size()) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_body"] = peak / double(body.size());
}

constexpr int64_t kMostSegments = int64_t(notes::CvLeafCodec::kMaxRecordingTimes);

BENCHMARK(BM_CvLeafDecodeTranscript)->Arg(kMostSegments / 2)->Arg(kMostSegments)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CvLeafTranscriptRoundTrip)->Arg(kMostSegments)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CvLeafTranscriptRefused)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);
