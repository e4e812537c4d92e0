/*
 * Keeps a binary tree of panes and derives rectangles, drop zones and divider positions from it. A
 * layout walks the tree from the root and refills the pane and divider lists; hit tests, resizing
 * and collapse checks read those lists, so they need a layout first. While a drag runs, each move
 * stores a proposal, and the drop consumes it by splitting the target leaf. Attaching and removing
 * edit the tree in place, lay it out again in the last bounds and only then signal, so listeners
 * find rectangles that match the tree.
 */
#include "workspace/WorkspaceDock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace notes {

namespace {

QPointer<WorkspaceDock>& currentDock() {
    static QPointer<WorkspaceDock> dock;
    return dock;
}

constexpr double kMinimumWidth = 180;
constexpr double kMinimumHeight = 140;
constexpr double kZoneSlack = 8;
constexpr double kBandShare = 0.22;
constexpr double kBandLimit = 64;
constexpr double kSmallestDropSide = 64;
constexpr double kCollapseWidth = 160;
constexpr double kCollapseHeight = 128;

bool horizontal(DockAxis axis) { return axis == DockAxis::Horizontal; }

void collectIds(const DockNode& node, QStringList& ids) {
    if (node.isLeaf()) {
        ids.append(static_cast<const DockLeaf&>(node).id);
        return;
    }
    const auto& branch = static_cast<const DockBranch&>(node);
    collectIds(*branch.first, ids);
    collectIds(*branch.second, ids);
}

// The slot that holds the leaf `id`: the root or a child of a branch.
std::shared_ptr<DockNode>* findLeafSlot(std::shared_ptr<DockNode>& slot, const QString& id,
                                        std::shared_ptr<DockNode>** parentSlot = nullptr) {
    // Returning the address of the owning pointer, not the node, lets callers swap a whole subtree
    // in place, at the root as well as deeper down.
    if (slot->isLeaf())
        return static_cast<const DockLeaf&>(*slot).id == id ? &slot : nullptr;
    auto& branch = static_cast<DockBranch&>(*slot);
    for (auto* child : {&branch.first, &branch.second}) {
        if (auto* found = findLeafSlot(*child, id, parentSlot)) {
            // Only the direct parent sees its own child slot come back, so branches further up
            // leave the result alone as the recursion unwinds.
            if (parentSlot && !*parentSlot && found == child)
                *parentSlot = &slot;
            return found;
        }
    }
    return nullptr;
}

// The leaves of `node` that touch a divider of `axis` from the end side (towardEnd) or
// from the start side.
void edgeIds(const DockNode& node, DockAxis axis, bool towardEnd, QStringList& ids) {
    if (node.isLeaf()) {
        ids.append(static_cast<const DockLeaf&>(node).id);
        return;
    }
    const auto& branch = static_cast<const DockBranch&>(node);
    // Along the same axis only the nearer child touches the divider. For a row A | B left of it,
    // towardEnd picks B alone.
    if (branch.axis == axis) {
        edgeIds(towardEnd ? *branch.second : *branch.first, axis, towardEnd, ids);
        return;
    }
    // A branch across the divider's axis has both children ending at it, so both sides are
    // followed.
    edgeIds(*branch.first, axis, towardEnd, ids);
    edgeIds(*branch.second, axis, towardEnd, ids);
}

}  // namespace

WorkspaceDock::WorkspaceDock(QObject* parent)
    : QObject(parent), root_(std::make_shared<DockLeaf>(QStringLiteral("note-0"))) {}

WorkspaceDock::~WorkspaceDock() {
    // Destroying a dock that is no longer current must leave the newer one registered.
    if (currentDock() == this)
        currentDock() = nullptr;
}

WorkspaceDock* WorkspaceDock::current() { return currentDock(); }

void WorkspaceDock::setCurrent(WorkspaceDock* dock) { currentDock() = dock; }

QRectF WorkspaceDock::paneRect(const QString& id) const {
    // Reads the last layout, so an id that is not in it gives a null rectangle.
    for (const auto& [paneId, rect] : paneRects_)
        if (paneId == id)
            return rect;
    return {};
}

QStringList WorkspaceDock::ids() const {
    QStringList result;
    collectIds(*root_, result);
    return result;
}

