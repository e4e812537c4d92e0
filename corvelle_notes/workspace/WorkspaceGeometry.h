#pragma once

// The pure geometry of the workspace's pane area: the strip the selected editor's page
// rail takes, and a pane's drop rectangle with an open page rail taken out.

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace notes {

// The open rail's width in a split.
inline constexpr double kWorkspaceRailInset = 140;

// The dock's insets for the selected editor's page rail: 140 (at most 0.8 of the width)
// on the left, on the right for a left writing hand; none while the rail is closed.
QMarginsF workspaceRailInsets(bool railOpen, double width, bool leftHanded);

// The pane rectangle less an open page rail lying over it: the side of the pane away from
// the rail's centre; the pane itself when there is no rail or it does not overlap.
QRectF dropRectWithoutRail(const QRectF& pane, const std::optional<QRectF>& rail);

// The screen edge a study web window dragged to `point` docks to when no workspace is
// open: the start edge (left, or top on a portrait screen) gives true, the end edge false;
// none within 64 of neither edge, and none on a screen whose shortest side is below 600.
std::optional<bool> webDockSide(QSizeF screen, QPointF point);

}  // namespace notes
