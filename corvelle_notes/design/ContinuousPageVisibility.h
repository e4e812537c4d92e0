#pragma once

// Which pages lie in or near the visible part of the page canvas when pages are shown one
// under the other (one column) or two per row.
//
// Layout assumed (content coordinates, before the view transform): the current page (or
// row) is centred on the viewport's half height; pages are stacked vertically, each as tall
// as its height times the fit scale, 10 logical pixels apart (the gap is not scaled). In two
// columns every row is as tall as the tallest page times the fit scale and page i lies in
// row i / 2.
//
// The band of interest is the visible part (the viewport mapped back through the view
// transform) plus one more of its height above and below; a page touching the band counts.
// The result lists page indices in ascending order: empty without pages, with a viewport
// side or a fit scale not above 0; only the current index when the view transform cannot
// be inverted.

#include <QList>
#include <QSizeF>
#include <QTransform>

namespace notes {

constexpr double kContinuousPageGap = 10;

QList<int> continuousPageVisibility(bool twoColumns, int currentIndex, const QList<QSizeF>& pageSizes,
                                    const QTransform& viewTransform, QSizeF viewportSize, double fitScale);

}  // namespace notes