bool WorkspaceDock::contains(const QString& id) const { return ids().contains(id); }

bool WorkspaceDock::phone() const {
    // Until a screen size is given, the dock's own bounds decide.
    const QSizeF size = screenSize_ ? *screenSize_ : bounds_.size();
    return std::min(size.width(), size.height()) < kPhoneShortestSide;
}

bool WorkspaceDock::attach(const QString& id, const DockProposal& proposal) {
    const QStringList current = ids();
    // A refusal still signals, because drop() has already cleared the drag state and relies on
    // this call to announce it.
    if (phone() || current.contains(id) || current.size() >= paneLimit() || !current.contains(proposal.target)) {
        Q_EMIT changed();
        return false;
    }
    std::shared_ptr<DockNode>* slot = findLeafSlot(root_, proposal.target);
    auto added = std::make_shared<DockLeaf>(id);
    // This copy keeps the target alive while its slot is overwritten; the target then becomes a
    // child of the new branch, which starts at an even split.
    std::shared_ptr<DockNode> target = *slot;
    *slot = proposal.before ? std::make_shared<DockBranch>(proposal.axis, added, target)
                            : std::make_shared<DockBranch>(proposal.axis, target, added);
    layout(bounds_);
    Q_EMIT changed();
    return true;
}

void WorkspaceDock::remove(const QString& id) {
    if (root_->isLeaf())
        return;
    std::shared_ptr<DockNode>* parentSlot = nullptr;
    std::shared_ptr<DockNode>* slot = findLeafSlot(root_, id, &parentSlot);
    // An unknown id leaves the tree untouched and sends no signal.
    if (!slot || !parentSlot)
        return;
    // The branch that held the leaf gives its place to its other child, whole.
    auto& branch = static_cast<DockBranch&>(**parentSlot);
    // The sibling must be held by a copy of its own, since overwriting the parent's slot can free
    // the branch that owned it.
    std::shared_ptr<DockNode> other = slot == &branch.first ? branch.second : branch.first;
    *parentSlot = std::move(other);
    // A stored proposal could name the pane that has just gone.
    proposal_.reset();
    layout(bounds_);
    Q_EMIT changed();
}

void WorkspaceDock::layout(const QRectF& rect, const FixedDividers* fixedDividers) {
    // The outer rectangle is kept and the insets come off only for the walk, so laying out again
    // with bounds_ does not subtract them twice.
    bounds_ = rect;
    paneRects_.clear();
    dividers_.clear();
    visit(root_, rect.marginsRemoved(insets_), fixedDividers);
}

void WorkspaceDock::visit(const std::shared_ptr<DockNode>& node, const QRectF& r,
                          const FixedDividers* fixedDividers) {
    if (node->isLeaf()) {
        paneRects_.emplace_back(static_cast<const DockLeaf&>(*node).id, r);
        return;
    }
    auto branch = std::static_pointer_cast<DockBranch>(node);
    const bool across = horizontal(branch->axis);
    const double extent = across ? r.width() : r.height();
    const double thickness = std::clamp(extent, 0.0, kDividerThickness);
    const double available = std::max(0.0, extent - thickness);
    // The minimum shrinks with the space, so both children always fit. With 1000 available across
    // it is 180; with 300 it is 100, leaving positions from 100 to 200.
    const double minimum = std::min(across ? kMinimumWidth : kMinimumHeight, available / 3);
    const double origin = across ? r.left() : r.top();
    double wanted = branch->ratio * available;
    if (fixedDividers) {
        // The map holds the divider's centre in global coordinates, while `wanted` is the first
        // child's extent. With origin 0, thickness 12.6 and centre 306.3, that gives 300.
        if (auto it = fixedDividers->constFind(branch.get()); it != fixedDividers->constEnd())
            wanted = *it - origin - thickness / 2;
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    const double position = std::clamp(wanted, minimum, std::max(minimum, available - minimum));
    // An ordinary layout leaves the ratio alone, so a dock squeezed against its minimums regains
    // its proportions when it grows. A fixed layout stores what was reached: 300 of 1000 becomes
    // 0.3.
    if (fixedDividers && available > 0)
        branch->ratio = position / available;

    QRectF divider;
    QRectF first;
    QRectF second;
    if (across) {
        divider = QRectF(QPointF(r.left() + position, r.top()), QPointF(r.left() + position + thickness, r.bottom()));
        first = QRectF(QPointF(r.left(), r.top()), QPointF(r.left() + position, r.bottom()));
        second = QRectF(QPointF(r.left() + position + thickness, r.top()), QPointF(r.right(), r.bottom()));
    } else {
        divider = QRectF(QPointF(r.left(), r.top() + position), QPointF(r.right(), r.top() + position + thickness));
        first = QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), r.top() + position));
        second = QRectF(QPointF(r.left(), r.top() + position + thickness), QPointF(r.right(), r.bottom()));
    }
    // Added before the children are visited, which gives the parent-first order of the list.
    dividers_.append(DockDivider{branch, divider, r});
    visit(branch->first, first, fixedDividers);
    visit(branch->second, second, fixedDividers);
}

