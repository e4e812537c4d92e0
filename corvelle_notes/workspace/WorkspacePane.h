#pragma once

// What the workspace needs of the editor shown in one of its panes. The workspace cannot
// see the editor (they live on one level); the application installs a factory that builds
// an editor for a pane and answers through this interface.

#include "model/Notebook.h"

#include "corvelle_ui/context/SeriesMedia.h"

#include <QFuture>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace notes {

class Library;

// What a pane's editor is given.
struct WorkspacePaneOptions {
    QString id;
    NotebookPtr notebook;
    Library* library = nullptr;
    int initialPage = 0;
    // The workspace draws the selected editor's chrome over all panes; the editor leaves
    // its own out and starts with its page rail closed.
    bool hostedChrome = false;
    // Saves every pane and leaves the workspace.
    std::function<void()> onCloseAll;
    // Called by the editor after the frame of every state change while its chrome is hosted.
    std::function<void()> onRefreshChrome;
    std::function<void()> onTogglePageSearch;
    std::function<void(QRectF globalRect)> onPageSearchAnchor;
    // Shows the split picker.
    std::function<void()> onChooseSplit;
    // A page dragged out of the page rail (none: the drag ended) and its release.
    std::function<void(const QString& pageId, std::optional<QPointF> globalPosition)> onPageDragged;
    std::function<void(const QString& pageId)> onPageDropped;
};

// The editor of one pane. It belongs to its widget: it goes when the widget goes.
class WorkspacePane {
public:
    virtual ~WorkspacePane() = default;

    // The editor's widget, a child of the parent the factory was given.
    virtual QWidget* widget() const = 0;
    virtual NotebookPtr notebook() const = 0;
    // The index of the page shown, and a move to another page. A pane without pages of
    // its own (a whiteboard) shows page 0 and stays there.
    virtual int index() const { return 0; }
    virtual void changePage(int /*index*/) {}
    // Saves before the pane closes (asking the user only when the notebook does not save
    // by itself, there are unsaved changes and saveWithoutPrompt is off); true when the
    // pane may close.
    virtual QFuture<bool> prepareToClose(bool saveWithoutPrompt) = 0;
    // Takes over the other pane's tool, pen and input settings.
    virtual void useToolsFrom(WorkspacePane& other) = 0;
    // Becomes the editor that last took the user's input.
    virtual void makeLastActive() = 0;
    // Reloads the shown page after another pane changed the same notebook.
    virtual void refreshSharedPage() = 0;
    virtual void closeRailForSplit() = 0;
    virtual bool pageRailOpen() const = 0;
    // The global rectangle of the open page rail; none when closed or not laid out.
    virtual std::optional<QRectF> openPageRailBounds() const = 0;
    // False in reading mode.
    virtual bool writing() const = 0;
    // The editor's chrome laid out for `media`, a child of `parent`; none when it has none.
    virtual QWidget* chrome(QWidget* parent, const series::SeriesMedia& media) = 0;
    // The workspace hosts the chrome (or gives it back).
    virtual void setHostedChrome(bool hosted) = 0;
};

// Builds the editor of a pane as a child of `parent`.
using WorkspacePaneFactory = std::function<WorkspacePane*(QWidget* parent, const WorkspacePaneOptions& options)>;

}  // namespace notes
