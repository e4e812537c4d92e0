#include "ink/GeometryClipPath.h"

#include "model/FormatError.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <QPolygonF>

#include <cmath>

namespace notes {

namespace {

bool finite(QPointF point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

[[noreturn]] void failNotFinite() {
    throw StateError(QStringLiteral("Clip geometry is not a finite number"));
}

// Qt drops a path element with a non-finite coordinate silently; the clip operations
// refuse such geometry instead of clipping to a different region.
void requireFinite(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (!std::isfinite(element.x) || !std::isfinite(element.y))
            failNotFinite();
    }
}

}  // namespace

QPainterPath geometryClipPath(const GeometryClip& clip, std::optional<QSizeF> size) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QList<QPointF> corners = clip.polygon(size);
    if (corners.isEmpty())
        return path;
    for (QPointF corner : corners) {
        if (!finite(corner))
            failNotFinite();
    }
    path.addPolygon(QPolygonF(corners));
    path.closeSubpath();
    return path;
}

QPainterPath clippedGeometry(const QPainterPath& path, const QList<GeometryClip>& clips,
                             std::optional<QSizeF> size) {
    if (clips.isEmpty())
        return path;
    requireFinite(path);
    QPainterPath result = path;
    for (const GeometryClip& clip : clips) {
        const QPainterPath clipPath = geometryClipPath(clip, size);
        // The combined path comes with the fill rule that describes it; it is kept.
        result = clip.exclude() ? result.subtracted(clipPath) : result.intersected(clipPath);
    }
    // The combinations may leave edges that enclose nothing (a difference keeps the cut
    // line); without them the path's bounds are the bounds of what is visible.
    return result.simplified();
}

void applyGeometryClips(QPainter& painter, const QList<GeometryClip>& clips, const QRectF& rect,
                        std::optional<QSizeF> size) {
    if (clips.isEmpty())
        return;
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    area.addRect(rect);
    const QPainterPath clip = clippedGeometry(area, clips, size);
    const Qt::ClipOperation operation = painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
        // Vector devices (pictures, PDF) keep the exact outline.
        painter.setClipPath(clip, operation);
        return;
    }
    // The raster engine blends the edge of a clip path; a hard edge comes from a region
    // in device pixels, set with no world transform in between.
    const QTransform world = painter.worldTransform();
    const QPainterPath devicePath = world.map(clip);
    const QRegion region(devicePath.toFillPolygon().toPolygon(), devicePath.fillRule());
    painter.setWorldTransform(QTransform());
    painter.setClipRegion(region, operation);
    painter.setWorldTransform(world);
}

}  // namespace notes
