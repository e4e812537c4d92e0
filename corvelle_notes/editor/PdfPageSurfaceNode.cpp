/*
 * Draws one PDF page, stretched to a box, inside the canvas. The model holds the image and the
 * inputs; this node passes changes on to it and asks for a repaint, and paint then lets the model
 * build before drawing.
 */
#include "editor/PdfPageSurfaceNode.h"

#include "shell/NotesAppearance.h"

#include <QPainter>

namespace notes {

PdfPageSurfaceNode::PdfPageSurfaceNode(PdfPageSurfaceInputs inputs, PdfPageSurfaceServices services)
    : model_(std::make_unique<PdfPageSurfaceModel>(std::move(inputs), std::move(services))) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    // A new image, or a zoom step to ask for: the next frame builds and draws.
    QObject::connect(model_.get(), &PdfPageSurfaceModel::rebuildNeeded, [this] { markNeedsPaint(); });
    // The PDF quality may have changed.
    preferences_ =
        QObject::connect(&NotesAppearance::instance(), &NotesAppearance::changed, [this] { markNeedsPaint(); });
}

PdfPageSurfaceNode::~PdfPageSurfaceNode() {
    // The appearance object is a shared instance that can outlive this node, and its connection
    // captures this, so it has to be cut by hand.
    QObject::disconnect(preferences_);
    model_->dispose();
}

void PdfPageSurfaceNode::setBox(QSizeF box) {
    if (box == box_)
        return;
    box_ = box;
    setBounds(QRectF(QPointF(0, 0), box));
    markNeedsPaint();
}

void PdfPageSurfaceNode::setInputs(PdfPageSurfaceInputs inputs) {
    const PdfPageSurfaceInputs& now = model_->inputs();
    // Equal inputs return early, so passing the same values again causes neither a model update
    // nor a repaint.
    if (now.document == inputs.document && now.pageNumber == inputs.pageNumber && now.zoom == inputs.zoom &&
        now.dpi == inputs.dpi && now.scale == inputs.scale)
        return;
    model_->update(std::move(inputs));
    markNeedsPaint();
}

void PdfPageSurfaceNode::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    model_->build(box_, context.devicePixelRatio, NotesAppearance::instance().pdfDpi);
    const ImageHandle& image = model_->image();
    if (!image.isNull() && !box_.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), box_), image.image());
        painter.restore();
    }
    // Reported after every paint, also when there was no image to draw yet.
    model_->frameDrawn();
}

}  // namespace notes
