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

std::shared_ptr<NotePage> NoteObjectNode::pageOf(const NotePage& page, const NoteTextPtr& object) {
    std::shared_ptr<NotePage> only = page.copyWithoutInk();
    only->texts = {object};
    only->comments.clear();
    return only;
}

NoteObjectNode::NoteObjectNode(const NotePage& page, NoteTextPtr object)
    : InkPainterNode(pageOf(page, object), objectOptions()), object_(std::move(object)) {
    setBounds(turnedBox(*object_) & QRectF(-kLookMargin, -kLookMargin, page.width + 2 * kLookMargin,
                                            page.height + 2 * kLookMargin));
    setRetained(true);
}

}  // namespace notes
