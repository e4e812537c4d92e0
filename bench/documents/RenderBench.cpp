// Rendering an A4 page of 2,000 strokes to PNG: as a 720-pixel preview, and at the PDF
// export's pixel ratio of 3.125 (2500 x 3538). One iteration is one whole render, from
// the call to the PNG bytes, with its waits for the encoder.

#include "documents/RenderNotePage.h"
#include "tests/support/SampleInkPage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

namespace {

using namespace notes;

const std::shared_ptr<NotePage>& a4Page() {
    static const std::shared_ptr<NotePage> page = testing_support::sampleInkPage(
        {.count = 2000,
         .wrapHeight = 1132 - 40,
         .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint"), QStringLiteral("pen"), QStringLiteral("fineliner")},
         .pressures = testing_support::SampleInkPageOptions::Pressures::OddStrokes});
    return page;
}

QByteArray renderNow(const RenderNotePageOptions& options) {
    QFuture<QByteArray> rendering = renderNotePage(a4Page(), options);
    while (!rendering.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return rendering.result();
}

void run(benchmark::State& state, const RenderNotePageOptions& options) {
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray png = renderNow(options);
        bytes = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["png_kB"] = double(bytes) / 1024;
}

void BM_RenderNotePage_Preview720(benchmark::State& state) {
    run(state, {.maxDimension = 720, .pixelRatio = 720 / 1132.0});
}
BENCHMARK(BM_RenderNotePage_Preview720)->Unit(benchmark::kMillisecond);

void BM_RenderNotePage_PdfExportRatio3_125(benchmark::State& state) {
    run(state, {.imageMaxDimension = 8192, .maxDimension = 8192, .pixelRatio = 3.125});
}
BENCHMARK(BM_RenderNotePage_PdfExportRatio3_125)->Unit(benchmark::kMillisecond);

}  // namespace
