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

double snapNoteAngle(double radians) {
    if (!std::isfinite(radians))
        return radians;
    const double degrees = radians * 180.0 / M_PI;
    // std::round takes halves away from zero.
    const double a30 = 30.0 * std::round(degrees / 30.0);
    const double a45 = 45.0 * std::round(degrees / 45.0);
    const double target = std::abs(degrees - a30) <= std::abs(degrees - a45) ? a30 : a45;
    if (std::abs(degrees - target) <= 2.5)
        return target * M_PI / 180.0;
    return radians;
}

}  // namespace notes
