#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include "model/LineStyle.h"
#include "model/PenKind.h"

#include <QStringView>
#include <cmath>
#include <optional>
#include <span>

class QPainter;

namespace notes {

struct PigmentCursor;

// |sin x|.
inline double sinAbs(double x) { return std::abs(std::sin(x)); }

// The factor by which a pen's width is multiplied at a point, from its width pressure
// (clamped to 0.2..2.5) and its direction in radians:
//   pen p; ballpoint (0.65 p + 0.35) x 0.72; brush 0.9 p^1.65 + 0.1;
//   permanent (0.95 sinAbs(angle - pi/4) + 0.55) x (0.05 p + 0.95); any other p.
double penWidthFactor(PenKind kind, double pressure, double angle = 0.0);

// The width pressure as it enters a width: 0.2..2.5 (1 when not a number).
double clampedPressure(double pressure);

// How paintPenStroke paints a stroke or a piece of one (named in this order).
struct PenStrokeOptions {
    // The direction of travel just before the first point, given when the points
    // continue a part of the stroke already painted: no start cap, taper or square start.
    std::optional<double> initialDirection{};
    // One nib vector per point (missing entries count as (0, 0)).
    std::span<const QPointF> nibs{};
    // Solid, dashed or a wave.
    LineStyle line{};
    // The last point is the real end of the stroke: paint the end treatment.
    bool pencilEndCap = true;
    // The pencil and crayon grain state carried from one piece of a live stroke to the
    // next; none for a whole stroke.
    PigmentCursor* pigment = nullptr;
    // One width pressure per point (missing entries count as 1).
    std::span<const double> pressures{};
    // The points belong to the stroke being written (no permanent-marker halo).
    bool wetInk = false;
};

// Paints the points in the look of the pen kind and the line pattern, in the colour of
// `paint` (with its alpha). Waves and dashes become solid pieces painted one by one;
// pencil, crayon, brush, highlighter ("marker"), fountain pens carrying ink load and the
// permanent marker go to their own painters; every other pen is a round tip. Keeps no
// state between calls. A width that is not a positive number paints nothing.
void paintPenStroke(QPainter& canvas, std::span<const QPointF> points, const QColor& paint, double width,
                    PenKind kind, const PenStrokeOptions& options = {});

// Fills a stroke's outline as every painter of an outlined stroke does: antialiased, no
// pen, in the colour given.
void fillStrokePath(QPainter& canvas, const QPainterPath& path, const QColor& color);

}  // namespace notes
