/*
 * Works out which pixels a banded draw must cover, cutting the target rect down by the painter's
 * clip and the engine's system clip, and returns an empty rect when bands would not pay or could
 * not meet on whole pixels.
 */
#include "corvelle_ui/paint/RowBands.h"

#include <QPaintEngine>
#include <QRegion>

#include <cmath>

namespace series {

bool RowBands::wholePixels(const QTransform& transform) {
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    return transform.type() <= QTransform::TxTranslate && whole(transform.dx()) && whole(transform.dy());
}

QRect RowBands::area(const QPainter& painter, const QRectF& rect) {
    if (painter.window() != painter.viewport())
        return {};
    bool invertible = false;
    const QTransform world = painter.worldTransform();
    const QTransform toLogical = world.inverted(&invertible);
    // Cancels the world transform and keeps the rest of the device mapping: with a world scale of
    // 2 and a paint offset of (10, 20), base is that offset alone and passes the check.
    const QTransform base = toLogical * painter.deviceTransform();
    if (!invertible || !wholePixels(base))
        return {};
    QRect aligned = world.mapRect(rect).toAlignedRect();
    if (painter.hasClipping())
        aligned &= world.mapRect(painter.clipBoundingRect()).toAlignedRect();
    // What the widget paints this time (the system clip, in device pixels).
    if (const QPaintEngine* engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            aligned &= system.boundingRect().translated(-qRound(base.dx()), -qRound(base.dy()));
    }
    // The product is taken in 64 bits; 1024 x 600 gives 614400, above the limit of 524288, and is
    // not banded.
    if (aligned.isEmpty() || qint64(aligned.width()) * aligned.height() > kMaxArea)
        return {};
    return aligned;
}

}  // namespace series
