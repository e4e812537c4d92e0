// Loading the catalogue of a library of 2,000 generated notebooks, warm: every notebook
// comes from its cached summary (the summaries are made by one load before measuring).
// And loading an order file and a folder file of 1,000 to 100,000 entries: the time per
// entry stays flat (a folder file whose folders form one chain of parents, and one whose
// chain closes into a circle).

#include "BenchAwait.h"
#include "NotebookGenerator.h"
#include "model/JsonWrite.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int kNotebooks = 2000;

using bench_support::await;

struct GeneratedLibrary {
    QTemporaryDir dir;
    notes::LocalStoreOptions options;

    GeneratedLibrary() {
        const QString support = dir.filePath(QStringLiteral("support"));
        options.supportFolder = [support] { return support; };
        notes::LocalStore store(options);
        for (int i = 0; i < kNotebooks; ++i) {
            const auto notebook =
                notes_bench::generateLibraryNotebook(i, {.pages = 8, .strokesPerPage = 6, .pointsPerStroke = 30});
            await(store.save(notebook.id, notebook.text));
        }
        notes::Library warmUp(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        await(warmUp.load());
    }
};

void BM_LibraryLoadWarm(benchmark::State& state) {
    static GeneratedLibrary generated;
    qsizetype listed = 0;
    int fullReads = 0;
    for (auto _ : state) {
        auto store = std::make_shared<notes::LocalStore>(generated.options);
        notes::Library library(
            notes::LibraryOptions{.store = store});
        await(library.load());
        listed = library.notebooks().size();
        fullReads = store->fullReadCount();
    }
    state.counters["notebooks"] = double(listed);
    state.counters["fullReads"] = fullReads;
}

// A support folder holding only an order file or a folder file, and the welcome
// notebook the first load writes.
struct LargeFile {
    QTemporaryDir dir;
    notes::LocalStoreOptions options;

    LargeFile(const QString& name, const boost::json::array& entries) {
        const QString support = dir.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        options.supportFolder = [support] { return support; };
        QFile file(support + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(notes::jsonfield::writeText(entries));
        file.close();
        // The first load of an empty library writes the welcome notebook: not measured.
        notes::Library warmUp(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        await(warmUp.load());
    }
};

void loadRepeatedly(benchmark::State& state, const LargeFile& file, qsizetype (*count)(const notes::Library&)) {
    qsizetype loaded = 0;
    for (auto _ : state) {
        notes::Library library(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(file.options)});
        await(library.load());
        loaded = count(library);
    }
    state.counters["entries"] = double(loaded);
    state.counters["perEntry_us"] = benchmark::Counter(double(state.range(0)) / 1e6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_LibraryLoadOrderFile(benchmark::State& state) {
    boost::json::array entries;
    for (int64_t i = 0; i < state.range(0); ++i)
        entries.emplace_back(std::to_string(1'000'000'000 + i));
    const LargeFile file(QStringLiteral("notes_library_order.json"), entries);
    loadRepeatedly(state, file, [](const notes::Library& library) { return library.order().size(); });
}

// Folders f0 <- f1 <- ... listed deepest first; `circle` links f0 to the deepest too.
boost::json::array folderChain(int64_t count, bool circle) {
    boost::json::array entries;
    for (int64_t i = count - 1; i >= 0; --i) {
        boost::json::object record;
        record["name"] = "f" + std::to_string(i);
        if (i > 0 || circle)
            record["parent"] = "f" + std::to_string(i > 0 ? i - 1 : count - 1);
        entries.emplace_back(std::move(record));
    }
    return entries;
}

void BM_LibraryLoadFolderChain(benchmark::State& state) {
    const LargeFile file(QStringLiteral("notes_folders.json"), folderChain(state.range(0), false));
    loadRepeatedly(state, file, [](const notes::Library& library) { return library.folderKeys().size(); });
}

void BM_LibraryLoadFolderCircle(benchmark::State& state) {
    const LargeFile file(QStringLiteral("notes_folders.json"), folderChain(state.range(0), true));
    loadRepeatedly(state, file, [](const notes::Library& library) { return library.folderKeys().size(); });
}

}  // namespace

BENCHMARK(BM_LibraryLoadWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LibraryLoadOrderFile)->Unit(benchmark::kMillisecond)->RangeMultiplier(10)->Range(1000, 100'000);
BENCHMARK(BM_LibraryLoadFolderChain)->Unit(benchmark::kMillisecond)->RangeMultiplier(10)->Range(1000, 100'000);
BENCHMARK(BM_LibraryLoadFolderCircle)->Unit(benchmark::kMillisecond)->RangeMultiplier(10)->Range(1000, 100'000);
