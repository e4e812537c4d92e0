// Pen samples with the drafting aids and in the writing zoom window. One stylus sample
// goes through the editor's handlers and the dirty regions are repainted, as in
// PenSampleBench.
// Ratios to watch:
//   BM_PenSample_AidTrace/5 (five aids on the page, the stroke traced along the
//   protractor's arc) against /0 (the same motion, free, without aids): at most 1.2.
//   BM_PenSample_ZoomWindow/1 (the sample written in the zoom window's strip) against /0
//   (the same sample on the canvas): at most 1.2, with no page render per sample
//   (renders_per_sample stays 0).
//   BM_PenSample_ZoomWindowFrame/1 against /0: the same, both written at the same page
//   points, with each sample's repaint made as the program's next frame makes it: the
//   window's backing store paints every dirty widget in one pass. QWidget::render, which
//   the two benchmarks above repaint each host with, first walks every widget of the window
//   (prepareToRender sends their pending move and resize events), once per host: the
//   program's frame does neither that walk nor a second pass for the strip.
// Counters: traced (1 when the stroke follows the protractor's arc), feed_us, canvas_us and
// strip_us (the parts spent in the handlers and in repainting the canvas and the strip;
// frame_us instead of the last two where one frame repaints both), canvas_px and strip_px
// (the logical pixels repainted per sample).

#include "editor/AidTrace.h"
#include "editor/EditorAids.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/WritingZoom.h"
#include "editor/WritingZoomWindow.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"
#include "PenSamples.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr int kStartSamples = 40;
constexpr qint64 kSampleMicros = 4000;
const QPointF kProtractorCentre(400, 500);
// Where the canvas's own stroke of the zoom window benchmarks starts on the page (page units).
const QPointF kFrameOrigin(100, 200);
constexpr double kProtractorRadius = 200;

// From outside the protractor into its arc (a pen on the arc itself would measure an
// angle), then along the arc, back and forth (page units).
QPointF arcPoint(int i) {
    constexpr int kLeadIn = 8;
    constexpr double kStart = -std::numbers::pi / 2;
    const QPointF along(std::cos(kStart), std::sin(kStart));
    if (i < kLeadIn)
        return kProtractorCentre + along * (kProtractorRadius + 300 - 40.0 * i);
    const int j = i - kLeadIn;
    const double t = (j % 80) * std::numbers::pi / 180;
    const double angle = kStart + (j / 80 % 2 ? 80 * std::numbers::pi / 180 - t : t);
    return kProtractorCentre + QPointF(std::cos(angle), std::sin(angle)) * (kProtractorRadius + 3);
}

// A strip position of handwriting-like motion.
QPointF stripPoint(int i) {
    const double t = i % 400;
    return QPointF(20 + t * 1.3 + 6 * std::cos(t * 0.21), 80 + 20 * std::sin(t * 0.21));
}

// Out of line, as the scene's repaints, so that a profiler counts each host's repaint apart.
[[gnu::noinline]] qint64 repaintHost(series::CanvasHost* host, QImage& screen) {
    QRegion dirty;
    for (const QRect& rect : host->recordedUpdates())
        dirty += rect;
    host->clearRecordedUpdates();
    if (dirty.isEmpty())
        return 0;
    host->render(&screen, dirty.boundingRect().topLeft(), dirty);
    benchmark::DoNotOptimize(screen.constBits());
    qint64 area = 0;
    for (const QRect& rect : dirty)
        area += qint64(rect.width()) * rect.height();
    return area;
}

