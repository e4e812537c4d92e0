#pragma once

// The column packer of the page grid: tiles of pages with different aspect ratios go into
// columns of equal width, each into the column that is shortest so far.

#include <QList>

namespace notes {

// Where one tile lies: along the scroll axis (offset, extent) and across it.
struct PageTileGeometry {
    double along = 0;
    double across = 0;
    double extentAlong = 0;
    double extentAcross = 0;
    friend bool operator==(const PageTileGeometry&, const PageTileGeometry&) = default;
};

struct PageGridDelegate {
    static constexpr double kSpacing = 8;
    // Around the picture: 6 on each side across, 6 above, 6 between picture and label.
    static constexpr double kTilePadding = 12;
    static constexpr double kLabelGap = 6;

    QList<double> ratios;  // width / height of every tile, in order
    double labelHeight = 0;
    int columns = 1;
    double spacingAcross = kSpacing;
    double spacingAlong = kSpacing;
    bool rightToLeft = false;

    // Column width for a cross-axis extent: max((W - (n - 1) x spacing) / n, 1).
    double columnWidth(double crossExtent) const;
    // The picture's width inside a column: max(column - 12, 1).
    double pictureWidth(double crossExtent) const;
    // The geometry of every tile, in order (_PageLayout).
    QList<PageTileGeometry> getLayout(double crossExtent) const;
    // The scroll extent of a layout: the largest end along the axis.
    static double extentOf(const QList<PageTileGeometry>& layout);
};

}  // namespace notes
