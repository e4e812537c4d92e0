// cvleaf codec: key derivation, and encoding and decoding of a 50 MB notebook body
// with and without a password.

#include "documents/CvLeafCodec.h"

#include <QBuffer>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// The PNG is written straight into the byte array behind the buffer. A plain white image
// compresses to very little, so the thumbnail hardly counts beside the body.
QByteArray thumbnail() {
    QImage image(240, 320, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// About 50 MB of body: pages of text boxes of 100,000 characters, plus strokes.
const boost::json::object& fiftyMegabyteNote() {
    // Built on the first call and then shared by the encode and decode runs, since the library may
    // call a benchmark function several times. The text alone is 50 pages * 10 boxes * 100,000
    // characters = 50 MB; the ink adds 50 * 100 * 60 = 300,000 points.
    static const boost::json::object note = [] {
        boost::json::array pages;
        const std::string text(100'000, 'x');
        for (int p = 0; p < 50; ++p) {
            boost::json::array texts;
            for (int t = 0; t < 10; ++t)
                texts.push_back(boost::json::object{{"text", text}, {"x", 10}, {"y", 10 * t},
                                                    {"width", 400}, {"height", 40}});
            boost::json::array ink;
            for (int s = 0; s < 100; ++s) {
                boost::json::array points;
                for (int i = 0; i < 60; ++i)
                    points.push_back(boost::json::array{100.25 + i, 200.5 + s});
                ink.push_back(boost::json::object{{"p", points}, {"w", 2.5}});
            }
            pages.push_back(boost::json::object{{"width", 800}, {"height", 1132}, {"ink", ink},
                                                {"texts", texts}});
        }
        return boost::json::object{{"schema", 1}, {"title", "bench"}, {"pages", pages}};
    }();
    return note;
}

void BM_CvLeafKeyDerivation(benchmark::State& state) {
    // Salt and password are fixed, so each iteration derives from the same input.
    const QByteArray salt(16, 's');
    for (auto _ : state)
        benchmark::DoNotOptimize(notes::CvLeafCodec::key(QStringLiteral("password"), salt));
}
BENCHMARK(BM_CvLeafKeyDerivation)->Unit(benchmark::kMillisecond);

void BM_CvLeafEncode50MB(benchmark::State& state) {
    // Argument 0 passes no password at all, which is not the same as an empty one; argument 1
    // passes one.
    const std::optional<QString> password =
        state.range(0) ? std::optional<QString>(QStringLiteral("password")) : std::nullopt;
    const QByteArray thumb = thumbnail();
    const boost::json::object& note = fiftyMegabyteNote();  // built before timing
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray file = notes::CvLeafCodec::encode(note, thumb, password, "icon");
        bytes = file.size();
        benchmark::DoNotOptimize(file.constData());
    }
    // The rate counts bytes of the encoded file, not of the JSON body, and takes the size from the
    // last iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel(password ? "with password" : "without password");
}
BENCHMARK(BM_CvLeafEncode50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CvLeafDecode50MB(benchmark::State& state) {
    const std::optional<QString> password =
        state.range(0) ? std::optional<QString>(QStringLiteral("password")) : std::nullopt;
    // Encoded once per call, outside the timed loop, with the same password that decode is given.
    const QByteArray file = notes::CvLeafCodec::encode(fiftyMegabyteNote(), thumbnail(), password, "icon");
    // The decoded result is a temporary that dies within the iteration, so the time includes
    // freeing it as well as building it.
    for (auto _ : state)
        benchmark::DoNotOptimize(notes::CvLeafCodec::decode(file, password));
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
    state.SetLabel(password ? "with password" : "without password");
}
BENCHMARK(BM_CvLeafDecode50MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
