#include "editor/LaserContact.h"

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"

#include <algorithm>

namespace notes {

double LaserContact::pressureOf(const series::PointerEvent& event) {
    if (event.isStylus() && event.pressureMax > event.pressureMin)
        return std::clamp((event.pressure - event.pressureMin) / (event.pressureMax - event.pressureMin), 0.0, 1.0);
    return 0.5;
}

QPointF LaserContact::toArea(QPointF pagePoint) const {
    const PageCanvas* canvas = editor_.canvas();
    const double scale = canvas ? canvas->layout().pageScale : 1.0;
    return pagePoint * scale;
}

LaserContact::LaserContact(EditorScreenState& editor, const ContactStart& start) : editor_(editor) {
    LaserTrail* trail = editor_.tools().trail();
    if (!trail)
        return;
    trail->setLook(editor_.tools().laserLook());
    const double pressure = editor_.pointerRouter().lastContactEvent() ? pressureOf(*editor_.pointerRouter().lastContactEvent()) : 0.5;
    trail->down(toArea(start.point), pressure);
}

void LaserContact::move(const PointerSample& sample) {
    if (LaserTrail* trail = editor_.tools().trail())
        trail->add(toArea(sample.point));
}

void LaserContact::up(const PointerSample&) {
    if (LaserTrail* trail = editor_.tools().trail())
        trail->up();
}

}  // namespace notes
