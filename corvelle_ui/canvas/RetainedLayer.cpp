/*
 * Keeps painted content as pixmap tiles, so a moved view can be drawn again without rendering.
 * Each entry holds the tiles for one linear transform and revision, with the translation left out.
 * RetainedLayer::paint picks, stretches or makes an entry, has ensureTiles draw what is absent or
 * dirty, and then places the tiles under the clip. invalidate only marks areas, which are redrawn
 * when next needed. RetainedBudget lists tiles by last use and evicts the oldest through their
 * layer, so a tile is always entered in and removed from both books.
 */
#include "corvelle_ui/canvas/RetainedLayer.h"

#include "corvelle_ui/canvas/CanvasPaintContext.h"
#include "corvelle_ui/paint/RowBands.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace series {

// The greatest stretch in any direction. For scales 3 and 4, s1 is 25 and det 12, the root is 3.5,
// and the square root of 12.5 + 3.5 is 4. The lower bounds at zero catch rounding that would put a
// negative number under the root.
qreal transformScale(const QTransform& t) {
    // Largest singular value of the 2 x 2 linear part.
    const qreal a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const qreal s1 = a * a + b * b + c * c + d * d;
    const qreal det = a * d - b * c;
    const qreal root = std::sqrt(std::max<qreal>(0, s1 * s1 / 4 - det * det));
    return std::sqrt(std::max<qreal>(0, s1 / 2 + root));
}

