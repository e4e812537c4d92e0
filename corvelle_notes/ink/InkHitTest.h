#pragma once

#include "model/Ink.h"

#include <QList>
#include <QPointF>

namespace notes {

class NoteText;

// Hit tests of strokes and page objects in page coordinates. Every test honours the
// clip polygons of what it tests: a part hidden by a clip cannot be hit, and starts
// with a rejection by the stroke's cached sample bounds. A null stroke is never hit.

// The distance from p to the segment a-b (to a when the segment has no length).
double distanceToSegment(QPointF p, QPointF a, QPointF b);

// Whether a polyline (a lasso outline or an eraser sweep) touches a visible part of the
// stroke: crosses one of its segments, or comes closer than width / 2 + 4 to it.
bool lassoTouchesInk(const QList<QPointF>& polyline, const InkPtr& ink);

// Whether a polyline passes over a visible part of the object's rotated box grown by 3
// (a lasso that only encloses the box does not).
bool lassoTouchesText(const QList<QPointF>& polyline, const NoteText& object);

// Whether the point lies on the stroke widened by the tolerance (distance at most
// tolerance + width / 2 from a point or segment).
bool strokeNear(const InkPtr& ink, QPointF point, double tolerance);

}  // namespace notes
