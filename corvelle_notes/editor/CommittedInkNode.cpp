#include "editor/CommittedInkNode.h"

#include <QPainter>

namespace notes {

CommittedInkNode::CommittedInkNode(std::shared_ptr<CommittedInkLayer> layer) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setLayer(std::move(layer));
}

void CommittedInkNode::setLayer(std::shared_ptr<CommittedInkLayer> layer) {
    if (layer == layer_ && generation_ != 0)
        return;
    layer_ = std::move(layer);
    const bool empty = !layer_ || layer_->isEmpty();
    // Only where the batch's strokes are: a repaint elsewhere on the page passes the node
    // by, and its raster holds no more than their extent.
    const double scale = empty ? 0 : layer_->scale();
    const QRectF& bounds = empty ? QRectF() : layer_->bounds();
    setBounds(empty ? QRectF()
                    : QRectF(bounds.left() * scale, bounds.top() * scale, bounds.width() * scale,
                             bounds.height() * scale));
    setRetained(!empty && layer_->hasRepaintBoundaries());
    setPaintRevision(++generation_);
}

void CommittedInkNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (!layer_ || layer_->isEmpty())
        return;
    layer_->paint(painter);
}

}  // namespace notes