// The translation is dropped so that a pan finds the same raster again.
QTransform linearPart(const QTransform& t) {
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

namespace {

bool nearlyEqual(qreal a, qreal b, qreal scale) {
    return std::abs(a - b) <= 1e-9 * std::max<qreal>(1, scale);
}

// All four elements are measured against the scale of the whole matrix, so an element near zero,
// as rounding leaves after a turn, does not count as a difference.
bool sameLinear(const QTransform& a, const QTransform& b) {
    const qreal s = std::max(transformScale(a), transformScale(b));
    return nearlyEqual(a.m11(), b.m11(), s) && nearlyEqual(a.m12(), b.m12(), s) &&
           nearlyEqual(a.m21(), b.m21(), s) && nearlyEqual(a.m22(), b.m22(), s);
}

// The factor k with b = k * a, when there is one.
std::optional<qreal> uniformFactor(const QTransform& a, const QTransform& b) {
    const qreal da = std::abs(a.m11() * a.m22() - a.m12() * a.m21());
    const qreal db = std::abs(b.m11() * b.m22() - b.m12() * b.m21());
    if (da <= 0 || db <= 0)
        return std::nullopt;
    // The determinant grows with the square of the factor: 1 against 4 gives 2. The test of each
    // element then rejects turns and uneven scales, which a determinant cannot tell apart; a half
    // turn has factor 1 but opposite signs.
    const qreal k = std::sqrt(db / da);
    const qreal s = transformScale(b);
    const auto close = [&](qreal x, qreal y) { return std::abs(k * x - y) <= 1e-6 * std::max<qreal>(1, s); };
    if (close(a.m11(), b.m11()) && close(a.m12(), b.m12()) && close(a.m21(), b.m21()) && close(a.m22(), b.m22()))
        return k;
    return std::nullopt;
}

QRect rasterRect(const QTransform& linear, const QRectF& local) {
    if (local.isEmpty())
        return {};
    // One pixel more on each side for the anti-aliased fringe.
    return linear.mapRect(local).toAlignedRect().adjusted(-1, -1, 1, 1);
}

}  // namespace

// --- RetainedBudget ---

RetainedBudget::~RetainedBudget() {
    // Layers outliving their budget forget it; the host destroys its nodes first.
    for (Item* item : items_)
        item->layer->budget_ = nullptr;
}

// Trims at once, though tiles used in the current frame stay even above the new limit.
void RetainedBudget::setLimit(qint64 bytes) {
    limit_ = bytes;
    trim();
}

// The front of the list is the latest use. Nothing is evicted here, so used_ may pass the limit
// until trim runs.
void RetainedBudget::add(Item* item) {
    item->frame = frame_;
    items_.push_front(item);
    item->position = items_.begin();
    used_ += item->bytes;
}

// Splicing moves the node without copying it, so the iterator stored in the item stays valid for
// later calls.
void RetainedBudget::touch(Item* item) {
    item->frame = frame_;
    items_.splice(items_.begin(), items_, item->position);
}

// The item's bytes must still be the number that add counted, or the total drifts.
void RetainedBudget::remove(Item* item) {
    used_ -= item->bytes;
    items_.erase(item->position);
}

void RetainedBudget::trim() {
    if (trimming_)
        return;
    trimming_ = true;
    while (used_ > limit_ && !items_.empty()) {
        Item* last = items_.back();
        // The list is ordered by use, so once the oldest item belongs to the current frame, those
        // before it do too. What this frame draws is therefore kept, even if that leaves the total
        // above the limit.
        if (last->frame == frame_)
            break;
        last->layer->evict(last);  // calls remove
    }
    trimming_ = false;
}

// --- RetainedLayer ---

RetainedLayer::RetainedLayer(RetainedBudget* budget) : budget_(budget) {}

RetainedLayer::~RetainedLayer() {
    clear();
}

void RetainedLayer::setBudget(RetainedBudget* budget) {
    if (budget == budget_)
        return;
    // Done while the old budget is still set, so that the tiles are taken off its books and not
    // the new one's.
    clear();
    budget_ = budget;
}

void RetainedLayer::clear() {
    while (!entries_.empty())
        dropEntry(entries_.size() - 1);
}

int RetainedLayer::tileCount() const {
    int count = 0;
    for (const auto& entry : entries_)
        count += int(entry->tiles.size());
    return count;
}

qint64 RetainedLayer::bytes() const {
    qint64 total = 0;
    for (const auto& entry : entries_)
        for (const auto& tile : entry->tiles)
            total += tile->item.bytes;
    return total;
}

void RetainedLayer::dropEntry(size_t index) {
    Entry* entry = entries_[index].get();
    // The item map and the budget hold raw pointers into the tiles, so both must forget them
    // before the entry is erased.
    for (const auto& tile : entry->tiles) {
        items_.remove(&tile->item);
        if (budget_)
            budget_->remove(&tile->item);
    }
    entries_.erase(entries_.begin() + qsizetype(index));
}

void RetainedLayer::evict(RetainedBudget::Item* item) {
    const auto found = items_.find(item);
    if (found == items_.end())
        return;
    // Copied out, because erasing the map element ends it and the key is still needed. The tile
    // goes last, as the item lives inside it. The entry stays, and ensureTiles draws the tile
    // again when it is wanted.
    const auto [entry, key] = found.value();
    items_.erase(found);
    if (budget_)
        budget_->remove(item);
    entry->tiles.remove(key);
}

void RetainedLayer::invalidate(const QRectF& local) {
    for (const auto& entry : entries_) {
        // An empty rectangle stands for the whole content. Tiles that do not exist need no mark,
        // since they are drawn whole when made.
        const QRect part = local.isEmpty() ? entry->rasterBounds : rasterRect(entry->linear, local);
        for (const auto& tile : entry->tiles) {
            const QRect hit = part.intersected(tile->rect);
            if (!hit.isEmpty())
                tile->dirty += hit;
        }
    }
}

RetainedLayer::Entry* RetainedLayer::exactEntry(const QTransform& linear, quint64 revision) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!sameLinear(entries_[i]->linear, linear))
            continue;
        // The same transform with another revision is out of date and goes. A match moves to the
        // front, A B C becoming C A B for the third, so that makeEntry drops the entry longest
        // unused from the back.
        if (entries_[i]->revision != revision) {
            dropEntry(i);
            return nullptr;
        }
        if (i != 0)
            std::rotate(entries_.begin(), entries_.begin() + qsizetype(i), entries_.begin() + qsizetype(i) + 1);
        return entries_.front().get();
    }
    return nullptr;
}

RetainedLayer::Entry* RetainedLayer::scaledEntry(const QTransform& linear, quint64 revision, qreal* factor) {
    for (const auto& entry : entries_) {
        if (entry->revision != revision)
            continue;
        const std::optional<qreal> k = uniformFactor(entry->linear, linear);
        // The factor is how much larger the wanted drawing is than the stored one. Beyond half or
        // double size the stored raster is not used.
        if (k && *k >= 0.5 && *k <= 2) {
            *factor = *k;
            return entry.get();
        }
    }
    return nullptr;
}

