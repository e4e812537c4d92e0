#pragma once

// Drawing in bands of rows. The raster engine hands any draw that covers many rows through
// its general path (a filtered or scaled image, an image beneath an uneven clip) to its
// thread pool and waits for the pool; for a modest area that wait costs far more than the
// pixels. The same draw repeated per band of a few rows, each clipped to its band, stays on
// the painting thread and gives the same pixels: the bands meet on whole device pixels, so
// every pixel is drawn once, with the same sampling as one draw.

#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QTransform>

namespace series {

struct RowBands {
    // Rows per band: below the least number of rows the raster engine splits.
    static constexpr int kRows = 32;
    // The largest area drawn in bands; a larger one is worth the pool.
    static constexpr qint64 kMaxArea = 1024 * 512;

    // Whether the transform only moves by whole device pixels.
    static bool wholePixels(const QTransform& transform);

    // The rows a draw over `rect` (in the painter's coordinates) covers that the painter's
    // clip leaves, in the painter's coordinates without its world transform, when the draw
    // is worth banding: those coordinates lie on whole device pixels and the area is
    // modest. An empty rect otherwise.
    static QRect area(const QPainter& painter, const QRectF& rect);

    // Runs `draw` once per band of `area` (from `area()`), each clipped to its band, or
    // once unclipped when `area` is empty.
    template <typename Draw>
    static void paint(QPainter& painter, const QRect& area, Draw&& draw) {
        if (area.isEmpty()) {
            draw();
            return;
        }
        for (int y = area.top(), end = area.bottom() + 1; y < end; y += kRows) {
            painter.save();
            const QTransform world = painter.worldTransform();
            painter.setWorldTransform(QTransform());
            painter.setClipRect(QRect(area.left(), y, area.width(), std::min(kRows, end - y)), Qt::IntersectClip);
            painter.setWorldTransform(world);
            draw();
            painter.restore();
        }
    }
};

}  // namespace series
