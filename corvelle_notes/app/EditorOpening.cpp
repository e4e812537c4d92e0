#include "app/EditorOpening.h"

#include "editor/PageCanvas.h"
#include "editor/EditorObservables.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "workspace/EditorWorkspace.h"

#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QFuture>
#include <memory>

namespace notes {

namespace {

// The editor of a pane: the page canvas of the notebook's first page.
class EditorPane : public PageCanvas {
public:
    EditorPane(NotebookPtr notebook, QWidget* parent) : PageCanvas(parent), notebook_(std::move(notebook)) {
        PageCanvasInput input;
        input.pages = notebook_->pages;
        input.index = 0;
        input.tool = Tool::pen;
        input.penKind = QStringLiteral("pen");
        input.liveRepaint = &liveRepaint_;
        input.liveCache = &liveCache_;
        input.committedInk = &committedInk_;
        build(std::move(input));
    }
    ~EditorPane() override {
        // The nodes listen to the tick and read the cache: they go first.
        root()->clearChildren();
    }

private:
    NotebookPtr notebook_;
    RepaintCounter liveRepaint_;
    LiveInkCache liveCache_;
    CommittedInkRetainer committedInk_;
};

}  // namespace

void installEditorPanes() {
    EditorWorkspace::setPaneBuilder(
        [](QWidget* parent, const NotebookPtr& notebook, const QString&, std::function<void()>) -> QWidget* {
            return new EditorPane(notebook, parent);
        });
}

QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(from);
    if (!navigator || !notebook)
        return QtFuture::makeReadyFuture(QVariant());
    return navigator->push(EditorWorkspace::route(std::move(notebook)));
}

}  // namespace notes
