// Loading the catalogue of a library of 2,000 generated notebooks, warm: every notebook
// comes from its cached summary (the summaries are made by one load before measuring).

#include "BenchAwait.h"
#include "NotebookGenerator.h"
#include "model/JsonWrite.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include <QCoreApplication>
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

}  // namespace

BENCHMARK(BM_LibraryLoadWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
