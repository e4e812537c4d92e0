// Scenes of the editor's page rail over a notebook of six written pages, two of them
// flagged: the rail with its thumbnails and flags, a selection of two pages with its
// toolbar, a filter that matches nothing; the question before deleting pages; the paper
// size sheet.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/PageCover.h"
#include "design/PageDeletionConfirm.h"
#include "editor/EditorDocument.h"
#include "editor/EditorScreenState.h"
#include "editor/PageRail.h"
#include "model/Ink.h"

#include <QPointer>

#include <cmath>

namespace {

using namespace notes;

// Six pages with a few strokes each; the second flagged red, the fifth flagged without a
// colour; the third a landscape page.
NotebookPtr railNotebook() {
    QList<NotePagePtr> pages;
    for (int i = 0; i < 6; ++i) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.paper = i % 2 ? QStringLiteral("ruled") : QStringLiteral("grid")});
        if (i == 2) {
            page->width = 1132;
            page->height = 800;
        }
        for (int line = 0; line < 4 + i; ++line) {
            QList<QPointF> points;
            for (int x = 0; x <= 12; ++x)
                points << QPointF(90 + x * 45, 140 + line * 110 + 22 * std::sin(x * 0.9 + line + i));
            page->ink.append(std::make_shared<Ink>(points, line % 3 ? 0xFF243C37u : 0xFF3E5D83u, 5.0));
        }
        pages << page;
    }
    pages[1]->bookmark = true;
    pages[1]->bookmarkColor = 0xFFDF5656;
    pages[4]->bookmark = true;
    return std::make_shared<Notebook>(QStringLiteral("講義ノート"), NotebookOptions{.pages = pages});
}

bool coversReady(QWidget* root) {
    for (PageCover* cover : root->findChildren<PageCover*>())
        if (cover->isVisible() && cover->shows() != PageCover::Shows::Picture)
            return false;
    return true;
}

// The editor on the rail notebook with the rail open; `setup` changes the editor's state
// before the covers settle.
QWidget* railScene(gallery::SceneContext& scene, std::function<void(EditorScreenState&)> setup) {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* screen = new QWidget(host);
    screen->setGeometry(host->rect());
    series::SeriesMedia::track(screen);
    const NotebookPtr notebook = railNotebook();
    QPointer<EditorScreenState> editor = new EditorScreenState(EditorScreen{.notebook = notebook}, screen);
    editor->setGeometry(screen->rect());
    scene.settle = [editor, setup, host, driver = scene.driver] {
        if (!editor)
            return;
        editor->setState([&] { editor->chromeState().setRailOpen(true); });
        if (setup)
            setup(*editor);
        editor->setState();
        driver->advanceBy(600);
        gallery::waitFor([host] { return coversReady(host); }, 20000);
        driver->advanceBy(600);
        gallery::settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("editor-page-rail") {
    return railScene(scene, [](EditorScreenState& editor) { editor.changePage(1); });
}

GALLERY_SCENE("editor-page-rail-selection") {
    return railScene(scene, [](EditorScreenState& editor) {
        editor.setState([&] {
            editor.chromeState().setRailSelection({editor.note()->pages[0]->id, editor.note()->pages[2]->id});
        });
    });
}

GALLERY_SCENE("editor-page-rail-empty-filter") {
    return railScene(scene, [](EditorScreenState& editor) {
        editor.setState([&] { editor.chromeState().setPageFlagFilter(0xFF9371B8); });
    });
}

// A sheet opened over a plain page by `open`, given the page.
QWidget* sheetOverPage(gallery::SceneContext& scene, std::function<void(QWidget*)> open) {
    auto* host = new QWidget;
    host->resize(scene.size);
    auto* navigator = new series::SeriesNavigator(host);
    auto content = std::make_shared<QPointer<QWidget>>();
    auto* page = new series::SeriesPageRoute([content](series::SeriesRoute&) -> QWidget* {
        auto* made = new QWidget;
        made->setAutoFillBackground(true);
        *content = made;
        return made;
    });
    page->settings().transitionMs = 0;
    navigator->push(page);
    scene.settle = [host, navigator, content, open = std::move(open), driver = scene.driver] {
        navigator->setGeometry(host->rect());
        driver->advanceBy(1);
        if (*content)
            open(*content);
        driver->advanceBy(500);
        gallery::settleGlass();
    };
    return host;
}

// The question before deleting three selected pages, over a page.
GALLERY_SCENE("page-delete-confirm") {
    return sheetOverPage(scene, [](QWidget* page) { confirmNotebookPageDeletion(page, 3); });
}

// The paper size sheet a photo made into a page asks, over a page.
GALLERY_SCENE("page-size-sheet") {
    return sheetOverPage(scene, [](QWidget* page) {
        EditorDocument(EditorDocumentView{.context = [page] { return page; }}).choosePageSize();
    });
}
