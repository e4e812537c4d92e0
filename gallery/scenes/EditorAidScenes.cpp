// Scenes of the drafting aids in the editor: the popover "製図道具" at the toolbar's writing
// tools cell, and aids placed on the page as the canvas draws them.

#include "gallery/scenes/EditorSceneHost.h"

#include "editor/EditorAids.h"
#include "editor/WritingZoom.h"
#include "shell/NotesAppearance.h"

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

// The control bar of a ruler that has just been traced: the traced length beside the
// delete button.
GALLERY_SCENE("editor-aid-controls-ruler") {
    return gallery::editorScene(scene, aidNotebook(), [](EditorScreenState& editor) {
        EditorAids& aids = editor.aids();
        aids.addWritingAid(QStringLiteral("ruler"));
        aids.aidReadout().setValue(QStringLiteral("7.50 cm"));
        editor.setState();
    });
}

// A compass with its draw handle, and the card "コンパスの開き" opened from the bar's
// "開きを調整".
GALLERY_SCENE("editor-aid-controls-compass") {
    return gallery::editorScene(scene, aidNotebook(), [](EditorScreenState& editor) {
        editor.aids().addWritingAid(QStringLiteral("compass"));
        editor.setState();
        (void)editor.compassOpening();
    });
}

namespace {

// The writing zoom window over a page with a line of writing, for one writing hand.
QWidget* zoomWindowScene(gallery::SceneContext& scene, bool leftHand) {
    NotesAppearance::instance().handedness = leftHand ? QStringLiteral("left") : QStringLiteral("right");
    return gallery::editorScene(
        scene, aidNotebook(),
        [](EditorScreenState& editor) {
            editor.writingZoom().moveRegion(QRectF(QPointF(100, 110), QSizeF()));
            editor.writingZoom().toggle();
        },
        gallery::EditorSceneOptions{.afterStep = [](EditorScreenState&) {
            // The preference is the process's: back to the default for the scenes after.
            NotesAppearance::instance().handedness.reset();
        }});
}

}  // namespace

// The writing zoom window docked near the bottom on the right, the region framed on the
// page, the line of writing shown two and a half times larger.
GALLERY_SCENE("editor-zoom-window") { return zoomWindowScene(scene, false); }

// The same for a left-handed writer: the window on the left, its header mirrored.
GALLERY_SCENE("editor-zoom-window-left") { return zoomWindowScene(scene, true); }
