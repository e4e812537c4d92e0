/*
 * Adapts an InkPainter to a canvas node. setPainter fixes content and bounds together, and paint
 * then draws at that size. Repaints come from a raised revision or a connected counter.
 */
#include "editor/InkPainterNode.h"

#include "editor/EditorObservables.h"

#include <QPainter>

namespace notes {

InkPainterNode::InkPainterNode(std::shared_ptr<const NotePage> page, InkPainterOptions options, RepaintCounter* repaint) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setPainter(std::move(page), std::move(options));
    setRepaint(repaint);
}

InkPainterNode::~InkPainterNode() { QObject::disconnect(connection_); }

void InkPainterNode::setPainter(std::shared_ptr<const NotePage> page, InkPainterOptions options, bool repaint) {
    // The size is read before the move on the next line, which leaves page null.
    size_ = QSizeF(page->width, page->height);
    painter_ = std::make_unique<InkPainter>(std::move(page), std::move(options));
    setBounds(QRectF(QPointF(0, 0), size_));
    if (repaint)
        setPaintRevision(++generation_);
}

void InkPainterNode::setRepaint(RepaintCounter* repaint) {
    // Dropping the old connection first keeps the node on one counter at most; null leaves it on
    // none.
    QObject::disconnect(connection_);
    connection_ = {};
    if (repaint)
        connection_ = QObject::connect(repaint, &RepaintCounter::changed, [this] { markNeedsPaint(); });
}

void InkPainterNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (sheet_)
        painter.fillRect(bounds(), Qt::white);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter_->paint(painter, size_);
    painter.restore();
}

}  // namespace notes
