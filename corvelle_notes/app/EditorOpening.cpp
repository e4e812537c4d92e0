#include "app/EditorOpening.h"

#include "editor/EditorScreenState.h"
#include "engine/Futures.h"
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
    // A pane closes only when its editor has saved (or the user chose to keep editing).
    EditorWorkspace::setPaneSaveStep([](QWidget* pane, bool saveWithoutPrompt) -> QFuture<bool> {
        if (auto* editor = qobject_cast<EditorScreenState*>(pane))
            return editor->prepareToClose(saveWithoutPrompt);
        return engine::readyFuture(true);
    });
}

QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(from);
    if (!navigator || !notebook)
        return QtFuture::makeReadyFuture(QVariant());
    return navigator->push(EditorWorkspace::route(std::move(notebook)));
}

}  // namespace notes
