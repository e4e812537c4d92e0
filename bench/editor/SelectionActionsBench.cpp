// The selection's actions: pasting a copied set of 1,000 items onto a page of 10,000
// strokes against onto an empty page (goal: at most 2), with the editor's undo step
// (a page copy) included; and one pan step of the editor (the view moves and the window
// repaints) with the lasso action bar shown over a selection against none shown (goal: at
// most 1.2).

#include "editor/EditorScreenState.h"
#include "editor/EditorSelection.h"
#include "editor/LassoActionBar.h"
#include "editor/PageCanvas.h"
#include "model/Notebook.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <memory>

using namespace notes;

namespace {

// The map of 1,000 items: 900 strokes and 100 text boxes.
SelectionMap thousandItems() {
    const NotePagePtr source = bench_support::writtenPage(900);
    for (int i = 0; i < 100; ++i)
        source->texts.append(std::make_shared<NoteText>(QStringLiteral("項目"), 0xFF000000, 40 + (i % 10) * 70,
                                                        600 + (i / 10) * 40,
                                                        NoteTextOptions{.z = 1000 + i, .width = 60, .height = 30}));
    EditorSelection selection;
    EditorSelectionView view;
    view.page = [source] { return source; };
    selection.setView(std::move(view));
    QSet<int> ink;
    for (int i = 0; i < source->ink.size(); ++i)
        ink.insert(i);
    selection.select(ink, QSet<NoteTextPtr>(source->texts.begin(), source->texts.end()));
    selection.setSelectionRect(selection.selectedBounds());
    return *selection.selectionMap();
}

void BM_PasteThousandItems(benchmark::State& state) {
    const SelectionMap map = thousandItems();
    const NotePagePtr written = state.range(0) ? bench_support::writtenPage(10000) : std::make_shared<NotePage>();
    const qsizetype strokes = written->ink.size();
    NotePagePtr page = written;
    NotePagePtr undo;
    EditorSelection selection;
    EditorSelectionView view;
    view.page = [&page] { return page; };
    // As the editor's undo step: a copy of the page before the paste.
    view.checkpointSnapshot = [&page, &undo](NotePagePtr given) { undo = given ? given : page->copy(); };
    selection.setView(std::move(view));
    for (auto _ : state) {
        const EditorSelection::PasteResult result = selection.pasteCopiedSelection(map, QPointF(24, 24));
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        page->ink.resize(strokes);
        page->texts.clear();
        undo.reset();
        selection.clear();
        state.ResumeTiming();
    }
    state.counters["page_strokes"] = double(strokes);
}
BENCHMARK(BM_PasteThousandItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct PanScene {
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    NotebookPtr notebook;
    int step = 0;

    explicit PanScene(bool bar) {
        const NotePagePtr page = bench_support::writtenPage(2000);
        notebook = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        if (bar)
            editor->setState([&] {
                editor->selection().select({0, 1, 2, 3, 4}, {});
                editor->selection().setSelectionRect(editor->selection().selectedBounds());
            });
        settle();
        editor->viewport().viewTransform()->setValue(QTransform::fromScale(1.5, 1.5));
        settle();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The view moves by a few pixels, back and forth, and the window paints the frame.
    void pan() {
        const double dy = (step++ % 40 < 20) ? -4 : 4;
        editor->viewport().viewTransform()->setValue(editor->viewport().viewTransform()->value() * QTransform::fromTranslate(0, dy));
        window->repaint();
    }
};

void BM_PanStepWithLassoBar(benchmark::State& state) {
    PanScene scene(state.range(0) != 0);
    const bool shown = scene.editor->chromeState().lassoBar() && scene.editor->chromeState().lassoBar()->isVisible();
    if (shown != (state.range(0) != 0)) {
        state.SkipWithError("the lasso bar is not as asked");
        return;
    }
    for (auto _ : state)
        scene.pan();
    state.counters["bar"] = double(state.range(0));
}
BENCHMARK(BM_PanStepWithLassoBar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
