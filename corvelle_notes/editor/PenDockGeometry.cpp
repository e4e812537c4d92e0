/*
 * Works out where the pen dock and its settings card lie, from sizes, insets and obstacles alone,
 * keeping no state between calls. penDockRectangle takes the free area from penDockArea and has
 * placePenDock turn the layout into limits for penDockRect, which cuts the obstacles out of the
 * chosen edge and picks a remaining stretch. When an edge is too crowded, penDockRect moves
 * inwards and calls itself on a smaller area. The finished dock rectangle is an input of
 * placePenCard, so the dock must be placed before the card.
 */
#include "editor/PenDockGeometry.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// A free stretch along the dock's edge: y values for the left and right edges, x values for top
// and bottom.
struct Span {
    double start;
    double end;
    double length() const { return end - start; }
};

bool isVertical(const QString& edge) { return edge == u"left" || edge == u"right"; }

// Keeps the dock 8 px clear of every obstacle on all sides.
QRectF grown(const QRectF& r) { return r.adjusted(-8, -8, 8, 8); }

}  // namespace

QRectF penDockRect(const QRectF& area, const QString& edge, const QList<QRectF>& obstacles, QSizeF layerSize,
                   double along, double maxExtent, double thickness, double minHorizontalExtent,
                   std::optional<double> topRow) {
    const bool vertical = isVertical(edge);
    // The dock's near side across the edge: its left x on a vertical edge, its top y on a
    // horizontal one.
    double c0 = area.top();
    if (edge == u"left")
        c0 = area.left();
    else if (edge == u"right")
        c0 = area.right() - thickness;
    else if (edge == u"bottom")
        c0 = area.bottom() - thickness;
    else if (topRow)
        c0 = *topRow;

    Span initial = vertical ? Span{area.top() + 4, area.bottom() - 4} : Span{area.left() + 4, area.right() - 4};
    if (!vertical && topRow)
        initial = Span{std::max(area.left() + 4, 24.0), std::min(area.right() - 4, layerSize.width() - 24)};
    // An area too small for its margins gives an empty span instead of one with negative length.
    initial.end = std::max(initial.end, initial.start);

    QList<Span> spans{initial};
    for (const QRectF& obstacle : obstacles) {
        const QRectF o = grown(obstacle);
        const bool crosses = vertical ? (o.left() < c0 + thickness && o.right() > c0)
                                      : (o.top() < c0 + thickness && o.bottom() > c0);
        if (!crosses)
            continue;
        const double lo = vertical ? o.top() : o.left();
        const double hi = vertical ? o.bottom() : o.right();
        QList<Span> cut;
        // Cuts the obstacle out of each span: 4 to 796 with an obstacle from 300 to 400 leaves 4
        // to 300 and 400 to 796. A span wholly covered disappears.
        for (const Span& span : spans) {
            if (span.end <= lo || span.start >= hi) {
                cut.append(span);
                continue;
            }
            if (lo > span.start)
                cut.append(Span{span.start, lo});
            if (hi < span.end)
                cut.append(Span{hi, span.end});
        }
        spans = cut;
    }
    spans.removeIf([](const Span& span) { return span.length() < 50; });

    // No gap on this row is long enough for a horizontal dock, so a row further into the area is
    // sought, clear across the area's full width.
    if (!vertical && minHorizontalExtent > 0 &&
        std::none_of(spans.begin(), spans.end(),
                     [&](const Span& span) { return span.length() >= minHorizontalExtent; })) {
        double y = c0;
        // Each pass jumps past all the blockers of the current row, which may bring it onto
        // others; the bound ends the search after one pass more than there are obstacles. With the
        // dock at the top and a blocker ending at 120, the next row is 121.
        for (qsizetype step = 0; step <= obstacles.size(); ++step) {
            QList<QRectF> blockers;
            for (const QRectF& obstacle : obstacles) {
                const QRectF o = grown(obstacle);
                if (o.left() < area.right() && o.right() > area.left() && o.top() < y + thickness && o.bottom() > y)
                    blockers.append(o);
            }
            if (blockers.isEmpty())
                break;
            if (edge == u"bottom") {
                double top = blockers.first().top();
                for (const QRectF& o : blockers)
                    top = std::min(top, o.top());
                y = top - thickness - 1;
            } else {
                double bottom = blockers.first().bottom();
                for (const QRectF& o : blockers)
                    bottom = std::max(bottom, o.bottom());
                y = bottom + 1;
            }
        }
        if (area.top() <= y && y + thickness <= area.bottom() && y != c0) {
            // Shrinks the area so that the edge itself lands on the row found: for the bottom
            // edge, the new bottom less the thickness is y again.
            QRectF row = area;
            if (edge == u"bottom")
                row.setBottom(y + thickness);
            else
                row.setTop(y);
            return penDockRect(row, edge, obstacles, layerSize, along, maxExtent, thickness);
        }
    }

    // A top row with no usable gap is given up, and the dock is placed in the normal area instead.
    if (spans.isEmpty() && topRow)
        return penDockRect(area, edge, obstacles, layerSize, along, maxExtent, thickness);

    // A side edge that is fully blocked moves inwards past the obstacles in its column. Each one
    // reaches into that column, so the area gets narrower with every call and the recursion ends.
    if (spans.isEmpty() && vertical) {
        QList<QRectF> blockers;
        for (const QRectF& obstacle : obstacles) {
            const QRectF o = grown(obstacle);
            if (o.left() < c0 + thickness && o.right() > c0 && o.top() < area.bottom() && o.bottom() > area.top())
                blockers.append(o);
        }
        if (!blockers.isEmpty()) {
            QRectF narrowed = area;
            if (edge == u"right") {
                double left = blockers.first().left();
                for (const QRectF& o : blockers)
                    left = std::min(left, o.left());
                narrowed.setRight(left);
            } else {
                double right = blockers.first().right();
                for (const QRectF& o : blockers)
                    right = std::max(right, o.right());
                narrowed.setLeft(right);
            }
            if (narrowed.width() >= 50 && narrowed != area)
                return penDockRect(narrowed, edge, obstacles, layerSize, along, maxExtent, thickness);
        }
    }

    // Last resort: the dock takes the whole edge and overlaps obstacles, so the caller always gets
    // a rectangle.
    if (spans.isEmpty())
        spans.append(initial);

    const double p = along * (vertical ? layerSize.height() : layerSize.width());
    QList<Span> candidates = spans;
    if (!vertical) {
        QList<Span> longEnough;
        // The small tolerance admits a gap that misses the minimum only by rounding. If no gap is
        // long enough, all of them stay candidates.
        for (const Span& span : spans)
            if (span.length() >= minHorizontalExtent - 0.001)
                longEnough.append(span);
        if (!longEnough.isEmpty())
            candidates = longEnough;
    }
    auto distance = [p](const Span& span) {
        if (p >= span.start && p <= span.end)
            return 0.0;
        return std::min(std::abs(p - span.start), std::abs(p - span.end));
    };
    // The gap nearest the wanted centre wins, and one that contains it has distance 0. Equal
    // distances go to the gap with the lower start.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Span& a, const Span& b) {
        const double da = distance(a);
        const double db = distance(b);
        if (da != db)
            return da < db;
        return a.start < b.start;
    });
    const Span chosen = candidates.first();
    // Vertical docks ignore maxExtent and take the general maximum, cut to the gap's length.
    double extent = vertical ? kPenDockMaxExtent : std::clamp(maxExtent, 0.0, kPenDockMaxExtent);
    extent = std::min(extent, chosen.length());
    // Centred on the wanted point, then pushed into the gap: centre 100 with extent 300 would
    // start at -50 and starts at 4 in a gap from 4 to 796.
    const double start = std::clamp(p - extent / 2, chosen.start, std::max(chosen.start, chosen.end - extent));
    if (vertical)
        return QRectF(QPointF(c0, start), QPointF(c0 + thickness, start + extent));
    return QRectF(QPointF(start, c0), QPointF(start + extent, c0 + thickness));
}

