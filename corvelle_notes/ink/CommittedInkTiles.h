#pragma once

#include "model/Ink.h"

#include <QList>
#include <QRectF>

namespace notes {

// The tiles of a committed ink layer: the layer's bounds as one tile when they cover at
// most two tiles' area; else every 384 x 384 cell of the page grid (aligned at the page
// origin) that some stroke's render bounds touch, cut to the bounds, in the order the
// strokes touch them; one tile again when more than 64 cells are touched.
inline constexpr double kCommittedInkTile = 384;
inline constexpr double kCommittedInkSingleTileArea = 294912;  // two tiles
inline constexpr qsizetype kCommittedInkMaxCells = 64;

QList<QRectF> committedInkTiles(const QList<InkPtr>& inks, const QRectF& bounds);

}  // namespace notes
