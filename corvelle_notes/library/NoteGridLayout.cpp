/*
 * Computes the library grid's geometry and the arithmetic of its gestures without keeping state.
 * layoutNoteGrid settles margins first, then column limits, the asked width, the column count and
 * finally cell and content sizes, each step using the earlier ones. During a pinch the column
 * count turns fractional, and sizes and positions are blended between the two neighbouring
 * whole-column grids. The remaining functions handle pinch overshoot, edge scrolling and
 * reordering.
 */
#include "library/NoteGridLayout.h"

#include <QRectF>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace notes {

using namespace note_grid;

double boundedWithin(double value, double low, double high) {
    // Explicit min and max: std::clamp is undefined when the bounds cross.
    return std::min(std::max(value, low), high);
}

int boundedWithin(int value, int low, int high) { return std::min(std::max(value, low), high); }

// A square window counts as portrait, so the two phone tests never hold together.
bool notePhonePortrait(double windowWidth, double windowHeight) {
    return std::min(windowWidth, windowHeight) < 600 && windowHeight >= windowWidth;
}

bool notePhoneLandscape(double windowWidth, double windowHeight) {
    return std::min(windowWidth, windowHeight) < 600 && windowWidth > windowHeight;
}

double noteGridCellHeight(int columns, double width, double textScale) {
    return (width - (columns - 1) * kColumnGap) / columns + kCaption * textScale;
}

namespace {

double columnWidth(double contentWidth, int columns) {
    return (contentWidth - (columns - 1) * kColumnGap) / columns;
}

}  // namespace

NoteGridLayout layoutNoteGrid(const NoteGridLayoutInput& in) {
    NoteGridLayout out;
    out.listLayout = in.listLayout;
    out.caption = kCaption * in.textScale;
    const int n = std::max(in.itemCount, 0);

    out.sideMargin = in.offeredWidth >= kWideFrom ? kWideMargin : kNarrowMargin;
    out.topMargin = in.listLayout ? kListTopMargin : kCardTopMargin;
    // At least 1, so a box narrower than its margins still gives a positive width.
    const double cw = std::max(in.offeredWidth - 2 * out.sideMargin, 1.0);
    out.contentWidth = cw;

    // The column count without preferences. An offered width of 1000 leaves 888 after the margins,
    // and floor(912 / 204) gives 4.
    int b;
    if (in.listLayout)
        b = 1;
    else if (notePhonePortrait(in.windowWidth, in.windowHeight))
        b = 2;
    else
        b = boundedWithin(int(std::floor((cw + 24) / 204)), 1, 4);
    out.baseColumns = b;

    out.columnCeiling = boundedWithin(int(std::floor((cw + kColumnGap) / 112)), b, 8);
    // Few items lower the limit, but not below the base: 3 items with base 4 and ceiling 8 give 4.
    out.fitColumns = std::max(b, std::min(out.columnCeiling, n));
    const int h = out.fitColumns;

    out.minimumWidth = columnWidth(cw, h);
    out.maximumWidth = cw;

    // A stored preference may use columns up to the ceiling even when there are fewer items; a
    // pinch suspends that.
    out.preferencesInForce = !in.pinching && (in.cardWidth || in.gridColumns);
    const int bound = out.preferencesInForce ? out.columnCeiling : h;

    const double asked = in.livePinchWidth ? *in.livePinchWidth : in.cardWidth ? *in.cardWidth : in.lastCellWidth;
    out.askedWidth = boundedWithin(asked, out.preferencesInForce ? kPinchFloor : out.minimumWidth, cw);
    const double k_w = out.askedWidth;

    // A stored column count comes first, then a stored card width, rounded to the nearest count:
    // 200 in a content width of 888 gives 904 / 216 = 4.19, so 4 columns.
    int k;
    if (!in.pinching && !in.listLayout && in.gridColumns)
        k = boundedWithin(*in.gridColumns, 1, bound);
    else if (!in.listLayout && in.cardWidth)
        k = boundedWithin(int(std::floor((cw + kColumnGap) / (k_w + kColumnGap) + 0.5)), 1, bound);
    else
        k = b;
    out.columns = k;

    out.continuous = in.pinching && !in.listLayout;
    // Inverts columnWidth: in a content width of 888, an asked width of 250 gives 904 / 266, about
    // 3.4 columns.
    const double f = out.continuous ? boundedWithin((cw + kColumnGap) / (k_w + kColumnGap), 1.0, double(h)) : double(k);
    out.fraction = f;
    const int lo = int(std::floor(f));
    const int hi = int(std::ceil(f));
    const double t = f - lo;

    if (out.continuous) {
        out.cellWidth = columnWidth(cw, lo) * (1 - t) + columnWidth(cw, hi) * t;
        out.cellHeight = out.caption + out.cellWidth;
    } else {
        out.cellWidth = columnWidth(cw, k);
        // On a landscape phone the height is capped at the offered height less 32, but the cap
        // never drops under 150, so a card can be less tall than its width and caption ask.
        if (in.listLayout)
            out.cellHeight = kListRowHeight;
        else if (notePhoneLandscape(in.windowWidth, in.windowHeight))
            out.cellHeight =
                std::min(noteGridCellHeight(k, cw, in.textScale), std::max(in.offeredHeight - 32, 150.0));
        else
            out.cellHeight = noteGridCellHeight(k, cw, in.textScale);
    }
    out.pitch = out.cellHeight + (in.listLayout ? kListRowGap : kCardRowGap);

    // Has to come after the fields above are set, because position() reads contentWidth, caption
    // and fraction.
    if (out.continuous)
        out.contentHeight = out.position(n).y() + out.pitch;
    else
        out.contentHeight = std::ceil(double(n) / k) * out.pitch;
    return out;
}

