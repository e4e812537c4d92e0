// Scenes of the editor's strip of pages: the current page with its neighbours above and
// below while scrolling, pages in two columns, a stroke written over a page border, and the
// zoom capsule of the chrome while zooming.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "design/PagePreview.h"
#include "editor/EditorScreenState.h"
#include "editor/EditorViewport.h"
#include "editor/PageCanvas.h"
#include "model/WelcomeNotebook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <cmath>

namespace {

using namespace notes;

// A notebook of `count` pages, each with a few lines of "handwriting" and its number.
NotebookPtr writtenNotebook(int count, const QString& paper = QStringLiteral("lines")) {
    QList<NotePagePtr> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.paper = paper});
        for (int row = 0; row < 6; ++row) {
            QList<QPointF> points;
            const double y = 160 + row * 120 + i * 8;
            for (int k = 0; k <= 50; ++k)
                points << QPointF(90 + k * 11.5, y + 14 * std::sin(k * 0.9 + row + i));
            page->ink.append(std::make_shared<Ink>(points, i % 2 ? 0xFF3E5D83u : 0xFF243C37u, 3.0,
                                                   InkOptions{.z = page->nextZ(), .penStyle = u"ballpoint"_qs}));
        }
        // The page number in strokes: i + 1 small bars at the top right.
        for (int bar = 0; bar <= i; ++bar)
            page->ink.append(std::make_shared<Ink>(QList<QPointF>{QPointF(680 + bar * 14, 60), QPointF(680 + bar * 14, 100)},
                                                   0xFFC0392Bu, 5.0, InkOptions{.z = page->nextZ()}));
        pages << page;
    }
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = pages});
}

// Lets the neighbouring pages' previews render (bounded).
void waitForPreviews(EditorScreenState& editor) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        bool pending = false;
        for (PagePreview* preview : editor.canvas()->neighbourPreviews())
            pending = pending || preview->showsFallback();
        if (!pending)
            break;
    }
}

// Sends page-unit positions of the current page (beyond its edges too) through the canvas
// as one stylus stroke.
void writeStroke(EditorScreenState& editor, const QList<QPointF>& points, bool lift = true) {
    static qint64 pointer = 500;
    static double ms = 1000;
    ++pointer;
    auto send = [&](series::PointerPhase phase, QPointF at) {
        PageCanvas& canvas = *editor.canvas();
        const CanvasLayout& layout = canvas.layout();
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = series::PointerKind::Stylus;
        e.phase = phase;
        // The first page's coordinates: the editor may have moved on to the next page.
        const QRectF first = canvas.pageRect(0);
        e.position = first.topLeft() + at * layout.pageScale;
        e.screenPosition = canvas.mapToGlobal(canvas.viewTransform().map(layout.pageBox.topLeft() + e.position));
        e.timestamp = qint64(ms * 1000);
        e.pressure = 0.6;
        e.pressureMin = 0;
        e.pressureMax = 1;
        PagePointer page{e, canvas.layout().laidOutWidth};
        canvas.handlers().pointer(e, &page);
        ms += 8;
    };
    for (qsizetype i = 0; i < points.size(); ++i)
        send(i == 0 ? series::PointerPhase::Down : series::PointerPhase::Move, points[i]);
    if (lift)
        send(series::PointerPhase::Up, points.last());
    ms += 1000;
}

QWidget* stripScene(gallery::SceneContext& scene, bool twoColumns, bool crossStroke) {
    auto* host = new QWidget;
    host->resize(scene.size);
    QPointer<EditorScreenState> editor =
        new EditorScreenState(EditorScreen{.notebook = writtenNotebook(twoColumns ? 6 : 4)}, host);
    scene.settle = [host, editor, twoColumns, crossStroke] {
        if (!editor)
            return;
        editor->setGeometry(host->rect());
        editor->setState([&] { editor->viewport().setTwoColumns(twoColumns); });
        const double pitch = editor->page()->height * editor->viewport().fitScale() + 10;
        // Scrolled so that the border between the first two rows lies in view.
        editor->viewport().viewTransform()->setValue(QTransform::fromTranslate(0, -pitch * (twoColumns ? 0.35 : 0.42)));
        editor->viewport().settleContinuousPage();
        editor->setState();
        if (crossStroke) {
            editor->tools().setPenColor(0xFFC0392B);
            editor->tools().setPenWidth(5);
            QList<QPointF> wave;
            for (int k = 0; k <= 60; ++k)
                wave << QPointF(200 + k * 7, 980 + k * 6 + 25 * std::sin(k * 0.35));
            writeStroke(*editor, wave);
        }
        waitForPreviews(*editor);
    };
    return host;
}

}  // namespace

// Four written pages, scrolled so that the end of the first and the start of the second
// page are in view: the current page live, its neighbour as a preview.
GALLERY_SCENE("editor-continuous-pages") { return stripScene(scene, false, false); }

// Six written pages in two columns: even pages left of the centre line, odd ones right,
// rows one page height plus 10 apart.
GALLERY_SCENE("editor-two-columns") { return stripScene(scene, true, false); }

// One stylus stroke written from the first page over the border into the second: one piece
// on each page, meeting at the border.
GALLERY_SCENE("editor-cross-page-stroke") { return stripScene(scene, false, true); }

// The editor with its chrome while zooming: the zoom capsule shows the percentage at the
// top of the canvas.
GALLERY_SCENE("editor-zoom-capsule") {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* screen = new QWidget(host);
    screen->setGeometry(QRect(QPoint(), scene.size));
    series::SeriesMedia::track(screen);
    QPointer<EditorScreenState> editor = new EditorScreenState(EditorScreen{.notebook = writtenNotebook(3)}, screen);
    editor->setGeometry(screen->rect());
    scene.settle = [editor, driver = scene.driver] {
        if (!editor)
            return;
        // The hand tool: no pen dock over the top of the canvas.
        editor->chooseTool(Tool::hand);
        editor->setState();
        driver->advanceBy(600);
        gallery::settleGlass();
        const QPointF centre(editor->width() / 2.0, editor->height() / 2.0);
        editor->viewport().viewTransform()->setValue(QTransform::fromTranslate(-centre.x(), -centre.y()) *
                                        QTransform::fromScale(1.5, 1.5) *
                                        QTransform::fromTranslate(centre.x(), centre.y()));
        driver->advanceBy(250);
        gallery::settleGlass();
        driver->advanceBy(20);
    };
    return host;
}
