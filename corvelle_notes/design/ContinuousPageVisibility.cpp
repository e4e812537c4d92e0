/*
 * Lays the pages out along a vertical axis and keeps those that touch a widened band around the
 * viewport. The inverse view transform gives the band; the row layout or the single-column walk
 * then gives each page's centre for the same band test. Nothing is kept between calls.
 */
#include "corvelle_notes/design/ContinuousPageVisibility.h"

#include <QRectF>

#include <algorithm>

namespace notes {

QList<int> continuousPageVisibility(bool twoColumns, int currentIndex, const QList<QSizeF>& pageSizes,
                                    const QTransform& viewTransform, QSizeF viewportSize, double fitScale) {
    // NaN sizes and scales fail these tests too.
    if (pageSizes.isEmpty() || !(viewportSize.width() > 0) || !(viewportSize.height() > 0) || !(fitScale > 0))
        return {};
    const int count = int(pageSizes.size());
    bool invertible = false;
    const QTransform inverse = viewTransform.inverted(&invertible);
    if (!invertible)
        return {currentIndex};
    // The current index is taken into range: a caller with a stale index still gets the
    // neighbourhood of a real page.
    const int current = std::clamp(currentIndex, 0, count - 1);

    // Under a rotation this is the bounding rectangle of the mapped viewport. At a zoom of 2, a
    // viewport 800 high covers 400 here, so the band is 1200 high.
    const QRectF visible = inverse.mapRect(QRectF(QPointF(0, 0), viewportSize));
    const double top = visible.top();
    const double bottom = visible.bottom();
    const double extent = bottom - top;
    const double bandTop = top - extent;
    const double bandBottom = bottom + extent;

    const double c0 = viewportSize.height() / 2;
    const double s = fitScale;
    auto height = [&](int i) { return pageSizes[i].height(); };
    auto visibleAt = [&](double centre, double half) {
        return centre + half >= bandTop && centre - half <= bandBottom;
    };

    QList<int> result;
    if (twoColumns) {
        double tallest = 0;
        for (const QSizeF& size : pageSizes)
            tallest = std::max(tallest, size.height());
        const double pitch = kContinuousPageGap + tallest * s;
        const double half = tallest * s / 2;
        for (int i = 0; i < count; ++i) {
            // Both divisions are integer: with current 3, page 0 gets 0 - 1 = -1 and lies one
            // pitch above c0.
            const double centre = (i / 2 - current / 2) * pitch + c0;
            if (visibleAt(centre, half))
                result.append(i);
        }
        return result;
    }

    // Steps back from the current page to page 0's centre. Heights 100, 200, 100 at scale 1, with
    // c0 200 and current 1, give 200 - 160 = 40; the next loop is back at 200 for page 1.
    double y = c0;
    for (int k = 0; k < current; ++k)
        y -= (height(k) + height(k + 1)) * s / 2 + kContinuousPageGap;
    for (int j = 0; j < count; ++j) {
        if (visibleAt(y, height(j) * s / 2))
            result.append(j);
        if (j + 1 < count)
            y += (height(j) + height(j + 1)) * s / 2 + kContinuousPageGap;
    }
    return result;
}

}  // namespace notes
