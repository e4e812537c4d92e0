#pragma once

// The screen that the library pushes to open a notebook: one editor per note pane, the
// panes laid out side by side by a docking tree (up to four, one on a phone). With two or
// more panes the chrome of the selected pane is drawn once over all panes and every other
// editor follows the selected editor's tools. It keeps editors of one notebook in step,
// and it leaves only after every pane saved.
//
// The family is split over files:
//   EditorWorkspace.cpp         start and end, panes, selection, chrome, dock and library
//                               listeners, the pane area build
//   EditorWorkspaceClosing.cpp  closePanes, closeAll, closeHidden, the back guard
//   EditorWorkspaceOpening.cpp  the ways notes come into panes: addNote, openSearchHit,
//                               chooseSplit, page drags, shortcut links, the search chrome
//
// The workspace does not know the editor: the application installs a factory that builds
// a pane's editor (WorkspacePane). Nothing of the workspace is stored: every opening
// starts with the one pane "note-0".

#include "model/Notebook.h"
#include "workspace/PageSearchHit.h"
#include "workspace/WorkspaceDock.h"
#include "workspace/WorkspaceSearchChrome.h"
#include "workspace/WorkspacePane.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace series {
class SeriesOverlay;
class SeriesOverlayEntry;
class SeriesRoute;
}  // namespace series

namespace notes {

class HiddenNotesAccess;
class Library;
class NotesShortcuts;
struct SplitNoteChoice;
class WorkspaceChromeLayer;
class WorkspaceDivider;

class EditorWorkspace : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFirstPane = "note-0";
    // The refusals of a new pane, shown for 4 seconds.
    static const QString kPageAlreadyOpen;
    static QString paneLimitNotice(int limit);
    static constexpr int kNoticeMs = 4000;

    // Installed by the application once; without one panes stay empty.
    static void setPaneFactory(WorkspacePaneFactory factory);
    static bool hasPaneFactory();
    // The page search card: the workspace's own unless another is set; an empty factory
    // puts the workspace's own back.
    static void setPageSearchCardFactory(PageSearchCardFactory factory);
    static const PageSearchCardFactory& pageSearchCardFactory();
    // The open workspaces, in the order they were made.
    static QList<EditorWorkspace*> open();

    explicit EditorWorkspace(NotebookPtr notebook, QWidget* parent = nullptr);
    // A workspace over a notebook of `library` (kept alive while the workspace lives),
    // whose first pane starts at `startPage`. `access` is the gate for hidden notebooks
    // (none: the process-wide one); `shortcuts` the publisher of shortcut links (none: the
    // process-wide one).
    EditorWorkspace(NotebookPtr notebook, std::shared_ptr<Library> library, int startPage, QWidget* parent = nullptr,
                    HiddenNotesAccess* access = nullptr, NotesShortcuts* shortcuts = nullptr);
    ~EditorWorkspace() override;

    // A page route whose content is a workspace for the notebook.
    static series::SeriesRoute* route(NotebookPtr notebook);

    const NotebookPtr& notebook() const { return notebook_; }
    const std::shared_ptr<Library>& library() const { return library_; }
    int initialPage() const { return startPage_; }
    WorkspaceDock& dock() { return *dock_; }
    const WorkspaceDock& dock() const { return *dock_; }
    HiddenNotesAccess& access() const { return *access_; }

    // The note panes' ids in the order they came in.
    QStringList paneIds() const { return order_; }
    // A note pane's editor widget and editor; none when the id has no note pane or its
    // editor is not built.
    QWidget* pane(const QString& id) const;
    WorkspacePane* editor(const QString& id) const;
    // The frame the pane's editor lies in, keyed "workspace-" + id.
    QWidget* paneFrame(const QString& id) const;
    // The selected pane's id; "" when no note pane is selected.
    const QString& selected() const { return selected_; }
    int noteCounter() const { return noteCounter_; }
    int paneCount() const { return paneCount_; }
    bool closing() const { return closing_; }
    bool mayLeave() const { return mayLeave_; }
    // Whether the hidden-notes cover lies over the workspace.
    bool covered() const;
    QWidget* cover() const { return cover_; }
    WorkspaceChromeLayer* chromeLayer() const { return chromeLayer_; }
    series::SeriesOverlay* ownOverlay() const { return overlay_; }
    // The divider handles of the last build, in the dock's divider order.
    const QList<WorkspaceDivider*>& dividerHandles() const { return dividers_; }

    // Docks a new note pane of `notebook` at `proposal`; its id, or "" when the dock
    // refused. The new pane is selected.
    QString attach(const NotebookPtr& notebook, int initialPage, const DockProposal& proposal);

