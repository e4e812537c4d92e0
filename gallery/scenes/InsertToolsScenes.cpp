// Scenes of the insert tools in the editor: the popover at the toolbar's insert cell, and
// a star just inserted in the middle of the page, active with its box.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"

#include <QPointer>

namespace {

using namespace notes;

NotebookPtr insertNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    page->ink << std::make_shared<Ink>(QList<QPointF>{{120, 150}, {200, 140}, {300, 150}, {380, 145}}, 0xFF243C37u,
                                       3.0);
    page->texts << std::make_shared<NoteText>(QStringLiteral("図形を入れる"), 0xFF243C37, 120, 180,
                                              NoteTextOptions{.z = 1, .width = 340, .height = 80});
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

// The editor on a navigator over the whole scene; `step` runs once it is laid out.
QWidget* insertScene(gallery::SceneContext& scene, std::function<void(EditorScreenState&)> step) {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesMedia::track(host);
    auto* navigator = new series::SeriesNavigator(host);
    auto editor = std::make_shared<QPointer<EditorScreenState>>();
    NotebookPtr notebook = insertNotebook();
    auto* page = new series::SeriesPageRoute([notebook, editor](series::SeriesRoute&) -> QWidget* {
        auto* made = new EditorScreenState(EditorScreen{.notebook = notebook});
        *editor = made;
        return made;
    });
    page->settings().transitionMs = 0;
    navigator->push(page);
    scene.settle = [host, navigator, editor, step, driver = scene.driver] {
        navigator->setGeometry(host->rect());
        EditorScreenState* shown = *editor;
        if (!shown)
            return;
        shown->setState();
        driver->advanceBy(600);
        step(*shown);
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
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
        editor.penColor = 0xFF3E5D83;
        editor.addShape(QStringLiteral("star"));
    });
}
