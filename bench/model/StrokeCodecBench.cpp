// Decoding and encoding of strokes in their stored JSON form, in bytes of JSON per second.

#include "model/Ink.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// 1,000 strokes of 60 points with a pressure each, shaped like handwriting.
QList<notes::InkPtr> makeStrokes() {
    QList<notes::InkPtr> strokes;
    for (int s = 0; s < 1000; ++s) {
        QList<QPointF> points;
        QList<double> pressures;
        // Strokes start on a grid of 20 columns and 50 rows: s = 47 is column 7, row 2, so x0 =
        // 296.9 and y0 = 102.6.
        const double x0 = 40 + (s % 20) * 36.7;
        const double y0 = 60 + (s / 20) * 21.3;
        for (int i = 0; i < 60; ++i) {
            // Dividing by 59.0 makes t run from 0 to exactly 1 over the 60 points.
            const double t = i / 59.0;
            points.append(QPointF(x0 + 30 * t + 4 * std::sin(t * 9.1 + s), y0 + 9 * std::cos(t * 7.3 + s * 0.7)));
            pressures.append(0.6 + 0.35 * std::sin(t * 3.14159));
        }
        strokes.append(std::make_shared<notes::Ink>(points, 0xFF243C37, 2.4,
                                                    notes::InkOptions{.z = s + 1, .penStyle = "pen", .smooth = true,
                                                                      .pressures = pressures}));
    }
    return strokes;
}

// As the page writer does it: the JSON tree is built in one arena, then written.
QByteArray encode(const QList<notes::InkPtr>& strokes) {
    const boost::json::storage_ptr storage = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    boost::json::array array(storage);
    // A monotonic arena gives nothing back until it is destroyed, so growing the array step by
    // step would leave each outgrown buffer behind.
    array.reserve(std::size_t(strokes.size()));
    for (const notes::InkPtr& stroke : strokes)
        array.emplace_back(stroke->toJson(storage));
    return notes::jsonfield::writeText(array);
}

void BM_StrokeDecode(benchmark::State& state) {
    // Encoded once, outside the timed loop. The loop covers parsing, building the strokes and also
    // freeing both, as they are declared inside it.
    const QByteArray text = encode(makeStrokes());
    for (auto _ : state) {
        const boost::json::value value = notes::jsonfield::parseText(text);
        QList<notes::InkPtr> strokes;
        strokes.reserve(qsizetype(value.as_array().size()));
        for (const boost::json::value& element : value.as_array())
            strokes.append(notes::Ink::fromJson(element.as_object()));
        benchmark::DoNotOptimize(strokes.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StrokeDecode)->Unit(benchmark::kMillisecond);

void BM_StrokeEncode(benchmark::State& state) {
    const QList<notes::InkPtr> strokes = makeStrokes();
    // The strokes do not change, so the size from the last iteration holds for each one and can be
    // multiplied by the iteration count.
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The time includes building the JSON tree and freeing its arena, as well as writing the
        // text.
        const QByteArray text = encode(strokes);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_StrokeEncode)->Unit(benchmark::kMillisecond);

}  // namespace
