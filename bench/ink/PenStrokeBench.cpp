#include "ink/GraphiteParticles.h"
#include "ink/LiveStrokeGeometry.h"
#include "ink/PenStroke.h"
#include "ink/StrokeCurve.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

// A written stroke of `count` smoothed points across a page: a wandering line with
// changing pressure, ink load and a little pencil tilt.
struct BenchStroke {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
};

BenchStroke benchStroke(int count, bool inkLoad) {
    BenchStroke s;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        s.points.append(QPointF(60 + 680 * t + 12 * std::sin(t * 31), 300 + 140 * std::sin(t * 9) * std::cos(t * 2)));
        s.pressures.append(0.7 + 0.5 * std::sin(t * 13));
        s.nibs.append(inkLoad ? QPointF(0.9 + 0.1 * std::sin(t * 7), 0) : QPointF());
    }
    return s;
}

struct PenCase {
    const char* penStyle;
    const char* pattern;
    double width;
    bool inkLoad;
};

// Pens and patterns as the benchmark's argument index.
const PenCase kPens[] = {
    {"pen", "solid", 3, false},       {"ballpoint", "solid", 2, false}, {"fountain", "solid", 4, false},
    {"fountain", "solid", 4, true},   {"brush", "solid", 6, false},     {"pencil", "solid", 2, false},
    {"crayon", "solid", 8, false},    {"permanent", "solid", 8, false}, {"marker", "solid", 16, false},
    {"fineliner", "solid", 3, false}, {"pen", "wave:24", 3, false},     {"pen", "fine", 3, false},
    {"pen", "coarse", 3, false},      {"pencil", "wave:24", 2, false},
};

// Painting one committed 200-point stroke on a 1x page image, per pen kind; the label
// names the pen, the pattern and whether the fountain stroke carries ink load (mesh).
void BM_PaintPenStroke(benchmark::State& state) {
    const PenCase& pen = kPens[state.range(0)];
    const BenchStroke s = benchStroke(200, pen.inkLoad);
    QImage page(800, 600, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    const QColor color = QColor::fromRgba(QString::fromLatin1(pen.penStyle) == u"marker" ? 0xffffd21f : 0xff1e2a4a);
    const QString style = QString::fromLatin1(pen.penStyle);
    const notes::PenKind kind = notes::penKindOf(style);
    const QString pattern = QString::fromLatin1(pen.pattern);
    const notes::LineStyle line = notes::lineStyleOf(pattern);
    for (auto _ : state) {
        notes::paintPenStroke(painter, s.points, color, pen.width, kind,
                              {.nibs = s.nibs, .line = line, .pressures = s.pressures});
    }
    painter.end();
    state.SetLabel(QStringLiteral("%1 %2%3").arg(style, pattern, pen.inkLoad ? " mesh" : "").toStdString());
}
BENCHMARK(BM_PaintPenStroke)->DenseRange(0, int(std::size(kPens)) - 1)->Unit(benchmark::kMicrosecond);

// The same at twice the scale (a zoomed page or a 2x screen).
void BM_PaintPenStroke2x(benchmark::State& state) {
    const PenCase& pen = kPens[state.range(0)];
    const BenchStroke s = benchStroke(200, pen.inkLoad);
    QImage page(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(2);
    page.fill(Qt::white);
    QPainter painter(&page);
    const QString style = QString::fromLatin1(pen.penStyle);
    const notes::PenKind kind = notes::penKindOf(style);
    const QString pattern = QString::fromLatin1(pen.pattern);
    const notes::LineStyle line = notes::lineStyleOf(pattern);
    for (auto _ : state) {
        notes::paintPenStroke(painter, s.points, QColor::fromRgba(0xff1e2a4a), pen.width, kind,
                              {.nibs = s.nibs, .line = line, .pressures = s.pressures});
    }
    painter.end();
    state.SetLabel(QStringLiteral("%1 %2%3").arg(style, pattern, pen.inkLoad ? " mesh" : "").toStdString());
}
BENCHMARK(BM_PaintPenStroke2x)->DenseRange(0, int(std::size(kPens)) - 1)->Unit(benchmark::kMicrosecond);

// The smoothing of a finished stroke of `count` raw points.
void BM_CurvedStroke(benchmark::State& state) {
    const BenchStroke s = benchStroke(int(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(notes::curvedStroke(s.points, s.pressures));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CurvedStroke)->Arg(200)->Arg(10000);

// The live smoothing while writing: the cost per arriving point, which should not grow
// with the stroke (compare 200 with 10,000 points).
void BM_LiveStrokeGeometryPerPoint(benchmark::State& state) {
    const BenchStroke s = benchStroke(int(state.range(0)), false);
    for (auto _ : state) {
        notes::LiveStrokeGeometry live;
        for (size_t n = 1; n <= size_t(s.points.size()); ++n)
            live.update(std::span(s.points).first(n), std::span(s.pressures).first(n), std::span(s.nibs).first(n));
        benchmark::DoNotOptimize(live.points().size());
    }
    state.counters["per_point"] = benchmark::Counter(double(s.points.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiveStrokeGeometryPerPoint)->Arg(200)->Arg(10000);

}  // namespace
