#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace series {

// Clamps v into [low, high]; when the range is empty (low > high) it gives the middle of
// the two bounds instead of an undefined result.
qreal guardedClamp(qreal v, qreal low, qreal high);

// The speech-bubble outline shared by the bubble's shadow painter and its clip: a body
// inset 20 px with corner radius 16 plus an arrow on `side` ("left", "right", "top",
// anything else the bottom) pointing at the anchor, clamped 48 px from the box's ends.
// A box narrower or lower than 96 px centres the arrow on that side.
struct BubbleOutline {
    enum class Side { Left, Right, Top, Bottom };

    static Side sideFrom(const QString& side);
    static QPointF clampedAnchor(QPointF anchor, QSizeF box);
    static QPainterPath path(Side side, QPointF anchor, QSizeF box);
    // A cache key for the outline's form (side, clamped anchor, size).
    static quint64 key(Side side, QPointF anchor, QSizeF box);
};

}  // namespace series