    // Opening notes ----------------------------------------------------------------------
    // Opens the notebook in a new pane at `target` (else the default place), at `page`.
    QFuture<void> addNote(NotebookPtr notebook, std::optional<int> page = std::nullopt,
                          std::optional<DockProposal> target = std::nullopt);
    // Opens a hit: without a target in place of the selected note (after its save
    // prompt), with one in a new pane there.
    QFuture<void> openSearchHit(PageSearchHit hit, std::optional<DockProposal> target = std::nullopt);
    // Shows the split picker and acts on its answer.
    QFuture<void> chooseSplit();
    void applySplitChoice(const SplitNoteChoice& choice);
    // One shortcut-open request: the pending link replaces the selected note.
    void receiveShortcut();
    bool pageAlreadyOpen(const NotebookPtr& notebook, int page) const;
    // After the selected pane along the longer side; none when no place is left.
    std::optional<DockProposal> defaultProposal() const;
    // A page dragged out of the rail of pane `paneId` (none: the drag ended) and released.
    void pageDragged(const QString& paneId, const QString& pageId, std::optional<QPointF> globalPosition);
    void pageDropped(const QString& paneId, const QString& pageId);
    // The search chrome's fields.
    bool pageDragging() const { return pageDragging_; }
    bool searchOpen() const { return searchOpen_; }
    bool searchDragging() const { return searchDragging_; }
    const std::optional<QRectF>& searchAnchor() const { return searchAnchor_; }
    void toggleSearch();
    void setSearchAnchor(QRectF globalRect);
    WorkspaceSearchChrome* searchChrome() const { return searchChrome_; }
    // What the page search card is given.
    PageSearchCardOptions searchCardOptions();

    void selectPane(const QString& id);
    void refreshChrome();
    // The workspace's state change: runs the change, lays the panes out again and marks
    // the chrome layer for rebuilding.
    void setState(const std::function<void()>& change = {});
    QFuture<void> closePanes(const QStringList& ids);
    // True when every pane saved and the workspace left.
    QFuture<bool> closeAll();
    QFuture<bool> closeHidden();
    using QWidget::resize;
    // A divider drag update at a global position.
    void resize(const DockDivider& divider, QPointF globalPosition);
    // The divider's double tap: back to the middle of its branch.
    void centerDivider(const DockDivider& divider);
    // Listeners on the dock and on the library.
    void changed();
    void sharedNoteChanged();
    // Lays the pane area out: dock bounds and insets, panes, dividers.
    void buildWorkspace();
    // Builds the chrome layer's content now (it is otherwise rebuilt after a state change).
    void buildChrome();
    // The dock's detach callback: a window "coach" or "web" is leaving the dock.
    void windowDetached(const QString& id);
    // The drop rectangle the dock uses: the pane less its editor's open page rail.
    QRectF dropRectOf(const QString& id, const QRectF& paneRect) const;

Q_SIGNALS:
    // The workspace let itself go (its route was popped), after a successful close.
    void left();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct NotePane {
        NotebookPtr notebook;
        int initialPage = 0;
        QPointer<QWidget> frame;
        QPointer<QWidget> widget;
        WorkspacePane* editor = nullptr;
        bool hosted = false;
        WorkspacePane* built() const { return widget ? editor : nullptr; }
    };

    void start();
    void end();
    bool shown() const;
    NotePane* notePane(const QString& id);
    const NotePane* notePane(const QString& id) const;
    void addNotePane(const QString& id, const NotebookPtr& notebook, int initialPage, bool build = true);
    void buildPane(const QString& id);
    bool docking() const;
    bool hosted() const;
    bool railOpen() const;
    void updateCover();
    void installBackGuard();
    void replaceSelected(const NotebookPtr& notebook);
    QFuture<void> ensureLoaded(const NotebookPtr& notebook);
    bool openable(const NotebookPtr& notebook);
    void buildSearchChrome();
    void notice(const QString& text);
    // Saves the panes one after another (step 11), stopping at the first that is not
    // saved or when the workspace is gone; done(all saved) runs while still shown.
    void savePanes(QStringList ids, bool automatic, std::function<void(bool)> done);
    QFuture<bool> savePane(const QString& id, bool automatic);
    void leave(bool everyRouteAbove);

    NotebookPtr notebook_;
    std::shared_ptr<Library> library_;
    int startPage_ = 0;
    HiddenNotesAccess* access_ = nullptr;

    WorkspaceDock* dock_ = nullptr;
    QHash<QString, NotePane> notes_;
    QStringList order_;
    QString selected_;
    int noteCounter_ = 1;
    int paneCount_ = 1;
    bool closing_ = false;
    bool mayLeave_ = false;
    bool ended_ = false;
    bool guarded_ = false;
    bool hiddenProtected_ = false;
    NotesShortcuts* shortcuts_ = nullptr;
    bool pageDragging_ = false;
    std::optional<QRectF> searchAnchor_;
    bool searchOpen_ = false;
    bool searchDragging_ = false;
    QPointer<WorkspaceSearchChrome> searchChrome_;

    QWidget* area_ = nullptr;
    series::SeriesOverlay* overlay_ = nullptr;
    QPointer<series::SeriesOverlayEntry> chromeEntry_;
    QPointer<series::SeriesOverlayEntry> passiveEntry_;
    QPointer<QWidget> chromeOf_;
    QSizeF chromeSize_;
    WorkspaceChromeLayer* chromeLayer_ = nullptr;
    bool chromeDirty_ = false;
    QWidget* cover_ = nullptr;
    QList<WorkspaceDivider*> dividers_;
    QRectF lastBounds_;
    QMarginsF lastInsets_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace notes
