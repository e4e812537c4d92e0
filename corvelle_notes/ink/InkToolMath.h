#pragma once

#include <cmath>

namespace notes {

// The number of pieces when a run of `length` is resampled at most `spacing` apart:
// ceil(length / spacing) within 1 .. cap (1 for a length that is not a number).
inline int resampleSteps(double length, double spacing, int cap) {
    const double raw = std::ceil(length / spacing);
    if (!(raw >= 1))
        return 1;
    return raw < cap ? int(raw) : cap;
}

}  // namespace notes
