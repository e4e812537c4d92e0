/*
 * Smooths a growing point list into quadratic pieces that run between midpoints of neighbouring
 * points, with the points themselves as controls. update() compares the new list with a few
 * remembered points, then refreshes the last pressure, extends the output or rebuilds it. The
 * curveStart fields hold where the next piece begins.
 */
#include "ink/LiveStrokeGeometry.h"

#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"

#include <algorithm>

namespace notes {

namespace {

bool matches(const std::optional<QPointF>& kept, QPointF point) { return kept && samePoint(*kept, point); }

}  // namespace

void LiveStrokeGeometry::reset() {
    points_.clear();
    pressures_.clear();
    nibs_.clear();
    sourceCount_ = 0;
    sourceFirst_.reset();
    sourceLast_.reset();
    sourceSecondLast_.reset();
}

void LiveStrokeGeometry::appendPoint(QPointF point, double pressure, QPointF nib) {
    points_.append(point);
    pressures_.append(pressure);
    nibs_.append(nib);
}

void LiveStrokeGeometry::update(std::span<const QPointF> points, std::span<const double> pressures,
                                std::span<const QPointF> nibs) {
    const qsizetype n = qsizetype(points.size());
    if (n == 0) {
        reset();
        return;
    }
    const auto at = [&](qsizetype i) { return points[size_t(i)]; };

    // Same points as last time: only the last point's pressure may have changed.
    if (n == sourceCount_ && matches(sourceLast_, at(n - 1)) && matches(sourceFirst_, at(0)) &&
        (sourceCount_ < 2 || matches(sourceSecondLast_, at(sourceCount_ - 2)))) {
        if (!pressures_.isEmpty() && !pressures.empty()) {
            const double last = valueAt(pressures, n - 1);
            pressures_.last() = last;
            // A lone point is also where the first curve begins, so the curve's start pressure
            // must follow it.
            if (sourceCount_ == 1)
                curveStartPressure_ = last;
        }
        return;
    }

    // The count tests come first because they keep the indexes in the later tests within the list.
    if (sourceCount_ >= n || sourceCount_ < 1 || !matches(sourceFirst_, at(0)) ||
        !matches(sourceLast_, at(sourceCount_ - 1)) ||
        (sourceCount_ > 1 && !matches(sourceSecondLast_, at(sourceCount_ - 2))))
        reset();

    // With one source point the output is just the curve's start, which stays; from two on, the
    // last entry is a provisional end and comes off.
    if (points_.isEmpty()) {
        appendPoint(at(0), valueAt(pressures, 0), nibAt(nibs, 0));
        curveStart_ = at(0);
        curveStartPressure_ = valueAt(pressures, 0);
        curveStartNib_ = nibAt(nibs, 0);
    } else if (sourceCount_ > 1) {
        // The previous end point is interior now; its pieces follow.
        points_.removeLast();
        pressures_.removeLast();
        nibs_.removeLast();
    }

    // Growing from 3 to 5 points handles i = 2 and 3: the old end, now interior, and the new point
    // before the end.
    for (qsizetype i = std::max<qsizetype>(1, sourceCount_ - 1); i <= n - 2; ++i) {
        const QPointF control = at(i);
        const double controlPressure = valueAt(pressures, i);
        const QPointF controlNib = nibAt(nibs, i);
        // A corner is output exactly and starts the next curve, so it is not rounded off.
        if (isStrokeCorner(points, i)) {
            appendPoint(control, controlPressure, controlNib);
            curveStart_ = control;
            curveStartPressure_ = controlPressure;
            curveStartNib_ = controlNib;
            continue;
        }
        // For (0, 0), (10, 0), (10, 10) the piece ends at (10, 5), and what follows leaves it in
        // the same direction, toward (10, 10).
        const QPointF end = (control + at(i + 1)) / 2.0;
        const double endPressure = (controlPressure + valueAt(pressures, i + 1)) / 2.0;
        const QPointF endNib = (controlNib + nibAt(nibs, i + 1)) / 2.0;
        const int count = quadraticSampleCount(curveStart_, control, end);
        // Starts at 1 because the piece's start is already in the output.
        for (int j = 1; j <= count; ++j) {
            const double u = double(j) / count;
            appendPoint(quadraticAt(curveStart_, control, end, u),
                        quadraticAt(curveStartPressure_, controlPressure, endPressure, u),
                        quadraticAt(curveStartNib_, controlNib, endNib, u));
        }
        curveStart_ = end;
        curveStartPressure_ = endPressure;
        curveStartNib_ = endNib;
    }

    if (n >= 2)
        appendPoint(at(n - 1), valueAt(pressures, n - 1), nibAt(nibs, n - 1));

    sourceCount_ = n;
    sourceFirst_ = at(0);
    sourceLast_ = at(n - 1);
    if (n >= 2)
        sourceSecondLast_ = at(n - 2);
    else
        sourceSecondLast_.reset();
}

}  // namespace notes
