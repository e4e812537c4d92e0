#include "editor/LaserContact.h"

#include "editor/EditorTools.h"
#include "editor/LaserTrail.h"

#include <algorithm>

namespace notes {

double LaserContact::pressureOf(const series::PointerEvent& event) {
    if (event.isStylus() && event.pressureMax > event.pressureMin)
        return std::clamp((event.pressure - event.pressureMin) / (event.pressureMax - event.pressureMin), 0.0, 1.0);
    return 0.5;
}

QPointF LaserContact::toArea(QPointF pagePoint) const {
    return pagePoint * view_.pageScale();
}

LaserContact::LaserContact(LaserContactView view, const ContactStart& start) : view_(std::move(view)) {
    LaserTrail* trail = view_.tools.trail();
    if (!trail)
        return;
    trail->setLook(view_.tools.laserLook());
    const std::optional<series::PointerEvent>& down = view_.lastContactEvent();
    const double pressure = down ? pressureOf(*down) : 0.5;
    trail->down(toArea(start.point), pressure);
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
