/*
 * Carries one pointer contact to the laser trail: the constructor starts a stroke, move extends it
 * and up ends it, each doing nothing when the tools have no trail.
 */
#include "editor/LaserContact.h"

#include "editor/EditorTools.h"
#include "editor/LaserTrail.h"

#include <algorithm>

namespace notes {

double LaserContact::pressureOf(const PointerSample& sample) {
    // A pen without a usable pressure falls through to 0.5 as well.
    if (sample.isStylus())
        if (const std::optional<double> pressure = sample.pressureInRange(sample.pressure))
            return std::clamp(*pressure, 0.0, 1.0);
    return 0.5;
}

QPointF LaserContact::toArea(QPointF pagePoint) const {
    return pagePoint * view_.pageScale();
}

LaserContact::LaserContact(LaserContactView view, const ContactStart& start) : view_(std::move(view)) {
    LaserTrail* trail = view_.tools.trail();
    if (!trail)
        return;
    // The look goes first, because down() derives the stroke's width from it.
    trail->setLook(view_.tools.laserLook());
    trail->down(toArea(start.point), pressureOf(start.sample));
}

void LaserContact::move(const PointerSample& sample) {
    if (LaserTrail* trail = view_.tools.trail())
        trail->add(toArea(sample.point));
}

void LaserContact::up(const PointerSample&) {
    if (LaserTrail* trail = view_.tools.trail())
        trail->up();
}

}  // namespace notes
