#pragma once

// The shape hold of the ink contact: a pen that rests still for half a second at the end
// of a stroke turns the stroke into its tidy shape (line, polygon, arrow or ellipse).
//
// ShapeHold keeps the rest clock and its timer, the resting point of one stroke and whether
// that stroke became its shape. Each ink contact owns one and arms it at the pen-down and at
// every sample; a sample within 3 screen pixels of the resting point keeps the pen
// resting, any other starts the rest again. 500 ms after the pen came to rest the port's
// fire runs, when the port still allows it. The clock is the application clock, which
// tests move by hand.

#include "model/AppClock.h"
#include "model/Ink.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class ShapeHold {
public:
    static constexpr qint64 kRestMs = 500;
    static constexpr double kRestScreenDistance = 3;

    struct Port {
        // Page units to screen pixels.
        std::function<double()> screenScale;
        // Whether the hold may fire now (the editor shown, a stroke live, one pointer down,
        // the stroke not held yet).
        std::function<bool()> mayFire;
        // Turns the live stroke into its shape.
        std::function<void()> fire;
    };

    explicit ShapeHold(Port port);
    ~ShapeHold();

    // The pen is at the page point; `anchor` is the resting point the caller keeps.
    void arm(QPointF point, std::optional<QPointF>& anchor);
    // The pen is at the page point, with the resting point kept here.
    void arm(QPointF point) { arm(point, holdAnchor_); }
    // The timer stops (pen-down, pen-up, page switch).
    void cancel();
    // The timer stops and the resting point is forgotten (the lift, a page switch).
    void stop() {
        holdAnchor_.reset();
        cancel();
    }
    bool waiting() const { return bool(timer_); }
    // The resting point kept here; the next arm starts the rest from its point.
    const std::optional<QPointF>& holdAnchor() const { return holdAnchor_; }
    void forgetAnchor() { holdAnchor_.reset(); }
    // Whether the stroke became its shape: it takes no more samples.
    bool shapeHeld() const { return shapeHeld_; }
    void setShapeHeld(bool held) { shapeHeld_ = held; }
    // A new stroke: nothing held, no resting point, no timer.
    void restart() {
        shapeHeld_ = false;
        holdAnchor_.reset();
        cancel();
    }

private:
    void checkIdle();

    Port port_;
    qint64 restStart_ = 0;
    std::unique_ptr<AppTimer> timer_;
    std::optional<QPointF> holdAnchor_;
    bool shapeHeld_ = false;
};

// The stroke turned into a held shape: `shape` (tidyShape's points) snapped as a shape of
// its kind (an ellipse of 97 points moves as a whole by the snap of its centre, a line of
// 2 points is never snapped, any other shape has each vertex snapped); for the fountain
// pen the stroke's pressures and nibs are fitted along it, for the others every pressure
// is the stroke's mean and every nib its last. A copy of the stroke with smoothing off.
std::shared_ptr<Ink> heldShapeInk(const Ink& stroke, const QList<QPointF>& shape,
                                  const std::function<QPointF(QPointF)>& snap);

// The shape snapped as heldShapeInk snaps it.
QList<QPointF> snapHeldShape(const QList<QPointF>& shape, const std::function<QPointF(QPointF)>& snap);

}  // namespace notes
