/*
 * Turns a stylus pencil's tilt and orientation into a nib vector: a tilt of pi/4 at orientation 0
 * gives (0, -0.5).
 */
#include "ink/EventNib.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

QPointF eventNib(PenKind kind, const NibReading& reading) {
    if (kind != PenKind::pencil || !reading.stylus || !std::isfinite(reading.tilt) ||
        !std::isfinite(reading.orientation))
        return {};
    const double lean = std::clamp(reading.tilt / (std::numbers::pi / 2), 0.0, 1.0);
    return QPointF(std::sin(reading.orientation), -std::cos(reading.orientation)) * lean;
}

}  // namespace notes
