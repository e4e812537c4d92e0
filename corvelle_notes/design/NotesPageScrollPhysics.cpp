/*
 * Works out where a released scroll position goes over time in closed form; nothing is stepped, so
 * any time may be asked for in any order. The physics boosts the release speed, decides whether
 * anything moves and builds a simulation that chooses its friction and spring pieces once, in its
 * constructor. From then on springTime_ alone selects the piece, friction before it and spring
 * from it on. A piece that is not needed stays null, so springTime_ and the two pointers must
 * agree.
 */
#include "corvelle_notes/design/NotesPageScrollPhysics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace notes {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}

// Speed decays by the drag factor per second: v(t) = v0 * drag^t.
struct PageBouncingSimulation::Friction {
    double drag, start, velocity;
    double logDrag() const { return std::log(drag); }
    double x(double t) const { return start + velocity * (std::pow(drag, t) - 1) / logDrag(); }
    double dx(double t) const { return velocity * std::pow(drag, t); }
    // The limit of x(t) as drag^t goes to 0. With a drag of 0.135 the logarithm is about -2.0025,
    // so 1000 px/s travels about 499 px in all.
    double finalX() const { return start - velocity / logDrag(); }
    // The time at which the motion reaches x; infinity when it never does.
    double timeAtX(double target) const {
        if (target == start)
            return 0;
        // Rejects targets behind the motion, which would give a negative time, and targets at or
        // beyond its resting point, where the logarithm below has no finite value. From 0 at 1000
        // px/s, 250 is reached after about 0.35 s and 600 never.
        if (velocity == 0 || (target - start) * velocity < 0 ||
            std::abs(target - start) >= std::abs(finalX() - start))
            return kInfinity;
        // start + v / ln(drag) * (drag^t - 1) = target
        return std::log(1 + (target - start) * logDrag() / velocity) / logDrag();
    }
};

// A damped spring pulling `x` to `end`, starting at `start` with `velocity`.
struct PageBouncingSimulation::Spring {
    static constexpr double kMass = 0.5;
    static constexpr double kStiffness = 100;
    static constexpr double kRatio = 1.1;

    Spring(double start, double end, double velocity) : end(end) {
        // Twice the root of mass times stiffness is critical damping, so the ratio 1.1 gives about
        // 15.56 and a discriminant of about 42, the overdamped case, which settles without
        // oscillating.
        const double damping = kRatio * 2 * std::sqrt(kMass * kStiffness);
        const double d0 = start - end;
        const double disc = damping * damping - 4 * kMass * kStiffness;
        if (disc > 0) {
            kind = Kind::Over;
            r1 = (-damping - std::sqrt(disc)) / (2 * kMass);
            r2 = (-damping + std::sqrt(disc)) / (2 * kMass);
            // Solves c1 + c2 = d0 and r1 * c1 + r2 * c2 = velocity, the offset and speed at time
            // 0. At rest 30 before the end, d0 is -30, r1 about -22.04 and r2 about -9.08, which
            // gives c2 about -51.0 and c1 about 21.0.
            c2 = (velocity - r1 * d0) / (r2 - r1);
            c1 = d0 - c2;
        } else if (disc == 0) {
            kind = Kind::Critical;
            r1 = -damping / (2 * kMass);
            c1 = d0;
            c2 = velocity - r1 * d0;
        } else {
            kind = Kind::Under;
            w = std::sqrt(4 * kMass * kStiffness - damping * damping) / (2 * kMass);
            r1 = -damping / (2 * kMass);
            c1 = d0;
            c2 = (velocity - r1 * d0) / w;
        }
    }
    double offset(double t) const {
        switch (kind) {
        case Kind::Over: return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        case Kind::Critical: return (c1 + c2 * t) * std::exp(r1 * t);
        case Kind::Under: return std::exp(r1 * t) * (c1 * std::cos(w * t) + c2 * std::sin(w * t));
        }
        return 0;
    }
    double velocity(double t) const {
        switch (kind) {
        case Kind::Over: return c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
        case Kind::Critical: return (c2 + r1 * (c1 + c2 * t)) * std::exp(r1 * t);
        case Kind::Under:
            return std::exp(r1 * t) * ((c1 * r1 + c2 * w) * std::cos(w * t) + (c2 * r1 - c1 * w) * std::sin(w * t));
        }
        return 0;
    }
    double x(double t) const { return end + offset(t); }

