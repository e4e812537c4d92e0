// Pen sample to screen with the editor's chrome over the canvas: one stylus sample goes
// through the editor's move handler and the window repaints the region the canvas marked
// dirty, chrome included, as the next frame would. Ratio to watch: /1 (chrome) against /0
// (the canvas alone, the chrome left to a workspace) at most 1.1. Counters: blurs and
// captures of the glass per sample, which stay 0: no backdrop is re-blurred while writing.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "PenSamples.h"
#include "model/Notebook.h"
#include "model/WelcomeNotebook.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/glass/BackdropScheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr qint64 kSampleMicros = 4000;
// Each stroke is this long, then a new one starts (untimed), so the cost per sample does
// not depend on how many rounds the benchmark chose to run.
constexpr int kStrokeSamples = 20 * kSamplesPerRound;

QPointF writingPoint(int i) {
    const double t = i % 1200;
    const int line = (i / 1200) % 20;
    return QPointF(120 + t * 0.45 + 6 * std::cos(t * 0.21), 260 + line * 36 + 9 * std::sin(t * 0.21));
}

struct ChromeScene {
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};
    NotebookPtr notebook;
    QList<InkPtr> committed;
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;

    explicit ChromeScene(bool withChrome) {
        NotesAppearance::instance().scribbleErase = false;
        notebook = welcomeNotebook();
        committed = notebook->pages.first()->ink;
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        // A hosted pane draws no chrome of its own: the canvas alone.
        editor = new EditorScreenState(EditorScreen{.notebook = notebook, .hostedChrome = !withChrome}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        settle();
        series::BackdropScheduler::instance().flush();
        window->render(&screen);
        start();
    }

    ~ChromeScene() {
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
    }

    // What the event loop does between two strokes: posted events, and the deletion of
    // the controls that the rebuilds at pen-down and pen-up replaced. Without an event
    // loop they would pile up stroke after stroke (with the event filters they keep on
    // the window), and the cost of a sample would grow with the length of the run.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    series::PointerEvent sample(series::PointerPhase phase, QPointF pagePoint) {
        return bench_support::penSample(canvas, window.get(), pointer, phase, pagePoint, clock, next);
    }

    void handle(series::PointerEvent e) { bench_support::feedEditor(*editor, e); }

    void start() {
        if (editor->pointerRouter().contactPointer()) {
            handle(sample(series::PointerPhase::Up, writingPoint(next)));
            ++pointer;
            editor->setState([this] {
                editor->page()->ink = committed;
                editor->undoHistory().clear();
            });
            canvas->clearRecordedUpdates();
            settle();
            window->render(&screen);
        }
        next = 0;
        clock += 1'000'000;
        handle(sample(series::PointerPhase::Down, writingPoint(next++)));
        repaint();
    }

    // The window paints the region the canvas marked dirty, with whatever lies above it.
    void repaint() {
        QRegion dirty;
        for (const QRect& rect : canvas->recordedUpdates())
            dirty += rect.translated(canvas->mapTo(window.get(), QPoint()));
        canvas->clearRecordedUpdates();
        if (dirty.isEmpty())
            return;
        // Through the window's backing store, as a frame is painted; QWidget::render would
        // add a walk over every widget of the window to each sample.
        window->repaint(dirty);
    }

    __attribute__((noinline)) void addSample() {
        clock += kSampleMicros;
        handle(sample(series::PointerPhase::Move, writingPoint(next++)));
        repaint();
    }
};

void BM_PenSample_ChromeOverCanvas(benchmark::State& state) {
    ChromeScene scene(state.range(0) != 0);
    series::BackdropScheduler& glass = series::BackdropScheduler::instance();
    glass.resetCounters();
    quint64 restartBlurs = 0;
    quint64 restartCaptures = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        // What the scheduler would run between samples runs here, while still writing.
        state.PauseTiming();
        glass.flush();
        if (scene.next >= kStrokeSamples) {
            // The pen-up between strokes may refresh the glass; that is not writing.
            const series::BackdropScheduler::Counters before = glass.counters();
            scene.start();
            glass.flush();
            restartBlurs += glass.counters().blurs - before.blurs;
            restartCaptures += glass.counters().captures - before.captures;
        }
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["blurs_per_sample"] = double(glass.counters().blurs - restartBlurs) / samples;
    state.counters["captures_per_sample"] = double(glass.counters().captures - restartCaptures) / samples;
    state.counters["chrome"] = double(state.range(0));
}
BENCHMARK(BM_PenSample_ChromeOverCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
