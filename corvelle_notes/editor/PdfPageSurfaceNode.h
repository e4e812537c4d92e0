#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "documents/PdfPageSurfaceModel.h"

#include <QMetaObject>
#include <QSizeF>

#include <memory>

namespace notes {

// A PDF page under the ink of a note page: the page surface's model asks for a render
// sized for the node's box, the zoom source's zoom, the screen density and the dpi (the
// PDF quality preference when none is given), and the node draws whatever image the model
// holds stretched over its box. It takes no pointers. After each frame it tells the model,
// which then lets go of the images replaced before it.
class PdfPageSurfaceNode : public series::CanvasNode {
public:
    PdfPageSurfaceNode(PdfPageSurfaceInputs inputs, PdfPageSurfaceServices services = {});
    ~PdfPageSurfaceNode() override;

    // The box in the node's coordinates (logical pixels at zoom 1).
    void setBox(QSizeF box);
    // Another page, document or zoom source: the model follows.
    void setInputs(PdfPageSurfaceInputs inputs);

    const PdfPageSurfaceModel& model() const { return *model_; }
    PdfPageSurfaceModel& model() { return *model_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    std::unique_ptr<PdfPageSurfaceModel> model_;
    QSizeF box_;
    QMetaObject::Connection preferences_;
};

}  // namespace notes
