#include "editor/NoteDegrees.h"

#include <cmath>

namespace notes {

int signedNoteDegrees(double radians) {
    if (!std::isfinite(radians))
        return 0;
    double degrees = std::remainder(radians * 180.0 / M_PI, 360.0);
    // remainder gives -180 for an angle of exactly 180 degrees; show it as 180.
    if (degrees <= -180.0)
        degrees += 360.0;
    return int(std::lround(degrees));
}

}  // namespace notes
