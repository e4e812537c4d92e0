#pragma once

// The path forms of clip polygons (model/GeometryClip) and the clipping of a painter
// with them. The record itself stays in the model layer; everything that needs
// QPainterPath lives here.

#include "model/GeometryClip.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace notes {

// The clip's polygon as a closed path (corners scaled by the size when one is given),
// filled by the non-zero rule. An empty polygon gives an empty path. A corner that is
// not a finite number fails with a StateError.
QPainterPath geometryClipPath(const GeometryClip& clip, std::optional<QSizeF> size = std::nullopt);

// The path cut down by the clips in list order: intersected with each keep clip, minus
// each exclude clip. With no clips the path comes back as it is. A path or clip with a
// coordinate that is not a finite number cannot be combined and fails with a StateError.
QPainterPath clippedGeometry(const QPainterPath& path, const QList<GeometryClip>& clips,
                             std::optional<QSizeF> size = std::nullopt);

// Clips the painter to what remains of `rect` after the clips, without anti-aliasing.
// Does nothing without clips. The painter's state is neither saved nor restored here:
// callers save before and restore after.
void applyGeometryClips(QPainter& painter, const QList<GeometryClip>& clips, const QRectF& rect,
                        std::optional<QSizeF> size = std::nullopt);

}  // namespace notes
