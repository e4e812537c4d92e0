// Preview keys and cache: the visual revision of pages of 1,000 and 10,000 strokes (a
// preview key is made from it every time a preview is asked for), and a look-up of a
// cached preview in a full cache.

#include "documents/PageVisualRevision.h"
#include "documents/PreviewScheduler.h"

#include "ink/InkActivity.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace notes;

// A page of `strokes` strokes of 40 points each, with a few text objects and a photo.
std::shared_ptr<NotePage> writtenPage(int strokes) {
    auto page = std::make_shared<NotePage>();
    for (int s = 0; s < strokes; ++s) {
        QList<QPointF> points;
        for (int i = 0; i < 40; ++i)
            points.append(QPointF(20 + (s % 70) * 10 + i * 0.5, 20 + (s / 70) * 8 + (i % 5)));
        page->ink.append(std::make_shared<Ink>(points, 0xFF1D2B4F, 2.5, InkOptions{.z = s}));
    }
    for (int t = 0; t < 5; ++t)
        page->texts.append(std::make_shared<NoteText>(QStringLiteral("見出し %1").arg(t), 0xFF000000, 40, 40 + t * 100));
    page->texts.append(std::make_shared<NoteText>(QString(), 0xFF000000, 400, 600,
                                                  NoteTextOptions{.photo = QByteArray(200'000, 'p')}));
    return page;
}

void BM_PageVisualRevision(benchmark::State& state) {
    const auto page = writtenPage(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pageVisualRevision(*page));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PageVisualRevision)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

PreviewKey previewKey(int n) {
    PreviewKey key;
    key.kind = QStringLiteral("cover720");
    key.note = QStringLiteral("1700000000000001");
    key.page = QStringLiteral("170000000000%1").arg(n);
    key.revision = 0x5F3A9C21E4B7D061LL + n;
    key.source = 42;
    return key;
}

// A full cache (128 previews of 60 KB) and the keys of its entries, made before timing.
QList<PreviewKey> fillCache(PreviewScheduler& scheduler) {
    QList<PreviewKey> keys;
    for (int i = 0; i < PreviewScheduler::kMaxEntries; ++i) {
        keys.append(previewKey(i));
        scheduler.retain(keys.last(), QByteArray(60'000, char(i)));
    }
    return keys;
}

// Each look-up refreshes an entry.
void BM_PreviewLookupCached(benchmark::State& state) {
    PreviewScheduler scheduler(InkActivity::instance());
    const QList<PreviewKey> keys = fillCache(scheduler);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scheduler.lookup(keys[n]));
        n = (n + 37) % PreviewScheduler::kMaxEntries;
    }
}
BENCHMARK(BM_PreviewLookupCached);

// The same through request, as a preview view asks: the answer is a finished future.
void BM_PreviewRequestCached(benchmark::State& state) {
    PreviewScheduler scheduler(InkActivity::instance());
    const QList<PreviewKey> keys = fillCache(scheduler);
    int n = 0;
    for (auto _ : state) {
        QFuture<QByteArray> bytes = scheduler.request(keys[n], {}, [] { return true; });
        benchmark::DoNotOptimize(bytes.result().size());
        n = (n + 37) % PreviewScheduler::kMaxEntries;
    }
}
BENCHMARK(BM_PreviewRequestCached);

}  // namespace
