/*
 * Finds the grid cells that the strokes' render bounds reach and cuts them to the layer's bounds.
 * Small layers skip the grid, and widely spread ones give it up for one tile.
 */
#include "ink/CommittedInkTiles.h"

#include "ink/InkRenderBounds.h"

#include <QSet>
#include <cmath>
#include <utility>

namespace notes {

QList<QRectF> committedInkTiles(const QList<InkPtr>& inks, const QRectF& bounds) {
    if (bounds.width() * bounds.height() <= kCommittedInkSingleTileArea)
        return {bounds};
    QList<std::pair<qint64, qint64>> cells;  // in the order first touched
    QSet<std::pair<qint64, qint64>> seen;
    for (const InkPtr& ink : inks) {
        if (!ink)
            continue;
        const QRectF area = inkRenderBounds(ink).intersected(bounds);
        // The negated tests also skip an area whose width or height is NaN.
        if (!(area.width() > 0) || !(area.height() > 0))
            continue;
        const qint64 left = qint64(std::floor(area.left() / kCommittedInkTile));
        const qint64 right = qint64(std::floor(area.right() / kCommittedInkTile));
        const qint64 top = qint64(std::floor(area.top() / kCommittedInkTile));
        const qint64 bottom = qint64(std::floor(area.bottom() / kCommittedInkTile));
        for (qint64 column = left; column <= right; ++column) {
            for (qint64 row = top; row <= bottom; ++row) {
                if (seen.contains({column, row}))
                    continue;
                seen.insert({column, row});
                cells.append({column, row});
                // Counted after the append, so the 65th distinct cell ends the walk at once,
                // however many cells the remaining strokes span.
                if (cells.size() > kCommittedInkMaxCells)
                    return {bounds};
            }
        }
    }
    QList<QRectF> tiles;
    for (const auto& [column, row] : cells) {
        const QRectF cell(column * kCommittedInkTile, row * kCommittedInkTile, kCommittedInkTile, kCommittedInkTile);
        const QRectF tile = cell.intersected(bounds);
        // An area ending exactly at 384 also lists column 1; if the bounds end there too, that
        // cell is cut to zero width and dropped here.
        if (tile.width() > 0 && tile.height() > 0)
            tiles.append(tile);
    }
    return tiles;
}

}  // namespace notes
