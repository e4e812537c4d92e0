// One step of a divider drag in a workspace of four editor panes (a grid of two columns of
// two): the dock lays out again, the panes and dividers move and the window paints. The
// first argument is the number of panes (1 divider step with two, 3 with four) so the cost
// per pane shows as a ratio in one run.

#include "app/EditorOpening.h"
#include "model/WelcomeNotebook.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/WorkspaceDivider.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include "WidgetBench.h"

namespace {

using bench_support::PaintWatch;

void BM_WorkspaceDividerDragStep(benchmark::State& state) {
    const int panes = int(state.range(0));
    notes::installEditorPanes();
    const notes::NotebookPtr note = notes::welcomeNotebook();
    notes::EditorWorkspace workspace(note, nullptr, 0);
    workspace.resize(1280, 800);
    workspace.show();
    QApplication::processEvents();
    const QString first = QString::fromLatin1(notes::EditorWorkspace::kFirstPane);
    if (panes >= 2)
        workspace.attach(note, 0, {first, notes::DockAxis::Horizontal, false, {}});
    if (panes >= 3)
        workspace.attach(note, 0, {first, notes::DockAxis::Vertical, false, {}});
    if (panes >= 4)
        workspace.attach(note, 0, {QStringLiteral("note-1"), notes::DockAxis::Vertical, false, {}});
    workspace.selectPane(first);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (workspace.dividerHandles().isEmpty()) {
        state.SkipWithError("no divider");
        return;
    }
    PaintWatch watch;
    for (const QString& id : workspace.paneIds())
        if (QWidget* pane = workspace.pane(id))
            pane->installEventFilter(&watch);
    const QRectF bounds = workspace.dock().bounds();
    int step = 0;
    for (auto _ : state) {
        // The root divider to and fro across the middle third, 4 px a step.
        const int phase = step++ % 100;
        const double along = phase < 50 ? phase : 100 - phase;
        const QPointF at(bounds.left() + bounds.width() / 3 + along * 4, bounds.center().y());
        workspace.resize(workspace.dividerHandles()[0]->divider(), at);
        QApplication::processEvents();
        workspace.repaint();
    }
    state.counters["pane_paints_per_step"] =
        benchmark::Counter(double(watch.paints) / double(std::max(step, 1)));
    notes::EditorWorkspace::setPaneFactory({});
}
BENCHMARK(BM_WorkspaceDividerDragStep)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
