/*
 * Cuts a polyline into dashes, one segment per call, by a phase that runs from 0 towards dash plus
 * gap. Below the dash length points are collected; from there on the walk only advances. A
 * finished dash goes to the callback at once, an unfinished one waits in the run for the next
 * call, so segments must come in order.
 */
#include "ink/LiveDashCursor.h"

#include "ink/LiveStrokeGeometry.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kTiny = 0.000001;

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

}  // namespace

void LiveDashCursor::handOver(const std::function<void(LiveDashRun&&)>& onRun) {
    // Without a callback the finished dash is dropped; the run starts afresh either way.
    if (!run_.isEmpty() && onRun)
        onRun(std::move(run_));
    run_ = LiveDashRun();
}

void LiveDashCursor::segment(const LiveStrokeGeometry& geometry, qsizetype index,
                             const std::function<void(LiveDashRun&&)>& onRun) {
    const QList<QPointF>& points = geometry.points();
    if (index < 1 || index >= points.size())
        return;
    const QPointF a = points[index - 1];
    const QPointF b = points[index];
    const QList<double>& pressures = geometry.pressures();
    const QList<QPointF>& nibs = geometry.nibs();
    const double pressureA = index - 1 < pressures.size() ? pressures[index - 1] : 1.0;
    const double pressureB = index < pressures.size() ? pressures[index] : 1.0;
    const QPointF nibA = index - 1 < nibs.size() ? nibs[index - 1] : QPointF();
    const QPointF nibB = index < nibs.size() ? nibs[index] : QPointF();

    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    // An infinite length could never be walked to its end; phase and run stay untouched.
    if (!std::isfinite(len))
        return;
    double walked = 0;
    while (walked < len) {
        const bool inDash = phase_ < dash_;
        // With dash 6, gap 4 and phase 5, a segment of 10 yields 1 of dash, 4 of gap and 5 of a
        // dash left open.
        const double step = std::min(len - walked, (inDash ? dash_ : dash_ + gap_) - phase_);
        if (step >= kTiny) {
            if (inDash) {
                for (const double t : {walked / len, (walked + step) / len}) {
                    run_.points.append(lerp(a, b, t));
                    run_.pressures.append(pressureA + (pressureB - pressureA) * t);
                    run_.nibs.append(lerp(nibA, nibB, t));
                }
            }
            phase_ += step;
            if (inDash && phase_ >= dash_ - kTiny) {
                handOver(onRun);
                phase_ = dash_;
            }
            if (phase_ >= dash_ + gap_ - kTiny)
                phase_ = 0;
            walked += step;
        } else {
            // A sliver of segment is dropped; a sliver of dash or gap is passed by moving the
            // phase alone.
            if (len - walked < kTiny)
                break;
            if (inDash) {
                handOver(onRun);
                phase_ = dash_;
            } else {
                phase_ = 0;
            }
        }
    }
}

}  // namespace notes
