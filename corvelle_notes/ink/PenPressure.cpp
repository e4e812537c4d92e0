/*
 * Converts a device's pressure reading into contact pressure and a width multiplier, keeping no
 * state between calls. Readings are first placed within the device range, then curved, then spread
 * around 1.
 */
#include "ink/PenPressure.h"

#include <algorithm>
#include <cmath>

namespace notes {

double curvedPressure(double pressure, double exponent) {
    return std::pow(std::clamp(pressure, 0.0, 1.0), exponent);
}

double pressureWidth(bool enabled, double pressure, double low, double high, double amount) {
    // The negated comparison also turns away a NaN bound.
    if (!enabled || !(high > low) || !std::isfinite(pressure))
        return 1.0;
    // With amount 0.6, a place of 0.75 gives 1 + 0.6 x 0.5 = 1.3.
    const double t = std::clamp((pressure - low) / (high - low), 0.0, 1.0);
    return 1.0 + amount * (2.0 * t - 1.0);
}

namespace {

bool usableRange(const PenPressureReading& reading) { return reading.maximum > reading.minimum; }

double placeInRange(const PenPressureReading& reading) {
    return (reading.pressure - reading.minimum) / (reading.maximum - reading.minimum);
}

}  // namespace

double contactPressure(const PenPressureReading& reading) {
    if (!reading.stylus || !usableRange(reading))
        return 1.0;
    return std::clamp(placeInRange(reading), 0.0, 1.0);
}

double penWidthPressure(PenKind kind, const PenPressureReading& reading, double pressureCurve,
                        double sensitivity) {
    double raw;
    const bool usable = usableRange(reading);
    if ((kind == PenKind::fountain || kind == PenKind::brush) && reading.stylus && usable) {
        raw = curvedPressure(placeInRange(reading), pressureCurve) * 1.75 + 0.25;
    } else {
        // The curved place is mapped back to device units because pressureWidth normalises it
        // again. Without a usable range the raw pressure has no effect, as pressureWidth then
        // returns 1.
        const double q = usable ? reading.minimum + curvedPressure(placeInRange(reading), pressureCurve) *
                                                        (reading.maximum - reading.minimum)
                                : reading.pressure;
        const double amount =
            kind == PenKind::marker || kind == PenKind::cover || kind == PenKind::permanent ? 0.15 : 0.6;
        raw = pressureWidth(reading.stylus, q, reading.minimum, reading.maximum, amount);
    }
    // A raw value of 1.6 at sensitivity 0.5 becomes 1.3.
    return (raw - 1.0) * sensitivity + 1.0;
}

}  // namespace notes
