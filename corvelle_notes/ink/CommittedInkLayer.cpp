/*
 * Draws finished strokes from recordings and tile rasters. A layer's update records its batch as
 * pictures, or keeps a painter when a stroke draws through images, and splits the painted area
 * into tiles; paint goes through the visible tiles, filling a raster when it is absent or no
 * longer fits. append adds strokes at the end without recording the earlier ones again. The
 * retainer finds a layer by its batch's first stroke and tries plain reuse, then append, then a
 * new layer. Pictures are recorded relative to one origin, the top left of the painted area.
 */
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

namespace {

// The area the strokes paint, all of them together.
QRectF renderBoundsOf(const QList<InkPtr>& inks) {
    QRectF bounds;
    for (const InkPtr& ink : inks) {
        if (ink)
            bounds = bounds.isNull() ? inkRenderBounds(ink) : bounds.united(inkRenderBounds(ink));
    }
    return bounds;
}

}  // namespace

void CommittedInkLayer::update(InkLayerBatch batch, QSizeF size) {
    batch_ = std::move(batch);
    size_ = size;
    const quint64 revision = batch_.paintRevision();
    // Keeps pictures and rasters when nothing that paints has changed. Without a picture, as for a
    // batch painted directly, the steps below run on every call.
    if (!pictures_.isEmpty() && revision == revision_ && size == recordedSize_)
        return;
    pictures_.clear();
    direct_.reset();
    rasters_.clear();
    tiles_.clear();
    bounds_ = renderBoundsOf(batch_.inks).intersected(QRectF(0, 0, size.width(), size.height()));
    revision_ = revision;
    recordedSize_ = size;
    // Page point that lies at (0, 0) in every picture; append may not move it.
    origin_ = bounds_.topLeft();
    if (!(bounds_.width() > 0) || !(bounds_.height() > 0))
        return;
    record();
    // A stroke that blends with the paper must meet it on the canvas; in a transparent raster it
    // would have nothing to blend with. Such a batch is one tile painted straight through. The
    // first stroke answers for the whole batch.
    boundaries_ = !(batch_.inks.first() && batch_.inks.first()->blendsWithPaper());
    tiles_ = boundaries_ ? committedInkTiles(batch_.inks, bounds_) : QList<QRectF>{bounds_};
    rasters_.resize(tiles_.size());
}

namespace {

// A painter of the strokes alone on a page of the given size, every one visible, its
// output the page area `viewport` at zoom 1.
std::shared_ptr<InkPainter> strokesPainter(const QList<InkPtr>& inks, QSizeF size, const QRectF& viewport) {
    QList<DrawingLayer> layers;
    QSet<QString> ids;
    for (const InkPtr& ink : inks) {
        // Several strokes may share a layer, so each id is listed once.
        if (ink && !ids.contains(ink->layerId())) {
            ids.insert(ink->layerId());
            layers.append(DrawingLayer{ink->layerId(), QString()});
        }
    }
    auto page = std::make_shared<NotePage>(NotePageOptions{
        .id = QStringLiteral("layer"), .paper = QString(), .width = size.width(), .height = size.height(),
        .drawingLayers = layers});
    page->ink = inks;  // after construction: the page leaves the strokes as they are
    return std::make_shared<InkPainter>(page, InkPainterOptions{.cacheStrokes = false,
                                                                .clipToPage = true,
                                                                .drawPaper = false,
                                                                .includeCovers = false,
                                                                .showTexts = false,
                                                                .viewport = viewport});
}

bool anyDrawsThroughImages(const QList<InkPtr>& inks) {
    return std::any_of(inks.begin(), inks.end(), [](const InkPtr& ink) { return ink && drawsThroughImages(*ink); });
}

bool isOutline(const InkPtr& ink) { return ink && ink->lineStyle().mode == LineMode::outline; }

}  // namespace

