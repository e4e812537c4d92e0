#pragma once

#include "ink/PenTime.h"

#include <QPointF>
#include <array>
#include <chrono>
#include <span>

namespace notes {

// The input filter between the pen and the live stroke. Sample by sample it decides
// which positions become stroke points: it holds back a light sample that turns away
// while the pen lifts (a hook) and a sample far faster than the recent motion (a jump)
// until the next samples show what they were, smooths the width pressure over time, and
// pulls every accepted point a little back toward the previous one (the lag) to hide
// the jitter of the newest sample.
//
// One filter serves every stroke of its owner: `reset` at pen-down, `add` per sample,
// `finish` at pen-up. Each call returns the points accepted now, oldest first, and
// fills `times`, `widthPressures` and `contactPressures` with one entry per returned
// point. The returned points and the three lists live in the filter and are overwritten
// by the next call, so the caller copies what it keeps. Nothing is allocated per sample.
//
// Positions are page coordinates; `screenScale` is the number of screen pixels per page
// unit, so the thresholds are screen distances. Contact pressure is the device pressure
// in 0..1 (1 without pressure); width pressure is the multiplier of the stroke width.
class LiveStrokeFilter {
public:
    // The editor's filter: lag 0.15 and 60 ms; the whiteboard's: lag 0.35 and 45 ms.
    static constexpr PenTime kDefaultReleaseDelay = std::chrono::milliseconds(45);

    explicit LiveStrokeFilter(double lag, PenTime releaseDelay = kDefaultReleaseDelay);

    // Feeds one sample; returns none, one or two points. The first call after `reset`
    // returns the given point itself.
    std::span<const QPointF> add(QPointF position, PenTime time, double contactPressure,
                                 double widthPressure, double screenScale = 1.0);
    // At pen-up: the held sample, as received, unless it is a hook or a light jump.
    std::span<const QPointF> finish();
    // Prepares the filter for a new stroke.
    void reset();

    // Outputs of the last call, parallel to the points it returned.
    std::span<const PenTime> times() const { return {times_.data(), size_t(outCount_)}; }
    std::span<const double> widthPressures() const { return {widths_.data(), size_t(outCount_)}; }
    std::span<const double> contactPressures() const { return {contacts_.data(), size_t(outCount_)}; }

    double lag() const { return lag_; }
    PenTime releaseDelay() const { return releaseDelay_; }

private:
    QPointF accept(QPointF point, PenTime time, double width, double contact, double screenScale);
    void clearOutput() { outCount_ = 0; }
    std::span<const QPointF> output() const { return {points_.data(), size_t(outCount_)}; }
    double medianRecentContact() const;

    double lag_;
    PenTime releaseDelay_;

    // What the last call returned.
    std::array<QPointF, 2> points_{};
    std::array<PenTime, 2> times_{};
    std::array<double, 2> widths_{};
    std::array<double, 2> contacts_{};
    int outCount_ = 0;

    // The last sample taken as the reference of motion.
    bool hasAnchor_ = false;
    QPointF anchor_;
    PenTime anchorTime_{};

    // The sample held back, if any.
    bool hasHeld_ = false;
    QPointF heldPoint_;
    PenTime heldTime_{};
    double heldWidth_ = 1.0;
    double heldContact_ = 1.0;
    bool heldIsHook_ = false;
    double hookThreshold_ = 0.18;

    bool hasLastOutput_ = false;
    QPointF lastOutput_;
    bool hasLastAcceptedTime_ = false;
    PenTime lastAcceptedTime_{};
    double smoothedWidth_ = 1.0;
    double lastContact_ = 1.0;
    // Contact pressures of the last accepted samples, oldest first.
    std::array<double, 3> recentContacts_{};
    int recentCount_ = 0;
    QPointF direction_;
    int acceptedCount_ = 0;
    // Running speed of the accepted motion, page units per millisecond.
    double speedAverage_ = 0.05;
};

}  // namespace notes
