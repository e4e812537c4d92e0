/*
 * Builds the ink of a held shape from a stroke. snapHeldShape() settles where the points go,
 * telling the kinds of shape apart by their point count alone, and heldShapeInk() then gives those
 * points pressures and nibs taken from the stroke.
 */
#include "editor/ShapeHold.h"

#include "ink/FountainShapeFit.h"

#include <QLineF>
#include <QRectF>

#include <numeric>

namespace notes {

namespace {

// Has to equal the number of points an ellipse is made with; otherwise ellipses would take the
// vertex-by-vertex path and lose their form.
constexpr int kEllipsePoints = 97;

}  // namespace

QList<QPointF> snapHeldShape(const QList<QPointF>& shape, const std::function<QPointF(QPointF)>& snap) {
    if (!snap || shape.size() == 2)
        return shape;
    if (shape.size() == kEllipsePoints) {
        QRectF bounds;
        for (const QPointF& p : shape)
            bounds = bounds.isNull() ? QRectF(p, QSizeF(0, 0)) : bounds.united(QRectF(p, QSizeF(0, 0)));
        const QPointF centre = bounds.center();
        const QPointF d = snap(centre) - centre;
        QList<QPointF> moved;
        moved.reserve(shape.size());
        // One offset for all the points keeps the ellipse's size and form.
        for (const QPointF& p : shape)
            moved.append(p + d);
        return moved;
    }
    QList<QPointF> snapped;
    snapped.reserve(shape.size());
    // Each vertex finds its own snap, so sides and angles may change.
    for (const QPointF& p : shape)
        snapped.append(snap(p));
    return snapped;
}

std::shared_ptr<Ink> heldShapeInk(const Ink& stroke, const QList<QPointF>& shape,
                                  const std::function<QPointF(QPointF)>& snap) {
    const QList<QPointF> snapped = snapHeldShape(shape, snap);
    const QList<QPointF> strokePoints = stroke.points.items();
    const QList<double> strokePressures = stroke.pressures.items();
    const QList<QPointF> strokeNibs = stroke.nibs.items();
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
    if (stroke.penKind() == PenKind::fountain) {
        const FountainProfile fitted = fitFountainProfile(strokePoints, strokePressures, snapped);
        points = fitted.points;
        pressures = fitted.pressures;
        // Runs after the profile fit because the nibs are fitted along the points that fit
        // returned, not along `snapped`.
        nibs = fitFountainPigment(strokePoints, strokeNibs, points);
    } else {
        // Pressures of 0.2, 0.4 and 0.6 put 0.4 at every point; a stroke without pressures gets
        // 1.0, which also avoids dividing by zero.
        const double mean = strokePressures.isEmpty()
                                ? 1.0
                                : std::accumulate(strokePressures.cbegin(), strokePressures.cend(), 0.0) /
                                      double(strokePressures.size());
        const QPointF nib = strokeNibs.isEmpty() ? QPointF() : strokeNibs.last();
        points = snapped;
        pressures = QList<double>(points.size(), mean);
        nibs = QList<QPointF>(points.size(), nib);
    }
    std::shared_ptr<Ink> held = stroke.copy(InkCopyOptions{.points = points, .pressures = pressures, .nibs = nibs});
    held->setSmooth(false);
    return held;
}

}  // namespace notes
