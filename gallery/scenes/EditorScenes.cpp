// Scenes of the editor: the page canvas showing the welcome notebook's first page fitted
// and centred in the page area; the question before closing a notebook that does not save
// on its own.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/EditorObservables.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/WelcomeNotebook.h"
#include "editor/EditorScreenState.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

namespace {

using namespace notes;

// A canvas that owns what the editor would hand it.
class NotebookCanvas : public PageCanvas {
public:
    explicit NotebookCanvas(NotebookPtr notebook) : notebook_(std::move(notebook)) {
        PageCanvasInput input;
        input.pages = notebook_->pages;
        input.tool = Tool::pen;
        input.penKind = PenKind::pen;
        input.liveRepaint = &liveRepaint_;
        input.liveCache = &liveCache_;
        input.committedInk = &committedInk_;
        build(std::move(input));
    }
    ~NotebookCanvas() override { root()->clearChildren(); }

private:
    NotebookPtr notebook_;
    RepaintCounter liveRepaint_;
    LiveInkCache liveCache_;
    CommittedInkRetainer committedInk_;
};

// Writes on an editor's current page through its canvas's handlers, as a stylus, mouse or
// finger would: positions in page units, time stamps in milliseconds.
class PageHand {
public:
    explicit PageHand(EditorScreenState& editor) : editor_(editor) {}

    void stroke(series::PointerKind kind, const QList<QPointF>& points, const QList<double>& pressures = {},
                double tilt = 0, double orientation = 0, bool lift = true) {
        ++pointer_;
        for (qsizetype i = 0; i < points.size(); ++i) {
            series::PointerEvent e = event(kind, i == 0 ? series::PointerPhase::Down : series::PointerPhase::Move,
                                           points[i], pressures.isEmpty() ? 0.5 : pressures[i]);
            e.tilt = tilt;
            e.orientation = orientation;
            send(e);
            ms_ += 8;
        }
        if (lift)
            send(event(kind, series::PointerPhase::Up, points.last(), 0));
        ms_ += 1000;
    }

private:
    series::PointerEvent event(series::PointerKind kind, series::PointerPhase phase, QPointF at, double pressure) {
        PageCanvas& canvas = *editor_.canvas();
        const CanvasLayout& layout = canvas.layout();
        series::PointerEvent e;
        e.pointer = pointer_;
        e.kind = kind;
        e.phase = phase;
        e.position = at * layout.pageScale;
        e.screenPosition = canvas.mapToGlobal(canvas.viewTransform().map(layout.pageBox.topLeft() + e.position));
        e.timestamp = qint64(ms_ * 1000);
        const bool stylus = kind == series::PointerKind::Stylus;
        e.pressure = stylus ? pressure : 1;
        e.pressureMin = stylus ? 0 : 1;
        e.pressureMax = 1;
        return e;
    }
    void send(series::PointerEvent e) {
        PagePointer page{e, editor_.canvas()->layout().laidOutWidth};
        editor_.canvas()->handlers().pointer(e, &page);
        // What a pen-down or a lift sets off runs after it, as the program's loop runs it
        // before the next pen event.
        if (e.phase == series::PointerPhase::Down || e.phase == series::PointerPhase::Up)
            QCoreApplication::sendPostedEvents(&editor_);
    }

    EditorScreenState& editor_;
    qint64 pointer_ = 100;
    double ms_ = 1000;
};

// A wave of `count` points from `from`, `length` long.
QList<QPointF> wave(QPointF from, double length, double height, int count = 60) {
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const double t = double(i) / count;
        points << from + QPointF(t * length, height * std::sin(t * 3 * M_PI));
    }
    return points;
}

QList<double> ramp(int count, double from, double to) {
    QList<double> values;
    for (int i = 0; i <= count; ++i)
        values << from + (to - from) * i / count;
    return values;
}

}  // namespace

