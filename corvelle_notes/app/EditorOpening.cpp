#include "app/EditorOpening.h"

#include "editor/EditorScreenState.h"
#include "workspace/EditorWorkspace.h"

#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QFuture>
#include <memory>

namespace notes {

void installEditorPanes() {
    EditorWorkspace::setPaneBuilder(
        [](QWidget* parent, const NotebookPtr& notebook, const QString&, std::function<void()> close) -> QWidget* {
            EditorScreen screen;
            screen.notebook = notebook;
            if (const auto* workspace = qobject_cast<const EditorWorkspace*>(parent)) {
                screen.library = workspace->library().get();
                screen.initialPage = workspace->initialPage();
            }
            screen.onCloseAll = std::move(close);
            return new EditorScreenState(std::move(screen), parent);
        });
}

QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(from);
    if (!navigator || !notebook)
        return QtFuture::makeReadyFuture(QVariant());
    return navigator->push(EditorWorkspace::route(std::move(notebook)));
}

}  // namespace notes