void CommittedInkLayer::record() {
    std::shared_ptr<InkPainter> painter = strokesPainter(batch_.inks, size_, bounds_);
    // No picture is made here, and the empty list is what later tells append to refuse and
    // paintTile to use the painter.
    if (anyDrawsThroughImages(batch_.inks)) {
        direct_ = std::move(painter);
        return;
    }
    pictures_.append(QPicture());
    {
        // The inner block ends the painter, which completes the picture before it is played back.
        QPainter canvas(&pictures_.last());
        painter->paint(canvas, bounds_.size());
    }
    ++recordings_;
}

// Succeeds only for the recorded batch with more strokes after it. Every refusal comes before the
// first change to a member, so after false the layer is still valid for its old batch.
bool CommittedInkLayer::append(const InkLayerBatch& batch, QSizeF size) {
    const qsizetype kept = batch_.inks.size();
    if (pictures_.isEmpty() || direct_ || size != recordedSize_ || size != size_ || batch.inks.size() <= kept)
        return false;
    for (qsizetype i = 0; i < kept; ++i) {
        // This compares identity only; the revision check below catches a stroke that is the same
        // object but now paints differently.
        if (batch.inks[i] != batch_.inks[i])
            return false;
    }
    // The recorded strokes as they were recorded.
    if (InkLayerBatch{batch.inks.first(kept)}.paintRevision() != revision_)
        return false;
    const QList<InkPtr> added = batch.inks.mid(kept);
    // An "outline:" run is painted as one group; strokes painted through images are not
    // recorded at all.
    if (isOutline(batch_.inks.last()) || std::any_of(added.begin(), added.end(), isOutline) ||
        anyDrawsThroughImages(added))
        return false;
    const QRectF page(0, 0, size.width(), size.height());
    const QRectF area = renderBoundsOf(added).intersected(page);
    const bool paints = area.width() > 0 && area.height() > 0;
    const QRectF bounds = paints ? bounds_.united(area) : bounds_;
    // Earlier pictures are fixed to the origin. With bounds starting at (100, 50), a stroke
    // reaching left to x = 90 would move the corner and is refused, while growth to the right or
    // downwards passes.
    if (bounds.topLeft() != origin_)
        return false;

    if (paints) {
        // Recorded as a recording of the whole batch would record them: the same origin and
        // zoom 1, after the strokes before them.
        QPicture picture;
        {
            QPainter canvas(&picture);
            strokesPainter(added, size, QRectF(origin_, size))->paint(canvas, size);
        }
        pictures_.append(std::move(picture));
    }
    batch_ = batch;
    revision_ = batch_.paintRevision();
    appendedBounds_ = paints ? area : QRectF();
    ++appends_;
    // The added strokes lie off the page: batch and revision have moved on, but pictures, tiles
    // and rasters still hold.
    if (!paints)
        return true;
    bounds_ = bounds;
    // The tiles again; one that is the same and that the added strokes miss keeps its raster.
    const QList<QRectF> tiles = boundaries_ ? committedInkTiles(batch_.inks, bounds_) : QList<QRectF>{bounds_};
    // These start without an image, so a tile that takes over no old raster is filled when it is
    // next painted.
    QList<TileRaster> rasters(tiles.size());
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (tiles[i].intersects(area))
            continue;
        const qsizetype was = tiles_.indexOf(tiles[i]);
        if (was >= 0)
            rasters[i] = std::move(rasters_[was]);
    }
    tiles_ = tiles;
    rasters_ = std::move(rasters);
    return true;
}

