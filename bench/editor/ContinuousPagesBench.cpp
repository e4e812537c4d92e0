// The strip of pages while scrolling and writing.
//
// Scroll step: one step of a finger pan (the view matrix moves, the viewport settles on the
// nearest page and runs its once-per-frame update) and the repaint of the canvas. Ratio to
// watch: a notebook of 200 pages against one of 3 (at most 1.2). Counter: rebuilds, the
// editor's rebuilds per step (only when the current page changes; a new range of nearby
// pages lays out only the canvas's neighbouring pages).
//
// Pen sample with neighbours: one stylus sample on a page whose neighbours are shown as
// previews, against the same page alone. Ratio to watch: /1 against /0 (at most 1.1).

#include "editor/EditorScreenState.h"
#include "editor/EditorViewport.h"
#include "editor/PageCanvas.h"
#include "PenSamples.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QImage>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);

struct StripScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};

    StripScene(int pages, int strokesPerPage, int index) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << bench_support::writtenPage(strokesPerPage);
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = list});
        NotesAppearance::instance().scribbleErase = false;
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook, .initialPage = index}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        QCoreApplication::processEvents();
        canvas->render(&screen);
    }

    ~StripScene() {
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
    }

    // What the event loop delivers between two frames, except the window's own repaint,
    // which repaintDirty stands for. Left queued, the events would pile up over the run and
    // every later look into the queue would cost more.
    void deliverPosted() {
        QCoreApplication::removePostedEvents(window.get(), QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents();
    }

    void repaintDirty() { bench_support::repaintDirty(canvas, screen); }
};

// Ratio to watch: /200 against /3.
void BM_ScrollStep(benchmark::State& state) {
    const int pages = int(state.range(0));
    StripScene scene(pages, 40, 1);
    EditorViewport& viewport = scene.editor->viewport();
    const int buildsBefore = scene.editor->buildCount();
    // Down the first pages and back, 12 px per step, over several page borders.
    double direction = -12;
    int steps = 0;
    for (auto _ : state) {
        const QTransform m = scene.editor->viewport().viewTransform()->value();
        scene.editor->viewport().viewTransform()->setValue(m * QTransform::fromTranslate(0, direction));
        scene.editor->viewport().settleContinuousPage();
        viewport.updateViewport();
        scene.deliverPosted();
        scene.repaintDirty();
        ++steps;
        if (scene.editor->document().index() >= 2 && direction < 0)
            direction = 12;
        else if (scene.editor->document().index() == 0 && direction > 0)
            direction = -12;
    }
    state.counters["rebuilds"] = double(scene.editor->buildCount() - buildsBefore) / std::max(steps, 1);
}
BENCHMARK(BM_ScrollStep)->Arg(3)->Arg(200)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /1 (neighbours shown) against /0 (a single page).
void BM_PenSampleWithNeighbours(benchmark::State& state) {
    const bool neighbours = state.range(0) != 0;
    StripScene scene(neighbours ? 3 : 1, 200, neighbours ? 1 : 0);
    if (neighbours) {
        // Zoomed out a little so that both neighbours are on screen.
        const QPointF centre(kWindow.width() / 2.0, kWindow.height() / 2.0);
        scene.editor->viewport().viewTransform()->setValue(QTransform::fromTranslate(-centre.x(), -centre.y()) *
                                              QTransform::fromScale(0.6, 0.6) *
                                              QTransform::fromTranslate(centre.x(), centre.y()));
        scene.editor->viewport().updateViewport();
        scene.canvas->render(&scene.screen);
    }
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    int next = 0;
    auto point = [&](int i) { return QPointF(120 + (i % 400) * 1.2, 300 + 12 * std::sin(i * 0.2)); };
    auto feed = [&](series::PointerPhase phase) {
        bench_support::feedEditor(*scene.editor, bench_support::penSample(scene.canvas, scene.window.get(), pointer,
                                                                          phase, point(next), clock, next));
        ++next;
        clock += 4000;
    };
    feed(series::PointerPhase::Down);
    for (auto _ : state) {
        feed(series::PointerPhase::Move);
        scene.repaintDirty();
        if (next % 400 == 0) {
            state.PauseTiming();
            feed(series::PointerPhase::Up);
            ++pointer;
            scene.editor->setState([&] { scene.editor->page()->ink.removeLast(); });
            scene.editor->undoHistory().clear();
            feed(series::PointerPhase::Down);
            scene.repaintDirty();
            state.ResumeTiming();
        }
    }
    state.counters["previews"] = double(scene.canvas->neighbourPreviews().size());
}
BENCHMARK(BM_PenSampleWithNeighbours)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
