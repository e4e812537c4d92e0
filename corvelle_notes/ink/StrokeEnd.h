#pragma once

#include "ink/PenTime.h"
#include "model/RevisionList.h"

#include <QList>
#include <QPointF>
#include <span>

namespace notes {

// The lift-off clean-up of a finished stroke. While a pen is being lifted it often
// draws a short curl or flick in its last milliseconds; this finds such a tail and says
// where the stroke should end. Two kinds are recognised: a light hook (the last samples
// lose pressure and turn by more than 60 degrees, over 0.35 to 10 screen pixels) and a
// fast flick (a sharp reversal or a fast light turn among the last three steps, ending
// within 30 screen pixels of where it began). Nothing is cut unless the pen-up came
// within 45 ms of the last sample.
//
// `times` and `contactPressures` run parallel to the points (the filter's outputs as the
// caller collected them); `penUp` is the time stamp of the pen-up event; `screenScale`
// is the number of screen pixels per page unit.

// The number of points to keep: the point count when nothing is cut.
qsizetype stableStrokeLength(std::span<const QPointF> points, std::span<const PenTime> times, PenTime penUp,
                             std::span<const double> contactPressures, double screenScale);

// Removes the lift-off tail, if any, from the points. It never moves or adds points;
// the caller cuts its other per-point lists to the new length.
void stabilizeStrokeEnd(QList<QPointF>& points, std::span<const PenTime> times, PenTime penUp,
                        std::span<const double> contactPressures, double screenScale);
// The same on a stroke's point list, where the cut counts as a change of its geometry.
void stabilizeStrokeEnd(RevisionList<QPointF>& points, std::span<const PenTime> times, PenTime penUp,
                        std::span<const double> contactPressures, double screenScale);

}  // namespace notes
