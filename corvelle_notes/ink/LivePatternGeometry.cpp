/*
 * Turns a growing polyline into points on a sine curve offset along each segment's normal.
 * update() cuts off the provisional tail, converts the segments that have become final, then
 * samples the last one. segment() carries the phase in nextSample_ and segmentStart_. Kept samples
 * are not revisited, so the source must change only at its end.
 */
#include "ink/LivePatternGeometry.h"

#include "ink/LiveStrokeGeometry.h"
#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

LiveWaveGeometry::LiveWaveGeometry(double wavelength)
    : wavelength_(std::isnan(wavelength) ? 24.0 : std::clamp(wavelength, 8.0, 100.0)) {}

void LiveWaveGeometry::update(const LiveStrokeGeometry& geometry) {
    points_.resize(stableCount_);
    pressures_.resize(stableCount_);
    nibs_.resize(stableCount_);
    const qsizetype count = geometry.points().size();
    for (qsizetype i = lastStable_ + 1; i <= count - 2; ++i) {
        segment(geometry, i, true);
        lastStable_ = i;
    }
    stableCount_ = points_.size();
    if (count >= 2)
        segment(geometry, count - 1, false);
}

void LiveWaveGeometry::segment(const LiveStrokeGeometry& geometry, qsizetype index, bool stable) {
    const QPointF a = geometry.points()[index - 1];
    const QPointF b = geometry.points()[index];
    const double length = pointLength(b - a);
    // The negated test also catches NaN; an infinite length would keep the loop below from ending.
    if (!(length >= 0.0001) || !std::isfinite(length))
        return;
    const QPointF normal = QPointF(-(b - a).y(), (b - a).x()) / length;
    const double p0 = valueAt(geometry.pressures(), index - 1);
    const double p1 = valueAt(geometry.pressures(), index);
    const QPointF nib = nibAt(geometry.nibs(), index);
    const double step = std::min(wavelength_ / 16.0, 2.0);
    const double amplitude = 0.16 * wavelength_;
    double g = nextSample_;
    const double f = segmentStart_;
    while (g <= f + length) {
        const double h = std::clamp((g - f) / length, 0.0, 1.0);
        points_.append(a * (1.0 - h) + b * h +
                       normal * (std::sin(2.0 * std::numbers::pi * g / wavelength_) * amplitude));
        pressures_.append(p0 + (p1 - p0) * h);
        nibs_.append(nib);
        g += step;
    }
    // At wavelength 24 the step is 1.5, so a first segment 10 long is sampled at 0 to 9 and the
    // next one starts at 10.5. A provisional segment leaves both values alone, so it can be
    // sampled again from the same phase.
    if (stable) {
        nextSample_ = g;
        segmentStart_ = f + length;
    }
}

}  // namespace notes
