// An eyedropper move over a 2560 x 1600 capture against one over a 640 x 400 capture:
// a move reads one pixel of the byte copy and renders nothing, so the large capture
// should cost at most 1.2 times the small one.

#include "editor/ColorSampler.h"
#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void BM_EyedropperMove(benchmark::State& state) {
    const QSize size(int(state.range(0)), int(state.range(0)) * 10 / 16);
    QWidget canvas;
    canvas.resize(size);
    QImage capture(size, QImage::Format_ARGB32_Premultiplied);
    capture.fill(QColor(0x24, 0x3C, 0x37));
    notes::ColorSampler::Port port;
    port.boundary = [&] { return &canvas; };
    port.editor = [&] { return &canvas; };
    port.shown = [] { return true; };
    notes::ColorSampler sampler(port);
    auto answer = sampler.sampleImageForTesting(capture);
    const QPointF origin = canvas.mapToGlobal(QPointF(0, 0));
    int i = 0;
    for (auto _ : state) {
        const QPointF point = origin + QPointF((i * 37) % size.width(), (i * 23) % size.height());
        sampler.pickPagePixel(point);
        benchmark::DoNotOptimize(sampler.sampledColor());
        ++i;
    }
    sampler.finishColorSample(std::nullopt);
}
BENCHMARK(BM_EyedropperMove)->Arg(640)->Arg(2560)->Unit(benchmark::kNanosecond);

}  // namespace
