// Decoding and encoding of a whole notebook file (200 pages x 400 strokes x 60 points
// with pressures, text boxes, photos, a background PDF and recordings), in bytes of
// JSON per second. Beside each, in the same run, Boost.JSON's own work on the same text:
// raw_MB_per_s is its parse of the text into a value (for the decode) or its
// serialisation of that value (for the encode), and vs_raw the notebook's rate against
// it (goals: decode at least 0.5, encode at least 1).

#include "NotebookGenerator.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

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

// Boost.JSON's rate at `work` on the text, in MB/s over `rounds` rounds.
template <typename Work>
double rawRate(qsizetype bytes, int rounds, Work work) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return double(bytes) * rounds / 1e6 / (double(clock.nsecsElapsed()) / 1e9);
}

void reportAgainstRaw(benchmark::State& state, qsizetype bytes, double seconds, double raw) {
    const double rate = double(bytes) * double(state.iterations()) / 1e6 / seconds;
    state.counters["raw_MB_per_s"] = raw;
    state.counters["vs_raw"] = rate / raw;
}

void BM_NotebookDecode(benchmark::State& state) {
    const QByteArray& text = largeNotebookText();
    QElapsedTimer clock;
    qint64 ns = 0;
    for (auto _ : state) {
        clock.start();
        const notes::NotebookPtr notebook = notes::Notebook::fromJsonText(text);
        benchmark::DoNotOptimize(notebook.get());
        ns += clock.nsecsElapsed();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.counters["MB"] = double(text.size()) / 1e6;
    const double raw = rawRate(text.size(), int(state.iterations()), [&text] {
        const boost::json::value value = boost::json::parse(std::string_view(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(&value);
    });
    reportAgainstRaw(state, text.size(), double(ns) / 1e9, raw);
}
BENCHMARK(BM_NotebookDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NotebookEncode(benchmark::State& state) {
    const notes::NotebookPtr& notebook = largeNotebook();
    benchmark::DoNotOptimize(largeNotebookText().data());
    qsizetype bytes = 0;
    QElapsedTimer clock;
    qint64 ns = 0;
    for (auto _ : state) {
        clock.start();
        const QByteArray text = notebook->toJsonText();
        ns += clock.nsecsElapsed();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    const QByteArray& text = largeNotebookText();
    const boost::json::value value = boost::json::parse(std::string_view(text.constData(), size_t(text.size())));
    const double raw = rawRate(text.size(), int(state.iterations()), [&value] {
        const std::string serialised = boost::json::serialize(value);
        benchmark::DoNotOptimize(serialised.data());
    });
    reportAgainstRaw(state, bytes, double(ns) / 1e9, raw);
}
BENCHMARK(BM_NotebookEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
