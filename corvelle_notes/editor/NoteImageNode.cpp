/*
 * Keeps a decoding model for one photo while it is visible, and paints or hands out the model's
 * picture. Inputs and zoom changes go into the model, which signals when it wants building again;
 * the node then builds it, repaints and tells its owner. Without a model the inputs are still
 * stored, so a later one starts from the latest.
 */
#include "editor/NoteImageNode.h"

#include "documents/PageZoomSource.h"

#include <QPainter>

namespace notes {

NoteImageNode::NoteImageNode(NoteImageInputs inputs, PageZoomSource* zoom, NoteImageServices services)
    : inputs_(std::move(inputs)), services_(std::move(services)), zoom_(zoom) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    if (zoom_)
        zoomConnection_ = QObject::connect(zoom_, &PageZoomSource::changed, [this] {
            if (model_) {
                model_->update(withZoom(inputs_));
                build(ratio_);
            }
        });
    makeModel();
}

NoteImageNode::~NoteImageNode() {
    // The zoom connection has no context object that would end it with this node, and its lambda
    // holds this, so it is cut by hand.
    QObject::disconnect(zoomConnection_);
    if (model_)
        model_->dispose();
}

NoteImageInputs NoteImageNode::withZoom(NoteImageInputs inputs) const {
    inputs.scale = zoom_ ? zoom_->zoom() : 1.0;
    return inputs;
}

void NoteImageNode::makeModel() {
    model_ = std::make_unique<NoteImageModel>(withZoom(inputs_), services_);
    QObject::connect(model_.get(), &NoteImageModel::rebuildNeeded, [this] {
        if (!model_)
            return;
        build(ratio_);
        markNeedsPaint();
        if (changed_)
            changed_();
    });
}

void NoteImageNode::setInputs(NoteImageInputs inputs) {
    inputs_ = std::move(inputs);
    if (model_)
        model_->update(withZoom(inputs_));
    markNeedsPaint();
}

void NoteImageNode::setVisibility(const QRectF& object, const std::optional<QRectF>& visible) {
    const bool show = noteImageVisible(object, visible);
    if (show == kept())
        return;
    if (show) {
        // Built at the last known pixel ratio, so the new model need not wait for the next paint.
        makeModel();
        build(ratio_);
    } else {
        model_->dispose();
        model_.reset();
    }
    markNeedsPaint();
    if (changed_)
        changed_();
}

QImage NoteImageNode::picture() const {
    if (!model_ || model_->picture().isNull())
        return QImage();
    return model_->picture().image();
}

void NoteImageNode::build(qreal devicePixelRatio) {
    ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    if (model_)
        model_->build(ratio_);
}

void NoteImageNode::frameDrawn() {
    if (model_)
        model_->frameDrawn();
}

void NoteImageNode::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    build(context.devicePixelRatio);
    if (draws_) {
        const QImage image = picture();
        const QRectF box = bounds();
        if (!image.isNull() && !box.isEmpty()) {
            QRectF target = box;
            if (inputs_.fit == NoteImageFit::Contain) {
                // A 400 x 200 picture in a 100 x 100 box becomes 100 x 50, centred with 25 free
                // above and below.
                const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
            }
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(target, image);
            painter.restore();
        }
    }
    frameDrawn();
}

}  // namespace notes
