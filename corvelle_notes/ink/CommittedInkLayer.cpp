#include "ink/CommittedInkLayer.h"

#include "ink/CommittedInkTiles.h"
#include "ink/InkPainter.h"
#include "ink/InkRenderBounds.h"
#include "ink/StrokeRenderCache.h"
#include "model/NotePage.h"

#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace notes {

CommittedInkLayer::CommittedInkLayer(InkLayerBatch batch, QSizeF size, double scale,
                                     std::shared_ptr<const InkVisibleRegion> visibleRegion)
    : scale_(scale), visibleRegion_(std::move(visibleRegion)) {
    update(std::move(batch), size);
}

void CommittedInkLayer::update(InkLayerBatch batch, QSizeF size) {
    batch_ = std::move(batch);
    size_ = size;
    const quint64 revision = batch_.paintRevision();
    if (picture_ && revision == revision_ && size == recordedSize_)
        return;
    picture_.reset();
    direct_.reset();
    rasters_.clear();
    tiles_.clear();
    QRectF bounds;
    for (const InkPtr& ink : batch_.inks) {
        if (ink)
            bounds = bounds.isNull() ? inkRenderBounds(ink) : bounds.united(inkRenderBounds(ink));
    }
    bounds_ = bounds.intersected(QRectF(0, 0, size.width(), size.height()));
    revision_ = revision;
    recordedSize_ = size;
    if (!(bounds_.width() > 0) || !(bounds_.height() > 0))
        return;
    record();
    boundaries_ = !(batch_.inks.first() && batch_.inks.first()->blendsWithPaper());
    tiles_ = boundaries_ ? committedInkTiles(batch_.inks, bounds_) : QList<QRectF>{bounds_};
    rasters_.resize(tiles_.size());
}

void CommittedInkLayer::record() {
    // A page of the layer's size holding only the batch's strokes, every one visible.
    QList<DrawingLayer> layers;
    QSet<QString> ids;
    for (const InkPtr& ink : batch_.inks) {
        if (ink && !ids.contains(ink->layerId())) {
            ids.insert(ink->layerId());
            layers.append(DrawingLayer{ink->layerId(), QString()});
        }
    }
    auto page = std::make_shared<NotePage>(NotePageOptions{
        .id = QStringLiteral("layer"), .paper = QString(), .width = size_.width(), .height = size_.height(),
        .drawingLayers = layers});
    page->ink = batch_.inks;  // after construction: the page leaves the strokes as they are
    auto painter = std::make_shared<InkPainter>(page, InkPainterOptions{.cacheStrokes = false,
                                                                        .clipToPage = true,
                                                                        .drawPaper = false,
                                                                        .includeCovers = false,
                                                                        .showTexts = false,
                                                                        .viewport = bounds_});
    const bool images = std::any_of(batch_.inks.begin(), batch_.inks.end(), [](const InkPtr& ink) {
        return ink && drawsThroughImages(*ink);
    });
    if (images) {
        direct_ = std::move(painter);
        return;
    }
    picture_.emplace();
    {
        QPainter canvas(&*picture_);
        painter->paint(canvas, bounds_.size());
    }
    ++recordings_;
}

bool CommittedInkLayer::isTileVisible(const QRectF& tile) const {
    if (!visibleRegion_ || !visibleRegion_->rect)
        return true;
    const QRectF& region = *visibleRegion_->rect;
    return tile.left() < region.right() && tile.right() > region.left() && tile.top() < region.bottom() &&
           tile.bottom() > region.top();
}

void CommittedInkLayer::paint(QPainter& canvas) {
    if (isEmpty())
        return;
    for (qsizetype i = 0; i < tiles_.size(); ++i) {
        if (isTileVisible(tiles_[i]))
            paintTile(canvas, i);
    }
}