RetainedLayer::Entry* RetainedLayer::makeEntry(const QTransform& linear, const QRectF& localBounds, quint64 revision) {
    auto entry = std::make_unique<Entry>();
    entry->linear = linear;
    entry->revision = revision;
    entry->rasterBounds = rasterRect(linear, localBounds);
    // Widened before multiplying: 100000 by 100000 pixels would overflow an int.
    const qint64 pixels = qint64(entry->rasterBounds.width()) * entry->rasterBounds.height();
    entry->tiled = pixels > kWholeRasterPixels;
    // Tiles grow with the scale, so each covers about the same area of content at every zoom, but
    // never less than 16 pixels a side.
    entry->tileSize = std::max(16, int(std::lround(kTileUnits * transformScale(linear))));
    entries_.insert(entries_.begin(), std::move(entry));
    while (entries_.size() > size_t(kBuckets))
        dropEntry(entries_.size() - 1);
    return entries_.front().get();
}

void RetainedLayer::drawTile(Entry& entry, Tile& tile, const QRegion& part, const Render& render) {
    const bool whole = part.boundingRect().contains(tile.rect) && part.rectCount() == 1;
    // What was drawn there before goes first: content that moved or shrank (a straight line
    // turning as it is drawn) must leave nothing behind, whether the tile is drawn again
    // whole or in part.
    if (whole)
        tile.pixmap.fill(Qt::transparent);
    QPainter painter(&tile.pixmap);
    const QRegion local = part.translated(-tile.rect.topLeft());
    if (!whole) {
        // Source mode is what makes the fill erase: transparent paint laid over the pixels would
        // change nothing. The clip then keeps the rendering off the pixels around the part, where
        // anti-aliased edges would be blended a second time and grow darker.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : local)
            painter.fillRect(rect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRegion(local);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // First to raster pixels, then relative to the tile's corner: with the tile at x 256, raster x
    // 300 lands on 44. The clip handed to the renderer is the upright box in local coordinates, so
    // under a turn it is larger than the part itself.
    const QTransform toRaster = entry.linear * QTransform::fromTranslate(-tile.rect.x(), -tile.rect.y());
    painter.setTransform(toRaster);
    const QRectF localClip = entry.linear.inverted().mapRect(QRectF(part.boundingRect()));
    render(painter, localClip, toRaster);
}

void RetainedLayer::ensureTiles(Entry& entry, const QRect& needed, const Render& render) {
    const QRect area = needed.intersected(entry.rasterBounds);
    if (area.isEmpty())
        return;
    QList<QPoint> keys;
    if (!entry.tiled) {
        keys.append(QPoint(0, 0));
    } else {
        const int ts = entry.tileSize;
        // Division that rounds down, as plain integer division would put -1 into tile 0. With a
        // size of 256, -1 and -256 give -1, and -257 gives -2.
        const auto cell = [ts](int v) { return v >= 0 ? v / ts : -((-v + ts - 1) / ts); };
        for (int ty = cell(area.top()); ty <= cell(area.bottom()); ++ty)
            for (int tx = cell(area.left()); tx <= cell(area.right()); ++tx)
                keys.append(QPoint(tx, ty));
    }
    for (const QPoint& key : keys) {
        auto found = entry.tiles.find(key);
        if (found == entry.tiles.end()) {
            auto tile = std::make_shared<Tile>();
            // Tiles at the border are cut to the entry's bounds, so no memory goes to pixels
            // outside the content.
            tile->rect = entry.tiled ? QRect(key.x() * entry.tileSize, key.y() * entry.tileSize, entry.tileSize,
                                             entry.tileSize)
                                           .intersected(entry.rasterBounds)
                                     : entry.rasterBounds;
            if (tile->rect.isEmpty())
                continue;
            tile->pixmap = QPixmap(tile->rect.size());
            drawTile(entry, *tile, QRegion(tile->rect), render);
            ++rasterizations_;
            tile->item.layer = this;
            tile->item.bytes = qint64(tile->rect.width()) * tile->rect.height() * 4;
            // Entered here along with the budget, because evict finds the tile through this map,
            // and trim gets on only if evict really removes the item.
            items_.insert(&tile->item, {&entry, key});
            if (budget_)
                budget_->add(&tile->item);
            entry.tiles.insert(key, tile);
            continue;
        }
        Tile& tile = *found.value();
        // Marks the tile as used in this frame, which protects it from trim.
        if (budget_)
            budget_->touch(&tile.item);
        if (!tile.dirty.isEmpty()) {
            drawTile(entry, tile, tile.dirty, render);
            tile.dirty = QRegion();
            ++partialRedraws_;
        }
    }
}

void RetainedLayer::paint(QPainter& painter, const Frame& frame, const Render& render) {
    const qreal dpr = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
    const QTransform linear = linearPart(frame.device) * QTransform::fromScale(dpr, dpr);
    const QPointF offset(frame.device.dx(), frame.device.dy());
    // drawTile needs the inverse of the linear part, so a flattened view draws nothing.
    if (!linear.isInvertible() || frame.localBounds.isEmpty())
        return;

    // A new revision makes every raster stale.
    for (size_t i = entries_.size(); i-- > 0;)
        if (entries_[i]->revision != frame.revision)
            dropEntry(i);
    Entry* entry = exactEntry(linear, frame.revision);
    // Changed bounds give another raster rectangle, and the tiles were cut to the old one.
    // exactEntry has put its match at the front, so index 0 is this entry.
    if (entry && entry->rasterBounds != rasterRect(linear, frame.localBounds)) {
        dropEntry(0);
        entry = nullptr;
    }
    qreal factor = 1;
    // While the view moves, a stretched raster stands in for a new one. With the view at rest the
    // search is skipped, and an entry at the exact scale is made.
    if (!entry && frame.viewMoving) {
        entry = scaledEntry(linear, frame.revision, &factor);
        if (entry)
            ++scaledDraws_;
    }
    if (!entry)
        entry = makeEntry(linear, frame.localBounds, frame.revision);

    // Raster pixels of this entry that the clip needs: raster = (device - offset) * dpr / factor.
    const QRectF clipInRaster = QRectF((frame.deviceClip.topLeft() - offset) * dpr / factor,
                                       frame.deviceClip.size() * dpr / factor);
    // With a pixel ratio of 2, an offset of 10 and factor 1, a clip starting at 110 needs raster
    // pixels from 200 on. Rounding goes outwards so partly covered pixels are included.
    const QRect needed = clipInRaster.toAlignedRect();
    ensureTiles(*entry, needed, render);

    // The reverse of the mapping above: raster 200 goes to 200 / 2 + 10 = 110.
    const QTransform place = QTransform::fromScale(factor / dpr, factor / dpr) *
                             QTransform::fromTranslate(offset.x(), offset.y());
    // Only the part of each tile the clip needs is drawn: a whole tile drawn under a small
    // clip costs the raster engine as if it were drawn whole. Drawn scaled, two pixels
    // more keep the smoothing at the part's edges as it is.
    const QRect wanted = factor != 1 ? needed.adjusted(-2, -2, 2, 2) : needed;
    for (const auto& tile : entry->tiles) {
        const QRect part = tile->rect.intersected(wanted);
        if (part.isEmpty())
            continue;
        const QRect bands = RowBands::area(painter, place.mapRect(QRectF(part)) & frame.deviceClip);
        RowBands::paint(painter, bands, [&] {
            painter.save();
            // Combined with the transform the painter already has, not put in its place; the save
            // and restore around it keep one tile's placing from adding to the next.
            painter.setWorldTransform(place, true);
            if (factor != 1)
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
            else if (RowBands::wholePixels(painter.combinedTransform()))
                // Raster pixels land one to one on device pixels: filtering would change
                // none of them, and without it the raster engine copies the tile directly.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawPixmap(QPointF(part.topLeft()), tile->pixmap, QRectF(part.translated(-tile->rect.topLeft())));
            painter.restore();
        });
    }
}

}  // namespace series
