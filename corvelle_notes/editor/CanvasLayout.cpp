/*
 * Computes where a page lies in the canvas and which view a double tap leads to, as plain
 * functions without shared state. layoutCanvas() ties them together: the largest page gives the
 * scale, the scale gives the current page's size, and that size gives the alignment and the box.
 */
#include "editor/CanvasLayout.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 10;

double clampScale(double scale) {
    // Positive infinity, as from dividing by an empty page's size, becomes 10; NaN fails the
    // comparison and becomes 0.01 like negative infinity.
    if (!std::isfinite(scale))
        return scale > 0 ? kMaxScale : kMinScale;
    return std::min(kMaxScale, std::max(kMinScale, scale));
}

double largestScaleFactor(const QTransform& t) {
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    return std::max(sx, sy);
}

}  // namespace

QSizeF largestPageSize(const QList<QSizeF>& pages) {
    double width = 0;
    double height = 0;
    for (const QSizeF& size : pages) {
        // The two maxima may come from different pages, so the result need not be the size of an
        // existing page.
        width = std::max(width, size.width());
        height = std::max(height, size.height());
    }
    return {width, height};
}

double fitScale(QSizeF canvas, QSizeF largestPage, bool twoColumns, double overhangLeft, double overhangRight) {
    const double columns = twoColumns ? 2 : 1;
    // A canvas of 808 x 1008 and a page of 400 x 800 allow 2 by width and 1.25 by height, so 1.25
    // is taken; two columns halve the width's share to 1.
    const double byWidth = (canvas.width() - 8) / columns / (largestPage.width() + overhangLeft + overhangRight);
    const double byHeight = (canvas.height() - 8) / largestPage.height();
    return clampScale(std::min(byWidth, byHeight));
}

double pageBoxAlignment(double canvasWidth, double laidOutWidth, bool twoColumns, int index, double overhangLeft,
                        double overhangRight, double pageScale) {
    if (twoColumns) {
        // Canvas 1000 and page 400 give 400 / 600, about 0.67: alignedOrigin() then puts an even
        // page at 100 to 500 and an odd one at 500 to 900. Past half the canvas the limit of 1
        // holds the page at the canvas's edge.
        const double a = std::min(1.0, laidOutWidth / std::max(canvasWidth - laidOutWidth, 1.0));
        return index % 2 != 0 ? a : -a;
    }
    const double free = canvasWidth - laidOutWidth;
    // Centres page and overhang together: 40 on the left at scale 1 with 200 free gives 0.2, which
    // moves the page 20 to the right.
    if (free > 0.01)
        return std::clamp((overhangLeft - overhangRight) * pageScale / free, -1.0, 1.0);
    return 0;
}

QPointF alignedOrigin(QSizeF canvas, QSizeF box, double alignment) {
    return {(canvas.width() - box.width()) / 2 * (1 + alignment), (canvas.height() - box.height()) / 2};
}

CanvasLayout layoutCanvas(QSizeF canvas, const QList<QSizeF>& pages, int index, bool twoColumns, double overhangLeft,
                          double overhangRight) {
    CanvasLayout layout;
    const QSizeF largest = largestPageSize(pages);
    layout.maxPageWidth = largest.width();
    layout.maxPageHeight = largest.height();
    layout.fitScale = fitScale(canvas, largest, twoColumns, overhangLeft, overhangRight);
    layout.canvasSize = canvas;
    layout.index = index;
    const QSizeF page = index >= 0 && index < pages.size() ? pages[index] : largest;
    layout.laidOutWidth = page.width() * layout.fitScale;
    layout.pageScale = page.width() > 0 ? layout.laidOutWidth / page.width() : layout.fitScale;
    layout.laidOutHeight = page.width() > 0 ? page.height() * layout.laidOutWidth / page.width() : 0;
    layout.alignment = pageBoxAlignment(canvas.width(), layout.laidOutWidth, twoColumns, index, overhangLeft,
                                        overhangRight, layout.pageScale);
    const QSizeF box(layout.laidOutWidth, layout.laidOutHeight);
    layout.pageBox = QRectF(alignedOrigin(canvas, box, layout.alignment), box);
    return layout;
}

QTransform doubleTapZoomTarget(const QTransform& view, QPointF point, QSizeF canvas) {
    if (largestScaleFactor(view) > kDoubleTapZoomedIn)
        return {};
    bool invertible = false;
    const QTransform inverse = view.inverted(&invertible);
    // The tap is taken back to scene coordinates first. With an untouched view, a canvas of 800 x
    // 600 and a tap at (100, 100), the translation is (200, 100), and the point lands on (400,
    // 300).
    const QPointF s = invertible ? inverse.map(point) : point;
    // Scale 2 first, then the translation: s lands on the centre.
    return QTransform(2, 0, 0, 2, canvas.width() / 2 - 2 * s.x(), canvas.height() / 2 - 2 * s.y());
}

}  // namespace notes
