// The whiteboard's frames. Ratios to watch:
//  - BM_WhiteboardPanFrame: a frame while panning a board of 5,000 strokes with 100 in
//    view (/5000) against a board of those 100 alone (/100), at most 1.3: strokes out of
//    view cost their bounds test only.
//  - BM_WhiteboardPenSample: one pen sample and the repaint it asks for over 2,000
//    strokes in view (/2000) against an empty board (/0), at most 1.2: the committed
//    strokes stay in the retained raster and the sample draws the live stroke only.

#include "editor/BoardCanvas.h"
#include "editor/WhiteboardScreen.h"
#include "model/Ink.h"
#include "model/Notebook.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);

// A wavy stroke of 40 points with its top left at (x, y).
InkPtr scribble(double x, double y) {
    QList<QPointF> points;
    QList<double> pressures;
    for (int i = 0; i < 40; ++i) {
        points << QPointF(x + i * 2.0, y + 8 * std::sin(i * 0.4 + x * 0.01));
        pressures << 1.0;
    }
    return std::make_shared<Ink>(points, 0xFF202C32u, 3.0, InkOptions{.smooth = true, .pressures = pressures});
}

// `inView` strokes spread over the view at scale 1, and `others` far beyond it.
NotebookPtr board(int inView, int others) {
    QList<InkPtr> ink;
    const int columns = std::max(1, int(std::ceil(std::sqrt(inView * 1.6))));
    for (int i = 0; i < inView; ++i)
        ink << scribble(20 + (i % columns) * (1100.0 / columns), 80 + (i / columns) * (600.0 / std::max(1, (inView + columns - 1) / columns)));
    for (int i = 0; i < others; ++i)
        ink << scribble(5000 + (i % 100) * 120, 5000 + (i / 100) * 60);
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("grid"), .whiteboard = true, .ink = ink});
    return std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = {page}});
}

struct BoardBench {
    std::unique_ptr<QWidget> window;
    WhiteboardScreenState* state = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};

    explicit BoardBench(NotebookPtr notebook) {
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        state = new WhiteboardScreenState(WhiteboardScreen{.notebook = std::move(notebook)}, window.get());
        state->setGeometry(window->rect());
        window->show();
        QCoreApplication::processEvents();
        state->canvas()->render(&screen);
    }
};

void BM_WhiteboardPanFrame(benchmark::State& state) {
    const int strokes = int(state.range(0));
    BoardBench bench(board(100, strokes - 100));
    int step = 0;
    for (auto _ : state) {
        // One frame of a pan: the origin moves a pixel and the view is drawn again.
        const double by = (step++ % 2) ? -1 : 1;
        bench.state->setState([&] { bench.state->boardOrigin += QPointF(by, 0); });
        bench.state->canvas()->render(&bench.screen);
        benchmark::DoNotOptimize(bench.screen.constBits());
    }
    state.counters["pictures"] = bench.state->scene().pictureCount();
}
BENCHMARK(BM_WhiteboardPanFrame)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_WhiteboardPenSample(benchmark::State& state) {
    BoardBench bench(board(int(state.range(0)), 0));
    WhiteboardScreenState& board = *bench.state;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    int next = 0;
    auto sample = [&](series::PointerPhase phase) {
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = series::PointerKind::Stylus;
        e.phase = phase;
        const double t = next++;
        e.position = QPointF(100 + std::fmod(t * 0.7, 1000), 300 + 40 * std::sin(t * 0.2));
        e.timestamp = (clock += 4000);
        e.pressure = 0.5 + 0.3 * std::sin(t * 0.1);
        e.pressureMin = 0;
        e.pressureMax = 1;
        return e;
    };
    auto repaint = [&] {
        const QRect dirty = board.canvas()->lastLiveUpdate();
        board.canvas()->render(&bench.screen, dirty.topLeft(), QRegion(dirty));
        benchmark::DoNotOptimize(bench.screen.constBits());
    };
    auto startStroke = [&] {
        next = 0;
        board.start(sample(series::PointerPhase::Down));
        for (int i = 0; i < 300; ++i)
            board.move(sample(series::PointerPhase::Move));
        bench.state->canvas()->render(&bench.screen);
    };
    startStroke();
    int samples = 0;
    for (auto _ : state) {
        board.move(sample(series::PointerPhase::Move));
        repaint();
        if (++samples % 64 == 0) {
            state.PauseTiming();
            // A cancelled contact leaves the board as it was: every round starts alike.
            board.end(sample(series::PointerPhase::Cancel));
            ++pointer;
            startStroke();
            state.ResumeTiming();
        }
    }
    state.counters["raster_renders"] = board.canvas()->rasterRenders();
}
BENCHMARK(BM_WhiteboardPenSample)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
