/*
 * Builds each input in memory before the timed loop, then parses, draws or lays it out afresh on
 * every pass. The parse benchmark runs at two reply lengths, and the longer run also times both
 * lengths by hand to compare them. The page benchmark draws one more page after its loop to count
 * strokes and texts, so the counting stays out of the measured time.
 */
#include "aids/MathDrawing.h"
#include "design/math/MathExpressionLayout.h"
#include "model/FormatError.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

// Reading a figure from a reply of brace groups that hold no scene, at 15,000 and
// 150,000 characters (the counter "ratio" of the long one is its time over the short
// one's: linear reading keeps it near 10), drawing a figure of 96 items at the limits
// of a page, and laying a formula of 2000 characters out.

namespace {

using namespace notes;

// Adds the 37-character group while another copy still fits, so the reply never exceeds the length
// and never ends inside a group: 15,000 gives 405 copies (14,985 characters), 150,000 gives 4054
// (149,998). A length below 37 gives an empty reply.
QString braceReply(int length) {
    const QString group = QStringLiteral(R"js(前置き {"note":"{x}","n":[1,2,{"k":3}]} )js");
    QString reply;
    while (reply.size() + group.size() <= length)
        reply += group;
    return reply;
}

double parseSeconds(const QString& reply, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // FormatError is an expected outcome for these replies, so it is swallowed and its cost
        // stays in the round's time.
        try {
            MathDrawing::parse(reply);
        } catch (const FormatError&) {
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MathDrawingParseBraceGroups(benchmark::State& state) {
    const QString reply = braceReply(int(state.range(0)));
    for (auto _ : state) {
        try {
            MathDrawing::parse(reply);
        } catch (const FormatError& error) {
            benchmark::DoNotOptimize(error.message());
        }
    }
    // Runs after the measured loop, so these ten extra parses don't enter the reported time. The
    // floor of 1e-9 seconds keeps the division off zero.
    if (state.range(0) == 150'000) {
        const QString shorter = braceReply(15'000);
        state.counters["ratio"] = parseSeconds(reply, 5) / std::max(1e-9, parseSeconds(shorter, 5));
    }
}
BENCHMARK(BM_MathDrawingParseBraceGroups)->Arg(15'000)->Arg(150'000)->Unit(benchmark::kMillisecond);

// 30 paths of 512 points, a graph with ticks, 65 named points: 96 items, about 16,000
// line points, 130 strokes and 100 texts.
MathDrawing fullFigure() {
    boost::json::array items;
    // The parts stack down the page without meeting: the paths end at y 356 (60 + 29 * 10 + 6),
    // the graph's box spans 420 to 900, and the last point lies at (670, 978).
    for (int p = 0; p < 30; ++p) {
        boost::json::array points;
        for (int i = 0; i < 512; ++i)
            points.push_back(boost::json::array{60 + i * 1.3, 60 + p * 10 + (i % 7)});
        items.push_back(boost::json::object{{"type", "path"}, {"points", std::move(points)}, {"dashed", p % 2 == 0}});
    }
    items.push_back(boost::json::object{{"type", "graph"},
                                        {"box", boost::json::array{100, 420, 700, 900}},
                                        {"range", boost::json::array{0, 16, 0, 16}},
                                        {"coefficients", boost::json::array{1, 0.5, -0.02}},
                                        {"equation", "y=1+0.5x-0.02x^2"}});
    for (int i = 0; i < 65; ++i)
        items.push_back(boost::json::object{{"type", "point"},
                                            {"at", boost::json::array{70 + (i % 13) * 50, 930 + (i / 13) * 12}},
                                            {"label", "P" + std::to_string(i)}});
    QList<JsonMap> list;
    for (const boost::json::value& item : items)
        list.append(JsonMap(item.as_object()));
    return MathDrawing(QStringLiteral("限界の図"), list);
}

void BM_MathDrawingPage96Items(benchmark::State& state) {
    const MathDrawing figure = fullFigure();
    const MathPageStyle style{.pageWidth = 800, .pageHeight = 1132};
    for (auto _ : state) {
        NotePagePtr page = figure.page(style);
        benchmark::DoNotOptimize(page);
    }
    const NotePagePtr page = figure.page(style);
    state.counters["strokes"] = double(page->ink.size());
    state.counters["texts"] = double(page->texts.size());
}
BENCHMARK(BM_MathDrawingPage96Items)->Unit(benchmark::kMillisecond);

void BM_MathExpressionLayout2000(benchmark::State& state) {
    // The size is tested before each 17-character piece is added, so the formula ends at 118
    // pieces, 2006 characters.
    QString formula;
    while (formula.size() < 2000)
        formula += QStringLiteral("x_1^2+\\frac{a}{b}");
    for (auto _ : state) {
        MathExpressionLayout layout(formula, Qt::black);
        benchmark::DoNotOptimize(layout.size());
    }
}
BENCHMARK(BM_MathExpressionLayout2000)->Unit(benchmark::kMillisecond);

}  // namespace
