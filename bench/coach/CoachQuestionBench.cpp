// The picture of a lasso question against that of a whole-page question, on an A4 page of
// 2,000 strokes: building the question page of a 50-stroke selection and rendering its
// square, and rendering the whole page at pixel ratio 2. Both at most 2400 pixels, as the
// editor's question loaders render. The figure that matters is the ratio of the two.

#include "BenchAwait.h"
#include "coach/CoachQuestionRegion.h"
#include "documents/RenderNotePage.h"
#include "tests/support/SampleInkPage.h"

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

// Fifty strokes in the middle of a line, and the rectangle around them.
QList<int> selection() {
    QList<int> indices;
    for (int i = 1020; i < 1070; ++i)
        indices.append(i);
    return indices;
}

QRectF selectionBounds(const NotePage& page, const QList<int>& indices) {
    QRectF bounds;
    for (const int index : indices) {
        for (const QPointF& point : page.ink[index]->points)
            bounds = bounds.isNull() ? QRectF(point, QSizeF(1, 1)) : bounds.united(QRectF(point, QSizeF(1, 1)));
    }
    return bounds.adjusted(-8, -8, 8, 8);
}

void BM_CoachQuestion_Selection50(benchmark::State& state) {
    const NotePage& page = *a4Page();
    const QList<int> indices = selection();
    const QRectF region = coachQuestionRegion(page, {}, selectionBounds(page, indices));
    const QRectF square = coachQuestionSquare(region);
    qint64 bytes = 0;
    for (auto _ : state) {
        const std::shared_ptr<const NotePage> question = coachQuestionPage(page, indices, {});
        QFuture<QByteArray> rendering = renderNotePage(
            question, {.contentRegion = region, .maxDimension = 2400, .pixelRatio = coachQuestionPixelRatio(square), .region = square});
        bench_support::await(rendering);
        bytes = rendering.result().size();
    }
    state.counters["png_kB"] = double(bytes) / 1024;
    state.counters["side"] = square.width();
}
BENCHMARK(BM_CoachQuestion_Selection50)->Unit(benchmark::kMillisecond);

void BM_CoachQuestion_WholePageRatio2(benchmark::State& state) {
    qint64 bytes = 0;
    for (auto _ : state) {
        QFuture<QByteArray> rendering = renderNotePage(a4Page(), {.maxDimension = 2400, .pixelRatio = 2});
        bench_support::await(rendering);
        bytes = rendering.result().size();
    }
    state.counters["png_kB"] = double(bytes) / 1024;
}
BENCHMARK(BM_CoachQuestion_WholePageRatio2)->Unit(benchmark::kMillisecond);

}  // namespace
