// The library scan over a generated library of 1,000 notebooks of 20 pages: cold (no
// summaries: every notebook read in full, summarised and cached) against warm (every
// notebook from its summary). The counter fullReads shows how many notebook files each
// scan decoded in full.

#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <memory>
#include <random>
#include <string>

namespace {

namespace json = boost::json;

constexpr int kNotebooks = 1000;
constexpr int kPages = 20;

template <typename T>
T await(QFuture<T> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.result();
}

void await(QFuture<void> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    future.waitForFinished();
}

// A page with a few handwritten strokes and two text boxes, in the notebook file form.
json::object generatedPage(std::mt19937& random, const std::string& id) {
    std::uniform_real_distribution<double> coordinate(20, 780);
    json::array ink;
    for (int s = 0; s < 6; ++s) {
        json::array points;
        double x = coordinate(random);
        double y = coordinate(random);
        for (int p = 0; p < 30; ++p) {
            x += 1.5;
            y += std::sin(p * 0.3) * 2;
            points.push_back(std::round(x * 100) / 100);
            points.push_back(std::round(y * 100) / 100);
            points.push_back(0.5);
        }
        ink.push_back(json::object{{"p", points}, {"c", 0xFF000000LL}, {"w", 2.5}, {"s", "pen"}, {"z", s}});
    }
    json::array texts;
    for (int t = 0; t < 2; ++t) {
        texts.push_back(json::object{{"id", id + "-t" + std::to_string(t)},
                                     {"text", "板書のまとめ " + std::to_string(random() % 1000)},
                                     {"x", 40},
                                     {"y", 60 + t * 200},
                                     {"color", 0xFF243C37LL},
                                     {"photo", nullptr}});
    }
    return json::object{{"id", id},          {"paper", "grid"},       {"ruleSpacing", 32},    {"ruleWidth", 0.8},
                        {"ruleColor", 0xFFE2E8E3LL}, {"whiteboard", false}, {"width", 800},     {"height", 1132},
                        {"image", nullptr},  {"pdfPage", nullptr},    {"ink", ink},           {"texts", texts},
                        {"bookmark", false}, {"bookmarkColor", nullptr}, {"memo", ""},       {"searchText", ""},
                        {"searchFingerprint", ""}, {"drawingLayers", json::array{json::object{{"id", "base"}, {"name", "レイヤー"}}}},
                        {"activeLayerId", "base"}};
}

QByteArray generatedNotebook(int index) {
    std::mt19937 random(static_cast<unsigned>(index) + 1);
    const std::string id = std::to_string(1700000000000000LL + index);
    json::array pages;
    for (int p = 0; p < kPages; ++p)
        pages.push_back(generatedPage(random, id + "-" + std::to_string(p)));
    json::object note{{"schema", 1},          {"id", id},          {"title", "ノート " + std::to_string(index)},
                      {"folder", ""},         {"color", 0xFF48685FLL}, {"coverStyle", nullptr},
                      {"coverImage", nullptr}, {"coverColor", nullptr}, {"pages", pages},
                      {"favorite", false},    {"hidden", false},   {"privacyVersion", 1},
                      {"deleted", false},     {"purged", false},   {"trashedAt", nullptr},
                      {"pdf", nullptr},       {"favoriteColors", json::array{0xFF243C37LL}},
                      {"quickColors", json::array{0xFF000000LL, 0xFFD73535LL, 0xFF2362DDLL, 0xFF8963A1LL}},
                      {"recordings", json::array()}, {"tags", json::array()}, {"autoSave", true},
                      {"sortOrder", nullptr}, {"updated", "2024-05-01T10:00:00.000"}};
    const std::string text = json::serialize(note);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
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
            const QByteArray text = generatedNotebook(i);
            bytes += text.size();
            await(store.save(QString::number(1700000000000000LL + i), text));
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

BENCHMARK(BM_LibraryScanCold)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibraryScanWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
