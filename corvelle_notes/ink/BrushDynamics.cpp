/*
 * Smooths pen speed into one width factor and scales each pressure by it. Call reset before every
 * stroke, or the last stroke's factor and position carry over.
 */
#include "ink/BrushDynamics.h"

#include "ink/PointMath.h"

#include <algorithm>
#include <cmath>

namespace notes {

void BrushDynamics::reset(QPointF position, PenTime time) {
    lastPosition_ = position;
    lastTime_ = time;
    factor_ = 0.8;
    lastResult_.reset();
}

double BrushDynamics::sample(QPointF position, PenTime time, double pressure) {
    const bool samePosition =
        lastPosition_ && lastPosition_->x() == position.x() && lastPosition_->y() == position.y();
    if (samePosition && lastTime_ == time && lastResult_)
        return *lastResult_;

    const double dt = lastTime_ ? double((time - *lastTime_).count()) / 1e6 : 0.0;  // seconds
    // A gap of 0.25 s or more, or time that does not advance, leaves the factor alone, but the
    // position still becomes the next base.
    if (dt > 0 && dt < 0.25 && lastPosition_) {
        const QPointF step = position - *lastPosition_;
        const double speed = pointLength(step) / dt;  // pixels per second
        const double target = 1.06 - 0.43 * speed / (450 + speed);
        factor_ += (target - factor_) * (1 - std::exp(-dt / 0.035));
    }
    lastPosition_ = position;
    lastTime_ = time;
    const double result = std::clamp(pressure * factor_, 0.2, 2.5);
    lastResult_ = result;
    return result;
}

}  // namespace notes
