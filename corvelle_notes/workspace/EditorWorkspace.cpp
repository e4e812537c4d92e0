#include "workspace/EditorWorkspace.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QPointer>
#include <QResizeEvent>

namespace notes {

namespace {

EditorWorkspace::PaneBuilder& paneBuilder() {
    static EditorWorkspace::PaneBuilder builder;
    return builder;
}

}  // namespace

void EditorWorkspace::setPaneBuilder(PaneBuilder builder) { paneBuilder() = std::move(builder); }

bool EditorWorkspace::hasPaneBuilder() { return bool(paneBuilder()); }

EditorWorkspace::EditorWorkspace(NotebookPtr notebook, QWidget* parent)
    : EditorWorkspace(std::move(notebook), nullptr, 0, parent) {}

EditorWorkspace::EditorWorkspace(NotebookPtr notebook, std::shared_ptr<Library> library, int initialPage,
                                 QWidget* parent)
    : QWidget(parent),
      notebook_(std::move(notebook)),
      library_(std::move(library)),
      initialPage_(initialPage),
      paneId_(QString::fromLatin1(kFirstPane)) {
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

EditorWorkspace::~EditorWorkspace() = default;

series::SeriesRoute* EditorWorkspace::route(NotebookPtr notebook) {
    return new series::SeriesPageRoute(
        [notebook](series::SeriesRoute&) -> QWidget* { return new EditorWorkspace(notebook); },
        QStringLiteral("editor-workspace"));
}

QStringList EditorWorkspace::paneIds() const { return pane_ ? QStringList{paneId_} : QStringList{}; }

QWidget* EditorWorkspace::pane(const QString& id) const { return id == paneId_ ? pane_.data() : nullptr; }

void EditorWorkspace::closePane(const QString& id) {
    if (id != paneId_)
        return;
    series::SeriesNavigator* navigator = series::SeriesNavigator::of(this);
    series::SeriesRoute* own = series::SeriesRoute::of(this);
    if (navigator && own)
        navigator->popRoute(own, {});
}

void EditorWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (pane_)
        pane_->setGeometry(rect());
}

}  // namespace notes
