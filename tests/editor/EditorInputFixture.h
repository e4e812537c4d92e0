#pragma once

// The shared fixture of the editor's input tests: one editor on the welcome notebook (or
// a blank one) in a 1000 x 700 window, with two ways to feed it pointers:
//  - `script()`: real Qt mouse, tablet and touch events sent to the page canvas, through
//    the whole conversion and routing path (tablet pressure 0..1 with range 0..1; a mouse
//    has no pressure range);
//  - `send(event)`: a made-up pointer event (any kind, pressure range, tilt, cancel)
//    handed to the canvas's pointer handler, with its page part when `onPage`.
// Positions are given in page units of the current page; the fixture maps them to canvas
// and page-box coordinates. Recogniser timers are manual (`timers`).

#include "EditorNotices.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/support/PointerScript.h"
#include "design/TopSnackBar.h"
#include "documents/NoteActivity.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/WelcomeNotebook.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace notes::testing {

class EditorInputFixture : public ::testing::Test {
protected:
    using Kind = series::PointerKind;
    using Phase = series::PointerPhase;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_unique<Library>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
        NotesAppearance::instance().resetForTesting();
        // The application counts as in front, whatever the platform says.
        series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        // Shown, so that the editor and its canvas take their sizes at once.
        window->show();
    }

    void TearDown() override {
        scripts.clear();
        editors.clear();
        // The recent-activity saves run one after another: one more waits for the others.
        if (lastNote)
            testing_support::waitFor(
                qobject_cast<NoteActivity*>(&library->activity())->record(lastNote, lastNote->pages[0]));
        NotesAppearance::instance().resetForTesting();
    }

    // A notebook of blank A4 pages.
    static NotebookPtr blankNotebook(int pages = 1) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>();
        return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
    }

    // Opens an editor over the whole window (the welcome notebook by default); the last
    // one opened is `editor()`.
    EditorScreenState& open(NotebookPtr note = welcomeNotebook(), QRect geometry = {}) {
        lastNote = note;
        editors.push_back(std::make_unique<EditorScreenState>(
            EditorScreen{.notebook = note, .library = library.get()}, window.get()));
        EditorScreenState& state = *editors.back();
        state.setGeometry(geometry.isNull() ? window->rect() : geometry);
        state.show();
        // The canvas lays out at the new size; the state reads the layout back.
        state.setState();
        EXPECT_GT(canvas().layout().pageScale, 0.3) << "the canvas is laid out at the editor's size";
        return state;
    }

    EditorScreenState& editor() { return *editors.back(); }
    PageCanvas& canvas() { return *editor().canvas(); }
    NotePagePtr page() { return editor().page(); }

    // A page point in the canvas's coordinates (page box, page scale and view transform).
    QPointF toCanvas(QPointF pagePoint) {
        const CanvasLayout& layout = canvas().layout();
        return canvas().viewTransform().map(layout.pageBox.topLeft() + pagePoint * layout.pageScale);
    }

    // Real Qt events to the current editor's canvas; the script's clock starts at 1000 ms.
    series::testing::PointerScript& script() {
        // Keyed by a guarded pointer: a canvas made after another was deleted can take the
        // same address, and the old script would send to the deleted one.
        if (scripts.empty() || scripts.back().first.data() != &canvas())
            scripts.emplace_back(&canvas(), std::make_unique<series::testing::PointerScript>(&canvas()));
        return *scripts.back().second;
    }

    // A made-up pointer event at a page point; `ms` is its time stamp in milliseconds.
    series::PointerEvent event(Kind kind, Phase phase, QPointF pagePoint, double ms, qint64 pointer = 1) {
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = kind;
        e.phase = phase;
        const double scale = canvas().layout().pageScale;
        e.position = pagePoint * scale;  // the page box's coordinates, as the page surface hands them
        const QPointF onCanvas = toCanvas(pagePoint);
        e.windowPosition = canvas().mapTo(window.get(), onCanvas);
        e.screenPosition = canvas().mapToGlobal(onCanvas);
        e.timestamp = qint64(ms * 1000);
        if (kind == Kind::Stylus || kind == Kind::InvertedStylus) {
            e.pressure = 0.5;
            e.pressureMin = 0;
            e.pressureMax = 1;
        } else {
            e.pressure = 1;
            e.pressureMin = 1;
            e.pressureMax = 1;
        }
        e.target = &canvas();
        return e;
    }

    // Hands the event to the canvas's pointer handler, with its page part (and the
    // laid-out width) when the pointer is on the page.
    void send(series::PointerEvent e, bool onPage = true) {
        const PageCanvasHandlers& handlers = canvas().handlers();
        PagePointer page{e, canvas().layout().laidOutWidth};
        if (handlers.pointer)
            handlers.pointer(e, onPage ? &page : nullptr);
    }

    // A whole contact of made-up events: down at the first point, a move to each further
    // point `stepMs` apart, and an up (or a cancel) at the last point. Returns the time
    // stamp of the end. The pressure (of a stylus) is the same for every sample.
    double stroke(Kind kind, const QList<QPointF>& points, double startMs, double stepMs = 8,
                  qint64 pointer = 1, double pressure = 0.5, bool cancel = false) {
        double ms = startMs;
        auto sample = [&](Phase phase, QPointF at) {
            series::PointerEvent e = event(kind, phase, at, ms, pointer);
            if (e.kind == Kind::Stylus || e.kind == Kind::InvertedStylus)
                e.pressure = pressure;
            send(e);
        };
        sample(Phase::Down, points.first());
        for (qsizetype i = 1; i < points.size(); ++i) {
            ms += stepMs;
            sample(Phase::Move, points[i]);
        }
        ms += stepMs;
        sample(cancel ? Phase::Cancel : Phase::Up, points.last());
        return ms;
    }

    // A straight line of `count` + 1 evenly spaced page points from `from` to `to`.
    static QList<QPointF> line(QPointF from, QPointF to, int count = 10) {
        QList<QPointF> points;
        for (int i = 0; i <= count; ++i)
            points << from + (to - from) * (double(i) / count);
        return points;
    }

    // The texts of the top snack bars shown in the window.
    QStringList notices() const { return notes::testing::topNotices(window.get()); }

    series::testing::ManualGestureTimers timers;  // before any recogniser is made
    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<Library> library;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<EditorScreenState>> editors;
    std::vector<std::pair<QPointer<PageCanvas>, std::unique_ptr<series::testing::PointerScript>>> scripts;
    NotebookPtr lastNote;
};

// A handwriting conversion queue that is on and keeps the strokes it is given in a list.
struct QueueingHandwriting : EditorHandwriting {
    QList<InkPtr>* queued;
    explicit QueueingHandwriting(QList<InkPtr>* list) : queued(list) {}
    bool enabled() const override { return true; }
    void add(const NotePagePtr&, const InkPtr& ink) override { queued->append(ink); }
    void pause() override {}
    void resume() override {}
    void cancel() override {}
    void dispose() override {}
};

}  // namespace notes::testing
