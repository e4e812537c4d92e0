#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/controls/SeriesGlassNavigationMotion.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "design/GlassButton.h"
#include "model/NotePage.h"
#include "tests/support/InkPageNode.h"
#include "tests/support/SampleInkPage.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QVariantAnimation>
#include <benchmark/benchmark.h>

#include "WidgetBench.h"

#include <memory>

// One frame of a glass button's press animation over a page of 10,000 strokes on the
// canvas: the button swells, stretches after a finger that slides off and springs back.
// Each frame must repaint only the button's surroundings (the canvas blits its retained
// layers there) and never blur the backdrop again: the counters report the blurs and
// captures per frame, the canvas area repainted per frame against the button's area
// (the motion's fixed bounds hold the largest swell and stretch, about 4.8 times the
// button; a whole-window repaint would be about 340), and the ink layer's paints (0
// while its raster is kept). The first press attaches the motion effect, which
// repaints the parent once; the benchmark presses once before it measures.

namespace {

using bench_support::FrameClock;
using bench_support::PaintWatch;

using namespace series;

constexpr double kPageWidth = 800;
constexpr double kPageHeight = 1132;

void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
    const QPointF window = target->mapTo(target->window(), local);
    QMouseEvent event(type, local, window, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &event);
}

void BM_GlassButtonPressFrame(benchmark::State& state) {
    FrameClock clock;
    QWidget window;
    window.resize(1024, 768);
    auto* host = new CanvasHost(&window);
    host->setGeometry(window.rect());
    const auto page = testing_support::sampleInkPage({.count = int(state.range(0)), .wrapHeight = kPageHeight - 40});
    host->root()->setTransform(QTransform::fromTranslate(112, 20));
    auto addLayer = [&](notes::InkPainterOptions options) {
        auto layer = std::make_unique<testing_support::InkPageNode>(page, std::move(options), true);
        layer->setPointerPolicy(PointerPolicy::Ignore);
        CanvasNode* node = host->root()->addChild(std::move(layer));
        node->setRetained(true);
        return node;
    };
    addLayer(notes::InkPainterOptions{.drawInk = false});
    CanvasNode* ink = addLayer(notes::InkPainterOptions{.drawPaper = false});

    auto* chrome = new QWidget(&window);
    chrome->setGeometry(window.rect());
    chrome->setAttribute(Qt::WA_TranslucentBackground);
    SeriesBackdrop::markStratum(chrome);
    notes::GlassButton::Options options;
    options.label = QStringLiteral("元に戻す");
    options.onPressed = [] {};
    auto* button = new notes::GlassButton(new SeriesGlyph(QStringLiteral("undo_rounded"), 24), options, chrome);
    button->move(300, 200);

    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scheduler.setIdleInterval(0);
    window.show();
    QApplication::processEvents();
    scheduler.flush();
    QApplication::processEvents();

    QWidget* face = button->motion()->content();
    while (face && face->childAt(21, 21))
        face = face->childAt(21, 21);
    const QPointF centre(21, 21);
    // A first press and release: the motion effect comes with the first motion.
    sendMouse(face, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    sendMouse(face, QEvent::MouseMove, centre + QPointF(40, 0), Qt::LeftButton);
    sendMouse(face, QEvent::MouseButtonRelease, centre + QPointF(40, 0), Qt::NoButton);
    for (int i = 0; i < 40; ++i) {
        clock.frame();
        QApplication::processEvents();
    }

    PaintWatch watch;
    host->installEventFilter(&watch);
    scheduler.resetCounters();
    const qint64 inkPaints = ink->paintCount();

    // One cycle of 42 frames: press (10), slide off 40 px (10), release (22).
    int frames = 0;
    for (auto _ : state) {
        const int step = frames % 42;
        if (step == 0)
            sendMouse(face, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        else if (step == 10)
            sendMouse(face, QEvent::MouseMove, centre + QPointF(40, 0), Qt::LeftButton);
        else if (step == 20)
            sendMouse(face, QEvent::MouseButtonRelease, centre + QPointF(40, 0), Qt::NoButton);
        clock.frame();
        QApplication::processEvents();
        ++frames;
    }
    const double buttonArea = double(button->width()) * button->height();
    state.counters["blurs_per_frame"] = double(scheduler.counters().blurs) / std::max(1, frames);
    state.counters["captures_per_frame"] = double(scheduler.counters().captures) / std::max(1, frames);
    state.counters["canvas_area_per_frame_in_buttons"] = double(watch.area) / std::max(1, frames) / buttonArea;
    state.counters["ink_paints"] = double(ink->paintCount() - inkPaints);
    host->removeEventFilter(&watch);
    scheduler.setIdleInterval(500);
}
BENCHMARK(BM_GlassButtonPressFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
