#include "editor/CommittedInkNode.h"

#include <QPainter>

namespace notes {

CommittedInkNode::CommittedInkNode(std::shared_ptr<CommittedInkLayer> layer) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setLayer(std::move(layer));
}

void CommittedInkNode::setLayer(std::shared_ptr<CommittedInkLayer> layer) {
    if (layer == layer_ && generation_ != 0) {
        if (!layer_ || layer_->revision() == shownRevision_)
            return;
        // The layer took strokes: where they were painted, or everything when the bounds
        // grew (setBounds repaints the old and the new extent).
        shownRevision_ = layer_->revision();
        const QRectF before = bounds();
        followBounds();
        const QRectF& area = layer_->appendedBounds();
        const double scale = layer_->scale();
        if (bounds() == before && !area.isEmpty())
            markNeedsPaint(QRectF(area.left() * scale, area.top() * scale, area.width() * scale,
                                  area.height() * scale));
        return;
    }
    layer_ = std::move(layer);
    shownRevision_ = layer_ ? layer_->revision() : 0;
    followBounds();
    setRetained(!(!layer_ || layer_->isEmpty()) && layer_->hasRepaintBoundaries());
    setPaintRevision(++generation_);
}

void CommittedInkNode::followBounds() {
    const bool empty = !layer_ || layer_->isEmpty();
    // Only where the batch's strokes are: a repaint elsewhere on the page passes the node
    // by, and its raster holds no more than their extent.
    const double scale = empty ? 0 : layer_->scale();
    const QRectF& bounds = empty ? QRectF() : layer_->bounds();
    setBounds(empty ? QRectF()
                    : QRectF(bounds.left() * scale, bounds.top() * scale, bounds.width() * scale,
                             bounds.height() * scale));
}

void CommittedInkNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (!layer_ || layer_->isEmpty())
        return;
    layer_->paint(painter);
}

}  // namespace notes
