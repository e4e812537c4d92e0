// Scenes of the editor's chrome tools: the page action column beside the page, the note
// settings panel under the header, the layers panel at the toolbar's layers cell and the
// writing tools card.

#include "gallery/scenes/EditorSceneHost.h"

#include "editor/NoteSettingsMenu.h"
#include "model/WelcomeNotebook.h"
#include "shell/NotesAppearance.h"

#include <boost/json.hpp>

namespace {

using namespace notes;

NotebookPtr layeredNotebook() {
    auto page = std::make_shared<NotePage>(NotePageOptions{
        .paper = QStringLiteral("ruled"),
        .drawingLayers = {DrawingLayer{QStringLiteral("base"), QStringLiteral("レイヤー1")},
                          DrawingLayer{QStringLiteral("memo"), QStringLiteral("メモ"), false, false},
                          DrawingLayer{QStringLiteral("answers"), QStringLiteral("解答"), true, true}},
        .activeLayerId = QStringLiteral("base")});
    page->ink << std::make_shared<Ink>(QList<QPointF>{{120, 150}, {200, 140}, {300, 150}, {380, 145}}, 0xFF243C37u,
                                       3.0);
    return std::make_shared<Notebook>(QStringLiteral("数学ノート"), NotebookOptions{.pages = {page, std::make_shared<NotePage>()}});
}

}  // namespace

// The page action column beside the open rail: edit paper, duplicate, delete.
GALLERY_SCENE("page-action-column") {
    return gallery::editorScene(scene, welcomeNotebook(), [](EditorScreenState& editor) {
        editor.setState([&] { editor.chromeState().setPageActionsShown(true); });
    });
}

// The note settings panel under the header's last button.
GALLERY_SCENE("note-settings-menu") {
    return gallery::editorScene(scene, layeredNotebook(), [](EditorScreenState& editor) {
        if (auto* menu = qobject_cast<NoteSettingsMenu*>(editor.chromeState().chromeKeys().value(EditorScreenState::kNoteSettingsKey)))
            if (menu->options().onPressed)
                menu->options().onPressed();
    });
}

// The page's three layers, the frontmost first: a locked answer layer, a hidden memo
// layer and the write target.
GALLERY_SCENE("layers-panel") {
    return gallery::editorScene(scene, layeredNotebook(), [](EditorScreenState& editor) { (void)editor.showLayers(); });
}

// The writing tools card with two pen sets and one stamp.
GALLERY_SCENE("writing-tools-menu") {
    return gallery::editorScene(scene, layeredNotebook(), [](EditorScreenState& editor) {
        NotesAppearance& preferences = NotesAppearance::instance();
        preferences.penSets = {boost::json::object{{"name", "授業用"}, {"pens", boost::json::array{}}},
                               boost::json::object{{"name", "数学用"}, {"pens", boost::json::array{}}}};
        preferences.stamps = {boost::json::object{{"name", "座標軸"}, {"data", boost::json::object{}}}};
        (void)editor.writingToolsMenu();
        // The card read the lists when it was built; the process's preferences go back.
        preferences.penSets.clear();
        preferences.stamps.clear();
    });
}
