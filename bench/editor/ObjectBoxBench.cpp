// Typing and dragging in the editor's object boxes, through to the repainted screen.
// Ratios to watch:
//  - a typed character (an input method commit into the box being edited, then the
//    repaint of what it marked dirty) on a page of 10,000 strokes against one of 10: at
//    most 1.1;
//  - one step of dragging an object (the object moves, the editor rebuilds, the canvas
//    repaints) on a page of 200 objects against one of 2: at most 1.2.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "model/Notebook.h"
#include "PenSamples.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);

struct BoxScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};

    explicit BoxScene(NotePagePtr page) {
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = {std::move(page)}});
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        QCoreApplication::processEvents();
        canvas->render(&screen);
    }

    // What the next frame does: the canvas paints the region its nodes marked dirty.
    void repaintDirty() { bench_support::repaintDirty(canvas, screen); }
};

// Ratio to watch: /10000 against /10.
void BM_ObjectBox_TypedCharacter(benchmark::State& state) {
    BoxScene scene(bench_support::writtenPage(int(state.range(0))));
    scene.editor->chooseTool(Tool::text);
    scene.editor->editText(QPointF(120, 1000));
    scene.canvas->render(&scene.screen);
    int typed = 0;
    for (auto _ : state) {
        QInputMethodEvent event;
        event.setCommitString(QStringLiteral("あ"));
        QCoreApplication::sendEvent(scene.canvas, &event);
        scene.repaintDirty();
        if (++typed == 40) {
            // The box starts again empty, so every round types into a short text.
            state.PauseTiming();
            typed = 0;
            QInputMethodEvent clear;
            clear.setCommitString(QString(), -40, 40);
            QCoreApplication::sendEvent(scene.canvas, &clear);
            scene.repaintDirty();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectBox_TypedCharacter)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

NotePagePtr objectsPage(int count) {
    auto page = std::make_shared<NotePage>();
    for (int i = 0; i < count; ++i)
        page->texts << std::make_shared<NoteText>(QStringLiteral("箱 %1").arg(i), 0xFF243C37, 40 + (i % 10) * 72,
                                                  60 + (i / 10) * 52, NoteTextOptions{.z = i + 1, .width = 64, .height = 44});
    return page;
}

// Ratio to watch: /200 against /2.
void BM_ObjectBox_DragStep(benchmark::State& state) {
    BoxScene scene(objectsPage(int(state.range(0))));
    const NoteTextPtr object = scene.editor->page()->texts.first();
    const PageCanvasHandlers& handlers = scene.canvas->handlers();
    handlers.objectChangeStart(object);
    scene.repaintDirty();
    double step = 1;
    for (auto _ : state) {
        object->x += step;
        if (object->x > 600 || object->x < 40)
            step = -step;
        handlers.objectChanged(object);
        scene.repaintDirty();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectBox_DragStep)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
