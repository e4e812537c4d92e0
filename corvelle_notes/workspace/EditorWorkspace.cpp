#include "workspace/EditorWorkspace.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>
#include <QResizeEvent>

namespace notes {

namespace {

EditorWorkspace::PaneBuilder& paneBuilder() {
    static EditorWorkspace::PaneBuilder builder;
    return builder;
}

EditorWorkspace::PaneSaveStep& paneSaveStep() {
    static EditorWorkspace::PaneSaveStep step;
    return step;
}

QList<EditorWorkspace*>& openWorkspaces() {
    static QList<EditorWorkspace*> workspaces;
    return workspaces;
}

}  // namespace

void EditorWorkspace::setPaneBuilder(PaneBuilder builder) { paneBuilder() = std::move(builder); }

bool EditorWorkspace::hasPaneBuilder() { return bool(paneBuilder()); }

void EditorWorkspace::setPaneSaveStep(PaneSaveStep step) { paneSaveStep() = std::move(step); }

QList<EditorWorkspace*> EditorWorkspace::open() { return openWorkspaces(); }

EditorWorkspace::EditorWorkspace(NotebookPtr notebook, QWidget* parent)
    : EditorWorkspace(std::move(notebook), nullptr, 0, parent) {}

EditorWorkspace::EditorWorkspace(NotebookPtr notebook, std::shared_ptr<Library> library, int initialPage,
                                 QWidget* parent)
    : QWidget(parent),
      notebook_(std::move(notebook)),
      library_(std::move(library)),
      initialPage_(initialPage),
      paneId_(QString::fromLatin1(kFirstPane)) {
    openWorkspaces().append(this);
    buildFirstPane();
}

void EditorWorkspace::buildFirstPane() {
    setObjectName(QStringLiteral("editor-workspace"));
    if (paneBuilder()) {
        QPointer<EditorWorkspace> self(this);
        const QString id = paneId_;
        pane_ = paneBuilder()(this, notebook_, paneId_, [self, id] {
            if (self)
                self->closePane(id);
        });
    }
    if (pane_) {
        pane_->setParent(this);
        pane_->setObjectName(paneId_);
        pane_->setGeometry(rect());
        pane_->show();
    }
}

EditorWorkspace::~EditorWorkspace() {
    openWorkspaces().removeAll(this);
    // The pane goes first: its editor still uses the catalogue this workspace keeps alive.
    delete pane_.data();
}

series::SeriesRoute* EditorWorkspace::route(NotebookPtr notebook) {
    return new series::SeriesPageRoute(
        [notebook](series::SeriesRoute&) -> QWidget* { return new EditorWorkspace(notebook); },
        QStringLiteral("editor-workspace"));
}

QStringList EditorWorkspace::paneIds() const { return pane_ ? QStringList{paneId_} : QStringList{}; }

QWidget* EditorWorkspace::pane(const QString& id) const { return id == paneId_ ? pane_.data() : nullptr; }

void EditorWorkspace::closePane(const QString& id) {
    if (id != paneId_ || closing_)
        return;
    closing_ = true;
    QPointer<EditorWorkspace> self(this);
    engine::whenDone(savePanes(false), self, [self](QFuture<bool> saved) {
        self->closing_ = false;
        const bool mayClose = engine::answeredYes(saved);
        if (!mayClose)
            return;
        series::SeriesNavigator* navigator = series::SeriesNavigator::of(self);
        series::SeriesRoute* own = series::SeriesRoute::of(self);
        if (navigator && own)
            navigator->popRoute(own, {});
    });
}

QFuture<bool> EditorWorkspace::savePanes(bool saveWithoutPrompt) {
    // One pane for now: its answer is the workspace's.
    if (!pane_ || !paneSaveStep())
        return engine::readyFuture(true);
    return paneSaveStep()(pane_, saveWithoutPrompt);
}

void EditorWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (pane_)
        pane_->setGeometry(rect());
}

}  // namespace notes
