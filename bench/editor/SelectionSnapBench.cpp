// One drag step of a selected stroke on a page of 10,000 strokes, with the writing snaps
// to objects and stroke ends on (1) and off (0), and (2) the snaps of one step alone (the
// frame's four corners and centre in one pass over the page, as a single snap does). The goal: the step with
// snapping within 1.5 times the step without it.

#include "model/NotebookGenerator.h"

#include "editor/EditorScreenState.h"
#include "editor/SelectionTransformContact.h"
#include "shell/NotesAppearance.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SelectionDragStepSnapping(benchmark::State& state) {
    const bool snapping = state.range(0) != 0;
    const notes::NotebookPtr notebook =
        notes_bench::generateNotebook({.pages = 1, .strokesPerPage = 10000, .pointsPerStroke = 20, .seed = 5});
    notes::EditorScreenState editor(notes::EditorScreen{.notebook = notebook});
    notes::NotePage& page = *editor.page();
    const notes::InkPtr dragged = page.ink.first();
    QRectF bounds;
    for (const QPointF& p : dragged->points)
        bounds = bounds.isNull() ? QRectF(p, QSizeF(1, 1)) : bounds.united(QRectF(p, QSizeF(1, 1)));
    editor.selection().select({0}, {});
    editor.selection().setSelectionRect(bounds);

    notes::NotesAppearance& appearance = notes::NotesAppearance::instance();
    const bool wasSnapping = appearance.snapObjects;
    appearance.snapObjects = snapping;
    const QSet<const notes::Ink*> excluded{dragged.get()};
    notes::SelectionTransformContact contact(
        notes::SelectionTransformContactView{.selection = editor.selection(),
                                             .twoTouches = [] { return false; },
                                             .snap = editor.snapping().writingSnapper({}, excluded)},
        notes::SelectionControl{}, 1);
    QPointF at = bounds.center();
    contact.begin(notes::ContactStart{.point = at, .page = editor.page()});
    int step = 0;
    if (state.range(0) == 2) {
        const QList<QPointF> corners{bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight(),
                                     bounds.center()};
        for (auto _ : state)
            benchmark::DoNotOptimize(editor.snapping().writingSnaps(corners, {}, excluded));
    } else {
        for (auto _ : state) {
            // Back and forth, so the stroke stays on the page.
            const int s = step++;
            at += QPointF((s / 50) % 2 ? -1.5 : 1.5, 0.5 * (s % 2 ? 1 : -1));
            contact.move(notes::PointerSample{.point = at});
            benchmark::ClobberMemory();
        }
    }
    contact.cancel();
    appearance.snapObjects = wasSnapping;
}
BENCHMARK(BM_SelectionDragStepSnapping)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
