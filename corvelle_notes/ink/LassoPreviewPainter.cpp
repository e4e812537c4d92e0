/*
 * Draws the lasso by first bringing the cache up to date, then painting its finished part as an
 * image or replayed pictures, and last the open path with, for a dashed lasso, the closing
 * segment.
 */
#include "ink/LassoPreviewPainter.h"

#include <QPainter>
#include <QPicture>
#include <QTransform>

namespace notes {

// The list and the cache are held as plain pointers and not owned, so they must outlive the
// painter.
LassoPreviewPainter::LassoPreviewPainter(const QList<QPointF>* points, LassoPathCache* cache, double pageWidth,
                                         std::function<bool()> isSolid, std::function<bool()> isHidden)
    : points_(points),
      cache_(cache),
      pageWidth_(pageWidth),
      isSolid_(std::move(isSolid)),
      isHidden_(std::move(isHidden)) {}

void LassoPreviewPainter::paint(QPainter& painter, QSizeF size) {
    if (!points_ || !cache_ || (isHidden_ && isHidden_()))
        return;
    cache_->update(*points_, isSolid_ && isSolid_());
    if (points_->size() <= 1 || pageWidth_ <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double scale = size.width() / pageWidth_;
    painter.scale(scale, scale);
    // The frozen part as one image at the scale the device shows it, pixel for pixel.
    QRectF covered;
    // Asked for after the scaling above, because the device transform must already include page
    // units.
    const QImage& finished = cache_->finishedRaster(painter.deviceTransform(), &covered);
    if (!finished.isNull()) {
        painter.drawImage(covered, finished);
    } else {
        for (const QPicture& picture : cache_->pictures())
            painter.drawPicture(0, 0, picture);
    }
    painter.setPen(LassoPathCache::pen());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cache_->path());
    if (!cache_->solid()) {
        QPainterPath closing;
        // Starts at the cache's phase so the pattern runs on; the returned phase is dropped,
        // leaving the cache unchanged.
        LassoPathCache::dash(closing, points_->last(), points_->first(), cache_->dashPhase());
        painter.drawPath(closing);
    }
    painter.restore();
}

}  // namespace notes
