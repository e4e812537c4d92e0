// Painting a written page at export resolution: one page of the generated notebook (400
// strokes of 60 points, pen, ballpoint, fountain, pencil, brush and a few highlighters)
// through the page painter as the page rasteriser paints it, at 2500 x 3538 (300 dpi) and
// at 800 x 1132; the same strokes stroked as plain polylines with a round pen of each
// stroke's mean width (the cheapest way to put them on paper); and the PNG encoding of
// the painted page at several compression levels.
//
// BM_InkRasterRatios measures all of them in one run and reports the ratios (by wall time,
// and with "_cpu" by processor time):
//   paint_vs_polyline   painting / polylines at 300 dpi
//   area_cost_ratio     (paint at 300 dpi / paint at 800 x 1132) / pixel ratio (9.77)
//   encode_vs_paint     encoding at the page images' level / painting at 300 dpi
//   png_kB              the page image's size

#include "documents/PageImagePng.h"
#include "documents/RenderNotePage.h"
#include "ink/InkPainter.h"
#include "ink/PenStroke.h"
#include "model/NotebookGenerator.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <optional>

namespace {

using namespace notes;

constexpr QSize kPrint(2500, 3538);
constexpr QSize kScreen(800, 1132);

const NotePagePtr& benchPage() {
    static const NotePagePtr page = [] {
        const NotebookPtr notebook =
            notes_bench::generateNotebook({.pages = 1, .strokesPerPage = 400, .pointsPerStroke = 60, .seed = 44});
        NotePagePtr first = notebook->pages.first();
        first->texts.removeIf([](const NoteTextPtr& object) { return object->photo.has_value(); });
        return first;
    }();
    return page;
}

QImage whiteSheet(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The page as the page rasteriser paints it.
void paintPage(QImage& image) {
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    const NotePage& page = *benchPage();
    canvas.scale(image.width() / page.width, image.height() / page.height);
    InkPainter painter(benchPage(), InkPainterOptions{.cacheStrokes = false, .clipToPage = true});
    painter.paint(canvas, QSizeF(page.width, page.height));
}

// Every stroke as a polyline through its points, round pen of the stroke's mean width.
void strokePolylines(QImage& image) {
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    const NotePage& page = *benchPage();
    canvas.scale(image.width() / page.width, image.height() / page.height);
    for (const InkPtr& ink : page.ink) {
        const QList<QPointF>& points = ink->points.items();
        const QList<double>& pressures = ink->pressures.items();
        double factor = 0;
        for (double p : pressures)
            factor += penWidthFactor(ink->penKind(), p);
        factor = pressures.isEmpty() ? 1.0 : factor / double(pressures.size());
        canvas.setPen(QPen(QColor::fromRgba(ink->color()), ink->width() * factor, Qt::SolidLine, Qt::RoundCap,
                           Qt::RoundJoin));
        canvas.drawPolyline(points.constData(), int(points.size()));
    }
}

// Qt's PNG writer at a quality (none: its default).
QByteArray pngAtQuality(const QImage& image, std::optional<int> quality) {
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (quality)
        writer.setQuality(*quality);
    writer.write(pixels);
    return png;
}

// The processor time of the whole process (Qt's raster engine hands some blends to
// threads of its own), in milliseconds.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The best of a few runs: wall time and processor time, in milliseconds. On a machine
// shared with other work the processor time is the steadier figure.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};
Timing best(int runs, const std::function<void()>& work) {
    Timing t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        const double cpu = processCpuMs();
        clock.start();
        work();
        t.wall = std::min(t.wall, double(clock.nsecsElapsed()) / 1e6);
        t.cpu = std::min(t.cpu, processCpuMs() - cpu);
    }
    return t;
}

void BM_InkRasterPaint_300dpi(benchmark::State& state) {
    QImage image = whiteSheet(kPrint);
    for (auto _ : state)
        paintPage(image);
}
BENCHMARK(BM_InkRasterPaint_300dpi)->Unit(benchmark::kMillisecond);

// The page's strokes of one pen kind alone at 300 dpi (where the time goes).
void BM_InkRasterPaintPen_300dpi(benchmark::State& state, const char* pen) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain"});
    for (const InkPtr& ink : benchPage()->ink) {
        if (ink->penStyle() == QLatin1String(pen))
            page->ink.append(ink);
    }
    QImage image = whiteSheet(kPrint);
    for (auto _ : state) {
        QPainter canvas(&image);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.scale(image.width() / page->width, image.height() / page->height);
        InkPainter(page, InkPainterOptions{.cacheStrokes = false}).paint(canvas, QSizeF(page->width, page->height));
    }
    state.counters["strokes"] = double(page->ink.size());
}
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, pen, "pen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, ballpoint, "ballpoint")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, fountain, "fountain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, pencil, "pencil")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, brush, "brush")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InkRasterPaintPen_300dpi, marker, "marker")->Unit(benchmark::kMillisecond);

