// The library home screen over 1,000 notebooks: one rebuild's filtering, search and
// sorting (done anew on every rebuild, nothing cached), per destination and sort mode.

#include "library/LibraryFilter.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "tests/library/LibrarySamples.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNotebooks = 1000;

template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!future.isFinished())
            QThread::usleep(50);
    }
    future.waitForFinished();
}

// A loaded catalogue of generated notebooks, a tenth of them in one folder.
struct HomeLibrary {
    QTemporaryDir dir;
    std::unique_ptr<notes::Library> library;

    HomeLibrary() {
        notes::LocalStoreOptions options;
        const QString support = dir.filePath(QStringLiteral("support"));
        options.supportFolder = [support] { return support; };
        auto store = std::make_shared<notes::LocalStore>(options);
        for (const notes::NotebookPtr& notebook : library_samples::notebooks(
                 {.count = kNotebooks, .folderEvery = 10, .folder = QStringLiteral("授業")}))
            await(store->save(notebook->id(), notebook->toJsonText()));
        library = std::make_unique<notes::Library>(notes::LibraryOptions{.store = store});
        await(library->load());
    }
};

HomeLibrary& homeLibrary() {
    static HomeLibrary library;
    return library;
}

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
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, all_search, QStringLiteral("すべてのノート"), QStringLiteral("ノート"),
                  QStringLiteral("updated"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibraryHomeRebuild, trash_updated, QStringLiteral("ゴミ箱"), QString(),
                  QStringLiteral("updated"))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
