#pragma once

#include <algorithm>
#include <cmath>

namespace notes {

// The screen scale (screen pixels per page unit) as a divisor: kept within 0.05..100 so
// that a screen distance never turns into an absurd page distance. A scale that is not
// a number counts as 1.
inline double divisorScreenScale(double screenScale) {
    if (std::isnan(screenScale))
        return 1.0;
    return std::clamp(screenScale, 0.05, 100.0);
}

}  // namespace notes