void BM_InkRasterPaint_800(benchmark::State& state) {
    QImage image = whiteSheet(kScreen);
    for (auto _ : state)
        paintPage(image);
}
BENCHMARK(BM_InkRasterPaint_800)->Unit(benchmark::kMillisecond);

void BM_InkRasterPolylines_300dpi(benchmark::State& state) {
    QImage image = whiteSheet(kPrint);
    for (auto _ : state)
        strokePolylines(image);
}
BENCHMARK(BM_InkRasterPolylines_300dpi)->Unit(benchmark::kMillisecond);

// The painted page as PNG: the page images' encoder (-1), Qt's PNG writer at its default
// (-2) and at a few qualities (quality q is zlib level (100 - q) x 9 / 91): time and size.
void BM_InkRasterEncodePng(benchmark::State& state) {
    QImage image = whiteSheet(kPrint);
    paintPage(image);
    const int quality = int(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray png = quality == -1   ? encodePageImage(image)
                               : quality == -2 ? pngAtQuality(image, std::nullopt)
                                               : pngAtQuality(image, quality);
        bytes = png.size();
    }
    state.counters["png_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_InkRasterEncodePng)->Arg(-1)->Arg(-2)->Arg(100)->Arg(85)->Arg(60)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_InkRasterRatios(benchmark::State& state) {
    QImage print = whiteSheet(kPrint);
    QImage screen = whiteSheet(kScreen);
    for (auto _ : state) {
        const Timing paint = best(3, [&] { paintPage(print); });
        const Timing preview = best(5, [&] { paintPage(screen); });
        const Timing polylines = best(3, [&] { strokePolylines(print); });
        QImage painted = whiteSheet(kPrint);
        paintPage(painted);
        qint64 bytes = 0;
        const Timing encode = best(3, [&] { bytes = encodePageImage(painted).size(); });
        const double pixelRatio = double(kPrint.width()) * kPrint.height() / (double(kScreen.width()) * kScreen.height());
        state.counters["paint_ms"] = paint.wall;
        state.counters["preview_ms"] = preview.wall;
        state.counters["polyline_ms"] = polylines.wall;
        state.counters["encode_ms"] = encode.wall;
        state.counters["paint_vs_polyline"] = paint.wall / polylines.wall;
        state.counters["area_cost_ratio"] = paint.wall / preview.wall / pixelRatio;
        state.counters["encode_vs_paint"] = encode.wall / paint.wall;
        state.counters["paint_cpu_ms"] = paint.cpu;
        state.counters["paint_vs_polyline_cpu"] = paint.cpu / polylines.cpu;
        state.counters["area_cost_ratio_cpu"] = paint.cpu / preview.cpu / pixelRatio;
        state.counters["encode_vs_paint_cpu"] = encode.cpu / paint.cpu;
        state.counters["png_kB"] = double(bytes) / 1024;
    }
}
BENCHMARK(BM_InkRasterRatios)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
