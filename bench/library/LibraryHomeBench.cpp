// The library home screen over 1,000 notebooks: one rebuild's filtering, search and
// sorting (done anew on every rebuild, nothing cached), per destination and sort mode;
// and the open of the screen, from its start to the first painted frame of its grid.

#include "BenchAwait.h"
#include "library/AnimatedNoteGrid.h"
#include "library/LibraryFilter.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "shell/NotesAppearance.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "tests/library/LibrarySamples.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// Number of notebooks generated for the catalogue, trashed ones included, so a view's `items`
// counter can be lower.
constexpr int kNotebooks = 1000;

using bench_support::await;

// A loaded catalogue of generated notebooks, a tenth of them in one folder.
struct HomeLibrary {
    // Declared first and so destroyed last: the folder is still there while the library over it is
    // torn down.
    QTemporaryDir dir;
    // Kept after construction so that the open benchmark can make further stores over the same
    // folder.
    notes::LocalStoreOptions options;
    notes::NotesAppearance appearance;
    std::unique_ptr<notes::Library> library;

    // Writes the notebooks straight into the store and only then loads a library from it, so the
    // catalogue is read from stored files as in a real start.
    HomeLibrary() {
        const QString support = dir.filePath(QStringLiteral("support"));
        appearance.setSupportFolder(support);
        options.supportFolder = [support] { return support; };
        auto store = std::make_shared<notes::LocalStore>(options);
        for (const notes::NotebookPtr& notebook : library_samples::notebooks(
                 {.count = kNotebooks, .trash = true, .folderEvery = 10, .folder = QStringLiteral("授業")}))
            await(store->save(notebook->id(), notebook->toJsonText()));
        library = std::make_unique<notes::Library>(notes::LibraryOptions{.store = store});
        await(library->load());
    }
};

// Built on the first call and shared by all the benchmarks here. They call it ahead of their timed
// loops, so writing the notebooks is not measured.
HomeLibrary& homeLibrary() {
    static HomeLibrary library;
    return library;
}

// View, query and sort mode come from the captures below. The contents are made and freed within
// each round, so both costs are timed; the last count is reported to show how much work the figure
// stands for.
void BM_LibraryHomeRebuild(benchmark::State& state, QString view, QString query, QString sortMode) {
    notes::Library& library = *homeLibrary().library;
    notes::LibraryFilter filter;
    filter.view = view;
    filter.query = query;
    qsizetype shown = 0;
    for (auto _ : state) {
        const notes::LibraryContents contents = notes::libraryContents(library, filter, sortMode);
        shown = contents.items.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["items"] = double(shown);
}

BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, all_updated, QStringLiteral("すべてのノート"), QString(),
                  QStringLiteral("updated"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, all_title, QStringLiteral("すべてのノート"), QString(),
                  QStringLiteral("title"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, all_manual, QStringLiteral("すべてのノート"), QString(),
                  QStringLiteral("manual"))
    ->Unit(benchmark::kMicrosecond);
// The one case with a query, in the same view and order as all_updated, so the difference between
// the two is the cost of searching.
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, all_search, QStringLiteral("すべてのノート"), QStringLiteral("ノート"),
                  QStringLiteral("updated"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, trash_updated, QStringLiteral("ゴミ箱"), QString(),
                  QStringLiteral("updated"))
    ->Unit(benchmark::kMicrosecond);

// From a new screen over the stored catalogue (warm summaries) to the first frame of its
// grid painted into an image.
void BM_LibraryHomeOpenToFirstGridFrame(benchmark::State& state) {
    // Only the stored files, the store options and the appearance are reused; the library already
    // loaded in here is not.
    HomeLibrary& source = homeLibrary();
    qsizetype items = 0;
    for (auto _ : state) {
        // A new store and library each round, so nothing an earlier round held in memory shortens
        // the open.
        auto library = std::make_shared<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(source.options)});
        notes::LibraryScreenOptions options;
        options.library = library;
        options.appearance = &source.appearance;
        options.services = notes::LibraryServices();
        options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QFuture<void>(); };
        options.routeCurrent = [] { return std::optional<bool>(); };
        notes::LibraryScreen screen(std::move(options));
        screen.resize(1280, 800);
        // The screen becomes ready through the event loop, which nobody else runs here, so it has
        // to be driven by hand.
        while (!screen.state().ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The screen is never shown, so its contents are built by a direct call before the grid is
        // looked up.
        screen.state().build();
        auto* home = screen.findChild<notes::LibraryHome*>();
        notes::AnimatedNoteGrid* grid = home ? home->grid() : nullptr;
        if (!grid) {
            state.SkipWithError("no grid");
            return;
        }
        // Sized to the grid, so that the whole visible grid is painted and nothing is clipped
        // away.
        QImage frame(grid->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        grid->render(&painter);
        // Ended before the pixels are read, as a painter must be finished with its image first.
        painter.end();
        items = grid->config().items.size();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["items"] = double(items);
}

// A fixed five rounds, since each one loads the catalogue and builds a whole screen.
BENCHMARK(BM_LibraryHomeOpenToFirstGridFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
