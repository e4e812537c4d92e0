#pragma once

// The picture of a neighbouring page on the editor's canvas: a node placed in the page's
// rectangle that shows the scheduler's render of the page at a size following the zoom,
// and paints the page's paper live until a picture exists, so the page never disappears.
// It takes no pointers: touches pass through to the canvas.

#include "documents/PageThumbnailRequests.h"

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QImage>

#include <memory>

namespace notes {

class PagePreview : public series::CanvasNode {
public:
    explicit PagePreview(ThumbnailServices services = ThumbnailServices::standard());
    ~PagePreview() override;

    // The inputs of one build and the box (logical pixels) the preview is laid out in.
    void setInputs(PagePreviewRequests::Inputs inputs, QSizeF box, double pixelRatio, bool flat);
    PagePreviewRequests& requests() { return *requests_; }
    // Whether the live fallback is painted now (no picture decoded yet).
    bool showsFallback() const { return image_.isNull(); }
    // What the live fallback shows above the paper (the page's background photo and PDF
    // page, placed by the canvas): shown only while no picture is there.
    series::CanvasNode* fallbackLayer() const { return fallback_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void takePicture();

    std::unique_ptr<PagePreviewRequests> requests_;
    QSizeF box_;
    bool flat_ = false;
    QByteArray shownBytes_;
    QImage image_;
    series::CanvasNode* fallback_ = nullptr;
};

}  // namespace notes
