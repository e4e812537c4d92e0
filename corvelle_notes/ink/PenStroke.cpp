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
    if (std::isnan(pressure))
        return 1.0;
    return std::clamp(pressure, 0.2, 2.5);
}

double penWidthFactor(QStringView penStyle, double pressure, double angle) {
    const double p = clampedPressure(pressure);
    if (penStyle == u"ballpoint")
        return (0.65 * p + 0.35) * 0.72;
    if (penStyle == u"brush")
        return brushPressureWidth(p);
    if (penStyle == u"permanent")
        return (0.95 * sinAbs(angle - std::numbers::pi / 4) + 0.55) * (0.05 * p + 0.95);
    return p;
}

namespace {

void fillStrokePath(QPainter& canvas, const QPainterPath& path, const QColor& color) {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(color);
    canvas.drawPath(path);
    canvas.restore();
}

bool isFountainWithInkLoad(std::span<const QPointF> points, std::span<const QPointF> nibs) {
    if (nibs.size() != points.size())
        return false;
    return std::all_of(nibs.begin(), nibs.end(), [](QPointF nib) { return nib.x() >= 0.85; });
}

void paintSolid(QPainter& canvas, std::span<const QPointF> points, const QColor& paint, double width,
                QStringView penStyle, const PenStrokeOptions& options) {
    if (penStyle == u"pencil" || penStyle == u"crayon") {
        paintGraphiteParticles(canvas, points, options.pressures, paint, penStyle == u"crayon", options.pigment,
                               width, options.pencilEndCap, options.nibs);
        return;
    }
    if (penStyle == u"brush") {
        paintBrushStroke(canvas, points, paint, options.pencilEndCap, options.pressures,
                         !options.initialDirection.has_value(), width);
        return;
    }
    if (penStyle == u"marker") {
        paintHighlighter(canvas, points, paint, width);
        return;
    }
    if (penStyle == u"fountain" && isFountainWithInkLoad(points, options.nibs)) {
        paintFountainPigment(canvas, points, options.pressures, options.nibs, paint, options.pencilEndCap, width,
                             !options.initialDirection.has_value());
        return;
    }
    if (penStyle == u"permanent") {
        const QPainterPath outline = permanentMarkerOutline(points, options.pressures, options.initialDirection,
                                                            width, outlineTolerance(canvas));
        if (!options.wetInk)
            paintPermanentHalo(canvas, outline, paint, width);
        fillStrokePath(canvas, outline, paint);
        return;
    }
    fillStrokePath(canvas,
                   roundPenPath(points, options.pressures, width, penStyle, options.initialDirection,
                                outlineTolerance(canvas)),
                   paint);
}

}  // namespace

void paintPenStroke(QPainter& canvas, std::span<const QPointF> points, const QColor& paint, double width,
                    QStringView penStyle, const PenStrokeOptions& options) {
    if (points.empty() || !(width > 0) || !std::isfinite(width))
        return;
    const QStringView pattern = options.pattern;
    // A dash or a wave is a complete stroke of its own: fresh grain, its own caps.
    const auto paintPiece = [&](const StrokeSamples& piece) {
        PenStrokeOptions nested;
        nested.nibs = piece.nibs;
        nested.pressures = piece.pressures;
        nested.wetInk = options.wetInk;
        paintSolid(canvas, piece.points, paint, width, penStyle, nested);
    };
    if (isWavePattern(pattern)) {
        const StrokeSamples wave = waveSamples(points, options.pressures, options.nibs, waveLengthOf(pattern));
        if (wave.points.isEmpty())
            paintPiece({QList<QPointF>(points.begin(), points.end()), {}, {}});
        else
            paintPiece(wave);
        return;
    }
    if (pattern != u"solid") {
        for (const StrokeSamples& run :
             dashRuns(points, options.pressures, options.nibs, dashLengthsOf(pattern, width)))
            paintPiece(run);
        return;
    }
    paintSolid(canvas, points, paint, width, penStyle, options);
}

bool penStyleDrawsStamps(QStringView penStyle) { return penStyle == u"pencil" || penStyle == u"crayon"; }

}  // namespace notes
