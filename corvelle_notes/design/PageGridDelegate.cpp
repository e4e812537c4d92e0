/*
 * Packs page tiles into equally wide columns. getLayout() keeps a running height for each column,
 * puts the next tile into the lowest one and adds the tile and its gap to that height. Positions
 * come out in the order of ratios.
 */
#include "design/PageGridDelegate.h"

#include <algorithm>

namespace notes {

double PageGridDelegate::columnWidth(double crossExtent) const {
    // At least one column, so the division holds. Three columns in 400 with gaps of 8 are (400 -
    // 16) / 3 = 128 wide.
    const int n = std::max(columns, 1);
    return std::max((crossExtent - (n - 1) * spacingAcross) / n, 1.0);
}

double PageGridDelegate::pictureWidth(double crossExtent) const {
    return std::max(columnWidth(crossExtent) - kTilePadding, 1.0);
}

QList<PageTileGeometry> PageGridDelegate::getLayout(double crossExtent) const {
    const int n = std::max(columns, 1);
    const double c = columnWidth(crossExtent);
    const double p = pictureWidth(crossExtent);
    QList<double> heights(n, 0.0);
    QList<PageTileGeometry> result;
    result.reserve(ratios.size());
    for (double ratio : ratios) {
        // Written this way round to catch NaN as well as zero and negative ratios; such a page is
        // laid out square.
        if (!(ratio > 0))
            ratio = 1.0;
        // The shortest column; the leftmost on a tie.
        const int column = int(std::min_element(heights.begin(), heights.end()) - heights.begin());
        PageTileGeometry tile;
        tile.along = heights[column];
        tile.extentAcross = c;
        const double start = column * (spacingAcross + c);
        // Mirrors the columns: with 128 wide columns in 400, column 0 starts at 272.
        tile.across = rightToLeft ? crossExtent - start - c : start;
        tile.extentAlong = p / ratio + kTilePadding + kLabelGap + labelHeight;
        heights[column] += tile.extentAlong + spacingAlong;
        result.append(tile);
    }
    return result;
}

// Measured from the tile ends, not the column heights, so the gap after the last tile is not
// counted.
double PageGridDelegate::extentOf(const QList<PageTileGeometry>& layout) {
    double extent = 0;
    for (const PageTileGeometry& tile : layout)
        extent = std::max(extent, tile.along + tile.extentAlong);
    return extent;
}

}  // namespace notes
