#include "editor/NoteObjectNode.h"

#include <QTransform>

namespace notes {

namespace {

// Room around the object's box for what its look draws outside it (sticky paper's
// shadow, thick outlines).
constexpr double kLookMargin = 24;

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
    return options;
}

}  // namespace

namespace {
std::array<double, 8> placement(const NoteText& object) {
    return {object.x,     object.y,        object.width,        object.height,
            object.angle, object.fontSize, double(object.color), object.strokeWidth};
}
}  // namespace

bool NoteObjectNode::stale() const { return placement(*object_) != placed_; }

std::shared_ptr<NotePage> NoteObjectNode::pageOf(const NotePage& page, const NoteTextPtr& object) {
    std::shared_ptr<NotePage> only = page.copyWithoutInk();
    only->texts = {object};
    only->comments.clear();
    return only;
}

NoteObjectNode::NoteObjectNode(const NotePage& page, NoteTextPtr object)
    : InkPainterNode(pageOf(page, object), objectOptions()), object_(std::move(object)), placed_(placement(*object_)) {
    const QRectF around(-kLookMargin, -kLookMargin, page.width + 2 * kLookMargin, page.height + 2 * kLookMargin);
    // Text that does not fit its box runs on below it (only sticky notes, shapes, photos
    // and charts keep inside their box), so a text box may paint anywhere on the page.
    const bool keepsInside = object_->sticky || object_->shape || object_->photo || object_->chart;
    setBounds(keepsInside ? turnedBox(*object_) & around : around);
    setRetained(true);
}

}  // namespace notes
