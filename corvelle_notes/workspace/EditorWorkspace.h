#pragma once

#include "model/Notebook.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <memory>
#include <QString>
#include <QWidget>
#include <functional>

namespace series {
class SeriesRoute;
}

namespace notes {

class Library;

// The page that holds the open notebooks' editors in panes. For now it holds one pane,
// "note-0", with the editor of the notebook it was opened with; closing that pane pops
// the workspace's route.
//
// The workspace does not know the editor: the application installs the builder of a
// pane's editor once at start.
class EditorWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFirstPane = "note-0";

    // Builds the editor of a notebook in a pane; `close` closes that pane.
    using PaneBuilder = std::function<QWidget*(QWidget* parent, const NotebookPtr& notebook, const QString& paneId,
                                               std::function<void()> close)>;
    static void setPaneBuilder(PaneBuilder builder);
    static bool hasPaneBuilder();
    // A pane's save step before it closes: true when the pane may close. Installed with
    // the builder; without one every pane may close.
    using PaneSaveStep = std::function<QFuture<bool>(QWidget* pane, bool saveWithoutPrompt)>;
    static void setPaneSaveStep(PaneSaveStep step);
    // The open workspaces, in the order they were made.
    static QList<EditorWorkspace*> open();

    explicit EditorWorkspace(NotebookPtr notebook, QWidget* parent = nullptr);
    // A workspace over a notebook of `library` (kept alive while the workspace lives),
    // whose first editor starts at `initialPage`.
    EditorWorkspace(NotebookPtr notebook, std::shared_ptr<Library> library, int initialPage,
                    QWidget* parent = nullptr);
    ~EditorWorkspace() override;

    // A page route whose content is a workspace for the notebook.
    static series::SeriesRoute* route(NotebookPtr notebook);

    const NotebookPtr& notebook() const { return notebook_; }
    // The catalogue the notebook belongs to (none when opened without one) and the page
    // the first editor starts at. Pane builders read them from their parent workspace.
    const std::shared_ptr<Library>& library() const { return library_; }
    int initialPage() const { return initialPage_; }
    QStringList paneIds() const;
    QWidget* pane(const QString& id) const;
    // Closes a pane after its save step agreed; closing the last one pops the
    // workspace's route.
    void closePane(const QString& id);
    // Runs the save step of every pane in order, stopping at the first that answers false;
    // true when all agreed.
    QFuture<bool> savePanes(bool saveWithoutPrompt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFirstPane();

    NotebookPtr notebook_;
    std::shared_ptr<Library> library_;
    int initialPage_ = 0;
    QString paneId_;
    QPointer<QWidget> pane_;
    bool closing_ = false;
};

}  // namespace notes
