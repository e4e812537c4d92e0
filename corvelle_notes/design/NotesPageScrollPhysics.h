#pragma once

// The scroll behaviour of the page rail's grid: a bouncing scroll (overscroll springs back)
// whose fast flings are boosted. A release faster than 500 logical pixels per second starts
// at 1.35 times its speed, at most 16000; slower releases keep their speed. The friction is
// the normal deceleration (0.135 of the speed left after one second).
//
// The kit has no scroll physics of its own; this is a small simulation of ours, shaped
// like the usual bouncing one: friction inside the extents, and a spring (mass 0.5,
// stiffness 100, damping ratio 1.1) that takes over at an extent or brings an overscrolled
// position back.

#include <memory>

namespace notes {

// What the physics needs of a scroll position.
struct PageScrollMetrics {
    double pixels = 0;
    double minScrollExtent = 0;
    double maxScrollExtent = 0;
    bool outOfRange() const { return pixels < minScrollExtent || pixels > maxScrollExtent; }
};

// A one-dimensional motion over time (seconds).
class PageScrollSimulation {
public:
    virtual ~PageScrollSimulation() = default;
    virtual double x(double t) const = 0;
    virtual double dx(double t) const = 0;
    virtual bool isDone(double t) const = 0;
};

// The bouncing motion: friction until the position would pass an extent, then a spring
// that settles on that extent; a position already beyond an extent springs back at once.
class PageBouncingSimulation : public PageScrollSimulation {
public:
    static constexpr double kFrictionDrag = 0.135;
    static constexpr double kMaxSpringTransferVelocity = 5000;

    PageBouncingSimulation(double position, double velocity, double leadingExtent, double trailingExtent,
                           double velocityTolerance = 20, double distanceTolerance = 1);
    ~PageBouncingSimulation() override;

    double x(double t) const override;
    double dx(double t) const override;
    bool isDone(double t) const override;

    // When the spring takes over (negative infinity: from the start; infinity: never).
    double springTime() const { return springTime_; }

private:
    struct Friction;
    struct Spring;
    std::unique_ptr<Friction> friction_;
    std::unique_ptr<Spring> spring_;
    double springTime_;
    double velocityTolerance_;
    double distanceTolerance_;
};

class NotesPageScrollPhysics {
public:
    static constexpr double kMaxFlingVelocity = 16000;
    static constexpr double kBoostThreshold = 500;
    static constexpr double kBoost = 1.35;

    explicit NotesPageScrollPhysics(std::shared_ptr<const NotesPageScrollPhysics> parent = nullptr);

    // Combined with an ancestor physics: the same physics with the ancestor as its parent.
    NotesPageScrollPhysics applyTo(std::shared_ptr<const NotesPageScrollPhysics> ancestor) const;
    const std::shared_ptr<const NotesPageScrollPhysics>& parent() const { return parent_; }

    // The release speed after the boost.
    static double boostedVelocity(double velocity);
    // Below this speed a release inside the extents does not move (px/s); it follows the
    // device pixel ratio as the usual scroll tolerance does.
    static double velocityTolerance(double devicePixelRatio = 1) { return 1.0 / (0.050 * devicePixelRatio); }

    // The motion after a release at `velocity` (px/s), or none when nothing moves (a slow
    // release inside the extents).
    std::unique_ptr<PageScrollSimulation> createBallisticSimulation(const PageScrollMetrics& position, double velocity,
                                                                     double devicePixelRatio = 1) const;

private:
    std::shared_ptr<const NotesPageScrollPhysics> parent_;
};

}  // namespace notes
