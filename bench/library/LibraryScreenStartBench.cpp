// The library screen's start over 1,000 generated notebooks, warm (every notebook comes
// from its cached summary): from the state's start to the loaded catalogue; and the cost
// of one refresh of the state on that catalogue.

#include "BenchAwait.h"
#include "model/NotebookGenerator.h"

#include "library/LibraryScreen.h"
#include "library/LibraryScreenState.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNotebooks = 1000;

using bench_support::await;

// Polls a condition instead of a future. Events are processed on this thread so that queued
// continuations can run, and the second check skips the 50 µs sleep once they have met the
// condition.
void awaitCondition(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::usleep(50);
    }
}

struct GeneratedLibrary {
    QTemporaryDir dir;
    notes::LocalStoreOptions options;
    notes::NotesAppearance appearance;

    GeneratedLibrary() {
        const QString support = dir.filePath(QStringLiteral("support"));
        // Captures the path by value, because copies of these options go to stores made long after
        // this constructor has returned.
        options.supportFolder = [support] { return support; };
        appearance.setSupportFolder(support);
        notes::LocalStore store(options);
        for (int i = 0; i < kNotebooks; ++i) {
            const auto notebook =
                notes_bench::generateLibraryNotebook(i, {.pages = 4, .strokesPerPage = 6, .pointsPerStroke = 30});
            await(store.save(notebook.id, notebook.text));
        }
        // A second store loads the saved notebooks once, which leaves their summaries on disk for
        // the stores of the measured rounds.
        notes::Library warmUp(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        await(warmUp.load());
    }

    // The screen gets a plain pointer to appearance, so this object must outlive every screen
    // built from these options.
    notes::LibraryScreenOptions screenOptions(std::shared_ptr<notes::Library> library) {
        notes::LibraryScreenOptions screen;
        screen.library = std::move(library);
        screen.appearance = &appearance;
        screen.services = notes::LibraryServices();
        // A default-constructed future is already cancelled, so this stub starts no work.
        screen.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QFuture<void>(); };
        screen.routeCurrent = [] { return std::optional<bool>(false); };
        return screen;
    }
};

// Built on the first call and shared by both benchmarks. Each calls it before its loop, so
// generating the notebooks is not timed.
GeneratedLibrary& generated() {
    static GeneratedLibrary library;
    return library;
}

void BM_LibraryScreenStartToLoaded(benchmark::State& state) {
    GeneratedLibrary& source = generated();
    qsizetype listed = 0;
    int fullReads = 0;
    for (auto _ : state) {
        // New store, library and screen each round, so only what is on disk carries over. They are
        // also destroyed inside the round, which puts their teardown in the measured time.
        auto store = std::make_shared<notes::LocalStore>(source.options);
        auto library = std::make_shared<notes::Library>(notes::LibraryOptions{.store = store});
        notes::LibraryScreen screen(source.screenOptions(library));
        awaitCondition([&] { return screen.state().ready; });
        listed = library->notebooks().size();
        fullReads = store->fullReadCount();
    }
    state.counters["notebooks"] = double(listed);
    state.counters["fullReads"] = fullReads;
}

void BM_LibraryScreenRefresh(benchmark::State& state) {
    GeneratedLibrary& source = generated();
    auto library = std::make_shared<notes::Library>(
        notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(source.options)});
    notes::LibraryScreen screen(source.screenOptions(library));
    // Loading must be finished first, or the refreshes would run on an incomplete catalogue.
    awaitCondition([&] { return screen.state().ready; });
    for (auto _ : state)
        screen.state().refresh();
    state.counters["notebooks"] = double(library->notebooks().size());
}

}  // namespace

BENCHMARK(BM_LibraryScreenStartToLoaded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibraryScreenRefresh)->Unit(benchmark::kMicrosecond);
