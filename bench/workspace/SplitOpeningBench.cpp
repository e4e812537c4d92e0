// Opening notes side by side.
//
// The split picker's first frame over a library of 10 and of 1,000 notebooks: tiles are
// made only as they come into view and their covers after the frame, so the two should
// cost about the same (goal: the large library at most half as dear again as the small).
//
// Selecting another pane with the hosted chrome made again for it, in a workspace of two
// and of four editor panes: the other editors take over the tools and the chrome is made
// once for the selected pane, so four panes should cost about what two cost (goal: four
// at most half as dear again as two).

#include "app/EditorOpening.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/WelcomeNotebook.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/SplitNotePicker.h"

#include "BenchAwait.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// One library per size, made once and kept to the end of the process (its folder with it):
// its notebooks are written to a temporary folder.
struct PickerLibrary {
    QTemporaryDir folder;
    std::shared_ptr<notes::Library> library;
};

PickerLibrary& pickerLibrary(int count) {
    static auto* made = new std::map<int, std::unique_ptr<PickerLibrary>>;
    auto& slot = (*made)[count];
    if (!slot) {
        slot = std::make_unique<PickerLibrary>();
        const QString support = slot->folder.path();
        notes::LocalStoreOptions options;
        options.supportFolder = [support] { return support; };
        auto store = std::make_shared<notes::LocalStore>(options);
        for (int i = 0; i < count; ++i) {
            auto note = std::make_shared<notes::Notebook>(QStringLiteral("ノート %1").arg(i));
            bench_support::await(store->save(note->id(), note->toJsonText()));
        }
        slot->library = std::make_shared<notes::Library>(notes::LibraryOptions{.store = store});
        bench_support::await(slot->library->load());
    }
    return *slot;
}

void BM_SplitPickerFirstFrame(benchmark::State& state) {
    PickerLibrary& made = pickerLibrary(int(state.range(0)));
    QWidget window;
    window.resize(720, 660);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        auto* picker = new notes::SplitNotePicker(
            notes::SplitNotePickerInputs{.library = made.library, .currentNotebookId = {}, .webAddress = {},
                                         .coachOpen = false},
            [](notes::SplitNoteChoice) {}, [] {}, &window);
        picker->setGeometry(window.rect());
        picker->show();
        picker->repaint();
        state.PauseTiming();
        delete picker;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["notebooks"] = double(made.library->notebooks().size());
}
BENCHMARK(BM_SplitPickerFirstFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_WorkspaceSelectPane(benchmark::State& state) {
    const int panes = int(state.range(0));
    notes::installEditorPanes();
    const notes::NotebookPtr note = notes::welcomeNotebook();
    notes::EditorWorkspace workspace(note, nullptr, 0);
    workspace.resize(1280, 800);
    workspace.show();
    QApplication::processEvents();
    const QString first = QString::fromLatin1(notes::EditorWorkspace::kFirstPane);
    const notes::DockProposal places[] = {
        {first, notes::DockAxis::Horizontal, false, {}},
        {first, notes::DockAxis::Vertical, false, {}},
        {QStringLiteral("note-1"), notes::DockAxis::Vertical, false, {}},
    };
    for (int i = 0; i + 1 < panes; ++i)
        workspace.attach(note, 0, places[i]);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QStringList ids = workspace.paneIds();
    int step = 0;
    for (auto _ : state) {
        // Between the first two panes, the chrome made for each.
        workspace.selectPane(ids[step++ % 2]);
        workspace.buildChrome();
        QApplication::processEvents();
    }
    notes::EditorWorkspace::setPaneFactory({});
}
BENCHMARK(BM_WorkspaceSelectPane)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
