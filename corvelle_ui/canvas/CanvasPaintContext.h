#pragma once

#include <QRectF>
#include <QTransform>

namespace series {

class CanvasHost;

// What a node needs to know while it paints. The painter already carries the node's
// transform; `deviceTransform` is the same mapping kept for nodes that size strokes or
// text to the screen (a hairline of one screen pixel is 1 / deviceScale local units).
struct CanvasPaintContext {
    CanvasHost* host = nullptr;
    // Node-local coordinates to the host widget's logical pixels.
    QTransform deviceTransform;
    // The largest scale factor of deviceTransform.
    qreal deviceScale = 1;
    qreal devicePixelRatio = 1;
    // The part of the node that must be painted, in node-local coordinates (bounding
    // rectangle of the dirty region). Painting outside it is clipped away.
    QRectF localClip;
    // Set while the node is painted into a retained raster rather than onto the screen.
    bool rasterizing = false;
    // Set while the host paints a backdrop for glass above it: live content is left out.
    bool backdrop = false;
};

// The largest factor by which a transform scales lengths.
qreal transformScale(const QTransform& transform);

}  // namespace series
