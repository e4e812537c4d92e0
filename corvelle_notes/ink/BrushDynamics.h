#pragma once

#include "ink/PenTime.h"

#include <QPointF>
#include <optional>

namespace notes {

// The speed dynamics of the brush pen: the faster the brush moves, the thinner it
// writes. The width factor eases toward its target for the current speed with a 35 ms
// time constant, from 1.06 at rest through 0.845 at 450 px/s toward 0.63.
// Positions are the pointer's positions in screen logical pixels.
class BrushDynamics {
public:
    // Starts a brush stroke; it begins slightly thin.
    void reset(QPointF position, PenTime time);
    // The pressure times the current width factor, within 0.2..2.5. The same event
    // sampled twice gives the same value without moving the factor.
    double sample(QPointF position, PenTime time, double pressure);

    double factor() const { return factor_; }

private:
    std::optional<QPointF> lastPosition_;
    std::optional<PenTime> lastTime_;
    double factor_ = 1.0;
    std::optional<double> lastResult_;
};

}  // namespace notes
