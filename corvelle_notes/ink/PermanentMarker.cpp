/*
 * Builds the band of the permanent marker as one path of overlapping pieces and paints the blurred
 * halo of such a path. Each segment long enough to have a direction adds a four-sided piece, and
 * each turn adds a circle and two triangles around the shared point. The pieces overlap freely
 * because the winding fill merges contours that run the same way. The halo needs only the finished
 * outline: it is filled faintly in a RasterLayer, blurred there and drawn back.
 */
#include "ink/PermanentMarker.h"

#include "ink/PathContours.h"
#include "ink/PenStroke.h"
#include "ink/PointMath.h"
#include "ink/RasterLayer.h"
#include "ink/StrokeCurve.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The outline of a lone point: a square of the band's width running to the right.
void addSquare(QPainterPath& path, QPointF center, double pressure, double width) {
    // At pressure 1 and direction 0 the factor is 0.95 x 0.707 + 0.55, about 1.22, so a width of
    // 10 gives a side of about 12.2.
    const double side = width * penWidthFactor(PenKind::permanent, pressure, 0.0);
    path.addRect(QRectF(center.x() - side / 2, center.y() - side / 2, side, side));
}

}  // namespace

QPainterPath permanentMarkerOutline(std::span<const QPointF> points, std::span<const double> pressures,
                                    std::optional<double> initialDirection, double width, double tolerance) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const size_t n = points.size();
    if (n == 0)
        return path;
    if (n == 1) {
        addSquare(path, points[0], valueAt(pressures, 0), width);
        return path;
    }
    std::optional<QPointF> previousNormal;
    if (initialDirection)
        previousNormal = QPointF(-std::sin(*initialDirection), std::cos(*initialDirection));
    bool painted = false;
    for (size_t i = 1; i < n; ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const double length = pointLength(b - a);
        // The negated test also skips a length that is not a number. A skipped segment leaves
        // previousNormal alone, so the next turn joins to the last direction that was painted.
        if (!(length >= 0.001) || !std::isfinite(length))
            continue;
        const QPointF d = (b - a) / length;
        const QPointF normal(-d.y(), d.x());
        const double theta = std::atan2(b.y() - a.y(), b.x() - a.x());
        // Both ends take this segment's own direction, so the piece tapers only through pressure.
        // The first segment has r0 equal to r1 and therefore an even width.
        const double r1 = width * penWidthFactor(PenKind::permanent, valueAt(pressures, qsizetype(i)), theta) / 2;
        const double r0 =
            i == 1 ? r1 : width * penWidthFactor(PenKind::permanent, valueAt(pressures, qsizetype(i - 1)), theta) / 2;
        const QPointF s = i == 1 && !initialDirection ? a - d * r0 : a;
        addClockwisePolygon(path, std::array{s - normal * r0, b - normal * r1, b + normal * r1, s + normal * r0});
        if (previousNormal) {
            const QPointF m = *previousNormal;
            addCirclePolygon(path, a, std::min(r0, r1), tolerance);
            // One triangle goes on each side of the turn, so the code need not find out which side
            // is the open one.
            addClockwisePolygon(path, std::array{a, a + m * r0, a + normal * r0});
            addClockwisePolygon(path, std::array{a, a - normal * r0, a - m * r0});
        }
        previousNormal = normal;
        painted = true;
    }
    // The points never moved far enough for a direction, so a tap leaves a square. A continued
    // piece adds nothing, as its start is already painted.
    if (!painted && !initialDirection)
        addSquare(path, points[0], valueAt(pressures, 0), width);
    return path;
}

void paintPermanentHalo(QPainter& canvas, const QPainterPath& outline, const QColor& color, double width) {
    if (outline.isEmpty() || color.alpha() == 0)
        return;
    // A width of 10 gives 0.45, a width of 2 is raised to 0.18 and a width of 20 is held at 0.65.
    const double sigma = std::clamp(0.045 * width, 0.18, 0.65);
    RasterLayer layer(canvas, outline.boundingRect().adjusted(-3 * sigma - 1, -3 * sigma - 1, 3 * sigma + 1,
                                                              3 * sigma + 1));
    if (layer.isEmpty())
        return;
    QColor halo = color;
    // The alpha goes into the brush, so the layer is drawn back at full opacity. A colour at alpha
    // 0.5 gives a halo of 0.1 before the blur spreads it.
    halo.setAlphaF(color.alphaF() * 0.2f);
    {
        QPainter& p = layer.painter();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawPath(outline);
    }
    layer.blur(sigma);
    layer.drawOnto(canvas, 1.0);
}

}  // namespace notes