struct AidScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    WritingZoomWindow* zoom = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};
    QImage stripScreen{QSize(600, 200), QImage::Format_ARGB32_Premultiplied};
    QList<InkPtr> committed;
    std::function<QPointF(int)> path;
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;

    // Every repaint goes through the window's backing store, as the program's frames do.
    bool frame = false;

    AidScene(bool aids, bool zoomWindow, bool frame = false) : frame(frame) {
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"),
                                              NotebookOptions{.pages = {bench_support::writtenPage(10)}});
        committed = notebook->pages.first()->ink;
        NotesAppearance::instance().scribbleErase = false;
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        if (aids) {
            const QList<std::pair<QString, QPointF>> placed{{QStringLiteral("ruler"), QPointF(100, 150)},
                                                            {QStringLiteral("triangle45"), QPointF(150, 950)},
                                                            {QStringLiteral("triangle30"), QPointF(500, 1000)},
                                                            {QStringLiteral("compass"), QPointF(650, 250)},
                                                            {QStringLiteral("protractor"), kProtractorCentre}};
            qint64 id = 1;
            for (const auto& [kind, at] : placed) {
                DraftingAid aid;
                aid.id = id++;
                aid.kind = kind;
                aid.x = at.x();
                aid.y = at.y();
                aid.length = kind == QLatin1String("protractor") ? kProtractorRadius : 150;
                notebook->pages.first()->draftingAids << aid;
            }
            editor->aids().select(5);
            editor->setState();
        }
        if (zoomWindow) {
            editor->writingZoom().toggle();
            zoom = editor->writingZoom().window();
            zoom->strip()->setRecordUpdates(true);
            if (frame) {
                // The region's corner at kFrameOrigin: the stroke written in the strip lies on
                // the page where the canvas's own stroke of the same benchmark does.
                const QRectF region = editor->writingZoom().region();
                editor->writingZoom().moveRegion(QRectF(kFrameOrigin, region.size()));
            }
        }
        path = zoomWindow ? std::function<QPointF(int)>(stripPoint) : std::function<QPointF(int)>(arcPoint);
        canvas->setRecordUpdates(true);
        QCoreApplication::processEvents();
        canvas->render(&screen);
        startStroke();
    }

    ~AidScene() {
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
    }

    void feed(series::PointerPhase phase) {
        if (zoom) {
            series::PointerEvent e;
            e.pointer = pointer;
            e.kind = series::PointerKind::Stylus;
            e.phase = phase;
            e.position = path(next);
            e.timestamp = clock;
            e.pressure = 0.5 + 0.3 * std::sin(next * 0.1);
            e.pressureMin = 0;
            e.pressureMax = 1;
            zoom->strip()->onPointer(e);
            // What a pen-down or lift sets off runs before the next sample, as on the canvas.
            if (phase != series::PointerPhase::Move)
                QCoreApplication::sendPostedEvents(editor);
        } else {
            QPointF at = path(next);
            bench_support::feedEditor(
                *editor, bench_support::penSample(canvas, window.get(), pointer, phase, at, clock, next));
        }
        ++next;
    }

    // Between two strokes the program runs its event loop: the work the lift started in
    // the workers (the strip's page render after the save) ends there and its result
    // reaches the window before the pen comes down again, instead of piling up round after
    // round and running beside the samples of the next.
    static void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
        }
    }

    void startStroke() {
        if (editor->pointerRouter().contactPointer() || editor->writingZoom().zoomPanePointer()) {
            feed(series::PointerPhase::Up);
            ++pointer;
            bench_support::restorePage(*editor, canvas, screen, committed);
            settle();
        }
        next = 0;
        clock += 1'000'000;
        feed(series::PointerPhase::Down);
        while (next < kStartSamples) {
            clock += kSampleMicros;
            feed(series::PointerPhase::Move);
        }
        repaint();
    }

    qint64 canvasArea = 0;
    qint64 stripArea = 0;
    void repaint() {
        if (frame) {
            repaintFrame();
            return;
        }
        canvasArea += repaintHost(canvas, screen);
        if (zoom)
            stripArea += repaintHost(zoom->strip(), stripScreen);
    }
    // The next frame: the window's backing store paints what the hosts (and anything else)
    // marked dirty, in one pass.
    [[gnu::noinline]] void repaintFrame() {
        canvasArea += recordedArea(canvas);
        if (zoom)
            stripArea += recordedArea(zoom->strip());
        QCoreApplication::sendPostedEvents(window.get(), QEvent::UpdateRequest);
    }
    static qint64 recordedArea(series::CanvasHost* host) {
        QRegion dirty;
        for (const QRect& rect : host->recordedUpdates())
            dirty += rect;
        host->clearRecordedUpdates();
        qint64 area = 0;
        for (const QRect& rect : dirty)
            area += qint64(rect.width()) * rect.height();
        return area;
    }
    qint64 stripNs = 0;

    qint64 feedNs = 0;
    qint64 canvasNs = 0;
    // Out of line, so that a profiler counts one sample's work apart.
    [[gnu::noinline]] void addSample() {
        clock += kSampleMicros;
        QElapsedTimer timer;
        timer.start();
        feed(series::PointerPhase::Move);
        feedNs += timer.nsecsElapsed();
        timer.restart();
        if (frame) {
            repaintFrame();
            frameNs += timer.nsecsElapsed();
            return;
        }
        repaintCanvas();
        canvasNs += timer.nsecsElapsed();
        timer.restart();
        if (zoom)
            repaintStrip();
        stripNs += timer.nsecsElapsed();
    }
    qint64 frameNs = 0;
    [[gnu::noinline]] void repaintCanvas() { canvasArea += repaintHost(canvas, screen); }
    [[gnu::noinline]] void repaintStrip() { stripArea += repaintHost(zoom->strip(), stripScreen); }
};

