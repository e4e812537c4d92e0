// Printing a notebook's PDF: the pages of 20 and of 2 generated A4 pages (400 strokes
// each) printed through the printing plug-in's page loop onto a 300 dpi PDF printer. The
// two runs alternate in every iteration. Counters: ms_2 and ms_20 per print, time_ratio =
// 20 pages / 2 pages (goal: at most 11), peak_2_MB and peak_20_MB (resident memory above
// the start of that print) and peak_ratio = 20 / 2 (goal: flat, one page raster at a
// time: about 1).

#include "BenchAwait.h"
#include "InkOnlyNotebook.h"
#include "PeakMemory.h"
#include "documents/PdfExport.h"
#include "runner/plugins/PdfPrinting.h"

#include <QElapsedTimer>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace notes;

QByteArray notebookPdf(int pages) {
    QFuture<QByteArray> exporting =
        notebooksPdf({notes_bench::inkOnlyNotebook(pages)}, std::make_shared<PdfExportControl>(), {},
                     {.pixelRatio = 1.5625});
    bench_support::await(exporting);
    return exporting.result();
}

struct PrintRun {
    qint64 ns = 0;
    double peakBytes = 0;
};

PrintRun print(const QByteArray& pdf, const QString& output) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("ノート"));
    bench_support::PeakMemory peak;
    QElapsedTimer clock;
    clock.start();
    if (!quillvane::PrintPdfPages(printer, pdf))
        return {};
    return {clock.nsecsElapsed(), peak.peakBytes()};
}

void BM_PrintPdfPages(benchmark::State& state) {
    const QByteArray two = notebookPdf(2);
    const QByteArray twenty = notebookPdf(20);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("printed.pdf"));
    qint64 twoNs = 0;
    qint64 twentyNs = 0;
    double twoPeak = 0;
    double twentyPeak = 0;
    for (auto _ : state) {
        const PrintRun small = print(two, output);
        const PrintRun large = print(twenty, output);
        if (small.ns == 0 || large.ns == 0) {
            state.SkipWithError("the printer could not print");
            return;
        }
        twoNs += small.ns;
        twentyNs += large.ns;
        twoPeak = std::max(twoPeak, small.peakBytes);
        twentyPeak = std::max(twentyPeak, large.peakBytes);
    }
    const double n = double(state.iterations());
    const double mb = 1024.0 * 1024.0;
    state.counters["ms_2"] = double(twoNs) / n / 1e6;
    state.counters["ms_20"] = double(twentyNs) / n / 1e6;
    state.counters["time_ratio"] = double(twentyNs) / double(std::max<qint64>(1, twoNs));
    state.counters["peak_2_MB"] = twoPeak / mb;
    state.counters["peak_20_MB"] = twentyPeak / mb;
    state.counters["peak_ratio"] = twentyPeak / std::max(1.0, twoPeak);
}
BENCHMARK(BM_PrintPdfPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