double penDockThickness(bool phone) { return phone ? 44 : 50; }

// The insets are distances from the layer's sides, so right and bottom are subtracted from its
// size: height 800 with a bottom view inset of 20 and no larger inset ends at 722.
QRectF penDockArea(const PenDockLayoutInputs& in) {
    const double left = std::max(in.safe.left(), in.insets.left());
    const double top = std::max(in.view.top() + 56, in.insets.top());
    const double right = in.layer.width() - std::max(in.safe.right(), in.insets.right());
    const double bottom = in.layer.height() - std::max(in.view.bottom() + 58, in.insets.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF placePenDock(const PenDockLayoutInputs& in, const QRectF& area, std::optional<double> fixedWidth) {
    const double thickness = penDockThickness(in.phone);
    double minHorizontal = 0;
    // A fixed width serves as both minimum and maximum, so the dock keeps that width wherever a
    // gap allows it.
    if (fixedWidth)
        minHorizontal = *fixedWidth;
    else if (in.phone)
        minHorizontal = std::min(300.0, 0.8 * area.width());
    const double maxExtent = fixedWidth ? *fixedWidth : kPenDockMaxExtent;
    std::optional<double> topRow;
    if (in.edge == u"top" && !in.phone && in.topRow && !in.obstacles.isEmpty())
        topRow = in.view.top() + 1;
    return penDockRect(area, in.edge, in.obstacles, in.layer, in.along, maxExtent, thickness, minHorizontal, topRow);
}

QRectF penDockRectangle(const PenDockLayoutInputs& in) {
    const QRectF area = penDockArea(in);
    if (isVertical(in.edge))
        return placePenDock(in, area);
    QRectF besideRail = area;
    besideRail.setLeft(std::max(area.left(), in.railInsets.left()));
    besideRail.setRight(std::min(area.right(), in.layer.width() - in.railInsets.right()));
    const QRectF first = placePenDock(in, besideRail);
    // The first pass, between the rail insets, only settles the width; the second may use the
    // whole area for the position but grows no wider than that.
    return placePenDock(in, area, first.width());
}

// Rounds the ends of the strip but lets content overhang by 24 px across it between the caps. A
// strip 50 wide and 400 tall is open from y 25 to 375.
QPainterPath penDockViewportClip(QSizeF size, bool vertical, std::optional<double> activeCenter) {
    const double w = size.width();
    const double h = size.height();
    const double r = std::min(w, h) / 2;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), r, r);
    QPainterPath middle;
    if (vertical)
        middle.addRect(QRectF(QPointF(-24, r), QPointF(w + 24, h - r)));
    else
        middle.addRect(QRectF(QPointF(r, -24), QPointF(w - r, h + 24)));
    clip = clip.united(middle);
    const double length = vertical ? h : w;
    // The active slot may overhang within the caps too, through a window 15 px either way of its
    // centre; a centre outside the visible strip opens none.
    if (activeCenter && *activeCenter >= 0 && *activeCenter <= length) {
        const double a = std::clamp(*activeCenter - 15, 0.0, length);
        const double b = std::clamp(*activeCenter + 15, 0.0, length);
        QPainterPath window;
        if (vertical)
            window.addRect(QRectF(QPointF(-24, a), QPointF(w + 24, b)));
        else
            window.addRect(QRectF(QPointF(a, -24), QPointF(b, h + 24)));
        clip = clip.united(window);
    }
    return clip;
}

