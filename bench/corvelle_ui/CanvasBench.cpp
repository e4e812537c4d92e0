#include "corvelle_ui/canvas/CanvasHost.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"
#include "tests/support/InkPageNode.h"
#include "tests/support/SampleInkPage.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

// The repaint of one pen sample on the canvas: the dirty rectangle of a new segment of the
// stroke being written, over a page of 10 and of 10,000 committed strokes. With the paper
// and the ink kept as retained rasters the cost must not depend on the number of strokes
// (compare the two sizes in one run); without them every stroke is replayed.

namespace {

using namespace notes;

constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

std::shared_ptr<NotePage> writtenPage(int strokes) {
    return testing_support::sampleInkPage({.count = strokes, .wrapHeight = kPageHeight - 40});
}

// The stroke being written: a new point marks its segment.
class PenNode : public series::CanvasNode {
public:
    PenNode() {
        setBounds(QRectF(0, 0, kPageWidth, kPageHeight));
        setLive(true);
        setPointerPolicy(series::PointerPolicy::Ignore);
    }
    QRectF add(QPointF p) {
        last_ = current_;
        current_ = p;
        const QRectF rect = QRectF(last_, current_).normalized().adjusted(-3, -3, 3, 3);
        markNeedsPaint(rect);
        return rect;
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(last_, current_);
    }

private:
    QPointF last_{400, 560}, current_{400, 560};
};

void penSampleRepaint(benchmark::State& state, bool retained) {
    const auto page = writtenPage(int(state.range(0)));
    series::CanvasHost host;
    host.resize(int(kPageWidth) + 40, int(kPageHeight) + 40);
    host.root()->setTransform(QTransform::fromTranslate(20, 20));
    const auto addLayer = [&](InkPainterOptions options) {
        auto layer = std::make_unique<testing_support::InkPageNode>(page, std::move(options));
        layer->setPointerPolicy(series::PointerPolicy::Ignore);
        series::CanvasNode* node = host.root()->addChild(std::move(layer));
        node->setRetained(retained);
        return node;
    };
    addLayer(InkPainterOptions{.drawInk = false});
    series::CanvasNode* ink = addLayer(InkPainterOptions{.drawPaper = false});
    auto* pen = host.root()->addChild(std::make_unique<PenNode>());
    QImage screen(host.size(), QImage::Format_ARGB32_Premultiplied);
    host.render(&screen);  // the first frame draws the rasters

    int step = 0;
    for (auto _ : state) {
        ++step;
        const QPointF p(400 + 30 * std::sin(step * 0.05), 560 + 2 * (step % 50));
        const QRectF segment = pen->add(p);
        const QRect dirty = pen->deviceTransform().mapRect(segment).toAlignedRect();
        host.render(&screen, dirty.topLeft(), QRegion(dirty), QWidget::DrawChildren);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["ink_paints"] = ink->paintCount();
}

void BM_CanvasPenSampleRetained(benchmark::State& state) {
    penSampleRepaint(state, true);
}
BENCHMARK(BM_CanvasPenSampleRetained)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CanvasPenSampleUnretained(benchmark::State& state) {
    penSampleRepaint(state, false);
}
BENCHMARK(BM_CanvasPenSampleUnretained)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
