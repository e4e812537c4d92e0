#pragma once

#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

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

// The least pull of a group of points moved together: in x and in y, the smallest change
// the snapping made to any of `points` (`snapped` in the same order); none on an axis
// where nothing snapped.
QPointF leastSnapPull(const QList<QPointF>& points, const QList<QPointF>& snapped);
// The points an object snaps by when it is moved: its turned box's corners and centre.
QList<QPointF> objectSnapPoints(const NoteText& object);

// The object and stroke candidates of snapWritingPoints gathered once and sorted on each
// axis, so that a drag snaps every step with a search per point instead of a pass over
// the page. Snaps exactly as snapWritingPoints does with the page as it was when the
// targets were made; they do not follow later changes of the page.
class WritingSnapTargets {
public:
    WritingSnapTargets(const NotePage& page, const QSet<const NoteText*>& excluded,
                       const QSet<const Ink*>& excludedInks = {});
    // snapWritingPoints on the page the targets were made from.
    QList<QPointF> snap(const QList<QPointF>& points, bool grid, bool objects, double radius) const;

private:
    // A candidate's coordinate on one axis and its place in the order snapWritingPoints
    // considers candidates in, sorted by coordinate and then place.
    using Axis = std::vector<std::pair<double, int>>;
    // The coordinate of `axis` nearest to `at` and closer than `best`, the earlier
    // candidate among equally near ones; `fallback` when there is none.
    static double nearest(const Axis& axis, double at, double best, double fallback);

    double width_;
    double height_;
    double spacing_;
    Axis xs_;
    Axis ys_;
};

// The align and distribute commands of the organise menu, on the axis-parallel bounding
// boxes of the objects (rotation included); moves the objects by changing x and y.
//   "left", "centerX", "right", "top", "centerY", "bottom": align to the union's edge
//   or centre (two or more objects);
//   "spaceX", and any other command beginning "space" (vertically): equal gaps between
//   the boxes from the first to the last (three or more objects).
// Any other command does nothing.
void arrangeWritingObjects(const QList<NoteTextPtr>& objects, const QString& command);

}  // namespace notes
