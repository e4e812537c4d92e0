#pragma once

#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace notes {

enum class DockAxis {
    // The two children lie side by side; the branch splits its width.
    Horizontal,
    // The two children are stacked; the branch splits its height.
    Vertical,
};

// A node of the docking tree. Nodes are told apart by identity: a branch's children and
// ratio change in place, and laid-out dividers name their branch by pointer.
struct DockNode {
    virtual ~DockNode() = default;
    virtual bool isLeaf() const = 0;
};

// A pane: "note-0", "note-<n>", "coach" or "web".
struct DockLeaf final : DockNode {
    explicit DockLeaf(QString paneId) : id(std::move(paneId)) {}
    bool isLeaf() const override { return true; }
    QString id;
};

struct DockBranch final : DockNode {
    DockBranch(DockAxis branchAxis, std::shared_ptr<DockNode> firstChild, std::shared_ptr<DockNode> secondChild)
        : axis(branchAxis), first(std::move(firstChild)), second(std::move(secondChild)) {}
    bool isLeaf() const override { return false; }
    DockAxis axis;
    // Left or top.
    std::shared_ptr<DockNode> first;
    // Right or bottom.
    std::shared_ptr<DockNode> second;
    // The share of the available extent given to the first child.
    double ratio = 0.5;
};

// A divider of the last layout. It keeps its branch alive, so that a divider of an older
// layout is never mistaken for one of a branch made later at the same address.
struct DockDivider {
    std::shared_ptr<DockBranch> branch;
    QRectF rect;
    // The rectangle of the whole branch.
    QRectF parentRect;
};

// Where a dragged pane would dock: next to `target`, in a new branch of `axis`, first
// (left or top) when `before`. `rect` is the half of the target's drop rectangle it takes.
struct DockProposal {
    QString target;
    DockAxis axis = DockAxis::Horizontal;
    bool before = true;
    QRectF rect;

    bool operator==(const DockProposal& other) const = default;
};

// The layout model of the editor workspace: a binary split tree whose leaves are pane ids.
// It lays panes and dividers out, proposes where a dragged pane would dock, docks it,
// resizes panes when a divider is dragged and tells which panes a divider was pulled over.
// All rectangles are in global logical pixels. `changed()` is emitted on every change of
// the tree, of the layout made by a drag of a divider, and of the drag state; `layout`
// alone does not emit it, because the workspace lays the dock out while it builds.
class WorkspaceDock : public QObject {
    Q_OBJECT
public:
    static constexpr double kDividerThickness = 12.6;
    static constexpr double kPhoneShortestSide = 600;
    static constexpr int kPaneLimit = 4;

    using DropRectFunction = std::function<QRectF(const QString& id, const QRectF& paneRect)>;
    using FixedDividers = QHash<const DockBranch*, double>;

    explicit WorkspaceDock(QObject* parent = nullptr);
    ~WorkspaceDock() override;

    // The dock of the open workspace, or none. Set and cleared by the workspace.
    static WorkspaceDock* current();
    static void setCurrent(WorkspaceDock* dock);

    // The workspace's own overlay for floating windows, or none.
    series::SeriesOverlay* overlay() const { return overlay_; }
    void setOverlay(series::SeriesOverlay* overlay) { overlay_ = overlay; }
    // Called by windows just before they leave the dock.
    const std::function<void(const QString&)>& onDetached() const { return onDetached_; }
    void setOnDetached(std::function<void(const QString&)> callback) { onDetached_ = std::move(callback); }
    // The workspace's chrome layer entry; floating windows go directly below it.
    series::SeriesOverlayEntry* anchorEntry() const { return anchorEntry_; }
    void setAnchorEntry(series::SeriesOverlayEntry* entry) { anchorEntry_ = entry; }

    const std::shared_ptr<DockNode>& root() const { return root_; }
    const QRectF& bounds() const { return bounds_; }
    // Taken off `bounds` before the tree is laid out.
    const QMarginsF& insets() const { return insets_; }
    void setInsets(const QMarginsF& insets) { insets_ = insets; }
    const std::optional<QSizeF>& screenSize() const { return screenSize_; }
    void setScreenSize(std::optional<QSizeF> size) { screenSize_ = size; }
    // Pane rectangles of the last layout, in tree order.
    const std::vector<std::pair<QString, QRectF>>& paneRects() const { return paneRects_; }
    QRectF paneRect(const QString& id) const;
    void setDropRectOf(DropRectFunction function) { dropRectOf_ = std::move(function); }
    // Parent before children, first subtree before second.
    const QList<DockDivider>& dividers() const { return dividers_; }
    const std::optional<DockProposal>& proposal() const { return proposal_; }
    // "page", "search", "coach" or "web" while a drag runs.
    const std::optional<QString>& draggedId() const { return draggedId_; }

    // The leaf ids, depth first, first child before second.
    QStringList ids() const;
    bool contains(const QString& id) const;
    bool phone() const;
    bool enabled() const { return !phone(); }
    int paneLimit() const { return phone() ? 1 : kPaneLimit; }

    // Docks a new leaf `id` next to the proposal's target; false when refused.
    bool attach(const QString& id, const DockProposal& proposal);
    // Takes a leaf out of the tree; never the last one.
    void remove(const QString& id);
    // Lays the tree out in `rect`. With `fixedDividers`, the dividers of the branches it
    // names are centred on its coordinates and every branch's ratio is rewritten.
    void layout(const QRectF& rect, const FixedDividers* fixedDividers = nullptr);

    QList<DockProposal> zones() const;
    QRectF dropRect(const QString& id) const;
    std::optional<DockProposal> proposalAt(const QPointF& point) const;
    std::optional<DockProposal> pageProposalAt(const QPointF& point) const;

    void drag(const QString& id, const QPointF& point);
    bool drop(const QString& id);
    void cancelDrag();

    void resize(const DockDivider& divider, const QPointF& point);
    // The panes a divider has been pulled over (those on one side of it), or none.
    QStringList collapseTargets(const DockDivider& divider, const QPointF& point) const;

    // Puts a floating window into the workspace's overlay directly below its chrome when
    // the chrome is known (its entry's overlay serves until the workspace's overlay is
    // set), else on top of `overlay`.
    series::SeriesOverlayEntry* insertWindow(QWidget* window, series::SeriesOverlay* overlay, series::OverlayOptions options = {});

Q_SIGNALS:
    void changed();

private:
    const DockDivider* currentDivider(const DockBranch* branch) const;
    void visit(const std::shared_ptr<DockNode>& node, const QRectF& rect, const FixedDividers* fixedDividers);

    QPointer<series::SeriesOverlay> overlay_;
    std::function<void(const QString&)> onDetached_;
    QPointer<series::SeriesOverlayEntry> anchorEntry_;
    std::shared_ptr<DockNode> root_;
    QRectF bounds_;
    QMarginsF insets_;
    std::optional<QSizeF> screenSize_;
    std::vector<std::pair<QString, QRectF>> paneRects_;
    DropRectFunction dropRectOf_;
    QList<DockDivider> dividers_;
    std::optional<DockProposal> proposal_;
    std::optional<QString> draggedId_;
};

}  // namespace notes
