#include "ink/InkHitTest.h"
#include "ink/RegionFill.h"
#include "model/Ink.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>

namespace {

// A page of handwriting: `count` short strokes of 40 points laid out in lines across an
// 800 x 1132 page (wrapping onto the same page when there are many).
QList<notes::InkPtr> handwrittenPage(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5);
    QList<notes::InkPtr> strokes;
    strokes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPointF origin(40 + (i % 36) * 20, 40 + ((i / 36) % 50) * 21);
        QList<QPointF> points;
        for (int k = 0; k < 40; ++k)
            points.append(origin + QPointF(k * 0.4 + jitter(random), 6 * std::sin(k * 0.3) + jitter(random)));
        strokes.append(std::make_shared<notes::Ink>(points, 0xFF000000, 2.0));
    }
    return strokes;
}

// A closed lasso around the middle of the page, 256 points.
QList<QPointF> lasso() {
    QList<QPointF> points;
    for (int i = 0; i < 256; ++i) {
        const double a = i * 2 * M_PI / 256;
        points.append(QPointF(400 + 220 * std::cos(a), 560 + 300 * std::sin(a)));
    }
    points.append(points.first());
    return points;
}

// The lasso selection at pen-up: every stroke tested against the closed lasso line.
void BM_LassoSelection(benchmark::State& state) {
    const QList<notes::InkPtr> strokes = handwrittenPage(int(state.range(0)));
    const QList<QPointF> line = lasso();
    // Timed with the strokes' sample bounds already cached, as after the page's first paint.
    for (const notes::InkPtr& ink : strokes)
        benchmark::DoNotOptimize(notes::lassoTouchesInk(line, ink));
    for (auto _ : state) {
        int touched = 0;
        for (const notes::InkPtr& ink : strokes)
            touched += notes::lassoTouchesInk(line, ink) ? 1 : 0;
        benchmark::DoNotOptimize(touched);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LassoSelection)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The flood fill of a 1600 x 1200 page image with a large enclosed region.
void BM_RegionFill(benchmark::State& state) {
    const int width = 1600, height = 1200;
    notes::RegionFillRequest request;
    request.rgba = QByteArray(qsizetype(width) * height * 4, char(0xFF));
    request.width = width;
    request.height = height;
    request.x = 800;
    request.y = 600;
    request.color = 0xFF3050C0;
    auto* bytes = reinterpret_cast<uchar*>(request.rgba.data());
    for (int x = 100; x < 1500; ++x) {
        for (int y : {100, 1100})
            std::fill_n(bytes + (qsizetype(y) * width + x) * 4, 3, uchar(0));
    }
    for (int y = 100; y <= 1100; ++y) {
        for (int x : {100, 1499})
            std::fill_n(bytes + (qsizetype(y) * width + x) * 4, 3, uchar(0));
    }
    for (auto _ : state) {
        auto reply = notes::floodRegion(request);
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_RegionFill)->Unit(benchmark::kMillisecond);

// The UI thread's share of a region fill on a 1600 x 1200 page image: the call that
// starts it plus whatever reaches the UI thread's event loop until the result is ready.
// The worker's own time is not counted (the flood fill is BM_RegionFill).
void BM_RegionFillUiThread(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    QImage page(1600, 1200, QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(100, 100, 1400, 1000);
        painter.drawEllipse(QPointF(500, 500), 200, 150);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");
    const auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QFuture<std::optional<notes::RegionFill>> future = notes::makeRegionFill(png, 0xFF3050C0, 0.8, 0.8);
        double uiThread = seconds(start);
        QThreadPool::globalInstance()->waitForDone();
        const Clock::time_point events = Clock::now();
        QCoreApplication::processEvents();
        uiThread += seconds(events);
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result());
        state.SetIterationTime(uiThread);
    }
}
// A fixed count: the counted time is a small part of each iteration.
BENCHMARK(BM_RegionFillUiThread)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

}  // namespace
