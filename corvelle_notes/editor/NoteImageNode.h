#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "documents/NoteImageModel.h"

#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

namespace notes {

class PageZoomSource;

// A photo on a page, decoded through the photo decode queue at a size that follows the
// zoom source in 256-pixel steps (the box in logical pixels at zoom 1, the zoom as the
// scale). The page background is drawn contained in the node's box; a photo object hands
// its picture to the object's painter instead (picture()). It takes no pointers. While a
// visible rectangle is set, a photo whose rectangle does not overlap it keeps no decode.
class NoteImageNode : public series::CanvasNode {
public:
    NoteImageNode(NoteImageInputs inputs, PageZoomSource* zoom, NoteImageServices services = {});
    ~NoteImageNode() override;

    // The photo, its box and how it fills the box; the zoom source's zoom is the scale.
    void setInputs(NoteImageInputs inputs);
    // The photo's rectangle and the visible rectangle, in the same coordinates (none: the
    // whole page counts as visible). Outside, the decode is given up; back inside, the
    // last decoded picture of the photo shows at once.
    void setVisibility(const QRectF& object, const std::optional<QRectF>& visible);
    // Whether the photo is kept on screen now.
    bool kept() const { return model_ != nullptr; }
    // Drawn by the node itself (the page background) or only held for another painter.
    void setDrawsPicture(bool draws) { draws_ = draws; }

    // The picture decoded now (null: none yet, or not kept).
    QImage picture() const;
    const NoteImageModel* model() const { return model_.get(); }
    // Called when a new picture is there (after the model asked for a rebuild).
    void setPictureChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Builds the model at the screen's pixel ratio (the painter's, or the host's).
    void build(qreal devicePixelRatio);
    // A frame with the picture was drawn.
    void frameDrawn();

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void makeModel();
    NoteImageInputs withZoom(NoteImageInputs inputs) const;

    NoteImageInputs inputs_;
    NoteImageServices services_;
    QPointer<PageZoomSource> zoom_;
    std::unique_ptr<NoteImageModel> model_;
    QMetaObject::Connection zoomConnection_;
    std::function<void()> changed_;
    bool draws_ = true;
    qreal ratio_ = 1;
};

}  // namespace notes