// Strokes written through the editor's input handlers on a blank page: a ballpoint and a
// fountain stylus from light to full pressure, a pencil leaning right, a mouse (width
// factor 1), a marker, a straight line snapped to 30 degrees, a short pen stroke and a
// stroke still being written.
GALLERY_SCENE("editor-stroke-capture") {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto notebook = std::make_shared<Notebook>(
        QStringLiteral("ノート"), NotebookOptions{.pages = {std::make_shared<NotePage>(NotePageOptions{.paper = u"dots"_qs})}});
    QPointer<EditorScreenState> editor = new EditorScreenState(EditorScreen{.notebook = notebook}, host);
    scene.settle = [host, editor] {
        if (!editor)
            return;
        editor->setGeometry(host->rect());
        editor->setState();
        PageHand hand(*editor);
        editor->tools().setPenWidth(4);
        hand.stroke(series::PointerKind::Stylus, wave({80, 120}, 600, 30), ramp(60, 0, 1));
        editor->tools().setPenKind(PenKind::fountain);
        hand.stroke(series::PointerKind::Stylus, wave({80, 240}, 600, 30), ramp(60, 0, 1));
        editor->tools().setPenKind(PenKind::pencil);
        editor->tools().setPenColor(0xFF3E5D83);
        hand.stroke(series::PointerKind::Stylus, wave({80, 360}, 600, 30), {}, M_PI / 3, M_PI / 2);
        editor->tools().setPenKind(PenKind::ballpoint);
        editor->tools().setPenColor(0xFF243C37);
        hand.stroke(series::PointerKind::Mouse, wave({80, 480}, 600, 30));
        editor->tools().setTool(Tool::marker);
        editor->tools().setPenKind(PenKind::marker);
        editor->tools().setPenColor(0xFFFFD54F);
        editor->tools().setPenWidth(18);
        hand.stroke(series::PointerKind::Stylus, wave({80, 600}, 600, 4));
        editor->tools().setTool(Tool::line);
        editor->tools().setPenKind(PenKind::ballpoint);
        editor->tools().setPenColor(0xFFC0392B);
        editor->tools().setPenWidth(3);
        hand.stroke(series::PointerKind::Stylus,
                    {QPointF(120, 860), QPointF(250, 790), QPointF(380, 722), QPointF(430, 682)});
        editor->tools().setTool(Tool::pen);
        editor->tools().setPenColor(0xFF243C37);
        hand.stroke(series::PointerKind::Stylus, wave({520, 760}, 180, 20, 30));
        hand.stroke(series::PointerKind::Stylus, wave({100, 960}, 500, 25, 40), ramp(40, 0.3, 0.9), 0, 0,
                    /*lift=*/false);
        // The glass shows the written page beneath it: its capture waits no longer for the
        // pass timer, which may not have run before the picture is taken.
        gallery::settleGlass();
    };
    return host;
}

GALLERY_SCENE("editor-canvas-welcome") {
    return new NotebookCanvas(welcomeNotebook());
}

// The welcome notebook with auto-save off and an unsaved stroke, its editor asked to close.
GALLERY_SCENE("editor-close-prompt") {
    auto host = new QWidget;
    host->resize(scene.size);
    auto navigator = new series::SeriesNavigator(host);
    NotebookPtr notebook = welcomeNotebook();
    notebook->autoSave = false;
    auto editor = std::make_shared<QPointer<EditorScreenState>>();
    auto page = new series::SeriesPageRoute([notebook, editor](series::SeriesRoute&) -> QWidget* {
        auto* made = new EditorScreenState(EditorScreen{.notebook = notebook});
        *editor = made;
        return made;
    });
    page->settings().transitionMs = 0;
    navigator->push(page);
    scene.settle = [host, navigator, editor, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        EditorScreenState* shown = *editor;
        if (!shown)
            return;
        shown->checkpoint();
        shown->page()->ink.append(std::make_shared<Ink>(QList<QPointF>{{200, 300}, {320, 360}, {420, 320}},
                                                        0xFF243C37u, 3.0));
        shown->persist();
        shown->prepareToClose();
        driver->advanceBy(400);
    };
    return host;
}

// The welcome notebook in the editor with its chrome, in a window `size` big at the top
// left of the scene (a screen of its own: the editor's controls take that size as the
// screen's): the header with the back button, the tablet action bar (or the phone's
// header bar), the footer toolbar, the page rail with its handle and the pen dock; with
// `reading`, the editor in reading mode.
static QWidget* chromeScene(gallery::SceneContext& scene, QSize size, bool reading) {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* screen = new QWidget(host);
    screen->setGeometry(QRect(QPoint(), size));
    series::SeriesMedia::track(screen);
    QPointer<EditorScreenState> editor =
        new EditorScreenState(EditorScreen{.notebook = welcomeNotebook(), .onChooseSplit = [] {}}, screen);
    editor->setGeometry(screen->rect());
    scene.settle = [editor, reading, driver = scene.driver] {
        if (!editor)
            return;
        editor->setState();
        if (reading)
            editor->toggleReadingMode();
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}

GALLERY_SCENE("editor-chrome-tablet") { return chromeScene(scene, scene.size, false); }

GALLERY_SCENE("editor-chrome-phone") { return chromeScene(scene, QSize(480, 800), false); }

GALLERY_SCENE("editor-chrome-reading") { return chromeScene(scene, scene.size, true); }

GALLERY_SCENE("editor-chrome-phone-reading") { return chromeScene(scene, QSize(480, 800), true); }

// The editor with the line tool and a wave pattern: the line drawing panel at the far
// edge, with its width control, the four patterns and the wave spacing.
GALLERY_SCENE("line-drawing-panel") {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* screen = new QWidget(host);
    screen->setGeometry(host->rect());
    series::SeriesMedia::track(screen);
    QPointer<EditorScreenState> editor =
        new EditorScreenState(EditorScreen{.notebook = welcomeNotebook(), .onChooseSplit = [] {}}, screen);
    editor->setGeometry(screen->rect());
    scene.settle = [editor, driver = scene.driver] {
        if (!editor)
            return;
        editor->setState([&] {
            editor->tools().setTool(Tool::line);
            editor->tools().setPenWidth(6);
            editor->tools().setLinePattern(LineStyle{.mode = LineMode::wave, .waveLength = 37.5});
        });
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}