QList<DockProposal> WorkspaceDock::zones() const {
    QList<DockProposal> result;
    if (phone() || ids().size() >= paneLimit())
        return result;
    // The longer side decides which axis is listed first, and a square counts as wide. The order
    // matters to the lookups below, which favour earlier zones.
    const DockAxis primary = bounds_.width() >= bounds_.height() ? DockAxis::Horizontal : DockAxis::Vertical;
    const DockAxis other = primary == DockAxis::Horizontal ? DockAxis::Vertical : DockAxis::Horizontal;
    for (const auto& [id, paneRect] : paneRects_) {
        const QRectF d = dropRect(id);
        for (DockAxis axis : {primary, other}) {
            for (bool before : {true, false}) {
                QRectF half = d;
                if (horizontal(axis)) {
                    half.setWidth(d.width() / 2);
                    if (!before)
                        half.moveLeft(d.left() + d.width() / 2);
                } else {
                    half.setHeight(d.height() / 2);
                    if (!before)
                        half.moveTop(d.top() + d.height() / 2);
                }
                result.append(DockProposal{id, axis, before, half});
            }
        }
    }
    return result;
}

QRectF WorkspaceDock::dropRect(const QString& id) const {
    const QRectF r = paneRect(id);
    if (!dropRectOf_)
        return r;
    const QRectF c = dropRectOf_(id, r).intersected(r);
    // A usable part under 64 on either side is too small to aim at, so the whole pane serves
    // instead.
    return c.width() >= kSmallestDropSide && c.height() >= kSmallestDropSide ? c : r;
}

