// The cost of one new sample of the stroke being written, as the screen pays it: the
// live stroke grows by a point, its layer brings its cache up to date and marks itself
// dirty, and the canvas repaints the dirty region. What lies beneath the first live node
// (the committed ink layers: one node per batch of committed strokes, each a repaint
// boundary) is composed into the canvas's underlay, again only where it went stale;
// above it, the live layer's prefix and tail are painted. The tree is built as the
// editor builds it (see Split). Ratios to watch: 10,000 committed strokes against 10, and
// a live stroke of 20,000 points against one of 100.

#include "corvelle_ui/canvas/CanvasHost.h"
#include "editor/CommittedInkNode.h"
#include "editor/InkRepaintBoundary.h"
#include "editor/LiveInkLayer.h"
#include "ink/CommittedInkLayer.h"
#include "ink/InkLayerBatch.h"
#include "model/Ink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPalette>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace notes;

namespace {

const QSize kPage(800, 1132);
constexpr int kSamplesPerRound = 64;

// Handwriting-like motion in lines down the page: loops along a line, then the next.
QPointF writingPoint(int i) {
    const int perLine = 1400;
    const int line = (i / perLine) % 28;
    const double t = i % perLine;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 60 + line * 38 + 9 * std::sin(t * 0.21));
}

// Where the stroke being written splits the page's tree: everything painted before the
// first live node is composed once into the host's underlay, and a sample repaints only
// what lies above it.
enum class Split {
    // As the editor builds it: a repaint boundary holding its own live layer sits above
    // the committed ink for good, and each stroke's layer is added above that, so the
    // split stays where it is from stroke to stroke.
    Kept,
    // Each stroke's layer is the first live node itself, so the split moves with every
    // new stroke and the underlay is composed again, piece by piece, under the samples.
    MovedByEachStroke,
};

struct LiveScene {
    series::CanvasHost page;  // the page area: white paper, committed ink nodes, the live layer on top
    std::vector<InkPtr> committed;
    std::vector<CommittedInkNode*> layers;
    InkPtr live;
    LiveInkLayer* liveLayer = nullptr;
    QString penStyle;
    int next = 0;
    int base = 0;

    LiveScene(int committedCount, int liveLength, QString pen, Split split = Split::Kept)
        : penStyle(std::move(pen)), base(liveLength) {
        page.resize(kPage);
        page.setBackground(Qt::white);

        QList<std::shared_ptr<NoteLayer>> items;
        for (int s = 0; s < committedCount; ++s) {
            QList<QPointF> points;
            const QPointF origin(20 + (s * 37) % 760, 20 + (s * 53) % 1090);
            for (int k = 0; k < 12; ++k)
                points.append(origin + QPointF(k * 1.5, 4 * std::sin(k * 0.7)));
            auto ink = std::make_shared<Ink>(points, 0xff202020, 2,
                                             InkOptions{.z = s, .penStyle = u"pen"_qs, .smooth = true});
            committed.push_back(ink);
            items.append(ink);
        }
        auto region = std::make_shared<InkVisibleRegion>();
        for (const InkLayerElement& element : batchInkLayers(items)) {
            if (const auto* batch = std::get_if<InkLayerBatch>(&element)) {
                auto layer = std::make_shared<CommittedInkLayer>(*batch, QSizeF(kPage), 1.0, region);
                layers.push_back(page.root()->addChild(std::make_unique<CommittedInkNode>(layer)));
            }
        }
        if (split == Split::Kept) {
            auto boundary = page.root()->addChild(std::make_unique<InkRepaintBoundary>(nullptr));
            boundary->addChild(std::make_unique<series::CanvasNode>())->setLive(true);
        }
        page.show();
        QCoreApplication::processEvents();  // the first paint rasterises the committed tiles
        startStroke();
    }

    qint64 committedPaints() const {
        qint64 count = 0;
        for (const CommittedInkNode* node : layers)
            count += node->paintCount();
        return count;
    }

    void startStroke() {
        QList<QPointF> points;
        QList<double> pressures;
        for (int i = 0; i < base; ++i) {
            points.append(writingPoint(i));
            pressures.append(0.8 + 0.3 * std::sin(i * 0.1));
        }
        live = std::make_shared<Ink>(points, 0xff203080, 3,
                                     InkOptions{.penStyle = penStyle, .smooth = true, .pressures = pressures});
        if (liveLayer)
            page.root()->takeChild(liveLayer);
        liveLayer = page.root()->addChild(std::make_unique<LiveInkLayer>(live, QSizeF(kPage)));
        repaintDirty();
        next = base;
    }

    // What the event loop does after a change: the window repaints its dirty region.
    void repaintDirty() { QCoreApplication::sendPostedEvents(&page, QEvent::UpdateRequest); }

    // One sample.
    void addSample() {
        live->points.add(writingPoint(next));
        live->pressures.add(0.8 + 0.3 * std::sin(next * 0.1));
        ++next;
        liveLayer->schedule();
        repaintDirty();
    }
};

void runSamples(benchmark::State& state, LiveScene& scene) {
    const qint64 paintsBefore = scene.committedPaints();
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        state.PauseTiming();
        scene.startStroke();
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert,
                                                         benchmark::Counter::OneK::kIs1000);
    // How many committed layer nodes a sample paints beneath the live stroke (the
    // restarts between rounds included).
    state.counters["committed_paints_per_sample"] = double(scene.committedPaints() - paintsBefore) / samples;
}

// Ratio to watch: /10000 against /10, at most 1.2.
void BM_LiveInkSample_CommittedStrokes(benchmark::State& state) {
    LiveScene scene(int(state.range(0)), 300, u"pen"_qs);
    runSamples(state, scene);
}
BENCHMARK(BM_LiveInkSample_CommittedStrokes)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with the split moved by every stroke (no layer of the editor builds that tree
// for a pen stroke): the price of composing the underlay under the samples.
void BM_LiveInkSample_CommittedStrokes_SplitMoved(benchmark::State& state) {
    LiveScene scene(int(state.range(0)), 300, u"pen"_qs, Split::MovedByEachStroke);
    runSamples(state, scene);
}
BENCHMARK(BM_LiveInkSample_CommittedStrokes_SplitMoved)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /20000 against /100, per pen kind.
void BM_LiveInkSample_StrokeLength(benchmark::State& state, const char* penStyle) {
    LiveScene scene(10, int(state.range(0)), QString::fromLatin1(penStyle));
    runSamples(state, scene);
}
BENCHMARK_CAPTURE(BM_LiveInkSample_StrokeLength, pen, "pen")->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LiveInkSample_StrokeLength, pencil, "pencil")->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
