#pragma once

#include "model/PenKind.h"

namespace notes {

// The pressure functions between a pointer event and the live stroke filter: the
// contact pressure (how hard the pen touches, 0..1) and the width pressure (the
// multiplier of the stroke width, around 1).

// The pressure clamped to 0..1, raised to the exponent (the user's pressure curve).
double curvedPressure(double pressure, double exponent);

// 1 + amount * (2t - 1) with t the pressure's place within low..high (clamped to 0..1):
// from 1 - amount at the lightest touch to 1 + amount at full pressure. 1 when not
// enabled, when high is not above low, or when the pressure is not finite.
double pressureWidth(bool enabled, double pressure, double low, double high, double amount);

// One pointer event's pressure as the device reports it, with its range.
struct PenPressureReading {
    double pressure = 1.0;
    double minimum = 0.0;
    double maximum = 1.0;
    // The stylus tip or its eraser end; mouse and touch have no pressure.
    bool stylus = false;
};

// The event's contact pressure: its place within the device range for a stylus with a
// usable range, else 1.
double contactPressure(const PenPressureReading& reading);

// The width pressure the editor feeds to the filter for a pen kind: the fountain and
// brush pens follow the curved pressure from 0.25 to 2.0; the others vary by 0.6 around
// 1 (the marker, cover and permanent pens by 0.15). The result is pulled toward 1 by the
// pen's sensitivity (0 flattens it to 1). The brush pen's speed dynamics come after this.
double penWidthPressure(PenKind kind, const PenPressureReading& reading, double pressureCurve,
                        double sensitivity);

}  // namespace notes
