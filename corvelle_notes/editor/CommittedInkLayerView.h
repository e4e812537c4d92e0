#pragma once

#include "ink/CommittedInkLayer.h"

#include <QWidget>
#include <memory>

namespace notes {

// Shows one committed ink layer on the page canvas: sized to the page at the layer's
// scale, transparent to pointers, painting only the tiles of the visible region. The
// layer's tiles keep their own rasters, so an unchanged layer repaints by drawing them.
class CommittedInkLayerView : public QWidget {
public:
    explicit CommittedInkLayerView(std::shared_ptr<CommittedInkLayer> layer, QWidget* parent = nullptr);

    const std::shared_ptr<CommittedInkLayer>& layer() const { return layer_; }
    // Shows another layer (the retainer's answer for this batch); repaints only when it
    // is not the same layer.
    void setLayer(std::shared_ptr<CommittedInkLayer> layer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<CommittedInkLayer> layer_;
};

}  // namespace notes
