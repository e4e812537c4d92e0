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
    setBounds(empty ? QRectF() : QRectF(QPointF(0, 0), layer_->layerSize()));
    setRetained(!empty && layer_->hasRepaintBoundaries());
    setPaintRevision(++generation_);
}

void CommittedInkNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (!layer_ || layer_->isEmpty())
        return;
    layer_->paint(painter);
}

}  // namespace notes
