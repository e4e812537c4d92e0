#include "editor/DraftingAidNodes.h"

#include <QPainter>

namespace notes {

DraftingAidNode::DraftingAidNode(const WritingAidPainter& painter) : painter_(painter) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setRetained(true);
    place();
}

void DraftingAidNode::place() {
    setTransform(QTransform::fromTranslate(painter_.origin.x() * painter_.scale, painter_.origin.y() * painter_.scale));
    setBounds(QRectF(QPointF(), painter_.canvasSize()));
}

void DraftingAidNode::setPainter(const WritingAidPainter& painter) {
    if (!needsRepaint(painter_, painter))
        return;
    painter_ = painter;
    place();
    setPaintRevision(paintRevision() + 1);
    markNeedsPaint();
}

void DraftingAidNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.paint(painter);
    painter.restore();
}

DraftingAidLayer::DraftingAidLayer() { setPointerPolicy(series::PointerPolicy::Ignore); }

void DraftingAidLayer::setAids(const QList<DraftingAid>& stack, QSizeF pageSize, double scale, const QColor& color) {
    while (int(children().size()) > stack.size())
        takeChild(children().back().get());
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const WritingAidPainter painter(stack[i], pageSize, scale, color);
        if (i < qsizetype(children().size()))
            static_cast<DraftingAidNode*>(children()[size_t(i)].get())->setPainter(painter);
        else
            addChild(std::make_unique<DraftingAidNode>(painter));
    }
}

QList<DraftingAidNode*> DraftingAidLayer::aidNodes() const {
    QList<DraftingAidNode*> nodes;
    for (const auto& child : children())
        nodes << static_cast<DraftingAidNode*>(child.get());
    return nodes;
}

}  // namespace notes
