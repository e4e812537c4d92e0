// Scenes of the page memo's sheet over the editor: the dialog of a wide window and the
// bottom sheet of a phone-sized one, both with a memo of a few lines.

#include "gallery/scenes/EditorSceneHost.h"

#include <optional>

namespace {

using namespace notes;

// The editor over a page with a memo of a few lines, its memo sheet open; in a window of
// `phone` size when given.
QWidget* memoScene(gallery::SceneContext& scene, std::optional<QSize> phone) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    page->memo = QStringLiteral("二次関数の頂点の求め方を確認する。\n例題3がまだ不安。\n次回：平方完成の練習");
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
    gallery::EditorSceneOptions options;
    options.window = phone;
    return gallery::editorScene(scene, notebook, [](EditorScreenState& shown) { (void)shown.pageMemo(); }, options);
}

}  // namespace

GALLERY_SCENE("page-memo") { return memoScene(scene, std::nullopt); }

// On a phone the sheet comes up from the bottom (the gallery's host is 800 high).
GALLERY_SCENE("page-memo-phone") { return memoScene(scene, QSize(480, 800)); }
