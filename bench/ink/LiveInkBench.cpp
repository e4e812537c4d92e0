// The cost of one new sample of the stroke being written: the live stroke grows by a
// point, the cache is brought up to date, the tail is drawn and any newly recorded
// picture is drawn onto the kept prefix image. Committed strokes live in the page image
// beneath, drawn once; the live path never touches them, so 10 or 10,000 of them must
// cost the same, and a stroke of 20,000 points must cost about what one of 100 does.

#include "ink/LiveInkCache.h"
#include "ink/PenStroke.h"
#include "model/Ink.h"

#include <QImage>
#include <QList>
#include <QPainter>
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

struct LiveScene {
    std::vector<InkPtr> committed;
    QImage page;
    InkPtr live;
    LiveInkCache cache;
    QImage prefix;
    qsizetype prefixDrawn = 0;
    QImage screen;
    int next = 0;
    int base = 0;

    LiveScene(int committedCount, int liveLength, const QString& penStyle) : base(liveLength) {
        page = QImage(kPage, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int s = 0; s < committedCount; ++s) {
            QList<QPointF> points;
            const QPointF origin(20 + (s * 37) % 760, 20 + (s * 53) % 1090);
            for (int k = 0; k < 12; ++k)
                points.append(origin + QPointF(k * 1.5, 4 * std::sin(k * 0.7)));
            auto ink = std::make_shared<Ink>(points, 0xff202020, 2, InkOptions{.penStyle = u"pen"_qs, .smooth = true});
            paintPenStroke(painter, std::span<const QPointF>(points.constData(), points.size()),
                           QColor::fromRgba(ink->color()), ink->width(), ink->penStyle());
            committed.push_back(std::move(ink));
        }
        painter.end();
        screen = page.copy();
        startStroke(penStyle);
    }

    void startStroke(const QString& penStyle) {
        QList<QPointF> points;
        QList<double> pressures;
        for (int i = 0; i < base; ++i) {
            points.append(writingPoint(i));
            pressures.append(0.8 + 0.3 * std::sin(i * 0.1));
        }
        live = std::make_shared<Ink>(points, 0xff203080, 3,
                                     InkOptions{.penStyle = penStyle, .smooth = true, .pressures = pressures});
        cache.reset();
        cache.prepare(*live);
        prefix = QImage(kPage, QImage::Format_ARGB32_Premultiplied);
        prefix.fill(Qt::transparent);
        prefixDrawn = 0;
        drawNewPictures();
        next = base;
    }

    void drawNewPictures() {
        const QList<LiveInkPicture>& pictures = cache.pictures();
        if (pictures.size() == prefixDrawn)
            return;
        QPainter painter(&prefix);
        painter.setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = prefixDrawn; i < pictures.size(); ++i)
            pictures[i].play(painter);
        prefixDrawn = pictures.size();
    }

    // One sample: what a repaint of the live layer costs.
    void addSample() {
        live->points.add(writingPoint(next));
        live->pressures.add(0.8 + 0.3 * std::sin(next * 0.1));
        ++next;
        cache.prepare(*live);
        drawNewPictures();
        QPainter painter(&screen);
        painter.setRenderHint(QPainter::Antialiasing);
        cache.paintTail(painter, *live);
    }
};

void runSamples(benchmark::State& state, LiveScene& scene, const QString& penStyle) {
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        state.PauseTiming();
        scene.startStroke(penStyle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] = benchmark::Counter(
        double(state.iterations() * kSamplesPerRound), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
}

// Ratio to watch: /10000 against /10 (target at most 1.2).
void BM_LiveInkSample_CommittedStrokes(benchmark::State& state) {
    LiveScene scene(int(state.range(0)), 300, u"pen"_qs);
    runSamples(state, scene, u"pen"_qs);
}
BENCHMARK(BM_LiveInkSample_CommittedStrokes)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /20000 against /100 (target at most 1.5), per pen kind.
void BM_LiveInkSample_StrokeLength(benchmark::State& state, const char* penStyle) {
    const QString pen = QString::fromLatin1(penStyle);
    LiveScene scene(10, int(state.range(0)), pen);
    runSamples(state, scene, pen);
}
BENCHMARK_CAPTURE(BM_LiveInkSample_StrokeLength, pen, "pen")->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LiveInkSample_StrokeLength, pencil, "pencil")->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
