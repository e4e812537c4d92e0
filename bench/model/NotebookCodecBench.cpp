// Decoding and encoding of a whole notebook file (200 pages x 400 strokes x 60 points
// with pressures, text boxes, photos, a background PDF and recordings), in bytes of
// JSON per second.

#include "NotebookGenerator.h"

#include <benchmark/benchmark.h>

namespace {

const notes_bench::NotebookShape kShape{.pages = 200, .strokesPerPage = 400, .pointsPerStroke = 60, .seed = 2024};

const notes::NotebookPtr& largeNotebook() {
    static const notes::NotebookPtr notebook = notes_bench::generateNotebook(kShape);
    return notebook;
}

// The text, written once and read once before measuring, so that the measured runs
// work in memory the process already has (first use of fresh memory pages costs more
// than the coding itself on some machines).
const QByteArray& largeNotebookText() {
    static const QByteArray text = [] {
        QByteArray written = largeNotebook()->toJsonText();
        benchmark::DoNotOptimize(notes::Notebook::fromJsonText(written).get());
        return written;
    }();
    return text;
}

void BM_NotebookDecode(benchmark::State& state) {
    const QByteArray& text = largeNotebookText();
    for (auto _ : state) {
        const notes::NotebookPtr notebook = notes::Notebook::fromJsonText(text);
        benchmark::DoNotOptimize(notebook.get());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_NotebookDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NotebookEncode(benchmark::State& state) {
    const notes::NotebookPtr& notebook = largeNotebook();
    benchmark::DoNotOptimize(largeNotebookText().data());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text = notebook->toJsonText();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_NotebookEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
