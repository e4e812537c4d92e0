#pragma once

#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

namespace notes {

// Pulls a point toward the nearest candidate closer than `radius`, separately in x and
// in y: with `grid` the nearest crossing of the page's centred rule grid, with `objects`
// the corners and centres of the visible page objects not in `excluded` and the ends and
// end midpoints of visible strokes of two or more points not in `excludedInks`. The first
// candidate at the least distance wins; one exactly at the radius does not snap.
QPointF snapWritingPoint(QPointF point, const NotePage& page, const QSet<const NoteText*>& excluded, bool grid,
                         bool objects, double radius, const QSet<const Ink*>& excludedInks = {});
// snapWritingPoint for several points in one pass over the page.
QList<QPointF> snapWritingPoints(const QList<QPointF>& points, const NotePage& page,
                                 const QSet<const NoteText*>& excluded, bool grid, bool objects, double radius,
                                 const QSet<const Ink*>& excludedInks = {});

// The align and distribute commands of the organise menu, on the axis-parallel bounding
// boxes of the objects (rotation included); moves the objects by changing x and y.
//   "left", "centerX", "right", "top", "centerY", "bottom": align to the union's edge
//   or centre (two or more objects);
//   "spaceX", and any other command beginning "space" (vertically): equal gaps between
//   the boxes from the first to the last (three or more objects).
// Any other command does nothing.
void arrangeWritingObjects(const QList<NoteTextPtr>& objects, const QString& command);

}  // namespace notes
