// The floating study timer over a written page. Ratios to watch: a pen sample with the
// floating bar running against the same sample without a session (at most 1.1), and a bar
// tick over a page of 10,000 strokes against one of 10 (at most 1.2): the tick repaints
// the bar and nothing else of the window. Counter: px_per_tick, the window pixels a tick
// asks to repaint.

#include "coach/DraggableStudyTimer.h"
#include "coach/NotesStudy.h"
#include "coach/NotesStudyBar.h"
#include "editor/EditorScreenState.h"
#include "editor/EditorStudyTools.h"
#include "editor/PageCanvas.h"
#include "editor/PenSamples.h"
#include "editor/WrittenPage.h"
#include "model/AppClock.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr qint64 kSampleMicros = 4000;

// Handwriting-like motion across the upper page, where the bar floats.
QPointF writingPoint(int i) {
    // The x position sweeps one line in 1400 samples, then the row drops by 40, and after six rows
    // the path starts over at the top. Sample 1400 has t = 0 and row 1, which gives (46, 160).
    const double t = i % 1400;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 120 + ((i / 1400) % 6) * 40 + 9 * std::sin(t * 0.21));
}

// Counts the pixels painted in a window's widgets.
class PaintCounter : public QObject {
public:
    // A running total that nothing resets, so a reader has to divide it by the number of ticks.
    qint64 pixels = 0;

protected:
    // Sums the rectangles of the exposed region, not its bounding box. An area painted by both a
    // parent and its child counts once for each: 100×20 pixels in two widgets add 4000. Returning
    // false lets the paint event go on to its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};

// The raw pointers refer to widgets in the window's tree and are dead once the window is reset.
struct TimerScene {
    QTemporaryDir folder;
    NotebookPtr notebook;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    NotesStudyBar* bar = nullptr;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    int next = 0;

    TimerScene(int strokes, bool session) {
        // Set before the study instance is fetched, so data looked up through this variable lands
        // in the temporary folder.
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        EditorStudyTools::Tools tools;
        tools.floatingTimer = [](QWidget* parent, std::function<void()> changed) -> QWidget* {
            auto* timer = new DraggableStudyTimer(nullptr, parent);
            QObject::connect(timer, &DraggableStudyTimer::hitAreaChanged, timer, std::move(changed));
            return timer;
        };
        // The tools are global and go in before the editor is built, so the factory is already
        // there when the editor is set up.
        EditorStudyTools::install(std::move(tools));
        NotesStudy* study = NotesStudy::instance();
        study->setTimerDock(std::nullopt);
        if (session)
            study->setActiveSession({{"client_id", "bench"},
                                     {"local_only", true},
                                     {"base_ms", 0},
                                     {"running_since_ms", AppClock::current().nowMs()}});
        else
            study->setActiveSession({});
        NotesAppearance::instance().scribbleErase = false;
        notebook = std::make_shared<Notebook>(QStringLiteral("bench"),
                                              NotebookOptions{.pages = {bench_support::writtenPage(strokes)}});
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        // Lets posted layout and show events run before the bar is searched for. The pointer stays
        // null when no bar was created, and the benchmarks check for that.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        bar = window->findChild<NotesStudyBar*>();
        pen(series::PointerPhase::Down);
    }

    // The pen is lifted while the editor and canvas still exist. The window goes next, before the
    // session and tools it was built with are cleared.
    ~TimerScene() {
        pen(series::PointerPhase::Up);
        window.reset();
        NotesStudy::instance()->setActiveSession({});
        EditorStudyTools::install({});
        NotesAppearance::instance().scribbleErase = true;
    }

    // Needs the canvas to be set. The clock moves on before the sample is sent and the path index
    // after it, so the first sample has time 1,004,000 and index 0.
    void pen(series::PointerPhase phase) {
        clock += kSampleMicros;
        bench_support::feedEditor(*editor, bench_support::penSample(canvas, window.get(), pointer, phase,
                                                                    writingPoint(next), clock, next));
        ++next;
    }
};

// Ratio to watch: /1 (the floating bar running over the canvas) against /0 (no session).
void BM_FloatingTimer_PenSample(benchmark::State& state) {
    TimerScene scene(1000, state.range(0) != 0);
    if (state.range(0) && (!scene.bar || !scene.bar->isVisible()))
        state.SkipWithError("the floating bar is not shown");
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k) {
            scene.pen(series::PointerPhase::Move);
            QCoreApplication::processEvents();
        }
        // Untimed reset between rounds: the stroke ends under its old pointer id, the next one
        // gets a new id, and the path index returns to 0 so each round writes the same points.
        state.PauseTiming();
        scene.pen(series::PointerPhase::Up);
        ++scene.pointer;
        scene.editor->setState([&] { scene.editor->undoHistory().clear(); });
        scene.next = 0;
        scene.pen(series::PointerPhase::Down);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The reported time covers a whole round of 32 samples; the item rate is per sample.
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
}
BENCHMARK(BM_FloatingTimer_PenSample)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Ratio to watch: /10000 against /10.
void BM_FloatingTimer_BarTick(benchmark::State& state) {
    TimerScene scene(int(state.range(0)), true);
    if (!scene.bar || !scene.bar->isVisible()) {
        state.SkipWithError("the floating bar is not shown");
        return;
    }
    PaintCounter counter;
    // The child search below leaves out the window itself, so it gets its own filter.
    scene.window->installEventFilter(&counter);
    for (QWidget* child : scene.window->findChildren<QWidget*>())
        child->installEventFilter(&counter);
    for (auto _ : state) {
        // Calls the rebuild directly instead of waiting for a timer, then lets the event loop
        // deliver the repaints within the measured time.
        scene.bar->rebuild();
        QCoreApplication::processEvents();
    }
    state.counters["px_per_tick"] = double(counter.pixels) / double(std::max<qint64>(1, state.iterations()));
}
BENCHMARK(BM_FloatingTimer_BarTick)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
