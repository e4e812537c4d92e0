// The page rail. A rebuild of the rail after a change of what it shows (the current page
// moves on) makes tiles for the visible part of the grid only. Ratio to watch: /500
// against /20 pages (at most 2). A pen sample with the rail open over 20 pages whose
// covers wait to render, against the rail closed. Ratio to watch: open against closed
// (at most 1.1): the covers hold back while the pen writes.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/PageRail.h"
#include "PenSamples.h"
#include "WrittenPage.h"
#include "design/AnimatedPageGrid.h"
#include "model/Notebook.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);

NotebookPtr notebookOf(int pages, int strokes) {
    QList<NotePagePtr> list;
    for (int i = 0; i < pages; ++i)
        list << bench_support::writtenPage(strokes);
    return std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = list});
}

struct RailScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;

    RailScene(int pages, int strokes, bool railOpen) {
        notebook = notebookOf(pages, strokes);
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState([&] { editor->chromeState().setRailOpen(railOpen); });
        QCoreApplication::processEvents();
    }
};

void BM_PageRail_Rebuild(benchmark::State& state) {
    RailScene scene(int(state.range(0)), 2, true);
    PageRail* rail = scene.editor->pageRail(scene.window.get());
    rail->resize(128, kWindow.height());
    int next = 0;
    for (auto _ : state) {
        // The current page moves on: every tile's mark may change.
        scene.editor->document().setIndex((++next) % 3);
        rail->refresh();
        benchmark::DoNotOptimize(rail->grid()->builtTileCount());
    }
    state.counters["tiles"] = rail->grid()->builtTileCount();
}
BENCHMARK(BM_PageRail_Rebuild)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_PageRail_PenSample(benchmark::State& state) {
    const bool open = state.range(0) != 0;
    RailScene scene(20, 40, open);
    EditorScreenState& editor = *scene.editor;
    PageCanvas* canvas = editor.canvas();
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    int number = 0;
    auto feed = [&](series::PointerPhase phase) {
        const QPointF at(60 + (number % 600) * 0.9, 100 + 8 * std::sin(number * 0.2) + (number / 600) * 30 % 900);
        bench_support::feedEditor(editor, bench_support::penSample(canvas, scene.window.get(), pointer, phase, at,
                                                                   clock, number));
        ++number;
        clock += 4000;
    };
    feed(series::PointerPhase::Down);
    for (auto _ : state) {
        for (int k = 0; k < 32; ++k)
            feed(series::PointerPhase::Move);
        QCoreApplication::processEvents();
    }
    feed(series::PointerPhase::Up);
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_PageRail_PenSample)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
