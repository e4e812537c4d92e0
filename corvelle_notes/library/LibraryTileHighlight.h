#pragma once

// The tap highlight shape of note and folder cards: a rounded rectangle of radius 20
// without an outline, whose filled area is the card's rectangle grown by 12 on every side
// with corners of radius 24. The dimming overlay of the grid fills the same area.

#include <QPainterPath>
#include <QRectF>

namespace notes {

struct LibraryTileHighlight {
    static constexpr double kRadius = 20;
    static constexpr double kOutset = 12;
    static constexpr double kOuterRadius = 24;

    // The card's own shape: its rectangle with corners of radius 20.
    static QPainterPath innerPath(const QRectF& rect);
    // The area the highlight fills.
    static QRectF outerRect(const QRectF& rect) { return rect.adjusted(-kOutset, -kOutset, kOutset, kOutset); }
    static QPainterPath outerPath(const QRectF& rect);
};

}  // namespace notes
