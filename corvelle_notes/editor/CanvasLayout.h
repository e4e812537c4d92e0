#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace notes {

// The layout of one build of the page canvas: the scale at which every page of the
// notebook is shown at zoom 1 and where the current page's box lies in the canvas.

// The greatest width and height over the given page sizes.
QSizeF largestPageSize(const QList<QSizeF>& pages);

// Logical pixels per page unit at zoom 1: the largest page (plus the comment overhang on
// its left and right) fits into the canvas less 4 pixels on each side, in one or two
// columns; never below 0.01 nor above 10.
double fitScale(QSizeF canvas, QSizeF largestPage, bool twoColumns, double overhangLeft = 0, double overhangRight = 0);

// The horizontal alignment of the page box in the canvas, from -1 (left edge on the
// canvas's left edge) over 0 (centred) to 1 (right edge on the canvas's right edge). In
// two columns a page of even index ends at the canvas's centre line and one of odd index
// starts there; in one column the comment overhang moves the page away from its side.
double pageBoxAlignment(double canvasWidth, double laidOutWidth, bool twoColumns, int index, double overhangLeft,
                        double overhangRight, double pageScale);

// The top-left corner of a box aligned in the canvas: horizontally by the alignment,
// vertically centred.
QPointF alignedOrigin(QSizeF canvas, QSizeF box, double alignment);

struct CanvasLayout {
    double maxPageWidth = 0;
    double maxPageHeight = 0;
    double fitScale = 1;
    QSizeF canvasSize;
    // The current page at zoom 1, in canvas pixels.
    double laidOutWidth = 0;
    double laidOutHeight = 0;
    double pageScale = 1;
    int index = 0;
    double alignment = 0;
    // The page box in canvas coordinates before the view transform.
    QRectF pageBox;
};

// The layout pass over every page's size, for the page at `index` (which must be one of
// them).
CanvasLayout layoutCanvas(QSizeF canvas, const QList<QSizeF>& pages, int index, bool twoColumns,
                          double overhangLeft = 0, double overhangRight = 0);

// Zooms of a double tap above this return to the fitted view.
constexpr double kDoubleTapZoomedIn = 1.01;

// The view transform a double tap at `point` (canvas coordinates) asks for: back to the
// identity when the view is zoomed in beyond 1.01; otherwise zoom 2 with the tapped
// point of the scene moved to the canvas's centre.
QTransform doubleTapZoomTarget(const QTransform& view, QPointF point, QSizeF canvas);

}  // namespace notes