void runSamples(benchmark::State& state, AidScene& scene) {
    int renders = scene.zoom ? scene.zoom->renderCount() : 0;
    qint64 renderedDuringSamples = 0;
    scene.canvasArea = 0;
    scene.stripArea = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        state.PauseTiming();
        if (scene.zoom) {
            renderedDuringSamples += scene.zoom->renderCount() - renders;
        }
        const qint64 canvasArea = scene.canvasArea;
        const qint64 stripArea = scene.stripArea;
        scene.startStroke();
        scene.canvasArea = canvasArea;
        scene.stripArea = stripArea;
        renders = scene.zoom ? scene.zoom->renderCount() : 0;
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsRate |
                                                                      benchmark::Counter::kInvert,
                                                         benchmark::Counter::OneK::kIs1000);
    state.counters["renders_per_sample"] = double(renderedDuringSamples) / samples;
    state.counters["traced"] = scene.editor->aids().aidTrace() && scene.editor->aids().aidTrace()->edge() == 1 ? 1 : 0;
    state.counters["canvas_px"] = double(scene.canvasArea) / samples;
    state.counters["strip_px"] = double(scene.stripArea) / samples;
    state.counters["feed_us"] = double(scene.feedNs) / 1000 / samples;
    if (scene.frame) {
        state.counters["frame_us"] = double(scene.frameNs) / 1000 / samples;
        return;
    }
    state.counters["canvas_us"] = double(scene.canvasNs) / 1000 / samples;
    state.counters["strip_us"] = double(scene.stripNs) / 1000 / samples;
}

// Ratio to watch: /5 against /0, at most 1.2.
void BM_PenSample_AidTrace(benchmark::State& state) {
    AidScene scene(state.range(0) > 0, false);
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_AidTrace)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /1 against /0, at most 1.2; renders_per_sample 0.
void BM_PenSample_ZoomWindow(benchmark::State& state) {
    AidScene scene(false, state.range(0) > 0);
    if (!state.range(0))
        scene.path = [](int i) { return kFrameOrigin + stripPoint(i) / 2.5; };
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_ZoomWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same samples repainted by the program's own frames, at the same page points.
void BM_PenSample_ZoomWindowFrame(benchmark::State& state) {
    AidScene scene(false, state.range(0) > 0, true);
    if (!state.range(0))
        scene.path = [](int i) { return kFrameOrigin + stripPoint(i) / 2.5; };
    runSamples(state, scene);
}
BENCHMARK(BM_PenSample_ZoomWindowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
