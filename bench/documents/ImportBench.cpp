// Importing pages: appending a 200-page PDF to a 300-page result (time and peak memory),
// and straightening a 12-megapixel photo to 2400 pixels with and without enhancement,
// against a plain decode of the same photo.

#include "BenchAwait.h"
#include "PeakMemory.h"

#include "documents/DocumentRectify.h"
#include "documents/PageCreation.h"
#include "tests/documents/PdfCraft.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Every page is a copy of one description, so the pages differ in nothing and `size` is in PDF
// points.
QByteArray pdfOfPages(int count, QSizeF size) {
    return doctest::craftPdf(QList<doctest::CraftedPdfPage>(count, doctest::CraftedPdfPage{size}));
}

// The 300-page base is made once, before timing; each iteration appends to that same base, so
// every run goes from 300 to 500 pages and none builds on the run before.
void BM_AppendPdfPages200Onto300(benchmark::State& state) {
    const QByteArray existing = pdfOfPages(300, QSizeF(595.28, 841.89));
    const QByteArray added = pdfOfPages(200, QSizeF(612, 792));
    notes::PageCreationResult base;
    {
        // Appending to an empty result turns the existing PDF into the base by the same call that
        // is timed below.
        QFuture<notes::PageCreationResult> making = notes::appendPdfPages({}, existing);
        bench_support::await(making);
        base = making.result();
    }
    qint64 peak = 0;
    for (auto _ : state) {
        // A new watch for each iteration keeps the set-up above out of its reading; the counter
        // reports the highest of them.
        const bench_support::PeakMemory memory;
        QFuture<notes::PageCreationResult> appending = notes::appendPdfPages(base, added);
        bench_support::await(appending);
        benchmark::DoNotOptimize(appending.result().pages.size());
        peak = std::max(peak, qint64(memory.peakBytes()));
    }
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.counters["pdf_KB"] = double(existing.size() + added.size()) / 1024;
}
// Wall time, because the append hands back a future and work done on other threads would be
// missing from this thread's processor time.
BENCHMARK(BM_AppendPdfPages200Onto300)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4000 x 3000 photo of a sheet on a desk, with grain, as a camera's JPEG.
const QByteArray& twelveMegapixelPhoto() {
    // Built on the first call and kept, so callers fetch it before their timed loop to keep
    // drawing and JPEG encoding out of the figures.
    static const QByteArray jpeg = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(qRgb(96, 84, 70));
        QPainter painter(&photo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(228, 224, 214));
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF{QPointF(420, 260), QPointF(3560, 340), QPointF(3700, 2820), QPointF(300, 2700)});
        painter.setPen(QPen(QColor(40, 40, 60), 6));
        // The lines fan out slightly, as in a tilted view: the first drops 10 pixels from left to
        // right, the last 49 (2565 to 2614).
        for (int line = 0; line < 40; ++line)
            painter.drawLine(QPointF(600, 420 + line * 55), QPointF(3300, 430 + line * 56));
        // The painter has to let go of the image before its pixels are written directly.
        painter.end();
        // The fixed seed gives the same grain, and so the same JPEG, in every run.
        QRandomGenerator noise(7);
        for (int y = 0; y < photo.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                // From -8 to 8, added alike to all three channels so that only brightness varies.
                // The clamp stops a colour near 0 or 255 from wrapping round in qRgb.
                const int grain = int(noise.bounded(17)) - 8;
                const QRgb p = row[x];
                row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                              std::clamp(qBlue(p) + grain, 0, 255));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 90);
        return out;
    }();
    return jpeg;
}

// Seconds of the fastest of a few plain decodes of the photo.
double plainDecodeSeconds() {
    // Measured once and shared by both rectify runs, so their ratios have the same divisor. Taking
    // the minimum drops decodes slowed by other load.
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            QImage image;
            image.loadFromData(twelveMegapixelPhoto(), "JPEG");
            benchmark::DoNotOptimize(image.bits());
            best = std::min(best, timer.nsecsElapsed() / 1e9);
        }
        return best;
    }();
    return seconds;
}

void BM_DecodePhoto12MP(benchmark::State& state) {
    const QByteArray& jpeg = twelveMegapixelPhoto();
    for (auto _ : state) {
        QImage image;
        image.loadFromData(jpeg, "JPEG");
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DecodePhoto12MP)->Unit(benchmark::kMillisecond);

void BM_RectifyPhoto12MP(benchmark::State& state) {
    // Corners are fractions of the photo's width and height: the second is 3560 / 4000 = 0.89 and
    // 340 / 3000 = 0.113.
    const notes::DocumentRectifyMessage message{
        twelveMegapixelPhoto(), {{0.075, 0.087}, {0.89, 0.113}, {0.925, 0.94}, {0.075, 0.9}}, state.range(0) != 0};
    const double decode = plainDecodeSeconds();
    double total = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        const bench_support::PeakMemory memory;
        // Timed by hand because the ratio needs the seconds here, and without the cost of setting
        // up the memory watch.
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(notes::rectifyDocument(message).size());
        total += timer.nsecsElapsed() / 1e9;
        peak = std::max(peak, qint64(memory.peakBytes()));
    }
    // Mean rectify time over the fastest decode: 0.3 s against 0.1 s gives 3.
    state.counters["x_decode"] = total / double(state.iterations()) / decode;  // target at most 3
    state.counters["peak_MB"] = double(peak) / (1024 * 1024);
    state.SetLabel(state.range(0) ? "enhanced" : "not enhanced");
}
BENCHMARK(BM_RectifyPhoto12MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
