#pragma once

#include "model/LineStyle.h"

#include <QList>
#include <QPointF>
#include <QStringView>
#include <span>

namespace notes {

// The layout of a stroke's line style (model/LineStyle.h): every dash and every wave is
// painted as a solid stroke of its own.

// The dash and gap lengths of a dashed line at a stroke width: fine max(width, 2) and
// max(1.5 width, 3); any other max(3 width, 8) and max(2 width, 5).
struct DashLengths {
    double dash = 0;
    double gap = 0;
};
DashLengths dashLengthsOf(LineMode mode, double width);

// Points with one width pressure and one nib vector each.
struct StrokeSamples {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
};

// The points laid out as a sine wave of the given wavelength along their arc length:
// a sample every min(wavelength / 16, 2) units, amplitude 0.16 wavelength, the phase
// running on over the whole polyline. Segments shorter than 0.0001 are skipped. Empty
// when no sample was taken.
StrokeSamples waveSamples(std::span<const QPointF> points, std::span<const double> pressures,
                          std::span<const QPointF> nibs, double wavelength);

// The dashes of the points, one run each; the dash phase carries on over the joints, and
// a run that bends over a point repeats that point. A stroke of exactly one point is one
// run holding the point with the given pressures and nibs.
QList<StrokeSamples> dashRuns(std::span<const QPointF> points, std::span<const double> pressures,
                              std::span<const QPointF> nibs, DashLengths lengths);

// The most samples or dashes one pattern layout produces: a stroke whose coordinates are
// absurdly far apart (damaged data) is cut off there instead of exhausting memory.
inline constexpr qsizetype kMaxPatternSamples = qsizetype(1) << 20;

}  // namespace notes
