#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesGlassPane.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

// Glass over a written page: repainting a 600×80 glass pane with a cold blur cache
// (capture and blur first), a warm one (paint only) and after a refresh whose capture
// found nothing changed; and how many blurs pen samples cause while the scheduler is
// paused, as it is while writing.

namespace {

using namespace series;

// A page of ruled paper with a few hundred handwriting-like strokes, painted from paths
// kept between paints, and a growing live stroke.
class WrittenPage : public QWidget {
public:
    explicit WrittenPage(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < 600; ++i) {
            const double x = 30 + (i % 40) * 18.5;
            const double y = 40 + (i / 40) * 36.0;
            QPainterPath path(QPointF(x, y));
            for (int k = 1; k < 12; ++k) {
                const double t = k / 11.0;
                path.lineTo(x + 14 * t + 3 * std::sin(t * 7 + i), y + 9 * std::sin(t * 5 + i * 0.3));
            }
            strokes_.append(path);
        }
    }

    void addSample(QPointF p) {
        if (live_.isEmpty())
            live_.moveTo(p);
        else
            live_.lineTo(p);
        update(QRectF(p, QSizeF(1, 1)).adjusted(-4, -4, 4, 4).toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xFA, 0xF8, 0xF2));
        painter.setPen(QPen(QColor(0xD8, 0xE2, 0xEC), 1));
        for (int y = 36; y < height(); y += 36)
            painter.drawLine(0, y, width(), y);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x1B, 0x26, 0x31), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QPainterPath& path : strokes_)
            painter.drawPath(path);
        painter.drawPath(live_);
    }

private:
    QList<QPainterPath> strokes_;
    QPainterPath live_;
};

struct GlassScene {
    QWidget window;
    WrittenPage* page;
    QWidget* chrome;
    SeriesGlassPane* pane;
    QImage target{600, 80, QImage::Format_ARGB32_Premultiplied};

    GlassScene() {
        window.resize(1024, 768);
        page = new WrittenPage(&window);
        page->setGeometry(window.rect());
        chrome = new QWidget(&window);
        chrome->setGeometry(window.rect());
        SeriesBackdrop::markStratum(chrome);
        pane = new SeriesGlassPane(chrome, 30, 16, QColor(255, 255, 255, 90));
        pane->setGeometry(212, 20, 600, 80);
        BackdropScheduler::instance().setIdleInterval(0);
        window.show();
        QApplication::processEvents();
        BackdropScheduler::instance().flush();
    }
    ~GlassScene() { BackdropScheduler::instance().setIdleInterval(500); }

    void repaintPane() {
        target.fill(Qt::transparent);
        pane->render(&target);
    }
};

void BM_GlassPaneRepaintColdCache(benchmark::State& state) {
    GlassScene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    for (auto _ : state) {
        scheduler.dropCaches();
        SeriesBackdrop::invalidate(&scene.window);
        scheduler.flush();
        scene.repaintPane();
    }
    benchmark::DoNotOptimize(scene.target.constBits());
}
BENCHMARK(BM_GlassPaneRepaintColdCache)->Unit(benchmark::kMicrosecond);

void BM_GlassPaneRepaintWarmCache(benchmark::State& state) {
    GlassScene scene;
    for (auto _ : state)
        scene.repaintPane();
    benchmark::DoNotOptimize(scene.target.constBits());
}
BENCHMARK(BM_GlassPaneRepaintWarmCache)->Unit(benchmark::kMicrosecond);

// A refresh whose capture matches the last one: capture and hash, no blur, no repaint.
void BM_GlassRefreshUnchanged(benchmark::State& state) {
    GlassScene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scheduler.resetCounters();
    for (auto _ : state) {
        SeriesBackdrop::invalidate(&scene.window);
        scheduler.flush();
    }
    state.counters["blurs"] = double(scheduler.counters().blurs);
}
BENCHMARK(BM_GlassRefreshUnchanged)->Unit(benchmark::kMicrosecond);

// Pen samples with the scheduler paused: each adds to the live stroke, repaints the
// page's dirty rect beneath the glass and asks the glass to refresh.
void BM_GlassBlursPerPenSampleWhilePaused(benchmark::State& state) {
    GlassScene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scheduler.resetCounters();
    scheduler.setPaused(true);
    int i = 0;
    for (auto _ : state) {
        scene.page->addSample(QPointF(300 + (i % 400), 60 + 10 * std::sin(i * 0.1)));
        SeriesBackdrop::invalidate(scene.page);
        QApplication::processEvents();
        ++i;
    }
    const double blurs = double(scheduler.counters().blurs);
    const double captures = double(scheduler.counters().captures);
    scheduler.setPaused(false);
    scheduler.flush();
    state.counters["blurs_per_sample"] = benchmark::Counter(blurs / std::max(1, i));
    state.counters["captures_per_sample"] = benchmark::Counter(captures / std::max(1, i));
}
BENCHMARK(BM_GlassBlursPerPenSampleWhilePaused)->Unit(benchmark::kMicrosecond);

}  // namespace