    enum class Kind { Over, Critical, Under } kind = Kind::Over;
    double end;
    double r1 = 0, r2 = 0, c1 = 0, c2 = 0, w = 0;
};

PageBouncingSimulation::PageBouncingSimulation(double position, double velocity, double leadingExtent,
                                               double trailingExtent, double velocityTolerance,
                                               double distanceTolerance)
    : velocityTolerance_(velocityTolerance), distanceTolerance_(distanceTolerance) {
    // Limits only the speed handed from friction to the spring at an extent; a release that is
    // already out of range passes its velocity on unclamped.
    auto transfer = [](double v) {
        return std::clamp(v, -kMaxSpringTransferVelocity, kMaxSpringTransferVelocity);
    };
    if (position < leadingExtent) {
        spring_ = std::make_unique<Spring>(position, leadingExtent, velocity);
        springTime_ = -kInfinity;
    } else if (position > trailingExtent) {
        spring_ = std::make_unique<Spring>(position, trailingExtent, velocity);
        springTime_ = -kInfinity;
    } else {
        friction_ = std::make_unique<Friction>(Friction{kFrictionDrag, position, velocity});
        const double finalX = friction_->finalX();
        if (velocity > 0 && finalX > trailingExtent) {
            springTime_ = friction_->timeAtX(trailingExtent);
            spring_ = std::make_unique<Spring>(trailingExtent, trailingExtent, transfer(friction_->dx(springTime_)));
        } else if (velocity < 0 && finalX < leadingExtent) {
            springTime_ = friction_->timeAtX(leadingExtent);
            spring_ = std::make_unique<Spring>(leadingExtent, leadingExtent, transfer(friction_->dx(springTime_)));
        } else {
            springTime_ = kInfinity;
        }
    }
}

PageBouncingSimulation::~PageBouncingSimulation() = default;

double PageBouncingSimulation::x(double t) const {
    if (t >= springTime_)
        return spring_->x(t - (std::isfinite(springTime_) ? springTime_ : 0));
    return friction_->x(t);
}

double PageBouncingSimulation::dx(double t) const {
    if (t >= springTime_)
        return spring_->velocity(t - (std::isfinite(springTime_) ? springTime_ : 0));
    return friction_->dx(t);
}

bool PageBouncingSimulation::isDone(double t) const {
    if (t >= springTime_) {
        const double local = t - (std::isfinite(springTime_) ? springTime_ : 0);
        // Both tests are needed: a spring that takes over from friction starts at offset 0 but
        // with speed, so the distance alone would end the motion at once.
        return std::abs(spring_->offset(local)) < distanceTolerance_ &&
               std::abs(spring_->velocity(local)) < velocityTolerance_;
    }
    return std::abs(friction_->dx(t)) < velocityTolerance_;
}

NotesPageScrollPhysics::NotesPageScrollPhysics(std::shared_ptr<const NotesPageScrollPhysics> parent)
    : parent_(std::move(parent)) {}

NotesPageScrollPhysics NotesPageScrollPhysics::applyTo(std::shared_ptr<const NotesPageScrollPhysics> ancestor) const {
    return NotesPageScrollPhysics(std::move(ancestor));
}

double NotesPageScrollPhysics::boostedVelocity(double velocity) {
    // The step is abrupt: 500 stays 500, 501 becomes about 676, and from about 11852 the limit of
    // 16000 applies. The sign is kept.
    if (std::abs(velocity) > kBoostThreshold)
        return std::clamp(velocity * kBoost, -kMaxFlingVelocity, kMaxFlingVelocity);
    return velocity;
}

std::unique_ptr<PageScrollSimulation> NotesPageScrollPhysics::createBallisticSimulation(
    const PageScrollMetrics& position, double velocity, double devicePixelRatio) const {
    const double v = boostedVelocity(velocity);
    const double tolerance = velocityTolerance(devicePixelRatio);
    // An out-of-range position gets a simulation even at zero velocity, because it has to spring
    // back. At a pixel ratio of 2 the tolerances are 10 px/s and 0.5 px; the ratio must not be 0.
    if (std::abs(v) < tolerance && !position.outOfRange())
        return nullptr;
    return std::make_unique<PageBouncingSimulation>(position.pixels, v, position.minScrollExtent,
                                                    position.maxScrollExtent, tolerance, 1.0 / devicePixelRatio);
}

}  // namespace notes
