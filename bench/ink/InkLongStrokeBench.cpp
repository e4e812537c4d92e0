// Painting a page holding one stroke of up to 2,000,000 points (a notebook of about
// 30 MB) in the look of each pen: time, and the peak memory beyond the page's raster.
// Two shapes: a scribble that stays on the page, crossing itself everywhere (the worst
// case: every piece is painted), and the benchmark generator's turning walk, which
// leaves the page.

#include "ink/InkPainter.h"
#include "ink/StrokeRenderCache.h"
#include "model/NotebookGenerator.h"
#include "PeakMemory.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace notes;

constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

struct Pen {
    const char* style;
    bool pressures;
    bool smooth;
    bool marker;
};

const Pen kPens[] = {
    {"pen", true, true, false},       {"ballpoint", false, false, false}, {"ballpoint", true, true, false},
    {"fountain", true, true, false},  {"pencil", true, true, false},      {"brush", true, true, false},
    {"marker", false, false, true},   {"fineliner", true, true, false},
};

// A scribble turning back and forth over the page (or the generator's walk), with a pen
// pressure that waves.
std::shared_ptr<NotePage> longStrokePage(int points, const Pen& pen, bool walk = false) {
    QList<QPointF> samples;
    QList<double> pressures;
    samples.reserve(points);
    if (walk) {
        notes_bench::Random random(7);
        samples = notes_bench::generateStroke(random, points, 1, kPageWidth, kPageHeight)->points.items();
    }
    for (int i = 0; i < points; ++i) {
        const double t = double(i);
        if (!walk)
            samples.append(QPointF(400 + 360 * std::sin(t * 0.0005) + 6 * std::sin(t * 0.37),
                                   566 + 520 * std::sin(t * 0.00031) + 6 * std::cos(t * 0.41)));
        if (pen.pressures)
            pressures.append(std::round((0.55 + 0.4 * std::sin(t * 0.013)) * 1000) / 1000);
    }
    auto ink = std::make_shared<Ink>(samples, pen.marker ? 0x80FFE000 : 0xFF243C37, pen.marker ? 14.0 : 2.5,
                                     InkOptions{.penStyle = QString::fromLatin1(pen.style),
                                                .smooth = pen.smooth,
                                                .pressures = pressures,
                                                .marker = pen.marker});
    return std::make_shared<NotePage>(NotePageOptions{.ink = {ink}});
}

void BM_InkPainterLongStroke(benchmark::State& state) {
    const Pen& pen = kPens[state.range(1)];
    const bool walk = state.range(2) != 0;
    const std::shared_ptr<NotePage> page = longStrokePage(int(state.range(0)), pen, walk);
    QImage image(int(kPageWidth), int(kPageHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    double peak = 0;
    for (auto _ : state) {
        StrokeRenderCache::instance().clear();
        bench_support::PeakMemory memory;
        {
            QPainter canvas(&image);
            InkPainter painter(page, {});
            painter.paint(canvas, QSizeF(image.size()));
        }
        peak = std::max(peak, memory.peakBytes());
    }
    StrokeRenderCache::instance().clear();
    state.counters["peak_MB"] = peak / 1e6;
    state.SetLabel(std::string(pen.style) + (pen.pressures ? " with pressures" : "") + (pen.smooth ? ", smoothed" : "") +
                   (walk ? ", walk" : ", scribble"));
}

}  // namespace

BENCHMARK(BM_InkPainterLongStroke)
    ->ArgsProduct({{20'000, 200'000, 2'000'000}, {0, 1, 2, 3, 4, 5, 6, 7}, {0}})
    ->ArgsProduct({{2'000'000}, {0, 1, 2, 3, 4, 5, 6, 7}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
