// Lasso preview per pointer move: one new point joins the lasso and the preview paints
// the page box's dirty part around the new segment, as the canvas would on the next
// frame. Ratio to watch: a lasso of 6,000 points against one of 600 (at most 1.3): the
// consumed points are never walked again, and all but the last 255 segments are
// replayed from recorded pictures.

#include "ink/LassoPathCache.h"
#include "ink/LassoPreviewPainter.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace notes;

namespace {

QPointF lassoPoint(int i) {
    const double t = i * 0.004;
    return QPointF(400 + (300 - t * 4) * std::cos(t), 560 + (400 - t * 4) * std::sin(t));
}

void BM_LassoPreview_PaintPerMove(benchmark::State& state) {
    const int length = int(state.range(0));
    LassoPathCache cache;
    QList<QPointF> points;
    for (int i = 0; i < length; ++i)
        points << lassoPoint(i);
    QImage image(800, 1132, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    LassoPreviewPainter painter(&points, &cache, 800, [] { return true; }, [] { return false; });
    {
        QPainter p(&image);
        painter.paint(p, QSizeF(800, 1132));
    }
    int next = length;
    for (auto _ : state) {
        points << lassoPoint(next++);
        const QRectF dirty = QRectF(points[points.size() - 2], points.last()).normalized().adjusted(-4, -4, 4, 4);
        QPainter p(&image);
        p.setClipRect(dirty);
        painter.paint(p, QSizeF(800, 1132));
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        if (points.size() > length + 200) {
            // Back to the starting length: every round measures the same lasso.
            points.resize(length);
            next = length;
            cache.update({}, true);
            QPainter again(&image);
            painter.paint(again, QSizeF(800, 1132));
        }
        state.ResumeTiming();
    }
    state.counters["pictures"] = double(cache.pictures().size());
}
BENCHMARK(BM_LassoPreview_PaintPerMove)->Arg(600)->Arg(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
