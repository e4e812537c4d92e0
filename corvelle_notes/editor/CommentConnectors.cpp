/*
 * Draws the lines that join comment cards in the margin to the things on the page they comment on.
 * Placed comments come in through setComments, which compares them with the last set, stores them
 * and sizes the node so that bends and dots fit inside it. Painting then rebuilds each line from
 * the stored rectangles and skips those outside the clip. The path and colour helpers keep no
 * state, and the comments are held by pointer without ownership, so they have to outlive their
 * stay in the node.
 */
#include "editor/CommentConnectors.h"

#include "corvelle_ui/canvas/CanvasPaintContext.h"

#include <QPainter>
#include <QPen>

namespace notes {

CommentConnectors::CommentConnectors() {
    setPointerPolicy(series::PointerPolicy::Ignore);
}

void CommentConnectors::setComments(QList<PlacedComment> comments, QSizeF pageSize) {
    // A build that places every comment where it was, in its colour, repaints nothing.
    QList<quint32> colors;
    // The colours are kept apart from the pointers because a comment can change its colour in
    // place, and comparing pointers alone would miss that.
    colors.reserve(comments.size());
    for (const PlacedComment& placed : comments)
        colors << (placed.comment ? placed.comment->color : 0u);
    // The sizes are compared before the loop runs, so indexing the old list with the new list's
    // positions stays in range.
    bool same = pageSize == pageSize_ && colors == colors_ && comments.size() == comments_.size();
    for (qsizetype i = 0; same && i < comments.size(); ++i) {
        const PlacedComment& a = comments[i];
        const PlacedComment& b = comments_[i];
        same = a.comment == b.comment && a.side == b.side && a.target == b.target && a.card == b.card;
    }
    if (same)
        return;
    colors_ = std::move(colors);
    comments_ = std::move(comments);
    pageSize_ = pageSize;
    QRectF reach(QPointF(0, 0), pageSize);
    for (const PlacedComment& placed : comments_)
        reach = reach.united(placed.card).united(placed.target);
    // Bends, dots and pen width reach beyond the rectangles, so the bounds grow by 8 + 3 + 1.2 =
    // 12.2 on every side.
    const double grow = kBend + kDotRadius + kLineWidth;
    setBounds(comments_.isEmpty() ? QRectF() : reach.adjusted(-grow, -grow, grow, grow));
    markNeedsPaint();
}

QPointF CommentConnectors::connectorStart(const PlacedComment& placed) {
    const double y = placed.target.center().y();
    return {placed.side == CommentSide::left ? placed.target.left() : placed.target.right(), y};
}

QPainterPath CommentConnectors::connectorPath(const PlacedComment& placed, double pageWidth) {
    const bool left = placed.side == CommentSide::left;
    const QPointF start = connectorStart(placed);
    const QPointF end(left ? placed.card.right() : placed.card.left(), placed.card.center().y());
    // On a page 800 wide, a right-hand line runs from the target's right edge to x = 808, turns
    // there to the card's middle height, and goes on to the card's left edge. A left-hand line
    // turns at x = -8.
    const double bend = left ? -kBend : pageWidth + kBend;
    QPainterPath path(start);
    path.lineTo(bend, start.y());
    path.lineTo(bend, end.y());
    path.lineTo(end);
    return path;
}

QColor CommentConnectors::lineColor(quint32 argb) {
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(float(kLineOpacity));
    return color;
}

QColor CommentConnectors::dotColor(quint32 argb) {
    return QColor::fromRgba(argb);
}

void CommentConnectors::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double reach = kDotRadius + kLineWidth;
    for (const PlacedComment& placed : comments_) {
        // Only the lines that reach into the part being painted (a pen sample repaints a
        // small part of the page).
        const QPainterPath path = connectorPath(placed, pageSize_.width());
        // An empty clip means no culling. The padding of 4.2 covers the dot and the pen width, and
        // also gives height to a perfectly flat line, which QRectF::intersects would otherwise
        // report as touching nothing.
        if (!context.localClip.isEmpty() &&
            !path.boundingRect().adjusted(-reach, -reach, reach, reach).intersects(context.localClip))
            continue;
        QPen pen(lineColor(placed.comment->color), kLineWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // The dot is drawn after the line and without an outline, so it covers the line's
        // translucent page end.
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColor(placed.comment->color));
        painter.drawEllipse(connectorStart(placed), kDotRadius, kDotRadius);
    }
    painter.restore();
}

}  // namespace notes
