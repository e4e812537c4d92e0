// The page canvas: painting a page of 10,000 strokes without retained layers (a new
// canvas, as after opening) and again with them warm (goal: warm under a tenth of cold);
// opening a notebook of 200 pages to its first frame; and switching the current page of
// that notebook by a new index, which must not depend on what the other pages hold.

#include "editor/PageCanvas.h"
#include "editor/EditorObservables.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/NotePage.h"
#include "WrittenPage.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <memory>

using namespace notes;

namespace {

const QSize kCanvas(1280, 800);

using bench_support::writtenPage;

// What the editor hands the canvas.
struct Editor {
    RepaintCounter liveRepaint;
    LiveInkCache liveCache;
    CommittedInkRetainer retainer;
    PageCanvasInput input(QList<NotePagePtr> pages, int index) {
        PageCanvasInput in;
        in.pages = std::move(pages);
        in.index = index;
        in.tool = Tool::pen;
        in.penKind = PenKind::pen;
        in.liveRepaint = &liveRepaint;
        in.liveCache = &liveCache;
        in.committedInk = &retainer;
        return in;
    }
};

struct Frame {
    QImage screen{kCanvas, QImage::Format_ARGB32_Premultiplied};
    void draw(PageCanvas& canvas) {
        canvas.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

void BM_PageCanvasPaint10000Cold(benchmark::State& state) {
    const NotePagePtr page = writtenPage(10000);
    Frame frame;
    for (auto _ : state) {
        Editor editor;
        PageCanvas canvas;
        canvas.resize(kCanvas);
        canvas.build(editor.input({page}, 0));
        frame.draw(canvas);
        state.PauseTiming();
        canvas.root()->clearChildren();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageCanvasPaint10000Cold)->Unit(benchmark::kMillisecond);

void BM_PageCanvasPaint10000Warm(benchmark::State& state) {
    const NotePagePtr page = writtenPage(10000);
    Frame frame;
    Editor editor;
    PageCanvas canvas;
    canvas.resize(kCanvas);
    canvas.build(editor.input({page}, 0));
    frame.draw(canvas);  // the retained layers are drawn once
    for (auto _ : state) {
        // A rebuild (setState) and a full frame: every layer is kept and blitted.
        canvas.build(editor.input({page}, 0));
        frame.draw(canvas);
    }
    canvas.root()->clearChildren();
}
BENCHMARK(BM_PageCanvasPaint10000Warm)->Unit(benchmark::kMillisecond);

QList<NotePagePtr> notebookPages(int count, int strokesPerPage) {
    QList<NotePagePtr> pages;
    const NotePagePtr written = writtenPage(strokesPerPage);
    for (int i = 0; i < count; ++i)
        pages.append(i == 0 || strokesPerPage == 0 ? std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("dots")})
                                                   : written->copy());
    pages[0] = writtenPage(300);
    return pages;
}

void BM_PageCanvasOpen200Pages(benchmark::State& state) {
    const QList<NotePagePtr> pages = notebookPages(200, 300);
    Frame frame;
    for (auto _ : state) {
        Editor editor;
        PageCanvas canvas;
        canvas.resize(kCanvas);
        canvas.build(editor.input(pages, 0));
        frame.draw(canvas);
        state.PauseTiming();
        canvas.root()->clearChildren();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageCanvasOpen200Pages)->Unit(benchmark::kMillisecond);

// Arg: strokes on each of the other pages (0 or 3,000); the time must not follow it.
void BM_PageCanvasSwitchPage(benchmark::State& state) {
    QList<NotePagePtr> pages = notebookPages(200, int(state.range(0)));
    // The pages switched between hold the same content in both runs.
    pages[1] = writtenPage(300);
    Frame frame;
    Editor editor;
    PageCanvas canvas;
    canvas.resize(kCanvas);
    canvas.build(editor.input(pages, 0));
    frame.draw(canvas);
    int index = 0;
    for (auto _ : state) {
        index = 1 - index;
        canvas.build(editor.input(pages, index));
        frame.draw(canvas);
    }
    canvas.root()->clearChildren();
}
BENCHMARK(BM_PageCanvasSwitchPage)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
