/*
 * Builds the rounded-rectangle paths for a card's own area and for the larger highlighted area
 * around it.
 */
#include "library/LibraryTileHighlight.h"

namespace notes {

QPainterPath LibraryTileHighlight::innerPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    return path;
}

QPainterPath LibraryTileHighlight::outerPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(outerRect(rect), kOuterRadius, kOuterRadius);
    return path;
}

}  // namespace notes
