// Scenes of the page memo's sheet over the editor: the dialog of a wide window and the
// bottom sheet of a phone-sized one, both with a memo of a few lines.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"

#include <QPointer>

#include <optional>

namespace {

using namespace notes;

QWidget* memoScene(gallery::SceneContext& scene, std::optional<QSize> phone) {
    auto* host = new QWidget;
    host->resize(scene.size);
    QWidget* frame = host;
    if (phone) {
        frame = new QWidget(host);
        frame->setGeometry(QRect(QPoint((host->width() - phone->width()) / 2, (host->height() - phone->height()) / 2),
                                 *phone));
    }
    series::SeriesMedia::track(frame);
    auto* navigator = new series::SeriesNavigator(frame);
    auto editor = std::make_shared<QPointer<EditorScreenState>>();
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = QStringLiteral("ruled")});
    page->memo = QStringLiteral("二次関数の頂点の求め方を確認する。\n例題3がまだ不安。\n次回：平方完成の練習");
    auto notebook = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
    auto* route = new series::SeriesPageRoute([notebook, editor](series::SeriesRoute&) -> QWidget* {
        auto* made = new EditorScreenState(EditorScreen{.notebook = notebook});
        *editor = made;
        return made;
    });
    route->settings().transitionMs = 0;
    navigator->push(route);
    scene.settle = [frame, navigator, editor, driver = scene.driver] {
        navigator->setGeometry(frame->rect());
        EditorScreenState* shown = *editor;
        if (!shown)
            return;
        shown->setState();
        driver->advanceBy(600);
        (void)shown->pageMemo();
        driver->advanceBy(600);
        gallery::settleGlass();
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("page-memo") { return memoScene(scene, std::nullopt); }

// On a phone the sheet comes up from the bottom (the gallery's host is 800 high).
GALLERY_SCENE("page-memo-phone") { return memoScene(scene, QSize(480, 800)); }
