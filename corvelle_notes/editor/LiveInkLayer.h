#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/LiveInkCache.h"
#include "model/Ink.h"

#include <QImage>
#include <QMetaObject>
#include <QSizeF>

namespace notes {

class RepaintCounter;

// Paints the stroke being written above the page through a LiveInkCache, as a node of
// the page canvas in page units (its parent scales it to the laid-out page). The finished
// prefix is kept as a raster that is drawn again only when the cache recorded a new
// picture, and then only the new pictures; the tail is drawn on every paint. A
// translucent stroke is drawn opaque into one group clipped to the stroke's bounds and
// the group laid down at the stroke's opacity, so its overlapping pieces do not darken;
// a stroke that blends with the paper (marker, translucent permanent pen) is painted
// whole, multiplied onto the page beneath.
//
// The node is for one stroke: the owner makes a new one when the live stroke changes
// identity. Every tick of the repaint observable (and every call of schedule) brings the
// cache up to date and repaints the node alone; it ignores pointers.
class LiveInkLayer : public series::CanvasNode {
public:
    LiveInkLayer(InkPtr ink, QSizeF pageSize, RepaintCounter* repaint = nullptr);
    ~LiveInkLayer() override;

    // A new configuration of the layer: another page size.
    void setPageSize(QSizeF pageSize);
    const InkPtr& ink() const { return ink_; }
    QSizeF pageSize() const { return pageSize_; }

    const LiveInkCache& cache() const { return cache_; }
    // Raised when the cache recorded new pictures or restarted, and on every change.
    qint64 prefixTick() const { return prefixTick_; }
    qint64 tailTick() const { return tailTick_; }
    // How often the prefix was rasterised (whole or new pictures only).
    qint64 prefixRasterisations() const { return rasterisations_; }

    // The stroke's points changed: brings the cache up to date and repaints the part of
    // the page it covers (and covered); when points were only appended, just the tail as
    // it is and as it was.
    void schedule();

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void ensurePrefix(double rasterScale);
    void paintContent(QPainter& painter, double rasterScale);
    QRectF strokeArea() const;
    // Where the part of the stroke that is drawn again on every paint may lie; empty when
    // every paint draws the whole stroke anew.
    QRectF tailArea() const;
    // The bounds of the smoothed points from this index to the end, inflated by how far
    // a local tail's paint reaches; empty when there is no such point.
    QRectF pointsArea(qsizetype from) const;
    // The bounds of the smoothed points from this index (in range) to the end, inflated by
    // the margin and kept inside the page.
    QRectF boundsFrom(qsizetype from, double margin) const;
    // The smoothed points an append may change the drawing around: the one taken back,
    // and the two before it whose joins look at it.
    static constexpr qsizetype kEndPoints = 3;

    InkPtr ink_;
    QSizeF pageSize_;
    LiveInkCache cache_;
    QMetaObject::Connection connection_;
    qint64 prefixTick_ = 0;
    qint64 tailTick_ = 0;
    QRectF shownArea_;
    QRectF shownTail_;
    // The rasterised prefix: the page at rasterScale_ pixels per unit.
    QImage prefix_;
    // The image a translucent stroke is grouped in before it is laid down at its opacity.
    QImage group_;
    double rasterScale_ = 0;
    qint64 generation_ = -1;
    qsizetype drawn_ = 0;
    qint64 rasterisations_ = 0;
};

}  // namespace notes
