// The paint order of a page while the user writes: appending a stroke at pen-up is a
// binary insertion (no new sort), so its cost per append stays far below a rebuild as
// the page grows from 1,000 to 10,000 items. A rebuild and the per-frame merge of the
// live stroke are measured for comparison, and the request on an unchanged page, which
// is the check that nothing recorded changed: a pass over every item's z and sticky
// link (the fields are plain members, so changes are found by looking), which makes up
// most of an append's time (one check for nextZ, one for the order).

#include "model/NotePage.h"

#include <benchmark/benchmark.h>

namespace {

notes::InkPtr stroke(qint64 z, bool marker = false) {
    return std::make_shared<notes::Ink>(QList<QPointF>{{10, 10}, {20, 20}}, 0xFF000000, 2,
                                        notes::InkOptions{.z = z,
                                                          .penStyle = marker ? QStringLiteral("marker") : QStringLiteral("pen"),
                                                          .marker = marker});
}

// A page with `items` items: some objects, mostly pen strokes, every 20th a highlighter.
std::unique_ptr<notes::NotePage> makePage(int items) {
    QList<notes::NoteTextPtr> texts;
    QList<notes::InkPtr> strokes;
    qint64 z = 0;
    for (int i = 0; i < items / 50; ++i)
        texts.append(std::make_shared<notes::NoteText>("t", 1, 0, 0, notes::NoteTextOptions{.z = ++z}));
    while (texts.size() + strokes.size() < items)
        strokes.append(stroke(++z, strokes.size() % 20 == 7));
    return std::make_unique<notes::NotePage>(notes::NotePageOptions{.ink = strokes, .texts = texts});
}

void BM_PaintOrderAppendStroke(benchmark::State& state) {
    const auto page = makePage(int(state.range(0)));
    benchmark::DoNotOptimize(page->layers());
    const qint64 rebuildsBefore = page->orderCache().rebuildCount();
    // The strokes of the appends are made beforehand; each takes nextZ as the editor does.
    std::vector<notes::InkPtr> pending;
    for (qint64 i = 0; i < state.max_iterations; ++i)
        pending.push_back(stroke(0, i % 20 == 7));
    std::size_t next = 0;
    for (auto _ : state) {
        notes::InkPtr& added = pending[next++];
        added->setZ(page->nextZ());
        page->ink.append(added);
        benchmark::DoNotOptimize(page->layers());
    }
    state.counters["rebuilds"] = double(page->orderCache().rebuildCount() - rebuildsBefore);
}
BENCHMARK(BM_PaintOrderAppendStroke)->Arg(1000)->Arg(10000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The request on an unchanged page: only the check that nothing recorded has changed.
void BM_PaintOrderUnchanged(benchmark::State& state) {
    const auto page = makePage(int(state.range(0)));
    benchmark::DoNotOptimize(page->layers());
    for (auto _ : state)
        benchmark::DoNotOptimize(page->layers());
}
BENCHMARK(BM_PaintOrderUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PaintOrderRebuild(benchmark::State& state) {
    const auto page = makePage(int(state.range(0)));
    notes::Ink& first = *page->ink.first();
    for (auto _ : state) {
        first.setZ(first.z() == 1 ? 2 : 1);  // any change of a recorded z rebuilds
        benchmark::DoNotOptimize(page->layers());
    }
}
BENCHMARK(BM_PaintOrderRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PaintOrderLiveStroke(benchmark::State& state) {
    const auto page = makePage(int(state.range(0)));
    const notes::InkPtr live = stroke(page->nextZ());
    for (auto _ : state)
        benchmark::DoNotOptimize(page->orderedLayers(live.get()));
}
BENCHMARK(BM_PaintOrderLiveStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
