// Exporting a notebook of 20 A4 pages with 400 strokes of 60 points each: to PDF at the
// export's 300 dpi and at 150 dpi, to the page-image ZIP at 150 and at 300 dpi, and the
// 300 dpi page images on one, two and all cores. One iteration is one whole export.
//
// Pages render in parallel on the page pool and the exporter's own work (the PDF writer
// placing each page, the ZIP adding each image to the archive) runs beside them, so its
// share is taken from wall time: own_share is (export wall time - the wall time of
// rendering the same pages through the same pool alone) / export wall time, i.e. what the
// exporter adds on top of rendering. Counters per page: render_ms (from a render's start
// to its PNG, summed over the pages: several overlap), encode_ms (PNG encoding of a page
// image, timed apart), writer_ms (the exporter's own work, summed; for the PDF mostly while
// later pages render). Per export, cpu_ms: the processor time of the whole process,
// steadier than the wall time on a loaded machine; for the PDF, writer_cpu_share: the
// writer's own processor time (placing the pages, putting their images in, reading the
// document back) against it. Memory, in MB above the resident size at the
// start: peak (the high-water mark during the export), at_page5 and at_page20 (resident
// when those pages are in), raster (one page's pixels) and output (the finished file);
// peak_ratio is the peak against two page rasters plus the output.
// Goals on all cores at 300 dpi, from a peer program's figures on the same pages: the
// page-image ZIP's peak at most one and a half times the peer's 70 MB, which is a
// peak_ratio of 1.1 here (two rasters of 33.7 MB and 26 MB of output); the PDF writer's
// writer_cpu_share a few hundredths at most, as it only copies each page's PNG stream.
// Run one benchmark at a time for the memory counters (memory freed by an earlier one is
// still resident), and with MALLOC_MMAP_THRESHOLD_=1048576 to see the exporter's own
// memory: by default glibc keeps freed page-sized buffers resident in the arenas of the
// worker threads, which shows as growth from page 5 to page 20 that is not held by the
// export.

#include "BenchAwait.h"
#include "InkOnlyNotebook.h"
#include "PeakMemory.h"
#include "documents/PageImagePng.h"
#include "documents/PageImagesZip.h"
#include "documents/PdfExport.h"
#include "documents/RenderNotePage.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <optional>

