// Writing and pinching on a page with a PDF page under its ink. A pen sample goes through
// the editor's move handler and the canvas repaints its dirty region, on a page whose PDF
// page and two photos are already decoded, against a plain page. A pinch moves the view in
// 60 steps from zoom 1 to 2, each step followed by one frame, then rests until the sharp
// render of the new zoom step is shown.
// Ratios to watch: BM_PdfPage_PenSample/1 against /0, at most 1.1; BM_PdfPage_Pinch/1
// against /0, at most 1.2. Counter: renders_per_half_step, the sharp renders the PDF page
// asked for per half zoom step crossed (at most 1).

#include "PenSamples.h"

#include "documents/PdfRasterCache.h"
#include "editor/EditorScreenState.h"
#include "editor/NoteImageNode.h"
#include "editor/NoteObjectNode.h"
#include "editor/PageCanvas.h"
#include "editor/PdfPageSurfaceNode.h"
#include "model/Notebook.h"
#include "model/NoteText.h"
#include "shell/NotesAppearance.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegion>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr qint64 kSampleMicros = 4000;
constexpr int kPinchSteps = 60;

QByteArray drawnPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // Text-like lines and a few boxes, as on a scanned worksheet.
    for (int i = 0; i < 60; ++i)
        painter.fillRect(QRectF(40, 40 + i * 12, 400 + (i * 37) % 120, 4), Qt::black);
    for (int i = 0; i < 6; ++i)
        painter.drawRect(QRectF(60 + i * 80, 780, 60, 40));
    painter.end();
    return bytes;
}

QByteArray photoBytes(QColor color) {
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), color);
    painter.fillRect(QRect(200, 200, 800, 600), color.darker());
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct PdfScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};
    QList<InkPtr> committedInk;
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    bool withPdf;

    explicit PdfScene(bool pdf) : withPdf(pdf) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.width = 595, .height = 842});
        NotebookOptions options{.pages = {page}};
        if (pdf) {
            page->pdfPage = 1;
            options.pdf = drawnPdf();
            page->texts.append(std::make_shared<NoteText>(
                QString(), 0xFF000000, 60, 420,
                NoteTextOptions{.z = page->nextZ(), .width = 200, .height = 150, .photo = photoBytes(Qt::blue)}));
            page->texts.append(std::make_shared<NoteText>(
                QString(), 0xFF000000, 320, 420,
                NoteTextOptions{.z = page->nextZ(), .width = 200, .height = 150, .photo = photoBytes(Qt::red)}));
        }
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"), options);
        NotesAppearance::instance().scribbleErase = false;
        PdfRasterCache::shared().clear();
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        if (pdf) {
            // The document opens, the sharp render and both photos arrive.
            waitUntil([this] {
                canvas->render(&screen);
                PdfPageSurfaceNode* node = canvas->pdfNode();
                if (!node || node->model().image().isNull() || !node->model().lastRequestedSize() ||
                    node->model().image().width() < node->model().lastRequestedSize()->width())
                    return false;
                for (series::CanvasNode* layer : canvas->pageLayerNodes())
                    if (auto* object = dynamic_cast<NoteObjectNode*>(layer))
                        if (object->photo() && object->photo()->picture().isNull())
                            return false;
                return true;
            });
        }
        QCoreApplication::processEvents();
        canvas->render(&screen);
        committedInk = notebook->pages.first()->ink;
    }

    ~PdfScene() {
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
        PdfRasterCache::shared().clear();
    }

    QPointF writingPoint(int i) const {
        const double t = i % 1200;
        return QPointF(40 + t * 0.4 + 6 * std::cos(t * 0.21), 300 + 9 * std::sin(t * 0.21));
    }

    series::PointerEvent sample(series::PointerPhase phase) {
        return bench_support::penSample(canvas, window.get(), pointer, phase, writingPoint(next), clock, next);
    }

    void repaintDirty() { bench_support::repaintDirty(canvas, screen); }

    void startStroke() {
        if (editor->pointerRouter().contactPointer()) {
            bench_support::feedEditor(*editor, sample(series::PointerPhase::Up));
            ++pointer;
            bench_support::restorePage(*editor, canvas, screen, committedInk);
        }
        next = 0;
        clock += 1'000'000;
        bench_support::feedEditor(*editor, sample(series::PointerPhase::Down));
        for (++next; next < 200; ++next) {
            clock += kSampleMicros;
            bench_support::feedEditor(*editor, sample(series::PointerPhase::Move));
        }
        repaintDirty();
    }
};

// Ratio to watch: /1 (PDF page and two photos) against /0 (plain page), at most 1.1.
void BM_PdfPage_PenSample(benchmark::State& state) {
    PdfScene scene(state.range(0) != 0);
    scene.startStroke();
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k) {
            scene.clock += kSampleMicros;
            bench_support::feedEditor(*scene.editor, scene.sample(series::PointerPhase::Move));
            ++scene.next;
            scene.repaintDirty();
        }
        state.PauseTiming();
        scene.startStroke();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] =
        benchmark::Counter(double(state.iterations() * kSamplesPerRound),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_PdfPage_PenSample)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /1 (PDF page) against /0 (plain page), at most 1.2; the time is that of
// the 60 steps and their frames (the rest afterwards is not timed).
void BM_PdfPage_Pinch(benchmark::State& state) {
    PdfScene scene(state.range(0) != 0);
    const QPointF focus(kWindow.width() / 2.0, kWindow.height() / 2.0);
    qint64 renders = 0;
    qint64 halfSteps = 0;
    for (auto _ : state) {
        PdfPageSurfaceNode* node = scene.canvas->pdfNode();
        const qint64 before = node ? node->model().generation() : 0;
        for (int step = 1; step <= kPinchSteps; ++step) {
            const double zoom = 1.0 + double(step) / kPinchSteps;
            QTransform view;
            view.translate(focus.x(), focus.y());
            view.scale(zoom, zoom);
            view.translate(-focus.x(), -focus.y());
            scene.editor->viewport().viewTransform()->setValue(view);
            QCoreApplication::processEvents();
            scene.canvas->render(&scene.screen);
            benchmark::DoNotOptimize(scene.screen.constBits());
        }
        state.PauseTiming();
        if (node) {
            // The zoom rests: the step's sharp render arrives and is shown.
            waitUntil([&] {
                scene.canvas->render(&scene.screen);
                return !node->model().isZoomTimerPending() && node->model().zoomInUse() == 2.0 &&
                       node->model().image().width() >= node->model().lastRequestedSize().value_or(QSize()).width();
            });
            renders += node->model().generation() - before;
            halfSteps += 2;  // 1 to 2
        }
        scene.editor->viewport().viewTransform()->setValue(QTransform());
        QCoreApplication::processEvents();
        if (node)
            waitUntil([&] {
                scene.canvas->render(&scene.screen);
                return !node->model().isZoomTimerPending() && node->model().zoomInUse() == 1.0;
            });
        scene.canvas->render(&scene.screen);
        state.ResumeTiming();
    }
    state.counters["renders_per_half_step"] = halfSteps ? double(renders) / double(halfSteps) : 0.0;
}
BENCHMARK(BM_PdfPage_Pinch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
