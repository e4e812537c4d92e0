#pragma once

// The shapes a rested stroke becomes (the ink contact's shape hold and the cross-page
// contact's hold over several pages make them from tidyShape's points).

#include "model/Ink.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

namespace notes {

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
