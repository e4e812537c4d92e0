#pragma once

// The search chrome of the workspace, drawn in its chrome layer above the panes: the drop
// preview of a page dragged out of a page rail, the drop target of a dragged search
// result, and the page search card in a bubble under the editor's search button.
//
// The card itself is not the workspace's: the application installs a factory that makes
// it from a PageSearchCardOptions (EditorWorkspace::setPageSearchCardFactory). The chrome
// keeps the card it made while the search stays open, so the card's query survives
// every rebuild of the layer.

#include "design/NotesBubbleSurface.h"
#include "workspace/DockPreview.h"
#include "workspace/PageSearchHit.h"
#include "workspace/WorkspaceDock.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

namespace notes {

class Library;

// What the page search card is given by the workspace, fixed for the card's life.
struct PageSearchCardOptions {
    // The notebooks to search, in result order: the workspace's own notebook first.
    QList<NotebookPtr> notebooks;
    Library* library = nullptr;
    // Opens a hit (no target pane: the workspace decides where).
    std::function<void(const PageSearchHit&)> open;
    // Closes the card (the one-card rule calls it).
    std::function<void()> close;
    // A drag of a result started (true) or ended (false).
    std::function<void(bool)> dragging;
    // The global pointer position of every move of a drag.
    std::function<void(QPointF)> dragPosition;
    // A drag released over the workspace: the drop target takes the hit.
    std::function<void(const PageSearchHit&)> drop;
    // The split axis; none: results cannot be dragged out.
    std::optional<DockAxis> splitAxis;
};

using PageSearchCardFactory = std::function<QWidget*(QWidget* parent, const PageSearchCardOptions& options)>;

// Where the card goes in a chrome layer of `size` whose global top-left corner is
// `origin`: 460 wide (less where margins of 16 leave less room), centred,
// (height - keyboard - 180) clamped into [160, 520] high; its top 4 above the anchor's
// bottom, or at the safe top + 68 without an anchor. The bubble's pointer sits at
// `pointerX` from the card's left edge, under the anchor's centre.
struct SearchCardPlacement {
    static constexpr double kWidth = 460;
    static constexpr double kMargin = 16;
    static constexpr double kMinHeight = 160;
    static constexpr double kMaxHeight = 520;

    QRectF card;
    double pointerX = 0;

    static SearchCardPlacement place(QSizeF size, QPointF origin, double keyboard, double safeTop,
                                     const std::optional<QRectF>& anchor);
};

// What the chrome shows; the workspace hands a new one after every state change.
struct SearchChromeState {
    QSizeF size;
    bool docking = false;
    QPointF origin;
    bool pageDragging = false;
    bool searchOpen = false;
    bool searchDragging = false;
    std::optional<QRectF> anchor;
    double keyboard = 0;
    double safeTop = 0;
};

class WorkspaceSearchChrome : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCardKey = "workspace-search-card";
    static constexpr const char* kDropTargetKey = "workspace-search-drop-target";

    // `makeOptions` is asked for the card's options when a card is made. The preview of a page
    // drag takes no pointers and goes into `passiveLayer` (the chrome layer's companion
    // beneath, which its mask does not clip), when one is given.
    WorkspaceSearchChrome(WorkspaceDock* dock, PageSearchCardFactory factory,
                          std::function<PageSearchCardOptions()> makeOptions, QWidget* passiveLayer = nullptr,
                          QWidget* parent = nullptr);
    ~WorkspaceSearchChrome() override;

    void setState(const SearchChromeState& state);
    const SearchChromeState& state() const { return state_; }

    DockPreview* pagePreview() const { return pagePreview_; }
    QWidget* dropTarget() const { return dropTarget_; }
    DockPreview* searchPreview() const { return searchPreview_; }
    // The bubble holding the card and the card, while the search is open.
    NotesBubbleSurface* bubble() const { return bubble_; }
    QWidget* card() const { return card_; }
    // The card's place of the last state, in the chrome's coordinates.
    const SearchCardPlacement& placement() const { return placement_; }

private:
    void updateHitRegion();

    QPointer<WorkspaceDock> dock_;
    PageSearchCardFactory factory_;
    std::function<PageSearchCardOptions()> makeOptions_;
    SearchChromeState state_;
    SearchCardPlacement placement_;
    QPointer<DockPreview> pagePreview_;
    QWidget* dropTarget_ = nullptr;
    DockPreview* searchPreview_ = nullptr;
    QPointer<NotesBubbleSurface> bubble_;
    QPointer<QWidget> card_;
};

}  // namespace notes
