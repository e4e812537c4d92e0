// PDF pages on screen: scrolling through a 300-page PDF notebook the way the editor
// does (a warm-up of previews around the current page, one sharp render per visible
// page through the shared raster cache), with the pixels the two caches hold and the
// peak resident memory; and a cache hit against a render of the same page.
//
// Run the scroll alone for its memory counter (--benchmark_filter=PdfNotebookScroll).

#include "BenchAwait.h"
#include "PeakMemory.h"

#include "documents/PdfPageImage.h"
#include "documents/PdfPageSurfaceModel.h"
#include "documents/PdfPageWarmup.h"
#include "documents/PdfRasterCache.h"
#include "tests/documents/PdfCraft.h"

#include "engine/Futures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

namespace {

using namespace notes;

PdfDocumentPtr notebookPdf(int pages) {
    QList<doctest::CraftedPdfPage> list;
    for (int i = 0; i < pages; ++i)
        list.append(doctest::CraftedPdfPage{QSizeF(595, 842), 0.1 + (i % 7) * 0.1, 0.3, 0.8 - (i % 5) * 0.1});
    QFuture<PdfDocumentPtr> opening = openPdfDocument(doctest::craftPdf(list));
    bench_support::await(opening);
    return opening.result();
}

// Lets the event loop run until the condition holds.
template <typename F>
void runUntil(F condition) {
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(50);
    }
}

// A phone-sized page view (400 x 566 at pixel ratio 1.5, 300 dpi): two pages visible
// at a time, each with its surface; the view moves one page on at a time and waits for
// the sharp render of the page it reaches.
void BM_PdfNotebookScroll(benchmark::State& state) {
    constexpr int kPages = 300;
    for (auto _ : state) {
        state.PauseTiming();
        PdfDocumentPtr document = notebookPdf(kPages);
        PdfRasterCache sharp;
        PdfRasterCache previews(PdfPageWarmup::kPreviewMaxBytes, PdfPageWarmup::kPreviewMaxEntries);
        PdfPreviewChanges changes;
        bench_support::PeakMemory memory;
        state.ResumeTiming();

        PdfPageWarmup warmup(document, PdfPageWarmupServices{&previews, nullptr, &changes, {}});
        std::deque<std::unique_ptr<PdfPageSurfaceModel>> visible;
        qint64 peakCached = 0;
        for (int page = 1; page <= kPages; ++page) {
            warmup.prioritize(page);
            for (int shown = page; shown <= std::min(kPages, page + 1); ++shown) {
                if (!visible.empty() && visible.back()->inputs().pageNumber >= shown)
                    continue;
                visible.push_back(std::make_unique<PdfPageSurfaceModel>(
                    PdfPageSurfaceInputs{document, shown, nullptr, std::nullopt, 1.0},
                    PdfPageSurfaceServices{&sharp, &previews, &changes, nullptr, {}}));
                visible.back()->build(QSizeF(400, 566), 1.5, 300);
            }
            while (visible.size() > 2)
                visible.pop_front();
            PdfPageSurfaceModel& current = *visible.front();
            runUntil([&] { return !current.image().isNull() && current.image().width() >= 600; });
            current.frameDrawn();
            peakCached = std::max(peakCached, sharp.bytesHeld() + previews.bytesHeld());
        }
        visible.clear();
        runUntil([&] { return warmup.done().isFinished(); });

        state.PauseTiming();
        state.counters["cached_MB"] = double(peakCached) / (1024.0 * 1024.0);
        state.counters["cache_budget_MB"] = double(sharp.maxBytes() + previews.maxBytes()) / (1024.0 * 1024.0);
        state.counters["previews"] = double(previews.entryCount());
        state.counters["peak_MB"] = memory.peakBytes() / (1024.0 * 1024.0);
        document->dispose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PdfNotebookScroll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sharp render of one A4 page for a phone screen (600 x 849 pixels), without cache.
void BM_PdfPageRender(benchmark::State& state) {
    PdfDocumentPtr document = notebookPdf(1);
    for (auto _ : state) {
        QFuture<ImageHandle> rendering = renderPdfPageImage(document, 1, QSize(600, 849));
        bench_support::await(rendering);
        benchmark::DoNotOptimize(rendering.result());
    }
    document->dispose();
}
BENCHMARK(BM_PdfPageRender)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same page asked of the cache that holds it: a clone of the entry.
void BM_PdfRasterCacheHit(benchmark::State& state) {
    PdfDocumentPtr document = notebookPdf(1);
    PdfRasterCache cache;
    QFuture<ImageHandle> first = cache.load(
        *document, 1, 600, 849, [document] { return renderPdfPageImage(document, 1, QSize(600, 849)); },
        [] { return true; });
    bench_support::await(first);
    for (auto _ : state) {
        QFuture<ImageHandle> hit = cache.load(
            *document, 1, 600, 849, [] { return engine::readyFuture(ImageHandle()); }, [] { return true; });
        benchmark::DoNotOptimize(hit.result());
    }
    document->dispose();
}
BENCHMARK(BM_PdfRasterCacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