std::optional<DockProposal> WorkspaceDock::proposalAt(const QPointF& point) const {
    std::optional<DockProposal> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const double x = point.x();
    const double y = point.y();
    for (const DockProposal& zone : zones()) {
        const QRectF d = dropRect(zone.target);
        // The slack of 8 on each side exceeds half a divider (6.3), so a point over the gap
        // between two full-pane drop rectangles still reaches both.
        if (!(d.left() - kZoneSlack <= x && x < d.right() + kZoneSlack && d.top() - kZoneSlack <= y &&
              y < d.bottom() + kZoneSlack))
            continue;
        const bool across = horizontal(zone.axis);
        // The band is 22 % of the side, up to 64: a width of 200 gives 44, a width of 400 gives 64
        // instead of 88.
        const double band = std::min(kBandShare * (across ? d.width() : d.height()), kBandLimit);
        const double distance = across ? std::abs(x - (zone.before ? d.left() : d.right()))
                                       : std::abs(y - (zone.before ? d.top() : d.bottom()));
        // The strict comparison leaves ties, such as near a corner, to the earlier zone and so to
        // the primary axis within a pane.
        if (distance <= band && distance < bestDistance) {
            best = zone;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<DockProposal> WorkspaceDock::pageProposalAt(const QPointF& point) const {
    if (auto proposal = proposalAt(point))
        return proposal;
    // Away from the edges the first half holding the point wins. The primary axis comes first and
    // its two halves cover the drop rectangle, so in a wide dock this picks left or right.
    for (const DockProposal& zone : zones()) {
        const QRectF& z = zone.rect;
        if (z.left() <= point.x() && point.x() < z.right() && z.top() <= point.y() && point.y() < z.bottom())
            return zone;
    }
    return std::nullopt;
}

void WorkspaceDock::drag(const QString& id, const QPointF& point) {
    const std::optional<DockProposal> previous = proposal_;
    const bool same = draggedId_ == id;
    draggedId_ = id;
    // A dragged page can dock from anywhere over a drop rectangle, other items only from the bands
    // along its edges.
    proposal_ = id == QLatin1String("page") ? pageProposalAt(point) : proposalAt(point);
    // Moves that change neither the item nor its proposal stay silent, so listeners are not woken
    // for every pointer event.
    if (!(same && proposal_ == previous))
        Q_EMIT changed();
}

bool WorkspaceDock::drop(const QString& id) {
    // The proposal is copied and the state cleared before attaching, so listeners of the one
    // signal that follows no longer see a drag.
    const std::optional<DockProposal> p = proposal_;
    proposal_.reset();
    draggedId_.reset();
    if (p)
        return attach(id, *p);
    Q_EMIT changed();
    return false;
}

void WorkspaceDock::cancelDrag() {
    proposal_.reset();
    draggedId_.reset();
    Q_EMIT changed();
}

const DockDivider* WorkspaceDock::currentDivider(const DockBranch* branch) const {
    // Matching by branch identity tells whether a divider still belongs to the last layout. The
    // returned pointer lasts only until the next one, which clears the list.
    for (const DockDivider& divider : dividers_)
        if (divider.branch.get() == branch)
            return &divider;
    return nullptr;
}

void WorkspaceDock::resize(const DockDivider& divider, const QPointF& point) {
    if (!divider.branch || !currentDivider(divider.branch.get()))
        return;
    FixedDividers fixed;
    // Pinning the other dividers at their present centres keeps nested ones from sliding in
    // proportion when an outer one moves; they shift only where a minimum forces them.
    for (const DockDivider& each : dividers_)
        fixed.insert(each.branch.get(), horizontal(each.branch->axis) ? each.rect.center().x() : each.rect.center().y());
    // Replaces the centre just recorded for the dragged divider with the pointer's coordinate.
    fixed.insert(divider.branch.get(), horizontal(divider.branch->axis) ? point.x() : point.y());
    layout(bounds_, &fixed);
    Q_EMIT changed();
}

QStringList WorkspaceDock::collapseTargets(const DockDivider& divider, const QPointF& point) const {
    if (!divider.branch || !currentDivider(divider.branch.get()))
        return {};
    const DockBranch& branch = *divider.branch;
    const bool across = horizontal(branch.axis);
    QStringList before;
    QStringList after;
    edgeIds(*branch.first, branch.axis, true, before);
    edgeIds(*branch.second, branch.axis, false, after);
    double start = -std::numeric_limits<double>::infinity();
    for (const QString& id : before) {
        const QRectF r = paneRect(id);
        // With several panes along the edge, the one starting nearest the divider sets the limit;
        // `end` mirrors this on the other side.
        start = std::max(start, across ? r.left() : r.top());
    }
    double end = std::numeric_limits<double>::infinity();
    for (const QString& id : after) {
        const QRectF r = paneRect(id);
        end = std::min(end, across ? r.right() : r.bottom());
    }
    // For panes at 0 to 500 and 512.6 to 1012.6 the margin is 160, as a quarter of the span is
    // 253.15. A pointer at 160 or less gives the first side, at 852.6 or more the second, and
    // between them neither.
    const double margin = std::min(across ? kCollapseWidth : kCollapseHeight, (end - start) / 4);
    const double c = across ? point.x() : point.y();
    if (c <= start + margin)
        return before;
    if (c >= end - margin)
        return after;
    return {};
}

series::SeriesOverlayEntry* WorkspaceDock::insertWindow(QWidget* window, series::SeriesOverlay* overlay, series::OverlayOptions options) {
    // Before the workspace's first frame the chrome's own overlay is the workspace's.
    series::SeriesOverlay* own = overlay_ ? overlay_.data() : (anchorEntry_ ? anchorEntry_->overlay() : nullptr);
    if (own && anchorEntry_) {
        options.below = anchorEntry_;
        return own->insert(window, std::move(options));
    }
    // Without the chrome's entry there is nothing to sit beneath, so a `below` set by the caller
    // is dropped as well.
    options.below = nullptr;
    return overlay->insert(window, std::move(options));
}

}  // namespace notes
