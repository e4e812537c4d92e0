/*
 * Draws a neighbouring page on the canvas, as a rendered picture or, until there is one, as live
 * paper with a fallback layer above. setInputs() passes the page and size on to the requests, and
 * takePicture() decodes what comes back, both there and on each changed signal. image_ and the
 * fallback's visibility go together: the layer is hidden once a picture is decoded and shown again
 * when the picture is dropped.
 */
#include "design/PagePreview.h"

#include "ink/PaperPattern.h"
#include "model/NotePage.h"

#include <QPainter>

namespace notes {

PagePreview::PagePreview(ThumbnailServices services)
    : requests_(std::make_unique<PagePreviewRequests>(std::move(services))) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    auto fallback = std::make_unique<series::CanvasNode>();
    fallback->setPointerPolicy(series::PointerPolicy::Ignore);
    fallback_ = addChild(std::move(fallback));
    // This callback and the one below capture the node; that holds because the node owns
    // requests_.
    requests_->setShown([this] { return isVisible(); });
    QObject::connect(requests_.get(), &PagePreviewRequests::changed, requests_.get(), [this] {
        takePicture();
        markNeedsPaint();
    });
}

PagePreview::~PagePreview() = default;

void PagePreview::setInputs(PagePreviewRequests::Inputs inputs, QSizeF box, double pixelRatio, bool flat) {
    // Compared before the inputs are replaced below. Pages are matched by id, so a new object for
    // the same page keeps the picture; a missing page on either side counts as another page.
    const bool otherPage = !requests_->inputs().page || !inputs.page || requests_->inputs().page->id != inputs.page->id;
    const bool otherDocument = requests_->inputs().document != inputs.document;
    requests_->setInputs(std::move(inputs));
    if (otherPage || otherDocument) {
        shownBytes_.clear();
        image_ = {};
        fallback_->setVisible(true);
    }
    box_ = box;
    flat_ = flat;
    setBounds(QRectF(QPointF(), box));
    fallback_->setBounds(QRectF(QPointF(), box));
    // The size asked for is the longer side: a 300 x 400 box passes 400.
    requests_->layout(std::max(box.width(), box.height()), pixelRatio);
    takePicture();
    markNeedsPaint();
}

void PagePreview::takePicture() {
    const std::optional<QByteArray> bytes = requests_->picture();
    // Having no bytes keeps the current picture; only setInputs() drops it, for another page or
    // document.
    if (!bytes || *bytes == shownBytes_)
        return;
    QImage decoded;
    if (decoded.loadFromData(*bytes, "PNG")) {
        shownBytes_ = *bytes;
        image_ = std::move(decoded);
        // The picture has the whole page: the fallback's photo and PDF page step aside.
        fallback_->setVisible(false);
    }
}

void PagePreview::paint(QPainter& painter, const series::CanvasPaintContext&) {
    const QRectF box(QPointF(), box_);
    if (box.isEmpty())
        return;
    const NotePagePtr& page = requests_->inputs().page;
    if (!flat_ && page && !page->whiteboard) {
        // A soft paper shadow under the page.
        for (int i = 1; i <= 4; ++i)
            painter.fillRect(box.translated(0, i * 0.75).adjusted(-i * 0.5, 0, i * 0.5, 0), QColor(0, 0, 0, 8));
    }
    painter.fillRect(box, Qt::white);
    if (!image_.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, image_);
        painter.restore();
        return;
    }
    // The live fallback: the page's paper at the box's scale.
    if (page && page->width > 0 && page->height > 0) {
        painter.save();
        // Set before the scaling, as the box is in the node's own units.
        painter.setClipRect(box);
        // From here on the paper is drawn in page units: a page 600 wide in a box 300 wide is
        // scaled by 0.5. The check above keeps a zero size out of the division.
        painter.scale(box.width() / page->width, box.height() / page->height);
        paintNotePaper(painter, *page);
        painter.restore();
    }
}

}  // namespace notes