QPointF NoteGridLayout::position(int index) const {
    if (!continuous)
        return QPointF((index % columns) * (cellWidth + kColumnGap), (index / columns) * pitch);
    const int lo = int(std::floor(fraction));
    const int hi = int(std::ceil(fraction));
    const double t = fraction - lo;
    // The item's place in a grid of j whole columns. At fraction 3.5, item 3 lies halfway between
    // the start of row 1 (3 columns) and the end of row 0 (4 columns).
    auto at = [&](int j) {
        const double w = columnWidth(contentWidth, j);
        return QPointF((index % j) * (w + kColumnGap), (index / j) * (caption + w + kCardRowGap));
    };
    return at(lo) * (1 - t) + at(hi) * t;
}

std::optional<QRectF> NoteGridLayout::gapBefore(int index) const {
    if (index % columns == 0)
        return std::nullopt;
    return QRectF((index % columns) * (cellWidth + kColumnGap) - kColumnGap, (index / columns) * pitch, kColumnGap,
                  cellHeight);
}

// startDistance must not be zero. The overshoot keeps its sign and approaches 72 without reaching
// it: 180 pinched from 100 to 300 asks for 540, and with a maximum of 400 the excess of 140 is
// damped to about 47.6.
NotePinchStep notePinchStep(double startWidth, double startDistance, double distance, double minimumWidth,
                            double maximumWidth) {
    const double raw = startWidth * distance / startDistance;
    const double held = boundedWithin(raw, minimumWidth, maximumWidth);
    const double beyond = raw - held;
    return {held, beyond / (std::abs(beyond) / kOvershootSoftness + 1)};
}

// A negative overshoot shrinks the area: 36 at cell width 180 gives 1.044, and -36 gives 0.956.
double noteGridElasticScale(double overshoot, double cellWidth) {
    if (cellWidth <= 0)
        return 1;
    return 1 + kElasticity * overshoot / cellWidth;
}

// Speed grows linearly towards the edge and stays full beyond it: y = 32 gives -6. In a box under
// 128 high the zones overlap and the top one wins.
double noteGridAutoScrollSpeed(double y, double height) {
    if (y < kAutoScrollEdge)
        return -kAutoScrollSpeed * std::clamp((kAutoScrollEdge - y) / kAutoScrollEdge, 0.0, 1.0);
    if (y > height - kAutoScrollEdge)
        return kAutoScrollSpeed * std::clamp((y - (height - kAutoScrollEdge)) / kAutoScrollEdge, 0.0, 1.0);
    return 0;
}

std::optional<QStringList> noteGridMoved(const QStringList& order, const QString& dragged, const QString& target,
                                         bool before) {
    if (!order.contains(dragged) || !order.contains(target))
        return std::nullopt;
    QStringList moved = order;
    moved.removeOne(dragged);
    // Looked up after the removal, which may have shifted the target: moving a after c in a, b, c
    // finds c at 1 and inserts at 2.
    const int at = moved.indexOf(target);
    moved.insert(before ? at : at + 1, dragged);
    return moved;
}

QStringList noteGridShown(const QStringList& items, const std::optional<QStringList>& working) {
    if (!working)
        return items;
    // A set keeps each lookup cheap; the order comes from the working list alone.
    const QSet<QString> held(items.begin(), items.end());
    QStringList shown;
    shown.reserve(working->size());
    for (const QString& id : *working)
        if (held.contains(id))
            shown.push_back(id);
    return shown;
}

}  // namespace notes
