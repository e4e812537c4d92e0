// Handwriting recognition beside writing, and the recogniser on its own.
//
// BM_PenSampleWhileRecognising: a pen sample through the editor's move handler and the
// canvas's repaint of what it marked, while the handwriting plug-in recognises a line of
// 40 characters sent through the service (picture and all) over and over, against none
// (the counter "ratio" of /40 is its median round of 32 samples over /0's, in blocks taken
// in turn; goal at most 1.1). "recognised"
// counts the answers that arrived during the run.
// BM_HandwritingRecognizer: the plug-in's recogniser on a line of 40 characters against a
// line of 4 (the counter "ratio" of /40 is its median time over /4's; goal at most 12).
//
// Both need the Japanese model of tegaki-zinnia-japanese; without it they skip.

#include "aids/HandwritingService.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/PenSamples.h"
#include "engine/Engine.h"
#include "engine/Messenger.h"
#include "model/Ink.h"
#include "model/Notebook.h"
#include "runner/plugins/HandwritingPlugin.h"
#include "shell/NotesAppearance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace notes;
using quillvane::handwriting::Stroke;

bool modelInstalled() { return QFileInfo::exists(QString::fromLatin1(quillvane::handwriting::kModelPath)); }

// A polyline through `corners`, eight points per segment, moved by `offset`.
Stroke polyline(std::initializer_list<QPointF> corners, QPointF offset) {
    const QList<QPointF> c(corners);
    Stroke stroke;
    for (qsizetype k = 0; k + 1 < c.size(); ++k)
        for (int i = 0; i < 8; ++i)
            stroke.append(offset + c[k] + (c[k + 1] - c[k]) * (i / 8.0));
    stroke.append(offset + c.last());
    return stroke;
}

// 十, 口, 川 and 口 in turn, in stroke order, side by side on one line: 40 characters are
// ten times the mix of 4.
QList<Stroke> writtenLine(int characters) {
    QList<Stroke> strokes;
    for (int i = 0; i < characters; ++i) {
        const QPointF at(350.0 * i, 0);
        switch (i % 4) {
        case 0:
            strokes << polyline({{50, 150}, {250, 150}}, at) << polyline({{150, 40}, {150, 260}}, at);
            break;
        case 2:
            strokes << polyline({{70, 50}, {60, 250}}, at) << polyline({{150, 70}, {150, 220}}, at)
                    << polyline({{240, 40}, {240, 260}}, at);
            break;
        default:
            strokes << polyline({{70, 60}, {70, 240}}, at) << polyline({{70, 60}, {230, 60}, {230, 240}}, at)
                    << polyline({{70, 240}, {230, 240}}, at);
        }
    }
    return strokes;
}

// The median time of one step, over `rounds` steps; `between` runs untimed after each.
template <typename Step, typename Between>
double medianSeconds(Step step, Between between, int rounds) {
    std::vector<double> times;
    times.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        between();
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[rounds / 2];
}

double recognizeSeconds(quillvane::handwriting::Recognizer& recognizer, const QList<Stroke>& strokes, int rounds) {
    return medianSeconds([&] { benchmark::DoNotOptimize(recognizer.recognize(strokes)); }, [] {}, rounds);
}

void BM_HandwritingRecognizer(benchmark::State& state) {
    if (!modelInstalled()) {
        state.SkipWithError("tegaki-zinnia-japanese is not installed");
        return;
    }
    quillvane::handwriting::Recognizer recognizer(QString::fromLatin1(quillvane::handwriting::kModelPath));
    if (!recognizer.open()) {
        state.SkipWithError("the Japanese model does not open");
        return;
    }
    const QList<Stroke> strokes = writtenLine(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognize(strokes));
    state.counters["characters"] = double(recognizer.recognize(strokes).size());
    if (state.range(0) == 40)
        state.counters["ratio"] = recognizeSeconds(recognizer, strokes, 5) /
                                  std::max(1e-9, recognizeSeconds(recognizer, writtenLine(4), 5));
}
BENCHMARK(BM_HandwritingRecognizer)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr qint64 kSampleMicros = 4000;

// An editor writing one long stroke in lines down a blank page, while the plug-in
// recognises `characters` characters sent through the service again as each answer
// comes back (none with 0).
struct WritingScene {
    QTemporaryDir empty;
    std::unique_ptr<engine::Engine> engine;
    engine::Messenger* previous = nullptr;
    QList<InkPtr> line;
    int recognised = 0;
    bool recognising = false;
    std::unique_ptr<QWidget> window;
    EditorScreenState* editor = nullptr;
    PageCanvas* canvas = nullptr;
    QImage screen{kWindow, QImage::Format_ARGB32_Premultiplied};
    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;

