// Scenes of the insert tools in the editor: the popover at the toolbar's insert cell, and
// a star just inserted in the middle of the page, active with its box.

#include "gallery/scenes/EditorSceneHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using namespace notes;

NotebookPtr insertNotebook(bool square = false) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    if (square)
        page->ink << std::make_shared<Ink>(
            QList<QPointF>{{250, 420}, {550, 420}, {550, 720}, {250, 720}, {250, 420}}, 0xFF243C37u, 4.0);
    page->ink << std::make_shared<Ink>(QList<QPointF>{{120, 150}, {200, 140}, {300, 150}, {380, 145}}, 0xFF243C37u,
                                       3.0);
    page->texts << std::make_shared<NoteText>(QStringLiteral("図形を入れる"), 0xFF243C37, 120, 180,
                                              NoteTextOptions{.z = 1, .width = 340, .height = 80});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

// The editor over the insert notebook (with a drawn square when asked).
QWidget* insertScene(gallery::SceneContext& scene, std::function<void(EditorScreenState&)> step,
                     bool square = false) {
    return gallery::editorScene(scene, insertNotebook(square), std::move(step));
}

}  // namespace

// The insert tools popover above the toolbar's insert cell: the line, the sticky note and
// the fill bucket, then the shape outlines in the text colour.
GALLERY_SCENE("editor-insert-tools") {
    return insertScene(scene, [](EditorScreenState& editor) { (void)editor.insertToolsMenu(); });
}

// A star just inserted in the pen colour: unfilled, in the middle of the page, active with
// its box under the hand tool.
GALLERY_SCENE("editor-inserted-shape") {
    return insertScene(scene, [](EditorScreenState& editor) {
        editor.tools().setPenColor(0xFF3E5D83);
        editor.addShape(QStringLiteral("star"));
    });
}

// The fill tool's result: the inside of a square drawn with the pen, filled in the pen
// colour as one picture on the page.
GALLERY_SCENE("editor-fill-result") {
    return insertScene(
        scene,
        [](EditorScreenState& editor) {
            editor.tools().setPenColor(0xFF7FB3D5);
            editor.chooseTool(Tool::fill);
            QFuture<void> filling = editor.fillAt({400, 570});
            QElapsedTimer waited;
            waited.start();
            while (!filling.isFinished() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The picture is decoded off the UI thread before the canvas shows it.
            editor.setState();
            waited.restart();
            while (waited.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        },
        true);
}
