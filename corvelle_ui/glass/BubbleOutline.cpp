/*
 * Builds a speech-bubble path from a side, an anchor and a box size, and a number to cache it by.
 * path() and key() both go through clampedAnchor, so anchors that clamp to the same point share
 * outline and key.
 */
#include "corvelle_ui/glass/BubbleOutline.h"

#include <algorithm>
#include <cmath>

namespace series {

qreal guardedClamp(qreal v, qreal low, qreal high) {
    if (low > high)
        return (low + high) / 2;
    return std::min(std::max(v, low), high);
}

BubbleOutline::Side BubbleOutline::sideFrom(const QString& side) {
    if (side == QLatin1String("left"))
        return Side::Left;
    if (side == QLatin1String("right"))
        return Side::Right;
    if (side == QLatin1String("top"))
        return Side::Top;
    return Side::Bottom;
}

QPointF BubbleOutline::clampedAnchor(QPointF anchor, QSizeF box) {
    // In a box 80 px wide the bounds are 48 and 32, so x becomes their middle, 40.
    return {guardedClamp(anchor.x(), 48, box.width() - 48), guardedClamp(anchor.y(), 48, box.height() - 48)};
}

QPainterPath BubbleOutline::path(Side side, QPointF anchor, QSizeF box) {
    const qreal w = box.width();
    const qreal h = box.height();
    const QPointF a = clampedAnchor(anchor, box);
    QPainterPath body;
    body.addRoundedRect(QRectF(20, 20, std::max<qreal>(0, w - 40), std::max<qreal>(0, h - 40)), 16, 16);
    QPolygonF arrow;
    switch (side) {
    case Side::Left:
        // The base lies 1 px inside the body's edge at 20, so that united() merges both into one
        // outline; the tip stands 14 px out.
        arrow << QPointF(21, a.y() - 10) << QPointF(6, a.y()) << QPointF(21, a.y() + 10);
        break;
    case Side::Right:
        arrow << QPointF(w - 21, a.y() - 10) << QPointF(w - 6, a.y()) << QPointF(w - 21, a.y() + 10);
        break;
    case Side::Top:
        arrow << QPointF(a.x() - 10, 21) << QPointF(a.x(), 6) << QPointF(a.x() + 10, 21);
        break;
    case Side::Bottom:
        arrow << QPointF(a.x() - 10, h - 21) << QPointF(a.x(), h - 6) << QPointF(a.x() + 10, h - 21);
        break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    return body.united(tip);
}

quint64 BubbleOutline::key(Side side, QPointF anchor, QSizeF box) {
    const QPointF a = clampedAnchor(anchor, box);
    // Quarter-pixel steps: 10.0 and 10.1 both give 40. Each value has 16 bits, enough for lengths
    // below 16383 px.
    auto q = [](qreal v) { return quint64(std::llround(std::max<qreal>(0, v) * 4)) & 0xffff; };
    // Only the coordinate along the chosen side moves the arrow, so the other stays out of the
    // key.
    const qreal along = side == Side::Left || side == Side::Right ? a.y() : a.x();
    return quint64(side) << 48 | q(along) << 32 | q(box.width()) << 16 | q(box.height());
}

}  // namespace series
