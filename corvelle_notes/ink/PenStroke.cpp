/*
 * Draws a stroke by splitting it according to its line style and sending each piece to the
 * renderer for its pen kind. paintPenStroke is the entry: it rejects unusable input, makes the
 * wave or dash pieces and passes them, or the whole solid stroke, to paintSolid. The pens drawn as
 * outlines finish in fillStrokePath.
 */
#include "ink/PenStroke.h"

#include "ink/BrushStroke.h"
#include "ink/FountainPen.h"
#include "ink/GraphiteParticles.h"
#include "ink/Highlighter.h"
#include "ink/LinePattern.h"
#include "ink/PathContours.h"
#include "ink/PermanentMarker.h"
#include "ink/PointMath.h"
#include "ink/RoundPen.h"
#include "ink/StrokeCurve.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

double clampedPressure(double pressure) {
    // NaN has to be caught first, because std::clamp would hand it through unchanged.
    if (std::isnan(pressure))
        return 1.0;
    return std::clamp(pressure, 0.2, 2.5);
}

double penWidthFactor(PenKind kind, double pressure, double angle) {
    const double p = clampedPressure(pressure);
    switch (kind) {
    case PenKind::ballpoint:
        return (0.65 * p + 0.35) * 0.72;
    case PenKind::brush:
        return brushPressureWidth(p);
    case PenKind::permanent:
        // Pressure hardly counts here: over the clamped range 0.2 to 2.5 its factor moves from
        // 0.96 to 1.075.
        return (0.95 * sinAbs(angle - std::numbers::pi / 4) + 0.55) * (0.05 * p + 0.95);
    default:
        return p;
    }
}

void fillStrokePath(QPainter& canvas, const QPainterPath& path, const QColor& color) {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    // With a pen set, drawPath would also stroke the outline and widen the ink.
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawPath(path);
    canvas.restore();
}

namespace {

// Needs one nib per point, and a single nib with x below 0.85 disqualifies the whole stroke.
bool isFountainWithInkLoad(std::span<const QPointF> points, std::span<const QPointF> nibs) {
    if (nibs.size() != points.size())
        return false;
    return std::all_of(nibs.begin(), nibs.end(), [](QPointF nib) { return nib.x() >= 0.85; });
}

void paintSolid(QPainter& canvas, std::span<const QPointF> points, const QColor& paint, double width,
                PenKind kind, const PenStrokeOptions& options) {
    if (penKindDrawsStamps(kind)) {
        paintGraphiteParticles(canvas, points, options.pressures, paint, kind == PenKind::crayon, options.pigment,
                               width, options.pencilEndCap, options.nibs);
        return;
    }
    if (kind == PenKind::brush) {
        paintBrushStroke(canvas, points, paint, options.pencilEndCap, options.pressures,
                         !options.initialDirection.has_value(), width);
        return;
    }
    if (kind == PenKind::marker) {
        paintHighlighter(canvas, points, paint, width);
        return;
    }
    // A fountain stroke that fails this test falls through to the round outline at the end.
    if (kind == PenKind::fountain && isFountainWithInkLoad(points, options.nibs)) {
        paintFountainPigment(canvas, points, options.pressures, options.nibs, paint, options.pencilEndCap, width,
                             !options.initialDirection.has_value());
        return;
    }
    if (kind == PenKind::permanent) {
        const QPainterPath outline = permanentMarkerOutline(points, options.pressures, options.initialDirection,
                                                            width, outlineTolerance(canvas));
        // The halo is painted before the fill so that the ink lies over it; wet ink goes without.
        if (!options.wetInk)
            paintPermanentHalo(canvas, outline, paint, width);
        fillStrokePath(canvas, outline, paint);
        return;
    }
    fillStrokePath(canvas,
                   roundPenPath(points, options.pressures, width, kind, options.initialDirection,
                                outlineTolerance(canvas)),
                   paint);
}

}  // namespace

void paintPenStroke(QPainter& canvas, std::span<const QPointF> points, const QColor& paint, double width,
                    PenKind kind, const PenStrokeOptions& options) {
    // Written as a negation so that a NaN width is rejected too.
    if (points.empty() || !(width > 0) || !std::isfinite(width))
        return;
    const LineStyle& line = options.line;
    // A dash or a wave is a complete stroke of its own: fresh grain, its own caps.
    const auto paintPiece = [&](const StrokeSamples& piece) {
        // Starts from default options, so the caller's pigment, end cap and initial direction do
        // not reach a piece. paintSolid ignores the line style, so a piece is not split again.
        PenStrokeOptions nested;
        nested.nibs = piece.nibs;
        nested.pressures = piece.pressures;
        nested.wetInk = options.wetInk;
        paintSolid(canvas, piece.points, paint, width, kind, nested);
    };
    if (line.mode == LineMode::wave) {
        const StrokeSamples wave = waveSamples(points, options.pressures, options.nibs, line.waveLength);
        // When no wave samples come back, the original points are drawn instead, without their
        // pressures and nibs.
        if (wave.points.isEmpty())
            paintPiece({QList<QPointF>(points.begin(), points.end()), {}, {}});
        else
            paintPiece(wave);
        return;
    }
    // Every mode other than wave and solid is handled as dashes, whose lengths depend on the
    // stroke width. If there are no runs, nothing is drawn.
    if (line.mode != LineMode::solid) {
        for (const StrokeSamples& run :
             dashRuns(points, options.pressures, options.nibs, dashLengthsOf(line.mode, width)))
            paintPiece(run);
        return;
    }
    // Only a solid line receives the caller's options unchanged.
    paintSolid(canvas, points, paint, width, kind, options);
}

}  // namespace notes
