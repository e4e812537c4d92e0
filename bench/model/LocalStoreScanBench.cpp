// The library scan over a library of 1,000 generated notebooks of 20 pages: cold (no
// summaries: every notebook read in full, summarised and cached) against warm (every
// notebook from its summary). The counter fullReads shows how many notebook files each
// scan decoded in full.

#include "NotebookGenerator.h"
#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kNotebooks = 1000;
constexpr int kPages = 20;

template <typename T>
T await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return future.result();
}

void await(QFuture<void> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    future.waitForFinished();
}

// The generated library, written once per run through the store.
struct GeneratedLibrary {
    QTemporaryDir dir;
    notes::LocalStoreOptions options;
    qint64 bytes = 0;

    GeneratedLibrary() {
        const QString support = dir.filePath(QStringLiteral("support"));
        options.supportFolder = [support] { return support; };
        notes::LocalStore store(options);
        for (int i = 0; i < kNotebooks; ++i) {
            // Handwriting, text boxes, photos, a background PDF and two recordings each.
            const notes::NotebookPtr notebook = notes_bench::generateNotebook(
                {.pages = kPages, .strokesPerPage = 6, .pointsPerStroke = 30, .seed = std::uint64_t(i)});
            const QByteArray text = notebook->toJsonText();
            bytes += text.size();
            await(store.save(notebook->id(), text));
        }
    }
    QString libraryFolder() const { return dir.filePath(QStringLiteral("support/notes_v1/.library")); }
};

GeneratedLibrary& library() {
    static GeneratedLibrary generated;
    return generated;
}

void scan(benchmark::State& state, bool warm) {
    GeneratedLibrary& generated = library();
    int fullReads = 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            QDir(generated.libraryFolder()).removeRecursively();
            state.ResumeTiming();
        }
        notes::LocalStore store(generated.options);
        const QList<QByteArray> texts = await(store.readLibrary());
        benchmark::DoNotOptimize(texts.size());
        fullReads = store.fullReadCount();
    }
    state.counters["notebooks"] = kNotebooks;
    state.counters["fullReads"] = fullReads;
    state.counters["libraryMB"] = static_cast<double>(generated.bytes) / (1024.0 * 1024.0);
}

void BM_LibraryScanCold(benchmark::State& state) { scan(state, false); }
void BM_LibraryScanWarm(benchmark::State& state) { scan(state, true); }

}  // namespace

BENCHMARK(BM_LibraryScanCold)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibraryScanWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
