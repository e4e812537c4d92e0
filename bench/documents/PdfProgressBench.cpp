// The progress card's cost on a PDF export: the same 20 A4 pages of 400 strokes at 300 dpi,
// once through notebooksPdf alone and once through createPdfWithProgress over a shown page
// (the card pushed, counting every page, closed before the bytes arrive). The two runs
// alternate in every iteration so a change of load on the machine touches both alike.
// Counters: plain_ms and card_ms per export, ratio = card / plain (goal: at most 1.05).

#include "BenchAwait.h"
#include "InkOnlyNotebook.h"
#include "documents/PdfExport.h"
#include "shell/PdfExportProgress.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace notes;

qint64 timedNs(const std::function<QFuture<QByteArray>()>& start) {
    QElapsedTimer clock;
    clock.start();
    QFuture<QByteArray> exporting = start();
    bench_support::await(exporting);
    benchmark::DoNotOptimize(exporting.result().size());
    return clock.nsecsElapsed();
}

void BM_PdfExportUnderProgressCard(benchmark::State& state) {
    const NotebookPtr notebook = notes_bench::inkOnlyNotebook(20);
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto navigator = new series::SeriesNavigator(window.get());
    navigator->setGeometry(window->rect());
    QPointer<QWidget> content;
    auto page = new series::SeriesPageRoute([&content](series::SeriesRoute&) { return content = new QWidget; });
    page->settings().transitionMs = 0;
    navigator->push(page);
    window->show();
    QCoreApplication::processEvents();

    qint64 plainNs = 0;
    qint64 cardNs = 0;
    for (auto _ : state) {
        plainNs += timedNs([&] { return notebooksPdf({notebook}, std::make_shared<PdfExportControl>()); });
        cardNs += timedNs([&] { return createPdfWithProgress(content, {notebook}); });
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = double(plainNs) / n / 1e6;
    state.counters["card_ms"] = double(cardNs) / n / 1e6;
    state.counters["ratio"] = double(cardNs) / double(std::max<qint64>(1, plainNs));
}
BENCHMARK(BM_PdfExportUnderProgressCard)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
