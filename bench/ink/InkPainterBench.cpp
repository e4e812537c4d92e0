#include "ink/CommittedInkLayer.h"
#include "ink/InkLayerBatch.h"
#include "ink/InkPainter.h"
#include "ink/StrokeRenderCache.h"
#include "tests/support/SampleInkPage.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>

// Painting a densely written page of 10,000 strokes: through the page painter with a
// cold and a warm stroke cache, through the committed ink layers with new and with kept
// layers, and one quarter of the page shown through a viewport.

namespace {

using namespace notes;

constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

// Short letter-like strokes of 12 points, line after line, every other one with pressures.
std::shared_ptr<NotePage> writtenPage(int strokes) {
    return testing_support::sampleInkPage(
        {.count = strokes,
         .wrapHeight = kPageHeight - 40,
         .penStyles = {QStringLiteral("pen"), QStringLiteral("ballpoint"), QStringLiteral("pen"), QStringLiteral("fineliner")},
         .pressures = testing_support::SampleInkPageOptions::Pressures::OddStrokes});
}

const std::shared_ptr<NotePage>& benchPage() {
    static const std::shared_ptr<NotePage> page = writtenPage(10000);
    return page;
}

QImage sheet(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void paintPage(QImage& image, const InkPainterOptions& options) {
    QPainter canvas(&image);
    InkPainter painter(benchPage(), options);
    painter.paint(canvas, QSizeF(image.size()));
}

// The page through the painter; the stroke cache emptied before each paint.
void BM_InkPainterPageColdCache(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    for (auto _ : state) {
        StrokeRenderCache::instance().clear();
        paintPage(image, {});
    }
}
BENCHMARK(BM_InkPainterPageColdCache)->Unit(benchmark::kMillisecond);

// The page through the painter again and again (the stroke cache holds 256 strokes).
void BM_InkPainterPageWarmCache(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    paintPage(image, {});
    for (auto _ : state)
        paintPage(image, {});
}
BENCHMARK(BM_InkPainterPageWarmCache)->Unit(benchmark::kMillisecond);

// Every stroke drawn directly, the whole page and a quarter through a viewport.
void BM_InkPainterPageDirect(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    for (auto _ : state)
        paintPage(image, {.cacheStrokes = false});
}
BENCHMARK(BM_InkPainterPageDirect)->Unit(benchmark::kMillisecond);

void BM_InkPainterQuarterDirect(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth / 2), int(kPageHeight / 2)));
    for (auto _ : state)
        paintPage(image, {.cacheStrokes = false, .viewport = QRectF(0, 0, kPageWidth / 2, kPageHeight / 2)});
}
BENCHMARK(BM_InkPainterQuarterDirect)->Unit(benchmark::kMillisecond);

void BM_InkPainterQuarterColdCache(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth / 2), int(kPageHeight / 2)));
    for (auto _ : state) {
        StrokeRenderCache::instance().clear();
        paintPage(image, {.viewport = QRectF(0, 0, kPageWidth / 2, kPageHeight / 2)});
    }
}
BENCHMARK(BM_InkPainterQuarterColdCache)->Unit(benchmark::kMillisecond);

// The page's strokes as committed ink layers at zoom 1.
QList<InkLayerBatch> pageBatches() {
    QList<std::shared_ptr<NoteLayer>> items;
    for (const InkPtr& ink : benchPage()->ink)
        items.append(ink);
    QList<InkLayerBatch> batches;
    for (const InkLayerElement& element : batchInkLayers(items)) {
        if (const auto* batch = std::get_if<InkLayerBatch>(&element))
            batches.append(*batch);
    }
    return batches;
}

void paintLayers(QImage& image, CommittedInkRetainer& retainer, const QList<InkLayerBatch>& batches,
                 const std::shared_ptr<const InkVisibleRegion>& region, double scale) {
    QPainter canvas(&image);
    for (const InkLayerBatch& batch : batches)
        retainer.retain(batch, QSizeF(kPageWidth, kPageHeight), region, scale)->paint(canvas);
}

void BM_CommittedInkLayersCold(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    const QList<InkLayerBatch> batches = pageBatches();
    auto region = std::make_shared<InkVisibleRegion>();
    for (auto _ : state) {
        CommittedInkRetainer retainer;
        paintLayers(image, retainer, batches, region, 1);
    }
}
BENCHMARK(BM_CommittedInkLayersCold)->Unit(benchmark::kMillisecond);

void BM_CommittedInkLayersWarm(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    const QList<InkLayerBatch> batches = pageBatches();
    auto region = std::make_shared<InkVisibleRegion>();
    CommittedInkRetainer retainer;
    paintLayers(image, retainer, batches, region, 1);
    for (auto _ : state)
        paintLayers(image, retainer, batches, region, 1);
}
BENCHMARK(BM_CommittedInkLayersWarm)->Unit(benchmark::kMillisecond);

// A quarter of the page visible: the layers paint only the tiles it touches.
void BM_CommittedInkLayersQuarterCold(benchmark::State& state) {
    QImage image = sheet(QSize(int(kPageWidth), int(kPageHeight)));
    const QList<InkLayerBatch> batches = pageBatches();
    auto region = std::make_shared<InkVisibleRegion>(InkVisibleRegion{QRectF(0, 0, kPageWidth / 2, kPageHeight / 2)});
    for (auto _ : state) {
        CommittedInkRetainer retainer;
        paintLayers(image, retainer, batches, region, 1);
    }
}
BENCHMARK(BM_CommittedInkLayersQuarterCold)->Unit(benchmark::kMillisecond);

}  // namespace
