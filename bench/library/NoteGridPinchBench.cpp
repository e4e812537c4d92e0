#include "library/AnimatedNoteGrid.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

// One pinch step on a grid of 500 cards: the fingers move, the grid asks for a new width,
// lays out by arithmetic and moves every cell to its interpolated place (no card is
// rebuilt, nothing is measured). Against the same step on 50 cards, the cost per card.

namespace {

void pinchStep(benchmark::State& state) {
    const int cards = int(state.range(0));
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1280, 800);
    auto* grid = new notes::AnimatedNoteGrid(&window);
    grid->setGeometry(window.rect());
    notes::AnimatedNoteGridConfig config;
    for (int i = 0; i < cards; ++i)
        config.items << QStringLiteral("note-%1").arg(i);
    config.itemBuilder = [](const QString&) { return new QWidget; };
    int reported = 0;
    config.onCardWidthChanged = [&](double) { ++reported; };
    grid->setConfig(config);
    window.show();
    QApplication::processEvents();

    grid->pinchDown(1, QPointF(400, 400));
    grid->pinchDown(2, QPointF(600, 400));
    int step = 0;
    for (auto _ : state) {
        // Back and forth between two and five columns' worth of spread.
        const double spread = 120 + (step++ % 40) * 8;
        grid->pinchMove(2, QPointF(400 + spread, 400));
    }
    grid->pinchUp(2);
    grid->pinchUp(1);
    benchmark::DoNotOptimize(reported);
    state.counters["cards"] = cards;
}

}  // namespace

BENCHMARK(pinchStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
