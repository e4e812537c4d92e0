#include "ink/LiveStrokeFilter.h"

#include "ink/PointMath.h"
#include "ink/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Width pressures enter a stroke within 0.2..2.5; a value that is not finite counts as 1.
double clampWidth(double width) {
    if (!std::isfinite(width))
        return 1.0;
    return std::clamp(width, 0.2, 2.5);
}

// While a hook is held, samples lighter than its threshold (at least this) are swallowed;
// a held jump lighter than this is dropped at pen-up.
constexpr double kHookContactFloor = 0.18;
// Hook candidates turn by more than about 32 degrees from the last output direction.
constexpr double kHookTurnCosine = 0.85;
// The width pressure follows a change with this time constant (ms).
constexpr double kWidthTimeConstantMs = 9.0;
// The lag never pulls back more than this share of the step.
constexpr double kLagStepShare = 0.12;

}  // namespace

LiveStrokeFilter::LiveStrokeFilter(double lag, PenTime releaseDelay) : lag_(lag), releaseDelay_(releaseDelay) {}

double LiveStrokeFilter::medianRecentContact() const {
    // The middle of one to three values, sorted by comparisons only so that a value
    // that is not a number cannot upset the order.
    const auto& c = recentContacts_;
    switch (recentCount_) {
    case 0:
        return lastContact_;
    case 1:
        return c[0];
    case 2:  // element 1 of the two sorted: the larger
        return c[0] < c[1] ? c[1] : c[0];
    default: {
        double a = c[0], b = c[1], d = c[2];
        if (b < a)
            std::swap(a, b);
        if (d < b)
            std::swap(b, d);
        if (b < a)
            std::swap(a, b);
        return b;
    }
    }
}

std::span<const QPointF> LiveStrokeFilter::add(QPointF position, PenTime time, double contactPressure,
                                               double widthPressure, double screenScale) {
    clearOutput();
    const double width = clampWidth(widthPressure);

    if (!hasAnchor_) {
        hasAnchor_ = true;
        anchor_ = position;
        anchorTime_ = time;
        accept(position, time, width, contactPressure, screenScale);
        return output();
    }

    const double dt = std::clamp(toMilliseconds(time - anchorTime_), 1.0, 100.0);
    const QPointF delta = position - anchor_;
    const double d = pointLength(delta);

    if (hasHeld_) {
        if (heldIsHook_ && contactPressure < hookThreshold_ && time - heldTime_ < releaseDelay_)
            return output();  // swallowed by the hook being lifted off
        hasHeld_ = false;
        const QPointF heldDelta = heldPoint_ - anchor_;
        if (d < 0.45 * pointLength(heldDelta)) {
            // The pen came back: the held sample was a spike.
            anchor_ = position;
            anchorTime_ = time;
            accept(position, time, width, contactPressure, screenScale);
            return output();
        }
        if (pointDot(heldDelta, position - heldPoint_) >= 0) {
            // The motion carries on past the held sample: both were real.
            speedAverage_ = d / dt;
            anchor_ = position;
            anchorTime_ = time;
            accept(heldPoint_, heldTime_, heldWidth_, heldContact_, screenScale);
            accept(position, time, width, contactPressure, screenScale);
            return output();
        }
        // The new sample turns back from the held one: the held one is dropped and the
        // new one is judged on its own.
    }

    const double median = medianRecentContact();
    const double directionLength = pointLength(direction_);
    const bool hookCandidate = acceptedCount_ >= 3 && contactPressure < std::min(0.5 * median, 0.28) &&
                               lastContact_ > 0.12 && screenScale * d > 0.35 && directionLength > 0.01 &&
                               pointDot(delta, direction_) / (directionLength * d) < kHookTurnCosine;

    if (!hookCandidate) {
        const double speed = d / dt;
        const bool jump = screenScale * d > 4 &&
                          speed > std::max(7 * speedAverage_, 1.5 / divisorScreenScale(screenScale));
        if (!jump) {
            speedAverage_ = 0.7 * speedAverage_ + 0.3 * speed;
            anchor_ = position;
            anchorTime_ = time;
            accept(position, time, width, contactPressure, screenScale);
            return output();
        }
    }

    // Hold it; the anchor stays, so the next sample is measured from the last accepted one.
    hasHeld_ = true;
    heldPoint_ = position;
    heldTime_ = time;
    heldWidth_ = width;
    heldContact_ = contactPressure;
    heldIsHook_ = hookCandidate;
    hookThreshold_ = std::max(0.55 * median, kHookContactFloor);
    return output();
}

QPointF LiveStrokeFilter::accept(QPointF point, PenTime time, double width, double contact, double screenScale) {
    if (hasLastAcceptedTime_) {
        const double gap = std::clamp(toMilliseconds(time - lastAcceptedTime_), 0.0, 100.0);
        const double alpha = 1.0 - std::exp(-gap / kWidthTimeConstantMs);
        smoothedWidth_ += (width - smoothedWidth_) * alpha;
    } else {
        smoothedWidth_ = width;  // the first sample of a stroke takes over entirely
    }
    hasLastAcceptedTime_ = true;
    lastAcceptedTime_ = time;

    if (hasLastOutput_ && lag_ > 0) {
        const QPointF v = point - lastOutput_;
        const double dist = pointLength(v);
        const double pull = std::min(lag_ / divisorScreenScale(screenScale), kLagStepShare * dist);
        if (dist > 0)
            point -= v / dist * pull;
    }
    if (hasLastOutput_)
        direction_ = point - lastOutput_;
    hasLastOutput_ = true;
    lastOutput_ = point;
    lastContact_ = contact;
    if (recentCount_ == int(recentContacts_.size())) {
        recentContacts_[0] = recentContacts_[1];
        recentContacts_[1] = recentContacts_[2];
        recentContacts_[2] = contact;
    } else {
        recentContacts_[recentCount_++] = contact;
    }
    ++acceptedCount_;

    points_[outCount_] = point;
    times_[outCount_] = time;
    widths_[outCount_] = smoothedWidth_;
    contacts_[outCount_] = contact;
    ++outCount_;
    return point;
}

std::span<const QPointF> LiveStrokeFilter::finish() {
    clearOutput();
    if (!hasHeld_)
        return output();
    hasHeld_ = false;
    // A held hook, or a jump with a light contact, ends with the stroke. A contact that
    // is not a number does not count as light.
    if (heldIsHook_ || heldContact_ < kHookContactFloor)
        return output();
    points_[0] = heldPoint_;
    times_[0] = heldTime_;
    widths_[0] = heldWidth_;
    contacts_[0] = heldContact_;
    outCount_ = 1;
    return output();
}

void LiveStrokeFilter::reset() {
    clearOutput();
    hasAnchor_ = false;
    anchorTime_ = {};
    hasHeld_ = false;
    heldIsHook_ = false;
    hookThreshold_ = kHookContactFloor;
    hasLastOutput_ = false;
    hasLastAcceptedTime_ = false;
    recentCount_ = 0;
    speedAverage_ = 0.05;
    lastContact_ = 1.0;
    direction_ = QPointF();
    acceptedCount_ = 0;
    // The smoothed width stays: the first sample of the next stroke replaces it.
}

}  // namespace notes
