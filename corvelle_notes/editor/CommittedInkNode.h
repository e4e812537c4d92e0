#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/CommittedInkLayer.h"

#include <memory>

namespace notes {

// One committed ink layer on the page canvas, in the layer's own coordinates (page units
// times the layer's scale), transparent to pointers. Its bounds are the union of its
// strokes' render bounds, so only repaints that touch them reach it. The layer draws
// only the tiles of the visible region, each from its raster. The node is a repaint
// boundary of its own unless its strokes blend with the paper: those are multiplied onto
// what lies beneath, so they must be painted onto the page itself.
class CommittedInkNode : public series::CanvasNode {
public:
    explicit CommittedInkNode(std::shared_ptr<CommittedInkLayer> layer);

    const std::shared_ptr<CommittedInkLayer>& layer() const { return layer_; }
    // Shows another layer (the retainer's answer for this batch); repaints only when it
    // is not the same layer, or, for the same layer that took strokes since (append), only
    // where they were painted (all of it when its bounds grew).
    void setLayer(std::shared_ptr<CommittedInkLayer> layer);

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void followBounds();

    std::shared_ptr<CommittedInkLayer> layer_;
    quint64 generation_ = 0;
    // The layer's paint revision this node last showed.
    quint64 shownRevision_ = 0;
};

}  // namespace notes