    explicit WritingScene(int characters) {
        previous = engine::Messenger::current();
        engine = std::make_unique<engine::Engine>(engine::EngineProject(empty.path()));
        quillvane::handwriting::registerChannel(engine->registrarForPlugin(QStringLiteral("HandwritingPlugin")),
                                                QString::fromLatin1(quillvane::handwriting::kModelPath));
        engine::Messenger::setCurrent(&engine->messenger());
        for (const Stroke& stroke : writtenLine(characters))
            line << std::make_shared<Ink>(QList<QPointF>(stroke.begin(), stroke.end()), 0xFF000000u, 3.0);

        NotesAppearance::instance().scribbleErase = false;
        auto notebook = std::make_shared<Notebook>(QStringLiteral("bench"),
                                                   NotebookOptions{.pages = {std::make_shared<NotePage>()}});
        window = std::make_unique<QWidget>();
        window->resize(kWindow);
        editor = new EditorScreenState(EditorScreen{.notebook = notebook}, window.get());
        editor->setGeometry(window->rect());
        window->show();
        editor->setState();
        canvas = editor->canvas();
        canvas->setRecordUpdates(true);
        QCoreApplication::processEvents();
        canvas->render(&screen);
        sample(series::PointerPhase::Down);
        keepRecognising();
    }

    ~WritingScene() {
        sample(series::PointerPhase::Up);
        window.reset();
        NotesAppearance::instance().scribbleErase = true;
        // The last request's answer is let in before the channel goes.
        while (recognising)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        engine::Messenger::setCurrent(previous);
        engine.reset();
    }

    // Sends the line again whenever the last answer is in.
    void keepRecognising() {
        if (line.isEmpty() || recognising)
            return;
        recognising = true;
        auto* watcher = new QFutureWatcher<QString>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher] {
            recognising = false;
            ++recognised;
            watcher->deleteLater();
        });
        watcher->setFuture(HandwritingService().recognize(line));
    }

    QPointF writingPoint(int i) const {
        const int perLine = 1400;
        const int row = (i / perLine) % 26;
        const double t = i % perLine;
        return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 80 + row * 40 + 9 * std::sin(t * 0.21));
    }

    void sample(series::PointerPhase phase) {
        clock += kSampleMicros;
        bench_support::feedEditor(*editor, bench_support::penSample(canvas, window.get(), pointer, phase,
                                                                    writingPoint(next), clock, next));
        ++next;
    }

    void round() {
        for (int k = 0; k < kSamplesPerRound; ++k) {
            sample(series::PointerPhase::Move);
            bench_support::repaintDirty(canvas, screen);
        }
    }

    // Between rounds: answers are taken in, the line is sent again, and a stroke grown
    // long is lifted and a new one begun, so every round writes a stroke of like length.
    void between() {
        QCoreApplication::processEvents();
        keepRecognising();
        if (next >= 600) {
            sample(series::PointerPhase::Up);
            ++pointer;
            bench_support::restorePage(*editor, canvas, screen, {});
            next = 0;
            clock += 1'000'000;
            sample(series::PointerPhase::Down);
        }
    }
};

// Rounds of the scene with `characters` characters, in four blocks of a new scene each
// for each count, the blocks of the two counts in turn; the ratio of the median rounds.
double writingRatio(int characters, int rounds) {
    std::vector<double> times[2];
    for (int block = 0; block < 4; ++block)
        for (int k = 0; k < 2; ++k) {
            WritingScene scene(k == 0 ? characters : 0);
            for (int i = 0; i < rounds; ++i) {
                QElapsedTimer timer;
                timer.start();
                scene.round();
                times[k].push_back(double(timer.nsecsElapsed()) / 1e9);
                scene.between();
            }
        }
    for (auto& list : times)
        std::nth_element(list.begin(), list.begin() + list.size() / 2, list.end());
    return times[0][times[0].size() / 2] / std::max(1e-9, times[1][times[1].size() / 2]);
}

void BM_PenSampleWhileRecognising(benchmark::State& state) {
    if (!modelInstalled()) {
        state.SkipWithError("tegaki-zinnia-japanese is not installed");
        return;
    }
    int recognised = 0;
    {
        WritingScene scene(int(state.range(0)));
        for (auto _ : state) {
            scene.round();
            state.PauseTiming();
            scene.between();
            state.ResumeTiming();
        }
        recognised = scene.recognised;
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["us_per_sample"] =
        benchmark::Counter(double(state.iterations() * kSamplesPerRound),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["recognised"] = recognised;
    if (state.range(0) == 40)
        state.counters["ratio"] = writingRatio(40, 150);
}
BENCHMARK(BM_PenSampleWhileRecognising)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
