/*
 * Stateless arithmetic that turns sizes, points and rectangles into insets, a trimmed rectangle or
 * a docking side; the calls share nothing and need no order.
 */
#include "workspace/WorkspaceGeometry.h"

#include <algorithm>

namespace notes {

QMarginsF workspaceRailInsets(bool railOpen, double width, bool leftHanded) {
    if (!railOpen)
        return {};
    // The inner max keeps the upper bound from dropping below zero for a negative width; a width
    // of 100 gives 80.
    const double inset = std::clamp(kWorkspaceRailInset, 0.0, std::max(0.0, 0.8 * width));
    return leftHanded ? QMarginsF(0, 0, inset, 0) : QMarginsF(inset, 0, 0, 0);
}

QRectF dropRectWithoutRail(const QRectF& pane, const std::optional<QRectF>& rail) {
    if (!rail)
        return pane;
    // Strict comparisons: a rail that only touches the pane's edge does not count.
    const bool overlaps = pane.right() > rail->left() && rail->right() > pane.left() &&
                          pane.bottom() > rail->top() && rail->bottom() > pane.top();
    if (!overlaps)
        return pane;
    QRectF result = pane;
    // Equal centres trim the right side.
    if (rail->center().x() >= pane.center().x())
        result.setRight(std::clamp(rail->left(), pane.left(), pane.right()));
    else
        result.setLeft(std::clamp(rail->right(), pane.left(), pane.right()));
    return result;
}

std::optional<bool> webDockSide(QSizeF screen, QPointF point) {
    constexpr double kEdgeBand = 64;
    if (std::min(screen.width(), screen.height()) < 600)
        return std::nullopt;
    const bool portrait = screen.height() > screen.width();
    const double extent = portrait ? screen.height() : screen.width();
    const double c = portrait ? point.y() : point.x();
    // Negative coordinates, before the start edge, also give true.
    if (c <= kEdgeBand)
        return true;
    if (c >= extent - kEdgeBand)
        return false;
    return std::nullopt;
}

}  // namespace notes
