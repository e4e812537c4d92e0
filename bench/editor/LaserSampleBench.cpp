// A laser sample on a long trail against one on a short trail: adding the point and
// painting the area it marks. Only the new segment repaints and the glow is drawn for the
// pieces under that area, so the 2,000-point trail should cost at most 1.5 times the
// 20-point one.

#include "editor/LaserTrail.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <benchmark/benchmark.h>

namespace {

void BM_LaserSample(benchmark::State& state) {
    const int points = int(state.range(0));
    qint64 now = 0;
    notes::LaserTrail trail;
    trail.setClockForTesting([&] { return now; });
    trail.setLook({.color = 0xFFFF1744, .width = 4, .sensitivity = 0});
    // A trail wandering over a 1600 x 1000 area.
    auto at = [](int i) { return QPointF(800 + 700 * std::sin(i * 0.013), 500 + 450 * std::sin(i * 0.029)); };
    trail.down(at(0), 0.5);
    for (int i = 1; i < points; ++i)
        trail.add(at(i));
    QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    int i = points;
    for (auto _ : state) {
        trail.add(at(i++) + QPointF(0.5, 0.5));
        series::CanvasPaintContext context;
        context.localClip = trail.lastDirty();
        QPainter painter(&target);
        painter.setClipRect(context.localClip);
        trail.paint(painter, context);
    }
}
BENCHMARK(BM_LaserSample)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