void CommittedInkLayer::paintTile(QPainter& canvas, qsizetype index) {
    const QRectF& tile = tiles_[index];
    const QRectF target(tile.left() * scale_, tile.top() * scale_, tile.width() * scale_, tile.height() * scale_);
    const CommittedPicturePainter painter{tile.topLeft() - bounds_.topLeft(), picture_ ? &*picture_ : nullptr,
                                          tile.size(), direct_.get(), bounds_.size()};
    canvas.save();
    canvas.translate(target.topLeft());
    canvas.setClipRect(QRectF(QPointF(0, 0), target.size()), Qt::IntersectClip);
    if (!boundaries_) {
        painter.paint(canvas, target.size());
        canvas.restore();
        return;
    }
    // The tile's raster at the canvas's device scale, made once per scale.
    const double pixelScale = std::sqrt(std::abs(canvas.deviceTransform().determinant()));
    TileRaster& raster = rasters_[index];
    const QSize pixels(std::max(1, int(std::ceil(target.width() * pixelScale))),
                       std::max(1, int(std::ceil(target.height() * pixelScale))));
    if (raster.image.isNull() || raster.pixelScale != pixelScale || raster.image.size() != pixels) {
        raster.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        raster.image.fill(Qt::transparent);
        raster.pixelScale = pixelScale;
        QPainter tileCanvas(&raster.image);
        tileCanvas.scale(pixelScale, pixelScale);
        painter.paint(tileCanvas, target.size());
    }
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.drawImage(QRectF(0, 0, pixels.width() / pixelScale, pixels.height() / pixelScale), raster.image);
    canvas.restore();
}

void CommittedPicturePainter::paint(QPainter& canvas, QSizeF size) const {
    if ((picture == nullptr && direct == nullptr) || !(tileSize.width() > 0) || !(tileSize.height() > 0))
        return;
    canvas.save();
    canvas.scale(size.width() / tileSize.width(), size.height() / tileSize.height());
    canvas.translate(-offset.x(), -offset.y());
    if (picture != nullptr)
        canvas.drawPicture(0, 0, *picture);
    else
        direct->paint(canvas, drawnSize);
    canvas.restore();
}

namespace {

// Whether the entry's stroke is this one, told by their owner without taking a
// reference: the owner outlives its stroke while the entry watches it, so no other
// stroke can have it.
bool isSame(const std::weak_ptr<Ink>& kept, const InkPtr& ink) {
    return !kept.owner_before(ink) && !ink.owner_before(kept);
}

}  // namespace

std::shared_ptr<CommittedInkLayer> CommittedInkRetainer::retain(
    const InkLayerBatch& batch, QSizeF size, const std::shared_ptr<const InkVisibleRegion>& visibleRegion,
    double scale) {
    const InkPtr first = batch.inks.value(0);
    const quint64 revision = batch.paintRevision();
    auto found = entries_.find(first.get());
    if (found != entries_.end() && isSame(found->first, first) && found->revision == revision &&
        found->size == size && found->scale == scale && found->visibleRegion == visibleRegion &&
        found->inks.size() == batch.inks.size()) {
        bool same = true;
        for (qsizetype i = 0; i < batch.inks.size() && same; ++i)
            same = isSame(found->inks[i], batch.inks[i]);
        if (same)
            return found->layer;
    }
    if (entries_.size() >= pruneAt_) {
        // Entries whose first stroke is held by nothing but their own layer are gone.
        for (auto it = entries_.begin(); it != entries_.end();) {
            const bool dead = it->first.use_count() <= 1 && it->layer.use_count() <= 1;
            it = dead ? entries_.erase(it) : std::next(it);
        }
        pruneAt_ = std::max<qsizetype>(256, 2 * entries_.size());
    }
    auto layer = std::make_shared<CommittedInkLayer>(batch, size, scale, visibleRegion);
    Entry entry{first, {}, revision, size, scale, visibleRegion, layer};
    for (const InkPtr& ink : batch.inks)
        entry.inks.append(ink);
    entries_.insert(first.get(), std::move(entry));
    return layer;
}

}  // namespace notes
