/*
 * Shows a committed ink layer as a widget that takes its size from the layer and leaves the
 * drawing to it. An absent or empty layer shrinks the widget to nothing.
 */
#include "editor/CommittedInkLayerView.h"

#include <QPainter>
#include <cmath>

namespace notes {

CommittedInkLayerView::CommittedInkLayerView(std::shared_ptr<CommittedInkLayer> layer, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setLayer(std::move(layer));
}

void CommittedInkLayerView::setLayer(std::shared_ptr<CommittedInkLayer> layer) {
    if (layer == layer_)
        return;
    layer_ = std::move(layer);
    const QSizeF size = layer_ && !layer_->isEmpty() ? layer_->layerSize() : QSizeF(0, 0);
    // Rounded up so that a fractional edge is not cut off: 100.2 becomes 101.
    resize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    update();
}

void CommittedInkLayerView::paintEvent(QPaintEvent*) {
    if (!layer_ || layer_->isEmpty())
        return;
    QPainter painter(this);
    layer_->paint(painter);
}

}  // namespace notes
