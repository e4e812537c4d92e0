/*
 * Gives the page's outline in the scaled, unturned space of an object lying on it, for clipping
 * that object at the page's edges.
 */
#include "editor/PageObjectClipper.h"

#include <QPolygonF>
#include <QTransform>

namespace notes {

QPainterPath PageObjectClipper::getClip() const {
    const double w = size.width();
    const double h = size.height();
    // Qt applies the last call first: the object's centre moves to the origin, the turn is undone
    // there, and the centre moves back.
    QTransform turn;
    turn.translate(w / 2, h / 2);
    turn.rotateRadians(-angle);
    turn.translate(-w / 2, -h / 2);
    QPolygonF polygon;
    for (const QPointF corner : {QPointF(0, 0), QPointF(pageSize.width(), 0), QPointF(pageSize.width(), pageSize.height()),
                                 QPointF(0, pageSize.height())})
        polygon << turn.map(corner - position) * scale;
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Compares everything getClip reads; a new input there must be added here too, or an outdated clip
// would stay.
bool PageObjectClipper::shouldReclip(const PageObjectClipper& old) const {
    return pageSize != old.pageSize || position != old.position || size != old.size || angle != old.angle ||
           scale != old.scale;
}

}  // namespace notes
