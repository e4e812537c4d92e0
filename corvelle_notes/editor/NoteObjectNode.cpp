/*
 * Paints one page object by giving the page painter a page that holds nothing but that object. The
 * constructor copies the object's look, for stale to compare later, and works out the bounds that
 * the node keeps. For a photo it also owns an image node that decodes but does not draw: each new
 * picture comes back through takePicture, which sets the painter again with it. Visibility changes
 * reach that image node through followVisibleRegion.
 */
#include "editor/NoteObjectNode.h"

#include "editor/NoteImageNode.h"
#include "ink/CommittedInkLayer.h"
#include "ink/InkPainter.h"
#include "ink/TextMeasurer.h"

#include <QTextLayout>

#include <QTransform>

namespace notes {

namespace {

// Room around the object's box for what its look draws outside it (sticky paper's
// shadow, thick outlines).
constexpr double kLookMargin = 24;

// The box turned about its centre: the transform's last call acts on the points first. A 100 x 20
// box at the origin turned by 90 degrees spans 40 to 60 across and -40 to 60 down, then grows by
// the margin to 16 to 84 and -64 to 84.
QRectF turnedBox(const NoteText& object) {
    const QRectF box(object.x, object.y, object.width, object.height);
    QTransform turn;
    turn.translate(box.center().x(), box.center().y());
    turn.rotateRadians(object.angle);
    turn.translate(-box.center().x(), -box.center().y());
    return turn.mapRect(box).adjusted(-kLookMargin, -kLookMargin, kLookMargin, kLookMargin);
}

InkPainterOptions objectOptions() {
    InkPainterOptions options;
    options.drawPaper = false;
    options.drawInk = false;
    options.includeCovers = false;
    options.layered = false;
    // Whatever part of an object lies off the page is cut along the page's edge.
    options.clipToPage = true;
    return options;
}

}  // namespace

namespace {
std::array<double, 8> placement(const NoteText& object) {
    return {object.x,     object.y,        object.width,        object.height,
            object.angle, object.fontSize, double(object.color), object.strokeWidth};
}
}  // namespace

// The object is shared and may be changed in place, so it is compared with the values copied at
// construction; comparing the pointer would show no difference.
bool NoteObjectNode::stale() const {
    const NoteText& o = *object_;
    return placement(o) != placed_ || o.text != text_ || o.bold != bold_ || o.filled != filled_ ||
           o.paperColor != paperColor_ || o.textQuarterTurns != quarterTurns_ || !(o.styles == styles_) ||
           o.fontFamily != fontFamily_ || o.chart != chart_;
}

std::shared_ptr<NotePage> NoteObjectNode::pageOf(const NotePage& page, const NoteTextPtr& object) {
    // The page's settings around the one object: a copy of the whole page would cost as
    // much as the page holds for every object drawn again.
    return std::make_shared<NotePage>(NotePageOptions{.id = page.id,
                                                      .paper = page.paper,
                                                      .ruleSpacing = page.ruleSpacing,
                                                      .ruleWidth = page.ruleWidth,
                                                      .ruleColor = page.ruleColor,
                                                      .whiteboard = page.whiteboard,
                                                      .width = page.width,
                                                      .height = page.height,
                                                      .pdfPage = page.pdfPage,
                                                      .texts = {object},
                                                      .drawingLayers = page.drawingLayers,
                                                      .activeLayerId = page.activeLayerId});
}

// The base is initialised first, so pageOf still sees the parameter before it is moved; the copies
// after it read object_, which must therefore stay declared ahead of them in the class.
NoteObjectNode::NoteObjectNode(const NotePage& page, NoteTextPtr object, NoteObjectPhotos photos)
    : InkPainterNode(pageOf(page, object), objectOptions()),
      object_(std::move(object)),
      placed_(placement(*object_)),
      text_(object_->text),
      styles_(object_->styles),
      bold_(object_->bold),
      filled_(object_->filled),
      paperColor_(object_->paperColor),
      quarterTurns_(object_->textQuarterTurns),
      fontFamily_(object_->fontFamily),
      chart_(object_->chart) {
    const QRectF around(-kLookMargin, -kLookMargin, page.width + 2 * kLookMargin, page.height + 2 * kLookMargin);
    // Text that does not fit its box runs on below it (only sticky notes, shapes, photos
    // and charts keep inside their box): a text box covers what its text lays out.
    const bool keepsInside = object_->sticky || object_->shape || object_->photo || object_->chart;
    QRectF box = turnedBox(*object_);
    if (!keepsInside) {
        const StyledTextLayout laidOut = layOutNoteText(*object_);
        // The left transform acts first: the layout's rectangle goes to the object's own
        // coordinates, then to the page's. Uniting keeps the full box when the text is shorter
        // than it.
        if (laidOut.layout)
            box = box.united((noteTextLayoutTransform(*object_) * noteObjectLocalTransform(*object_))
                                 .mapRect(laidOut.layout->boundingRect())
                                 .adjusted(-kLookMargin, -kLookMargin, kLookMargin, kLookMargin));
    }
    // Parts further than the margin outside the page are cut from the bounds; a 600 x 800 page
    // leaves at most 648 x 848.
    box_ = box & around;
    setBounds(box_);
    setRetained(true);
    if (object_->photo && !object_->photo->isEmpty()) {
        // Kept for takePicture, which needs the page again long after the constructor's argument
        // may be gone. It and box_ must be set before followVisibleRegion, whose visibility change
        // can call takePicture at once.
        only_ = pageOf(page, object_);
        visible_ = std::move(photos.visible);
        NoteImageInputs inputs;
        inputs.bytes = *object_->photo;
        // The page scale turns page units into logical pixels: 200 units at a scale of 1.5 ask for
        // 300. The zoom is left out, since the image node adds it itself.
        inputs.box = QSizeF(object_->width, object_->height) * photos.pageScale;
        inputs.fit = NoteImageFit::Fill;
        inputs.maxDimension = 2048;
        photo_ = std::make_unique<NoteImageNode>(inputs, photos.zoom);
        photo_->setDrawsPicture(false);
        photo_->setPictureChanged([this] { takePicture(); });
        followVisibleRegion();
        takePicture();
    }
}

NoteObjectNode::~NoteObjectNode() = default;

void NoteObjectNode::followVisibleRegion() {
    if (!photo_)
        return;
    const QRectF rect(object_->x, object_->y, object_->width, object_->height);
    photo_->setVisibility(rect, visible_ ? visible_->rect : std::nullopt);
}

void NoteObjectNode::takePicture() {
    const QImage picture = photo_->picture();
    // 0 stands for no picture, which is also the starting value, so a photo not decoded yet leaves
    // the painter as it is. An unchanged key means the same image and saves a repaint.
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    if (key == pictureKey_)
        return;
    pictureKey_ = key;
    InkPainterOptions options = objectOptions();
    // Once the decode is given up the painter is set without a photo entry, so it no longer holds
    // the old image.
    if (!picture.isNull())
        options.photos = {{object_, picture}};
    setPainter(only_, options);
    setBounds(box_);
}

void NoteObjectNode::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    // The image node does not paint here, so the two calls its own paint would make are made
    // around the object's: the build at the screen's ratio before, the notice of a drawn frame
    // after.
    if (photo_)
        photo_->build(context.devicePixelRatio);
    InkPainterNode::paint(painter, context);
    if (photo_)
        photo_->frameDrawn();
}

}  // namespace notes
