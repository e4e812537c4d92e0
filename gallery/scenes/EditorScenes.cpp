// Scenes of the editor: the page canvas showing the welcome notebook's first page fitted
// and centred in the page area.

#include "gallery/GalleryScene.h"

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
