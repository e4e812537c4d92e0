// Pen sample to screen: one tablet-like pointer sample goes through the editor's move
// handler (the live stroke grows in place and the live layer is marked dirty) and the
// canvas repaints its dirty region into an image, as the window would on the next frame.
// Ratios to watch: a page of 10,000 committed strokes against one of 10 (at most 1.2), and
// a live stroke of 20,000 points against one of 100 (at most 1.5). Counters: move_us, the
// part spent in the move handler; px_per_sample, the logical pixels repainted per sample.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "PenSamples.h"
#include "model/Ink.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr qint64 kSampleMicros = 4000;  // a 250 Hz tablet

// Handwriting-like motion in lines down the page (page units).
QPointF writingPoint(int i) {
    const int perLine = 1400;
    const int line = (i / perLine) % 26;
    const double t = i % perLine;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 80 + line * 40 + 9 * std::sin(t * 0.21));
}

using bench_support::writtenPage;

struct PenScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};
    int liveLength;
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    QList<InkPtr> committedInk;
    qint64 dirtyArea = 0;  // logical pixels repainted

    PenScene(int committed, int live) : liveLength(live) {
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = {writtenPage(committed)}});
        committedInk = notebook->pages.first()->ink;
        // A long stroke over the written lines is no scratch-out here.
        NotesAppearance::instance().scribbleErase = false;
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        QCoreApplication::processEvents();
        canvas->render(&screen);  // the committed layers are rasterised once
        startStroke();
    }

    ~PenScene() {
        window.reset();  // the editor goes with its window
        NotesAppearance::instance().scribbleErase = true;
    }

    // A stylus sample at a page point, as the page surface hands it to the editor.
    series::PointerEvent sample(series::PointerPhase phase, QPointF pagePoint) {
        series::PointerEvent e = bench_support::penSample(canvas, window.get(), pointer, phase, pagePoint, clock, next);
        e.tilt = 0.6;
        e.orientation = 0.4;
        return e;
    }

    void handle(series::PointerEvent e) { bench_support::feedEditor(*editor, e); }

    // A new stroke grown to its starting length by real samples, drawn once.
    void startStroke() {
        if (editor->pointerRouter().contactPointer()) {
            // The stroke is lifted and taken off the page again: every round starts on the
            // same page.
            handle(sample(series::PointerPhase::Up, writingPoint(next)));
            ++pointer;
            bench_support::restorePage(*editor, canvas, screen, committedInk);
        }
        next = 0;
        clock += 1'000'000;
        handle(sample(series::PointerPhase::Down, writingPoint(next++)));
        while (next < liveLength) {
            clock += kSampleMicros;
            handle(sample(series::PointerPhase::Move, writingPoint(next++)));
        }
        repaintDirty();
    }

    // What the next frame does: the canvas paints the region its nodes marked dirty.
    void repaintDirty() { dirtyArea += bench_support::repaintDirty(canvas, screen); }

    // The part of the time spent in the editor's move handler (the rest is painting).
    qint64 moveNs = 0;
    void addSample() {
        clock += kSampleMicros;
        QElapsedTimer timer;
        timer.start();
        handle(sample(series::PointerPhase::Move, writingPoint(next++)));
        moveNs += timer.nsecsElapsed();
        repaintDirty();
    }
};

void runSamples(benchmark::State& state, PenScene& scene) {
    qint64 area = 0;
    for (auto _ : state) {
        scene.dirtyArea = 0;
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        state.PauseTiming();
        area += scene.dirtyArea;
        scene.startStroke();
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert,
                                                         benchmark::Counter::OneK::kIs1000);
    state.counters["move_us"] = double(scene.moveNs) / 1000 / samples;
    state.counters["px_per_sample"] = double(area) / samples;
    state.counters["live_points"] = double(scene.editor->liveInk() ? scene.editor->liveInk()->points.size() : 0);
}

// Ratio to watch: /10000 against /10 (live stroke of 300 points).
void BM_PenSample_CommittedStrokes(benchmark::State& state) {
    PenScene scene(int(state.range(0)), 300);
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_CommittedStrokes)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /1 (a selection's frame, handles, dashed lasso and rotate bar shown on
// the page) against /0 (none), at most 1.1.
void BM_PenSample_SelectionShown(benchmark::State& state) {
    PenScene scene(10, 300);
    if (state.range(0)) {
        EditorScreenState& editor = *scene.editor;
        editor.setState([&] {
            editor.selection().select({0, 1, 2}, {});
            editor.selection().setSelectionRect(editor.selection().selectedBounds());
            QList<QPointF> lasso;
            for (int i = 0; i < 400; ++i)
                lasso << QPointF(400 + 300 * std::cos(i * 0.0157), 500 + 300 * std::sin(i * 0.0157));
            editor.selection().setLassoPath(lasso);
        });
        scene.canvas->clearRecordedUpdates();
        scene.canvas->render(&scene.screen);
    }
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_SelectionShown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /20000 against /100 (page of 10 committed strokes).
void BM_PenSample_LiveStrokeLength(benchmark::State& state) {
    PenScene scene(10, int(state.range(0)));
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_LiveStrokeLength)->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Ratio to watch: /50 (fifty comments placed beside the page, with their cards, anchors
// and connectors) against /0 (none), at most 1.1.
void BM_PenSample_PlacedComments(benchmark::State& state) {
    PenScene scene(10, 300);
    EditorScreenState& editor = *scene.editor;
    editor.setState([&] {
        for (int i = 0; i < state.range(0); ++i)
            editor.page()->comments << std::make_shared<ObjectComment>(
                QPointF(i % 2 ? 700 : 100, 40 + 20 * i), QStringList{}, QStringLiteral("コメント %1").arg(i));
    });
    scene.canvas->clearRecordedUpdates();
    scene.canvas->render(&scene.screen);
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_PlacedComments)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
