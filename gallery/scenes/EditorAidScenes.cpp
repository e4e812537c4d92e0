// Scenes of the drafting aids in the editor: the popover "製図道具" at the toolbar's writing
// tools cell, and aids placed on the page as the canvas draws them.

#include "gallery/scenes/EditorSceneHost.h"

#include "editor/EditorAids.h"

#include <numbers>

namespace {

using namespace notes;

NotebookPtr aidNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("grid")});
    page->ink << std::make_shared<Ink>(QList<QPointF>{{120, 150}, {200, 140}, {300, 150}, {380, 145}}, 0xFF243C37u,
                                       3.0);
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
}

}  // namespace

// The drafting aids popover above the toolbar's writing tools cell: five tiles, the hint
// and the way on to the writing tools.
GALLERY_SCENE("editor-aid-menu") {
    return gallery::editorScene(scene, aidNotebook(), [](EditorScreenState& editor) { (void)editor.writingAidMenu(); });
}

// A protractor and a set square on the page and the ruler added last, active, on top.
GALLERY_SCENE("editor-aids-on-page") {
    return gallery::editorScene(scene, aidNotebook(), [](EditorScreenState& editor) {
        EditorAids& aids = editor.aids();
        aids.addWritingAid(QStringLiteral("protractor"));
        aids.addWritingAid(QStringLiteral("triangle45"));
        QList<DraftingAid>& placed = aids.writingAids();
        placed[0].x -= 120;
        placed[0].y += 160;
        placed[1].x += 140;
        placed[1].y += 200;
        aids.addWritingAid(QStringLiteral("ruler"));
        placed.last().y -= 160;
        placed.last().angle = -0.2;
        editor.setState();
    });
}

// The control bar above the active aid: a protractor whose reference angle is set, with
// its measured angle and the reset of the reference beside the delete button.
GALLERY_SCENE("editor-aid-controls") {
    return gallery::editorScene(scene, aidNotebook(), [](EditorScreenState& editor) {
        EditorAids& aids = editor.aids();
        aids.addWritingAid(QStringLiteral("protractor"));
        aids.activeAid()->reference = -std::numbers::pi / 3;
        aids.aidReadout().setValue(QStringLiteral("45°"));
        editor.setState();
    });
}
