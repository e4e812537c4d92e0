#include "corvelle_ui/input/PointerEvent.h"

#include <cmath>

namespace series {

PenTilt penTiltFromDegrees(qreal xTiltDegrees, qreal yTiltDegrees) {
    const qreal tx = std::tan(xTiltDegrees * M_PI / 180.0);
    const qreal ty = std::tan(yTiltDegrees * M_PI / 180.0);
    PenTilt t;
    t.tilt = std::atan(std::sqrt(tx * tx + ty * ty));
    // atan2 gives (-pi, pi]; a pen standing upright has no direction, call it 0.
    t.orientation = (tx == 0 && ty == 0) ? 0.0 : std::atan2(tx, -ty);
    return t;
}

}  // namespace series
