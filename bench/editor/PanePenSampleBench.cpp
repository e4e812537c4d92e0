// Pen samples in a split: one, two or four editors side by side in one window over one
// notebook, each on its own page, and the pen writes in the first. Every sample goes
// through the page-level move handler and then through the event loop, which paints what
// the sample marked dirty as the next frame would. The other panes must not repaint per
// sample.
// Ratio to watch: /4 against /1 (at most 1.1). Counters: other_paints, the paint events of
// the other panes' canvases per sample (must be 0); own_paints, those of the writing pane.

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "PenSamples.h"
#include "model/Ink.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"
#include "WidgetBench.h"
#include "WrittenPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr int kStrokeLength = 300;
constexpr qint64 kSampleMicros = 4000;  // a 250 Hz tablet

QPointF writingPoint(int i) {
    const double t = i % 1400;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 300 + 9 * std::sin(t * 0.21));
}

struct PaneScene {
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    std::vector<EditorScreenState*> editors;
    std::vector<std::unique_ptr<bench_support::PaintWatch>> watches;  // one per canvas
    QList<InkPtr> committedInk;
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;

    explicit PaneScene(int panes) {
        QList<NotePagePtr> pages;
        for (int i = 0; i < 4; ++i)
            pages << bench_support::writtenPage(200);
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = pages});
        notebook->autoSave = false;
        committedInk = pages.first()->ink;
        NotesAppearance::instance().scribbleErase = false;
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        const int width = kWindow.width() / panes;
        for (int i = 0; i < panes; ++i) {
            auto* editor = new EditorScreenState(EditorScreen{.notebook = notebook, .initialPage = i,
                                                              .hostedChrome = panes > 1},
                                                 window.get());
            editor->setGeometry(i * width, 0, width, kWindow.height());
            editors.push_back(editor);
        }
        window->show();
        for (EditorScreenState* editor : editors) {
            editor->setState();
            watches.push_back(std::make_unique<bench_support::PaintWatch>());
            editor->canvas()->installEventFilter(watches.back().get());
        }
        settle();
        startStroke();
    }

    ~PaneScene() {
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
    }

    EditorScreenState& writer() { return *editors.front(); }

    // What the event loop does before the next sample: deliver and paint.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    series::PointerEvent sample(series::PointerPhase phase, QPointF pagePoint) {
        return bench_support::penSample(writer().canvas(), window.get(), pointer, phase, pagePoint, clock, next);
    }

    void handle(series::PointerEvent e) { bench_support::feedEditor(writer(), e); }

    // A new stroke of kStrokeLength samples on a page without the previous one.
    void startStroke() {
        if (writer().pointerRouter().contactPointer()) {
            handle(sample(series::PointerPhase::Up, writingPoint(next)));
            ++pointer;
            writer().setState([this] {
                writer().page()->ink = committedInk;
                writer().undoHistory().clear();
            });
        }
        next = 0;
        clock += 1'000'000;
        handle(sample(series::PointerPhase::Down, writingPoint(next++)));
        while (next < kStrokeLength) {
            clock += kSampleMicros;
            handle(sample(series::PointerPhase::Move, writingPoint(next++)));
        }
        settle();
        for (auto& watch : watches)
            watch->paints = 0;
    }

    void addSample() {
        clock += kSampleMicros;
        handle(sample(series::PointerPhase::Move, writingPoint(next++)));
        settle();
    }
};

void BM_PenSample_Panes(benchmark::State& state) {
    PaneScene scene(int(state.range(0)));
    qint64 own = 0;
    qint64 others = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k)
            scene.addSample();
        state.PauseTiming();
        own += scene.watches.front()->paints;
        for (size_t i = 1; i < scene.watches.size(); ++i)
            others += scene.watches[i]->paints;
        scene.startStroke();
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["own_paints"] = double(own) / samples;
    state.counters["other_paints"] = double(others) / samples;
}
BENCHMARK(BM_PenSample_Panes)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
