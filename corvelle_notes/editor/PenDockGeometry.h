#pragma once

// Where the pen dock and its settings card lie: the dock's rectangle on its screen edge
// (clear of other chrome controls), the clip of its slot strip, and the place of the card
// beside the open slot. Pure functions of their inputs; the dock widget calls them on
// every layout.

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QList>

#include <optional>

namespace notes {

// Length of one slot along the dock.
inline constexpr double kPenSlotLength = 42;
// The longest a dock gets.
inline constexpr double kPenDockMaxExtent = 510;

// The dock's rectangle on `edge` ("top", "bottom", "left" or "right") inside `area`,
// keeping 8 px clear of every obstacle that crosses its band, centred as near to `along`
// (a fraction of the layer's width or height) as a free span allows. A top or bottom dock
// that needs `minHorizontalExtent` and finds no such span moves to the next free row; a
// top dock given a `topRow` (the header's row) falls back to the area's top when that row
// is full; a side dock whose column is blocked moves inward past the obstacle.
QRectF penDockRect(const QRectF& area, const QString& edge, const QList<QRectF>& obstacles, QSizeF layerSize,
                   double along, double maxExtent, double thickness, double minHorizontalExtent = 0,
                   std::optional<double> topRow = std::nullopt);

// What the dock's layout reads besides the area.
struct PenDockLayoutInputs {
    QSizeF layer;                  // the dock layer's size
    bool phone = false;            // the screen's shortest side is under 600
    QString edge = QStringLiteral("top");
    double along = 0.5;
    bool topRow = false;           // "penDockTopRow"
    QList<QRectF> obstacles;       // in the layer's coordinates
    QMarginsF safe;                // the device's safe insets
    QMarginsF view;                // the insets of the system bars
    QMarginsF insets;              // the room the chrome asks the dock to keep clear
    QMarginsF railInsets;          // the page rail's side, for a top or bottom dock
};

// 50 on wide screens, 44 on phones.
double penDockThickness(bool phone);
// The area the dock may use.
QRectF penDockArea(const PenDockLayoutInputs& in);
// `place`: the dock rectangle in `area`, with a fixed length when given.
QRectF placePenDock(const PenDockLayoutInputs& in, const QRectF& area, std::optional<double> fixedWidth = {});
// The dock rectangle: a side dock placed in the area; a top or bottom dock as long as it
// may be beside the page rail, then placed in the whole area.
QRectF penDockRectangle(const PenDockLayoutInputs& in);

// The clip of the slot strip's viewport (`PenDockViewportClip`): the capsule, nibs
// reaching 24 px out across the dock between its round ends, and the raised slot's window
// (30 px along the strip around `activeCenter`) never cut.
QPainterPath penDockViewportClip(QSizeF size, bool vertical, std::optional<double> activeCenter);

// The settings card's place beside the dock.
struct PenCardInputs {
    PenDockLayoutInputs layout;
    QRectF area;       // penDockArea
    QRectF dock;       // the dock body
    QString openId;    // a pen id, "add" or "eraser"
    bool eraserReturn = false;
    int penCount = 0;
    std::optional<double> cardHeight;  // measured
    std::optional<QPointF> slotCenter;  // centre of the open slot in the layer, when laid out
};
struct PenCardPlacement {
    QRectF card;         // x, y, width w and the height used for placing
    QString tailSide;    // the side the dock lies on, seen from the card
    double maxHeight = 0;
    QPointF anchor;
};
PenCardPlacement placePenCard(const PenCardInputs& in);

}  // namespace notes
