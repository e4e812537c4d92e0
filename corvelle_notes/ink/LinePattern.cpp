/*
 * Turns a polyline with pressures and nibs into the samples of a wave or into separate dash runs.
 * Both walk the segments by arc length and carry their position over the corners, so the pattern
 * does not restart at a point. Both stop at a shared sample limit and return what they have by
 * then.
 */
#include "ink/LinePattern.h"

#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

// The minimums keep thin strokes readable: width 1 gives 2 and 3 in fine mode, 8 and 5 otherwise;
// width 4 gives 4 and 6, or 12 and 8.
DashLengths dashLengthsOf(LineMode mode, double width) {
    if (mode == LineMode::fine)
        return {std::max(width, 2.0), std::max(1.5 * width, 3.0)};
    return {std::max(3.0 * width, 8.0), std::max(2.0 * width, 5.0)};
}

namespace {

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// Samples the line at a fixed arc step and shifts each sample sideways by a sine. Wavelength 24
// gives a step of 1.5 and an amplitude of 3.84, reached first at distance 6. Fewer than two points
// give no samples.
StrokeSamples waveSamples(std::span<const QPointF> points, std::span<const double> pressures,
                          std::span<const QPointF> nibs, double wavelength) {
    StrokeSamples out;
    const double step = std::min(wavelength / 16.0, 2.0);
    const double amplitude = 0.16 * wavelength;
    if (!(step > 0))
        return out;
    double d = 0;  // arc length of the next sample
    double e = 0;  // arc length at the start of the segment
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const double length = pointLength(b - a);
        // Segments this short have no reliable normal; they are skipped without adding to the arc
        // length.
        if (!(length >= 0.0001) || !std::isfinite(length))
            continue;
        const QPointF normal = QPointF(-(b - a).y(), (b - a).x()) / length;
        const double p0 = valueAt(pressures, qsizetype(i - 1));
        const double p1 = valueAt(pressures, qsizetype(i));
        const QPointF nib = nibAt(nibs, qsizetype(i));
        while (d <= e + length) {
            if (out.points.size() >= kMaxPatternSamples)
                return out;
            const double t = std::clamp((d - e) / length, 0.0, 1.0);
            out.points.append(lerp(a, b, t) +
                              normal * (amplitude * std::sin(2.0 * std::numbers::pi * d / wavelength)));
            out.pressures.append(lerp(p0, p1, t));
            out.nibs.append(nib);
            // d is not reset per segment: after a first segment of length 10 with step 1.5, the
            // next sample lies 0.5 into the second.
            d += step;
        }
        e += length;
    }
    return out;
}

// Cuts the line into one run per dash. With dash 8 and gap 5, two straight segments of 10 give
// runs from 0 to 8 and 13 to 20. A dash that crosses a corner stays one run and holds the corner
// point twice.
QList<StrokeSamples> dashRuns(std::span<const QPointF> points, std::span<const double> pressures,
                              std::span<const QPointF> nibs, DashLengths lengths) {
    QList<StrokeSamples> runs;
    if (points.size() == 1) {
        runs.append({{points[0]},
                     QList<double>(pressures.begin(), pressures.end()),
                     QList<QPointF>(nibs.begin(), nibs.end())});
        return runs;
    }
    const double dash = lengths.dash;
    const double gap = lengths.gap;
    if (!(dash > 0) || !(gap >= 0) || !std::isfinite(dash + gap))
        return runs;
    constexpr double kTiny = 0.000001;
    StrokeSamples run;
    qsizetype pieces = 0;
    const auto flush = [&] {
        if (!run.points.isEmpty())
            runs.append(std::move(run));
        run = {};
    };
    double c = 0;  // distance into the current dash-plus-gap cycle
    for (size_t i = 1; i < points.size() && pieces < kMaxPatternSamples; ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const double length = pointLength(b - a);
        if (!std::isfinite(length))
            continue;
        const double p0 = valueAt(pressures, qsizetype(i - 1));
        const double p1 = valueAt(pressures, qsizetype(i));
        const QPointF n0 = nibAt(nibs, qsizetype(i - 1));
        const QPointF n1 = nibAt(nibs, qsizetype(i));
        const auto append = [&](double t) {
            run.points.append(lerp(a, b, t));
            run.pressures.append(lerp(p0, p1, t));
            run.nibs.append(lerp(n0, n1, t));
        };
        double e = 0;
        while (e < length && pieces < kMaxPatternSamples) {
            const bool inDash = c < dash;
            const double g = std::min(length - e, inDash ? dash - c : dash + gap - c);
            // Either the segment is used up, and the next one goes on with the same c, or a
            // boundary is a rounding error away, and c snaps onto it without a sliver piece.
            if (g < kTiny) {
                if (length - e < kTiny)
                    break;
                if (inDash) {
                    c = dash;
                    flush();
                } else {
                    c = 0;
                }
                continue;
            }
            if (inDash) {
                append(e / length);
                append((e + g) / length);
                ++pieces;
            }
            c += g;
            if (inDash && c >= dash - kTiny) {
                flush();
                c = dash;
            }
            if (c >= dash + gap - kTiny)
                c = 0;
            e += g;
        }
    }
    // Keeps the last dash when the stroke ends, or the limit is reached, before the dash is
    // complete.
    flush();
    return runs;
}

}  // namespace notes