// Compares in page units, before scaling. Without a region every tile counts as visible; a tile
// that only touches the region's edge does not.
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
    // The offset is the tile's place within the pictures: a tile at (164, 50) with the origin at
    // (100, 50) gets (64, 0). The last size serves the direct painter, whose viewport is the whole
    // painted area.
    const CommittedPicturePainter painter{tile.topLeft() - origin_, pictures_.isEmpty() ? nullptr : &pictures_,
                                          tile.size(), direct_.get(), bounds_.size()};
    canvas.save();
    canvas.translate(target.topLeft());
    // Cuts strokes at the tile's edge, so one that crosses into the next tile is not painted twice
    // there. Intersecting keeps the clip the caller has set.
    canvas.setClipRect(QRectF(QPointF(0, 0), target.size()), Qt::IntersectClip);
    if (!boundaries_) {
        painter.paint(canvas, target.size());
        canvas.restore();
        return;
    }
    // The tile's raster at the canvas's device scale, made once per scale.
    const double pixelScale = std::sqrt(std::abs(canvas.deviceTransform().determinant()));
    TileRaster& raster = rasters_[index];
    // Rounded up so the raster covers the whole tile: 10.3 units at scale 2 need 21 pixels.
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
    // Drawn at the raster's own size, not the tile's, so its pixels are not squeezed: 21 pixels at
    // scale 2 span 10.5 units, and the clip removes the excess.
    canvas.drawImage(QRectF(0, 0, pixels.width() / pixelScale, pixels.height() / pixelScale), raster.image);
    canvas.restore();
}

void CommittedPicturePainter::paint(QPainter& canvas, QSizeF size) const {
    if ((pictures == nullptr && direct == nullptr) || !(tileSize.width() > 0) || !(tileSize.height() > 0))
        return;
    canvas.save();
    canvas.scale(size.width() / tileSize.width(), size.height() / tileSize.height());
    // Applied after the scale, so the offset is in page units: a tile 100 wide painted 200 wide
    // has scale 2, and an offset of 64 moves the drawing by 128.
    canvas.translate(-offset.x(), -offset.y());
    if (pictures != nullptr) {
        // Recording order is stroke order, which keeps later strokes on top.
        for (const QPicture& picture : *pictures)
            canvas.drawPicture(0, 0, picture);
    } else {
        direct->paint(canvas, drawnSize);
    }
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
    // The key is a bare address, which a new stroke can receive once the old one is freed, so the
    // owner is compared too.
    if (found != entries_.end() && isSame(found->first, first) && found->size == size && found->scale == scale &&
        found->visibleRegion == visibleRegion && found->inks.size() <= batch.inks.size()) {
        bool same = true;
        for (qsizetype i = 0; i < found->inks.size() && same; ++i)
            same = isSame(found->inks[i], batch.inks[i]);
        if (same && found->revision == revision && found->inks.size() == batch.inks.size())
            return found->layer;
        // The same strokes and more after them (a stroke committed after the batch's last):
        // the layer takes the added ones.
        if (same && found->inks.size() < batch.inks.size() && found->layer->append(batch, size)) {
            // The entry must grow with its layer. Otherwise the next call with this batch would
            // try append again, be refused for lack of new strokes, and record everything anew.
            for (qsizetype i = found->inks.size(); i < batch.inks.size(); ++i)
                found->inks.append(batch.inks[i]);
            found->revision = revision;
            return found->layer;
        }
    }
    if (entries_.size() >= pruneAt_) {
        // Entries whose first stroke is held by nothing but their own layer are gone.
        for (auto it = entries_.begin(); it != entries_.end();) {
            // The layer's own batch accounts for one reference to the stroke and this entry for
            // one to the layer; anything above that means somebody still uses them.
            const bool dead = it->first.use_count() <= 1 && it->layer.use_count() <= 1;
            it = dead ? entries_.erase(it) : std::next(it);
        }
        // Doubling keeps the sweep rare: 300 survivors put the next one at 600 entries, 40 put it
        // at 256.
        pruneAt_ = std::max<qsizetype>(256, 2 * entries_.size());
    }
    auto layer = std::make_shared<CommittedInkLayer>(batch, size, scale, visibleRegion);
    Entry entry{first, {}, revision, size, scale, visibleRegion, layer};
    for (const InkPtr& ink : batch.inks)
        entry.inks.append(ink);
    // Replaces an entry under the same key; its old layer lives on while others hold it.
    entries_.insert(first.get(), std::move(entry));
    return layer;
}

}  // namespace notes
