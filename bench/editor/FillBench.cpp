// The fill tool on an 800 x 1132 page: one fill inside a square drawn with the pen, from
// the tap until the picture is on the page. The time is the whole fill (wall clock);
// uiCpuMs is the UI thread's CPU time over it (the event loop sleeps while the render and
// the region search run in workers) and uiShare their ratio, which stays at 0.25 or less.

#include "editor/EditorScreenState.h"
#include "engine/Async.h"
#include "model/Notebook.h"
#include "model/NotePage.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void sleepUntilDone(QFuture<void> future) {
    if (future.isFinished())
        return;
    QEventLoop loop;
    engine::whenDone(future, [&loop](QFuture<void>) { loop.quit(); });
    loop.exec();
}

void BM_FillInsideASquare(benchmark::State& state) {
    auto page = std::make_shared<notes::NotePage>();
    page->ink << std::make_shared<notes::Ink>(
        QList<QPointF>{{200, 300}, {600, 300}, {600, 700}, {200, 700}, {200, 300}}, 0xFF243C37u, 4.0);
    auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("ノート"),
                                                      notes::NotebookOptions{.pages = {page}});
    notes::EditorScreenState editor(notes::EditorScreen{.notebook = notebook});
    editor.tools().setPenColor(0xFF7FB3D5);
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double start = threadCpuSeconds();
        sleepUntilDone(editor.fillAt({400, 500}));
        const double used = threadCpuSeconds() - start;
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        cpu += used;
        wall += seconds;
        if (page->texts.size() != 1)
            state.SkipWithError("the fill placed no picture");
        page->texts.clear();
    }
    state.counters["uiCpuMs"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
    state.counters["uiShare"] = benchmark::Counter(wall > 0 ? cpu / wall : 0);
}
BENCHMARK(BM_FillInsideASquare)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace
