// Importing a PDF as a notebook, 30 pages against 300; and a shortcuts publication whose
// items did not change (the desktop entry is not written again) against one that nobody
// answers.

#include "BenchAwait.h"

#include "documents/NoteFileImport.h"
#include "documents/NotesShortcuts.h"
#include "documents/PreviewScheduler.h"
#include "engine/Engine.h"
#include "ink/InkActivity.h"
#include "model/Notebook.h"
#include "runner/plugins/Plugins.h"
#include "tests/documents/PdfCraft.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ImportPdfNote(benchmark::State& state) {
    // Crafted once outside the loop, so the timing covers the import and not the making of the
    // file. The range argument is the page count, and each page is A4 in points.
    const QByteArray pdf =
        doctest::craftPdf(QList<doctest::CraftedPdfPage>(int(state.range(0)), doctest::CraftedPdfPage{QSizeF(595.28, 841.89)}));
    for (auto _ : state) {
        QFuture<notes::NotebookPtr> importing = notes::importPdfNote(pdf, QStringLiteral("講義"), false);
        bench_support::await(importing);
        benchmark::DoNotOptimize(importing.result()->pages.size());
    }
}
// Real time counts here: the benchmark awaits a future, and CPU time of this thread alone would
// miss work done elsewhere.
BENCHMARK(BM_ImportPdfNote)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight recent pages of four notebooks.
struct Publication {
    QList<notes::RecentLocation> opened;
    QList<notes::RecentLocation> edited;
    QHash<QString, notes::NotebookPtr> notebooks;

    Publication() {
        // Each round adds one location to both lists, so four notebooks give 4 + 4 = 8 entries.
        // pages[0] relies on a new notebook already having a page.
        for (int i = 0; i < 4; ++i) {
            auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("ノート %1").arg(i));
            notebooks.insert(notebook->id(), notebook);
            const notes::RecentLocation location{notebook->id(), notebook->pages[0]->id, notebook->title, 1,
                                                 notes::LocalDateTime::now()};
            opened << location;
            edited << location;
        }
    }
};

void publishAll(benchmark::State& state, bool answered) {
    QTemporaryDir data;  // the desktop entry goes here, never into the user's folders
    // Null when the variable was unset, which differs from set but empty; the restore at the end
    // depends on that.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QTemporaryDir project;
    engine::Engine engine{engine::EngineProject(project.path())};
    // Nothing is registered on this messenger, so calls sent through it find no handler.
    engine::Messenger silent;
    if (answered)
        quillvane::RegisterShortcutsPlugin(engine.registrarForPlugin(QStringLiteral("ShortcutsPlugin")));
    engine::Messenger* before = engine::Messenger::current();
    engine::Messenger::setCurrent(answered ? &engine.messenger() : &silent);
    notes::InkActivity activity;
    notes::PreviewScheduler scheduler(&activity);
    notes::NotesShortcuts shortcuts(&activity, &scheduler);
    shortcuts.initialize();
    const Publication publication;
    // The first publication happens before measuring. The loop then passes the same lists,
    // timestamps included, so an answered run meets items that did not change.
    bench_support::await(shortcuts.publish(publication.opened, publication.edited, publication.notebooks));
    for (auto _ : state)
        bench_support::await(shortcuts.publish(publication.opened, publication.edited, publication.notebooks));
    // The current messenger is shared beyond this function, while both candidates are locals.
    // Without this it would point to a destroyed object afterwards.
    engine::Messenger::setCurrent(before);
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

void BM_ShortcutsPublishUnchanged(benchmark::State& state) { publishAll(state, true); }
BENCHMARK(BM_ShortcutsPublishUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ShortcutsPublishUnanswered(benchmark::State& state) { publishAll(state, false); }
BENCHMARK(BM_ShortcutsPublishUnanswered)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
