// Scenes of the editor: the page canvas showing the welcome notebook's first page fitted
// and centred in the page area; the question before closing a notebook that does not save
// on its own.

#include "gallery/GalleryScene.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/EditorObservables.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/WelcomeNotebook.h"

namespace {

using namespace notes;

// A canvas that owns what the editor would hand it.
class NotebookCanvas : public PageCanvas {
public:
    explicit NotebookCanvas(NotebookPtr notebook) : notebook_(std::move(notebook)) {
        PageCanvasInput input;
        input.pages = notebook_->pages;
        input.tool = Tool::pen;
        input.penKind = QStringLiteral("pen");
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

}  // namespace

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
