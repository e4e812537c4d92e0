// The floating coach card's costs.
//
// BM_PenSample_CoachCard/{0,1}: pen samples in an editor without (0) and with (1) the
// floating card open over the window; every sample goes through the page-level handler
// and the event loop paints what it marked dirty. Ratio to watch: /1 against /0 (at most
// 1.1). Counter card_paints: paint events of the card per sample (0 expected).
//
// BM_CoachCardDragStep/{0,4}: one move of the card by its drag strip: outside a workspace
// (0), and over a workspace of four editor panes (4), where every step also asks the dock
// for a proposal and the preview follows it; the next frame paints what the step marked
// dirty. Ratio to watch: /4 against /0 (at most 1.5). Counter pane_paints_per_step: paint
// events of the panes' own widgets per step; canvas_paints_per_step: paint events of the
// page canvases inside them (what repaints beneath the card).

#include "app/EditorOpening.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "model/Notebook.h"
#include "model/WelcomeNotebook.h"
#include "shell/NotesAppearance.h"
#include "workspace/EditorWorkspace.h"
#include "workspace/FloatingNotesCards.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"

#include "editor/PenSamples.h"
#include "WidgetBench.h"
#include "editor/WrittenPage.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace notes;

namespace {

const QSize kWindow(1280, 800);
constexpr int kSamplesPerRound = 32;
constexpr int kStrokeLength = 300;
constexpr qint64 kSampleMicros = 4000;

// A card content standing in for the chat: a few lines of text.
FloatingCardContent chatLike(FloatingCardMove* move = nullptr) {
    return [move](FloatingCardClose, FloatingCardMove moveAction) -> QWidget* {
        if (move)
            *move = std::move(moveAction);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 80, 16, 16);
        for (int i = 0; i < 8; ++i)
            column->addWidget(new QLabel(QStringLiteral("Sagebloomの回答 %1：まず両辺を整理します。").arg(i + 1)));
        column->addStretch(1);
        return content;
    };
}

QPointF writingPoint(int i) {
    const double t = i % 1400;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 300 + 9 * std::sin(t * 0.21));
}

void BM_PenSample_CoachCard(benchmark::State& state) {
    const bool card = state.range(0) != 0;
    const NotePagePtr page = bench_support::writtenPage(200);
    auto notebook = std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = {page}});
    notebook->autoSave = false;
    const QList<InkPtr> committed = page->ink;
    NotesAppearance::instance().scribbleErase = false;
    QWidget window;
    window.resize(kWindow);
    series::SeriesOverlay::attach(&window);
    auto* editor = new EditorScreenState(EditorScreen{.notebook = notebook}, &window);
    editor->setGeometry(QRect(QPoint(), kWindow));
    window.show();
    editor->setState();
    bench_support::PaintWatch cardPaints;
    if (card) {
        (void)showFloatingNotesCard(editor, chatLike());
        if (FloatingNotesCard* open = FloatingNotesCards::card())
            open->installEventFilter(&cardPaints);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();

    int next = 0;
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    auto feed = [&](series::PointerPhase phase) {
        bench_support::feedEditor(*editor, bench_support::penSample(editor->canvas(), &window, pointer, phase,
                                                                    writingPoint(next), clock, next));
        ++next;
    };
    auto startStroke = [&] {
        if (editor->pointerRouter().contactPointer()) {
            feed(series::PointerPhase::Up);
            ++pointer;
            editor->setState([&] {
                editor->page()->ink = committed;
                editor->undoHistory().clear();
            });
        }
        next = 0;
        clock += 1'000'000;
        feed(series::PointerPhase::Down);
        while (next < kStrokeLength) {
            clock += kSampleMicros;
            feed(series::PointerPhase::Move);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        cardPaints.paints = 0;
    };
    startStroke();
    qint64 paints = 0;
    for (auto _ : state) {
        for (int k = 0; k < kSamplesPerRound; ++k) {
            clock += kSampleMicros;
            feed(series::PointerPhase::Move);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        paints += cardPaints.paints;
        startStroke();
        state.ResumeTiming();
    }
    const double samples = double(state.iterations() * kSamplesPerRound);
    state.SetItemsProcessed(state.iterations() * kSamplesPerRound);
    state.counters["card_paints"] = double(paints) / std::max(samples, 1.0);
    FloatingNotesCards::closeAll();
    NotesAppearance::instance().scribbleErase = true;
}
BENCHMARK(BM_PenSample_CoachCard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CoachCardDragStep(benchmark::State& state) {
    const bool workspaceOpen = state.range(0) > 0;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<EditorWorkspace> workspace;
    QWidget* context = nullptr;
    if (workspaceOpen) {
        installEditorPanes();
        const NotebookPtr note = welcomeNotebook();
        workspace = std::make_unique<EditorWorkspace>(note, nullptr, 0);
        workspace->resize(kWindow);
        workspace->show();
        QApplication::processEvents();
        const QString first = QString::fromLatin1(EditorWorkspace::kFirstPane);
        workspace->attach(note, 0, {first, DockAxis::Horizontal, false, {}});
        workspace->attach(note, 0, {first, DockAxis::Vertical, false, {}});
        workspace->attach(note, 0, {QStringLiteral("note-1"), DockAxis::Vertical, false, {}});
        workspace->selectPane(first);
        context = workspace->pane(first);
    } else {
        host = std::make_unique<QWidget>();
        host->resize(kWindow);
        series::SeriesOverlay::attach(host.get());
        host->show();
        context = host.get();
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    FloatingCardMove move;
    (void)showFloatingNotesCard(context, chatLike(&move));
    FloatingNotesCard* card = FloatingNotesCards::card();
    QWidget* window = workspaceOpen ? static_cast<QWidget*>(workspace.get()) : host.get();
    bench_support::PaintWatch panePaints;
    bench_support::PaintWatch canvasPaints;
    if (workspaceOpen)
        for (const QString& id : workspace->paneIds())
            if (QWidget* pane = workspace->pane(id)) {
                pane->installEventFilter(&panePaints);
                for (PageCanvas* canvas : pane->findChildren<PageCanvas*>())
                    canvas->installEventFilter(&canvasPaints);
            }
    if (!card || !move || !context) {
        state.SkipWithError("no card");
        return;
    }
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPointF origin(window->mapToGlobal(QPoint(0, 0)));
    int step = 0;
    for (auto _ : state) {
        // To and fro along the left edge of the window, 4 px a step, where the dock
        // proposes zones beside the panes.
        const int phase = step++ % 100;
        const double along = phase < 50 ? phase : 100 - phase;
        move(origin + QPointF(30, 200 + along * 4), QPointF(0, phase < 50 ? 4 : -4));
        // The next frame paints what the step marked dirty.
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    state.counters["pane_paints_per_step"] = double(panePaints.paints) / double(std::max(step, 1));
    state.counters["canvas_paints_per_step"] = double(canvasPaints.paints) / double(std::max(step, 1));
    card->cancelMove();
    FloatingNotesCards::closeAll();
    if (workspaceOpen)
        EditorWorkspace::setPaneFactory({});
}
BENCHMARK(BM_CoachCardDragStep)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
