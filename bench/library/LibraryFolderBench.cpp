// The library's folders over 2,000 notebooks: one rebuild of the sidebar and of the folder
// cards with 100 folders against 10 (the item counts come from one pass, so the ratio
// stays within 3), and one move of a drag from the grid over a sidebar of 100 folder rows
// against 10 (nothing is rebuilt per move, so the ratio stays within 1.5).

#include "BenchAwait.h"
#include "library/AnimatedNoteGrid.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "library/LibrarySidebar.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "tests/library/LibrarySamples.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <map>

namespace {

constexpr int kNotebooks = 2000;

using bench_support::await;

// Runs the event loop until the screen is quiet: rebuilds, deferred deletes and the
// glides they start (300 ms) are over.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A running library screen, 1280 x 800, over generated notebooks spread over `folders`
// top-level folders.
struct FolderScreen {
    QTemporaryDir dir;
    notes::NotesAppearance appearance;
    std::shared_ptr<notes::Library> library;
    std::unique_ptr<QWidget> window;
    notes::LibraryScreen* screen = nullptr;
    QStringList folders;

    explicit FolderScreen(int folderCount) {
        const QString support = dir.filePath(QStringLiteral("support"));
        appearance.setSupportFolder(support);
        notes::LocalStoreOptions options;
        options.supportFolder = [support] { return support; };
        auto store = std::make_shared<notes::LocalStore>(options);
        for (const notes::NotebookPtr& notebook : library_samples::notebooks({.count = kNotebooks, .trash = true}))
            await(store->save(notebook->id(), notebook->toJsonText()));
        library = std::make_shared<notes::Library>(notes::LibraryOptions{.store = store});
        await(library->load());
        for (int i = 0; i < folderCount; ++i) {
            QFuture<std::optional<QString>> made =
                library->createFolderWithId(QStringLiteral("フォルダ%1").arg(i), 0xFF85A99C, QString());
            await(made);
            folders << made.result().value_or(QString());
        }
        // Every notebook goes into a folder; a few folders hold subfolders of their own.
        int i = 0;
        for (const notes::NotebookPtr& notebook : library->notebooks()) {
            if (notebook->purged)
                continue;
            notebook->folder = folders[i++ % folders.size()];
            await(library->save(notebook));
        }
        for (int s = 0; s < std::min(5, int(folders.size())); ++s)
            await(library->createFolderWithId(QStringLiteral("下%1").arg(s), 0xFF85A99C, folders[s]));
        await(library->whenIdle());

        notes::LibraryScreenOptions screenOptions;
        screenOptions.library = library;
        screenOptions.appearance = &appearance;
        screenOptions.services = notes::LibraryServices{};
        screenOptions.routeCurrent = [] { return std::optional<bool>(); };
        screenOptions.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QtFuture::makeReadyFuture(); };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        screen = new notes::LibraryScreen(screenOptions, window.get());
        screen->setGeometry(window->rect());
        window->show();
        while (!screen->state().ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }

    notes::LibraryScreenState& state() { return screen->state(); }
};

FolderScreen& folderScreen(int folders) {
    static std::map<int, std::unique_ptr<FolderScreen>> screens;
    auto& made = screens[folders];
    if (!made)
        made = std::make_unique<FolderScreen>(folders);
    return *made;
}

// The sidebar and, in the first folder (which holds a subfolder), the folder cards that
// folder's view shows.
void BM_FolderSidebarAndCardsRebuild(benchmark::State& bench) {
    FolderScreen& screen = folderScreen(int(bench.range(0)));
    notes::LibraryScreenState& state = screen.state();
    state.view = screen.folders.first();
    for (auto _ : bench) {
        state.recountFolders();
        // Shown in the screen's window at the screen's height, as the library shows it.
        std::unique_ptr<QWidget> sidebar(state.sidebar(false));
        sidebar->setParent(screen.window.get());
        sidebar->setGeometry(0, 0, 280, 800);
        sidebar->show();
        for (const QString& key : screen.library->childrenOf(state.view)) {
            std::unique_ptr<QWidget> card(state.folderDropTarget(key, false, true));
            benchmark::DoNotOptimize(card.get());
        }
    }
    bench.counters["folders"] = double(screen.folders.size());
}

BENCHMARK(BM_FolderSidebarAndCardsRebuild)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// One pointer move of a notebook card's drag over the sidebar's folder rows.
void BM_FolderDragMoveOverSidebar(benchmark::State& bench) {
    FolderScreen& screen = folderScreen(int(bench.range(0)));
    notes::LibraryScreenState& state = screen.state();
    state.view = notes::LibraryScreenState::kAllNotes;
    state.rebuild();
    settle();
    auto* home = qobject_cast<notes::LibraryHome*>(state.homeParts->home.data());
    notes::AnimatedNoteGrid* grid = home ? home->grid() : nullptr;
    if (!grid || grid->shownItems().isEmpty()) {
        bench.SkipWithError("no grid");
        return;
    }
    const QString id = grid->shownItems().first();
    const QPointF start = QPointF(grid->mapTo(grid->window(), grid->rect().center()));
    if (!grid->startDrag(id, start)) {
        bench.SkipWithError("no drag");
        return;
    }
    settle();
    // Up and down the first rows of the sidebar, so both sizes cross the same rows.
    const QList<QPointer<notes::LibrarySidebarFolderRow>> rows = state.folderParts->rows;
    QList<QPointF> path;
    for (int i = 0; i < std::min<qsizetype>(8, rows.size()); ++i)
        if (rows[i])
            path << QPointF(rows[i]->mapTo(rows[i]->window(), rows[i]->rect().center()));
    qsizetype step = 0;
    for (auto _ : bench) {
        grid->dragUpdate(path[step++ % path.size()]);
        QCoreApplication::processEvents();
    }
    grid->endDrag(start, true);
    settle();
    bench.counters["rows"] = double(rows.size());
    bench.counters["sidebarBuilds"] = double(state.folderParts->sidebarBuilds);
}

BENCHMARK(BM_FolderDragMoveOverSidebar)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