PenCardPlacement placePenCard(const PenCardInputs& in) {
    const PenDockLayoutInputs& l = in.layout;
    const bool vertical = isVertical(l.edge);
    const QRectF& dock = in.dock;
    PenCardPlacement result;

    // The side the dock lies on, seen from the card.
    QString side = l.edge;
    if (l.phone && vertical) {
        // Room between dock and far side, less a 28 px gap at each end: a layer 360 wide with a
        // left dock ending at 44 and no safe inset leaves 260.
        const double inner = l.edge == u"left" ? l.layer.width() - l.safe.right() - 28 - dock.right() - 28
                                               : dock.left() - 28 - l.safe.left() - 28;
        if (inner < 160) {
            const double roomLeft = dock.left() - l.safe.left();
            const double roomRight = l.layer.width() - l.safe.right() - dock.right();
            // The value names the dock's side as the card sees it, so more room on the left gives
            // "right" and puts the card to the left of the dock.
            side = roomLeft > roomRight ? QStringLiteral("right") : QStringLiteral("left");
        }
    }
    result.tailSide = side;

    double roomStart = in.area.left();
    double roomEnd = in.area.right();
    if (l.phone) {
        roomStart = l.safe.left() + 28;
        roomEnd = l.layer.width() - l.safe.right() - 28;
        if (vertical && side == u"left")
            roomStart = dock.right() + 28;
        else if (vertical && side == u"right")
            roomEnd = dock.left() - 28;
    }
    double w = roomEnd - roomStart;
    if (!l.phone)
        w -= vertical ? 82 : 16;
    // The card is at least 120 wide even in less room; the position below then starts it at
    // roomStart.
    w = std::clamp(w, 120.0, 340.0);

    double maxHeight = 760;
    if (in.openId == u"add")
        maxHeight = 390;
    else if (in.openId == u"eraser")
        maxHeight = in.eraserReturn ? 245 + 56.0 * in.penCount : 240;
    // A horizontal dock takes its own height and the 28 px gap from the room: an area of 600 with
    // a dock of 50 leaves 522. This bound does not fall below 120.
    maxHeight = std::min(maxHeight, std::max(120.0, in.area.height() - (vertical ? 0 : dock.height() + 28)));
    result.maxHeight = maxHeight;
    const double h = in.cardHeight ? std::min(maxHeight, *in.cardHeight) : maxHeight;

    const QPointF anchor = in.slotCenter.value_or(dock.center());
    result.anchor = anchor;
    double x = anchor.x() - w / 2;
    if (vertical && side == u"left")
        x = dock.right() + 28;
    else if (vertical && side == u"right")
        x = dock.left() - w - 28;
    x = std::clamp(x, roomStart, std::max(roomStart, roomEnd - w));
    double y = anchor.y() - h / 2;
    // Tests the edge rather than side, which can differ from it only for vertical docks; those
    // keep the card centred on the anchor's height.
    if (l.edge == u"top")
        y = dock.bottom() + 28;
    else if (l.edge == u"bottom")
        y = dock.top() - h - 28;
    // A card taller than the area is pinned to the area's top.
    y = std::clamp(y, in.area.top(), std::max(in.area.top(), in.area.bottom() - h));
    result.card = QRectF(x, y, w, h);
    return result;
}

}  // namespace notes