namespace {

using namespace notes;

const NotebookPtr& benchNotebook() {
    static const NotebookPtr notebook = notes_bench::inkOnlyNotebook(20);
    return notebook;
}

// The PNG encoding time of a page image as renderNotePage writes it, in nanoseconds.
qint64 encodeNs(const QImage& image) {
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    clock.start();
    const QByteArray png = encodePageImage(std::move(pixels));
    benchmark::DoNotOptimize(png.constData());
    return clock.nsecsElapsed();
}

// The average PNG encoding time of the notebook's pages at the ratio, over a few pages.
double encodeMsPerPage(double pixelRatio) {
    qint64 total = 0;
    int pages = 0;
    for (int p = 0; p < 20; p += 7) {
        QFuture<QByteArray> rendering =
            renderNotePage(benchNotebook()->pages[p], {.imageMaxDimension = 8192, .maxDimension = 8192, .pixelRatio = pixelRatio});
        bench_support::await(rendering);
        total += encodeNs(QImage::fromData(rendering.result(), "PNG"));
        ++pages;
    }
    return double(total) / pages / 1e6;
}

// The processor time of the whole process, in nanoseconds.
qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct MemoryWatch {
    std::optional<bench_support::PeakMemory> peak;
    double start = 0;
    double atPage5 = 0;
    double atPage20 = 0;

    void begin() {
        peak.emplace();
        start = bench_support::statusBytes("VmRSS");
    }
    void page(int done) {
        if (done == 5)
            atPage5 = bench_support::statusBytes("VmRSS");
        if (done == 20)
            atPage20 = bench_support::statusBytes("VmRSS");
    }
    void report(benchmark::State& state, qint64 output, double pixelRatio) const {
        const double mb = 1024.0 * 1024.0;
        state.counters["peak_MB"] = (peak ? peak->peakBytes() : 0) / mb;
        state.counters["at_page5_MB"] = (atPage5 - start) / mb;
        state.counters["at_page20_MB"] = (atPage20 - start) / mb;
        state.counters["raster_MB"] = std::round(800 * pixelRatio) * std::round(1132 * pixelRatio) * 4 / mb;
        state.counters["output_MB"] = double(output) / mb;
        const double raster = std::round(800 * pixelRatio) * std::round(1132 * pixelRatio) * 4;
        state.counters["peak_ratio"] = (peak ? peak->peakBytes() : 0) / (2 * raster + double(output));
    }
};

// The wall time of rendering every page of the notebook as the exporters do (through the
// page pool, at most its workers plus one at once), the PNGs dropped.
qint64 renderAllNs(double pixelRatio) {
    const QList<NotePagePtr>& pages = benchNotebook()->pages;
    const qsizetype limit = pageRasterPool().maxThreadCount() + 1;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    qsizetype next = 0;
    qsizetype running = 0;
    std::function<void()> startMore = [&] {
        while (next < pages.size() && running < limit) {
            ++running;
            auto* watcher = new QFutureWatcher<QByteArray>(&loop);
            QObject::connect(watcher, &QFutureWatcherBase::finished, &loop, [&, watcher] {
                watcher->deleteLater();
                --running;
                startMore();
                if (running == 0)
                    loop.quit();
            });
            watcher->setFuture(renderNotePage(pages[next++], {.imageMaxDimension = 8192, .maxDimension = 8192,
                                                              .pixelRatio = pixelRatio}));
        }
    };
    startMore();
    if (running > 0)
        loop.exec();
    return clock.nsecsElapsed();
}

void report(benchmark::State& state, qint64 renderNs, qint64 writerNs, double encodeMs, qint64 iterations,
            qint64 exportWallNs, qint64 renderWallNs) {
    const double pages = 20.0 * double(iterations);
    state.counters["render_ms"] = double(renderNs) / pages / 1e6 - encodeMs;
    state.counters["encode_ms"] = encodeMs;
    state.counters["writer_ms"] = double(writerNs) / pages / 1e6;
    state.counters["render_wall_ms"] = double(renderWallNs) / 1e6;
    state.counters["export_wall_ms"] = double(exportWallNs) / double(iterations) / 1e6;
    const double wall = double(exportWallNs) / double(iterations);
    state.counters["own_share"] = (wall - double(renderWallNs)) / wall;
}

void runPdf(benchmark::State& state, double pixelRatio) {
    const double encodeMs = encodeMsPerPage(pixelRatio);
    const qint64 renderWallNs = renderAllNs(pixelRatio);
    auto timings = std::make_shared<PdfExportTimings>();
    MemoryWatch memory;
    qint64 output = 0;
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    for (auto _ : state) {
        memory.begin();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = processCpuNs();
        QFuture<QByteArray> exporting =
            notebooksPdf({benchNotebook()}, std::make_shared<PdfExportControl>(),
                         [&memory](int done, int) { memory.page(done); }, {.pixelRatio = pixelRatio, .timings = timings});
        bench_support::await(exporting);
        wallNs += clock.nsecsElapsed();
        cpuNs += processCpuNs() - cpuStart;
        output = exporting.result().size();
        memory.report(state, output, pixelRatio);
    }
    report(state, timings->renderNs, timings->writerNs, encodeMs, state.iterations(), wallNs, renderWallNs);
    state.counters["cpu_ms"] = double(cpuNs) / double(state.iterations()) / 1e6;
    state.counters["writer_cpu_share"] = double(timings->writerCpuNs) / double(std::max<qint64>(1, cpuNs));
}

void BM_ExportPdf_300dpi(benchmark::State& state) { runPdf(state, 3.125); }
BENCHMARK(BM_ExportPdf_300dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportPdf_150dpi(benchmark::State& state) { runPdf(state, 1.5625); }
BENCHMARK(BM_ExportPdf_150dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

// The page-image ZIP at the ratio with the page pool at `workers` threads (0: all cores).
void runPageZip(benchmark::State& state, double pixelRatio, int workers) {
    const int cores = std::max(1, QThread::idealThreadCount());
    pageRasterPool().setMaxThreadCount(workers > 0 ? workers : cores);
    const double encodeMs = encodeMsPerPage(pixelRatio);
    const qint64 renderWallNs = renderAllNs(pixelRatio);
    QList<PageImageEntry> pages;
    for (int p = 0; p < benchNotebook()->pages.size(); ++p)
        pages.append({p + 1, benchNotebook()->pages[p]});
    auto timings = std::make_shared<PageImagesZipTimings>();
    MemoryWatch memory;
    // The archive reports no progress: the start of each render marks the pages done.
    int renders = 0;
    setRenderInterruptionProbe([&](int test) {
        if (test == 1)
            memory.page(renders++);
    });
    qint64 wallNs = 0;
    qint64 bestNs = 0;
    qint64 cpuNs = 0;
    for (auto _ : state) {
        memory.begin();
        renders = 0;
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = processCpuNs();
        QFuture<QByteArray> exporting = pageImagesZip(pages, nullptr, {.pixelRatio = pixelRatio, .timings = timings});
        bench_support::await(exporting);
        const qint64 ns = clock.nsecsElapsed();
        cpuNs += processCpuNs() - cpuStart;
        wallNs += ns;
        bestNs = bestNs == 0 ? ns : std::min(bestNs, ns);
        memory.page(20);
        memory.report(state, exporting.result().size(), pixelRatio);
    }
    setRenderInterruptionProbe({});
    pageRasterPool().setMaxThreadCount(cores);
    state.counters["workers"] = workers > 0 ? workers : cores;
    state.counters["best_wall_ms"] = double(bestNs) / 1e6;
    state.counters["cpu_ms"] = double(cpuNs) / double(state.iterations()) / 1e6;
    report(state, timings->renderNs, timings->archiveNs, encodeMs, state.iterations(), wallNs, renderWallNs);
}

void BM_ExportPageZip_150dpi(benchmark::State& state) { runPageZip(state, 1.5625, 0); }
BENCHMARK(BM_ExportPageZip_150dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

// The 20 pages at 300 dpi to page images on one core, two cores and all cores: the wall
// time on n cores against the one-core time / n. Three exports each: on a shared machine
// one run may take a third longer than the next, so the best of them (best_wall_ms) is
// the one to compare, beside the mean.
void BM_ExportPageImages_300dpi(benchmark::State& state) { runPageZip(state, 3.125, int(state.range(0))); }
BENCHMARK(BM_ExportPageImages_300dpi)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The size of the page images against a general PNG writer on the same pixels (libpng
// through QImageWriter with its adaptive filters, at its default compression and at its
// best), over every page at 300 dpi: vs_libpng_best below 1 is a smaller file than the
// general writer makes at its slowest. Encoding times per page beside them.
void BM_PageImageSize_300dpi(benchmark::State& state) {
    qint64 ours = 0;
    qint64 general = 0;
    qint64 best = 0;
    qint64 oursNs = 0;
    qint64 bestNs = 0;
    int pages = 0;
    for (auto _ : state) {
        for (const NotePagePtr& page : benchNotebook()->pages) {
            QFuture<QByteArray> rendering =
                renderNotePage(page, {.imageMaxDimension = 8192, .maxDimension = 8192, .pixelRatio = 3.125});
            bench_support::await(rendering);
            const QImage pixels = QImage::fromData(rendering.result(), "PNG").convertToFormat(QImage::Format_RGB32);
            QElapsedTimer clock;
            clock.start();
            ours += encodePageImage(pixels).size();
            oursNs += clock.nsecsElapsed();
            const auto written = [&pixels](int quality) {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter writer(&buffer, "PNG");
                writer.setQuality(quality);
                writer.write(pixels);
                return bytes.size();
            };
            general += written(-1);
            clock.start();
            best += written(0);
            bestNs += clock.nsecsElapsed();
            ++pages;
        }
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["ours_MB"] = double(ours) / mb;
    state.counters["libpng_MB"] = double(general) / mb;
    state.counters["libpng_best_MB"] = double(best) / mb;
    state.counters["vs_libpng"] = double(ours) / double(general);
    state.counters["vs_libpng_best"] = double(ours) / double(best);
    state.counters["encode_ms"] = double(oursNs) / pages / 1e6;
    state.counters["libpng_best_ms"] = double(bestNs) / pages / 1e6;
}
BENCHMARK(BM_PageImageSize_300dpi)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
