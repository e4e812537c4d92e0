#include "editor/LiveInkLayer.h"

#include "editor/EditorObservables.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/paint/RowBands.h"
#include "ink/PathContours.h"
#include "ink/PenStroke.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The prefix raster never grows beyond this many pixels; beyond it the raster is drawn
// at a lower resolution and scaled.
constexpr double kMaxPrefixPixels = 4096.0 * 4096.0;

// A tail reaching over fewer device pixels than this is drawn straight onto the painter.
constexpr qint64 kApartPixels = 4096;

// The caches of the strokes drawn live, by stroke, while a layer holds them. Never
// destroyed, so a layer that outlives the statics still finds it.
QHash<const Ink*, std::weak_ptr<LiveInkCache>>& sharedCaches() {
    static auto* caches = new QHash<const Ink*, std::weak_ptr<LiveInkCache>>;
    return *caches;
}

// The cache the layers of this stroke share: the one a layer holds already, or a new one
// that leaves the table with its last layer.
std::shared_ptr<LiveInkCache> cacheOf(const InkPtr& ink) {
    if (!ink)
        return std::make_shared<LiveInkCache>();
    const Ink* key = ink.get();
    if (std::shared_ptr<LiveInkCache> held = sharedCaches().value(key).lock())
        return held;
    std::shared_ptr<LiveInkCache> made(new LiveInkCache, [key](LiveInkCache* cache) {
        QHash<const Ink*, std::weak_ptr<LiveInkCache>>& caches = sharedCaches();
        if (const auto found = caches.find(key); found != caches.end() && found->expired())
            caches.erase(found);
        delete cache;
    });
    sharedCaches().insert(key, made);
    return made;
}

}  // namespace

LiveInkLayer::LiveInkLayer(InkPtr ink, QSizeF pageSize, RepaintCounter* repaint)
    : ink_(std::move(ink)), pageSize_(pageSize), cache_(cacheOf(ink_)) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setLive(true);
    setBounds(QRectF(QPointF(0, 0), pageSize_));
    if (ink_)
        cache_->prepare(*ink_);
    piecesResets_ = cache_->resets();
    // Joining a stroke whose other layers keep pieces: so does this one.
    piecesShown_ = piecewise();
    if (piecesShown_)
        takePieces();
    shownArea_ = strokeArea();
    remember();
    if (repaint)
        connection_ = QObject::connect(repaint, &RepaintCounter::changed, [this] { schedule(); });
}

// The last layer of the stroke lets go of the shared cache, which frees its pictures.
LiveInkLayer::~LiveInkLayer() { QObject::disconnect(connection_); }

void LiveInkLayer::remember() {
    const qsizetype count = cache_->geometry().points().size();
    seenGeneration_ = cache_->generation();
    seenPictures_ = cache_->pictures().size();
    seenPoints_ = count;
    seenResets_ = cache_->resets();
    shownEnd_ = count >= kEndPoints && cache_->localTail() ? pointsArea(count - kEndPoints) : QRectF();
}

void LiveInkLayer::setPageSize(QSizeF pageSize) {
    if (pageSize == pageSize_)
        return;
    pageSize_ = pageSize;
    setBounds(QRectF(QPointF(0, 0), pageSize_));
    prefix_ = QImage();
    if (ink_)
        cache_->prepare(*ink_);
    markNeedsPaint();
}

void LiveInkLayer::setOwnPieces(bool own) {
    if (own == ownPieces_)
        return;
    ownPieces_ = own;
    if (own)
        cache_->keepPieces();
    followPieces();
}

bool LiveInkLayer::piecewise() const {
    return (ownPieces_ || cache_->keepsPieces()) && ink_ && cache_->localTail();
}

bool LiveInkLayer::followPieces() {
    const bool piecewise = this->piecewise();
    if (piecewise == piecesShown_)
        return false;
    // Another layer of the stroke asked for pieces (or the stroke's look changed): the
    // prefix is drawn again the other way, and the whole stroke repainted.
    piecesShown_ = piecewise;
    piecesEnd_ = 0;
    piecesResets_ = cache_->resets();
    ++pieceGeneration_;
    prefix_ = QImage();
    if (piecewise)
        takePieces();
    shownTail_ = tailArea();
    markNeedsPaint();
    return true;
}

bool LiveInkLayer::dropStalePieces() {
    if (cache_->resets() == piecesResets_)
        return false;
    piecesResets_ = cache_->resets();
    piecesEnd_ = 0;
    ++pieceGeneration_;
    return true;
}

QRectF LiveInkLayer::takePieces() {
    // Every smoothed point but the last stays as it is while points are appended.
    const qsizetype finished = cache_->geometry().points().size() - 2;
    const qsizetype from = piecesEnd_;
    while (finished - piecesEnd_ >= kPiecePoints) {
        piecesEnd_ += kPiecePoints;
        ++pieceGeneration_;
    }
    return piecesEnd_ > from ? pointsArea(from) : QRectF();
}

QRectF LiveInkLayer::strokeArea() const {
    if (!ink_)
        return {};
    const QRectF page(QPointF(0, 0), pageSize_);
    if (ink_->blendsWithPaper())
        return page;
    return cache_->opacityBounds().adjusted(-2, -2, 2, 2) & page;
}

QRectF LiveInkLayer::tailArea() const {
    // Waves and dashes move along the whole stroke; a stroke multiplied onto the page is
    // painted whole.
    if (!ink_ || ink_->blendsWithPaper() || cache_->wave() || cache_->dashCursor())
        return {};
    const QList<QPointF>& points = cache_->geometry().points();
    if (points.isEmpty())
        return {};
    // From the last point the pictures hold (the join into the tail) to the end, with the
    // margin of the stroke's own bounds (widths up to the pressure's largest, caps) and the
    // two units the stroke's area adds.
    const qsizetype drawnFrom = piecewise() ? piecesEnd_ : cache_->stableEnd();
    const qsizetype from = std::clamp<qsizetype>(drawnFrom - 1, 0, points.size() - 1);
    return boundsFrom(from, 5 * ink_->width() + 4);
}

QRectF LiveInkLayer::pointsArea(qsizetype from) const {
    const QList<QPointF>& points = cache_->geometry().points();
    if (from < 0 || from >= points.size())
        return {};
    return boundsFrom(from, cache_->localReach());
}

QRectF LiveInkLayer::boundsFrom(qsizetype from, double margin) const {
    const QList<QPointF>& points = cache_->geometry().points();
    double left = points[from].x(), right = left, top = points[from].y(), bottom = top;
    for (qsizetype i = from + 1; i < points.size(); ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-margin, -margin, margin, margin) &
           QRectF(QPointF(0, 0), pageSize_);
}

void LiveInkLayer::schedule() {
    if (!ink_)
        return;
    // What this layer last showed: another layer of the stroke may have brought the
    // shared cache up to date already.
    const qint64 generation = seenGeneration_;
    const qsizetype pictures = seenPictures_;
    // A local tail changes only where its last points were taken back and new ones added:
    // the end as drawn before (from the old points) and as it is now.
    const qsizetype endFrom = seenPoints_ - kEndPoints;
    const QRectF endBefore = endFrom >= 0 ? shownEnd_ : QRectF();
    cache_->prepare(*ink_);
    const bool restarted = cache_->resets() != seenResets_;
    if (cache_->generation() != generation)
        ++prefixTick_;
    ++tailTick_;
    // Pieces taken up or given up: drawn whole again.
    if (followPieces()) {
        ++prefixTick_;
        shownArea_ = strokeArea();
        remember();
        return;
    }
    // The layer's own pieces take the points finished since the last; where they lie, the
    // seams of the new pieces may change the drawing.
    QRectF taken;
    const bool piecewise = this->piecewise();
    if (piecewise) {
        const qint64 pieces = pieceGeneration_;
        dropStalePieces();
        taken = takePieces();
        if (pieceGeneration_ != pieces)
            ++prefixTick_;
    }
    const QRectF area = strokeArea();
    const QRectF tail = tailArea();
    // Points appended: the recorded pictures stay, so only the tail changed, and the tail
    // shown before (a new picture holds part of it now). Anything else repaints the whole
    // stroke as it is and as it was. The layer's own pieces follow the points alone: the
    // cache's recorded pictures change nothing it draws.
    const qsizetype recorded = cache_->pictures().size() - pictures;
    const bool appended = !tail.isEmpty() && !shownTail_.isEmpty() &&
                          (piecewise ? !restarted
                                     : recorded >= 0 && cache_->generation() - generation == recorded);
    const bool sameRecording = piecewise || cache_->generation() == generation;
    QRectF dirty;
    if (appended && !endBefore.isEmpty() && sameRecording && cache_->localTail())
        dirty = pointsArea(endFrom).united(endBefore).united(taken);
    else if (appended)
        dirty = tail.united(shownTail_).united(taken);
    else
        dirty = shownArea_.isEmpty() ? area : (area.isEmpty() ? shownArea_ : area.united(shownArea_));
    shownArea_ = area;
    shownTail_ = tail;
    remember();
    if (!dirty.isEmpty())
        markNeedsPaint(dirty);
}

void LiveInkLayer::ensurePrefix(double rasterScale, const QRectF& wanted, const QRectF& cover) {
    // The cache's recorded pictures, or the layer's own pieces.
    const bool piecewise = this->piecewise();
    const qint64 generation = piecewise ? pieceGeneration_ : cache_->generation();
    const qsizetype count = piecewise ? piecesEnd_ / kPiecePoints : cache_->pictures().size();
    const bool sameSetting = !prefix_.isNull() && rasterScale == rasterScale_ && prefixArea_.contains(wanted);
    if (sameSetting && generation == generation_)
        return;
    qsizetype from = 0;
    if (sameSetting && count > drawn_ && generation - generation_ == count - drawn_) {
        from = drawn_;
    } else {
        // Whole raster pixels from the page's origin, so that a raster at the device's
        // scale lands on whole device pixels as the page does.
        const double left = std::floor(cover.left() * rasterScale);
        const double top = std::floor(cover.top() * rasterScale);
        const QSize pixels(std::max(1, int(std::ceil(cover.right() * rasterScale) - left)),
                           std::max(1, int(std::ceil(cover.bottom() * rasterScale) - top)));
        prefixArea_ = QRectF(left / rasterScale, top / rasterScale, pixels.width() / rasterScale,
                             pixels.height() / rasterScale);
        prefix_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        prefix_.fill(Qt::transparent);
        rasterScale_ = rasterScale;
    }
    if (count > from) {
        QPainter painter(&prefix_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(rasterScale_, rasterScale_);
        painter.translate(-prefixArea_.topLeft());
        if (piecewise) {
            paintPieces(painter, from);
        } else {
            for (qsizetype i = from; i < count; ++i)
                cache_->pictures()[i].play(painter);
        }
    }
    ++rasterisations_;
    generation_ = generation;
    drawn_ = count;
}

void LiveInkLayer::paintContent(QPainter& painter, double rasterScale, const QRectF& wanted, const QRectF& cover) {
    ensurePrefix(rasterScale, wanted, cover);
    if (drawn_ > 0) {
        painter.save();
        const QTransform placed = QTransform::fromScale(1 / rasterScale_, 1 / rasterScale_) *
                                  QTransform::fromTranslate(prefixArea_.left(), prefixArea_.top()) *
                                  painter.worldTransform();
        if (series::RowBands::wholePixels(placed)) {
            // The raster is at the device's own scale and on whole pixels: its pixels are
            // copied as they are, which the raster engine does far faster than smoothed.
            painter.setWorldTransform(QTransform::fromTranslate(std::round(placed.dx()), std::round(placed.dy())));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setWorldTransform(placed);
        }
        painter.drawImage(QPointF(0, 0), prefix_);
        painter.restore();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (piecewise())
        paintOwnTail(painter);
    else
        paintTail(painter);
}

bool LiveInkLayer::preparePieces() {
    if (!ink_ || ink_->blendsWithPaper() || !(pageSize_.width() > 0) || !(pageSize_.height() > 0))
        return false;
    // As paint does before it draws.
    cache_->prepare(*ink_);
    followPieces();
    if (!piecewise())
        return false;
    dropStalePieces();
    return !cache_->groupedOpacity();
}

void LiveInkLayer::paintPieces(QPainter& painter, qsizetype from) {
    // The pieces' outlines are the stroke's, shared with its other layers.
    const qsizetype count = piecesEnd_ / kPiecePoints;
    if (from >= count)
        return;
    const double tolerance = outlineTolerance(painter);
    const QColor paint = cache_->localPaint();
    for (qsizetype i = std::max<qsizetype>(0, from); i < count; ++i)
        fillStrokePath(painter, cache_->pieceOutline(i * kPiecePoints, (i + 1) * kPiecePoints, tolerance), paint);
}

void LiveInkLayer::paintPiecesTail(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintOwnTail(painter);
}

void LiveInkLayer::paintOwnTail(QPainter& painter) {
    // A few points, of which only those whose paint reaches the clip; their outline is
    // built once for all the layers of the stroke.
    cache_->paintLocalTail(painter, piecesEnd_);
}

void LiveInkLayer::paintTail(QPainter& painter) {
    // The raster engine works through every pixel of the device that a path covers, not
    // only those in the clip. A repaint much smaller than the tail draws the tail into an
    // image of the repaint alone (the same coverage, on whole pixels) and lays that on.
    const std::optional<QSize> pixels = rasterDevicePixels(painter);
    if (!painter.hasClipping() || !pixels) {
        cache_->paintTail(painter, *ink_);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QTransform toDevice = painter.deviceTransform();
    const QRect clip = toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect() & QRect(QPoint(0, 0), *pixels);
    QRectF tail = tailArea();
    if (tail.isEmpty())
        tail = strokeArea();
    const QRect reach = toDevice.mapRect(tail).toAlignedRect();
    // Setting up the image costs about as much as rasterising a few thousand pixels.
    const qint64 reachPixels = qint64(reach.width()) * reach.height();
    if (clip.isEmpty() || reachPixels < kApartPixels || 2 * qint64(clip.width()) * clip.height() >= reachPixels) {
        cache_->paintTail(painter, *ink_);
        return;
    }
    if (scratch_.width() < clip.width() || scratch_.height() < clip.height())
        scratch_ = QImage(clip.size().expandedTo(scratch_.size()), QImage::Format_ARGB32_Premultiplied);
    const QRect used(QPoint(0, 0), clip.size());
    {
        QPainter inner(&scratch_);
        inner.setCompositionMode(QPainter::CompositionMode_Source);
        inner.fillRect(used, Qt::transparent);
        inner.setCompositionMode(QPainter::CompositionMode_SourceOver);
        inner.setClipRect(used);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.setTransform(toDevice * QTransform::fromTranslate(-clip.x(), -clip.y()));
        cache_->paintTail(inner, *ink_);
    }
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(QPointF(clip.topLeft()) / ratio, QSizeF(clip.size()) / ratio), scratch_, QRectF(used));
    painter.restore();
}

void LiveInkLayer::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    if (!ink_ || !(pageSize_.width() > 0) || !(pageSize_.height() > 0))
        return;
    const QRectF page(QPointF(0, 0), pageSize_);
    if (ink_->blendsWithPaper()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(page, Qt::IntersectClip);
        cache_->paint(painter, *ink_);
        painter.restore();
        return;
    }
    cache_->prepare(*ink_);
    followPieces();
    // Points changed other than by an append without a schedule yet: the pieces are stale.
    if (piecewise())
        dropStalePieces();
    // The prefix raster covers the part of the page in view, and half as much again on
    // each side so that a small move of the view keeps it.
    QRectF wanted = page;
    if (context.host && context.deviceTransform.isInvertible()) {
        const QRectF view = context.deviceTransform.inverted().mapRect(QRectF(context.host->rect())) & page;
        if (!view.isEmpty())
            wanted = view;
    }
    const QRectF cover =
        wanted.adjusted(-wanted.width() / 2, -wanted.height() / 2, wanted.width() / 2, wanted.height() / 2) & page;
    double rasterScale = std::max(0.05, context.deviceScale * context.devicePixelRatio);
    const double pixels = cover.width() * cover.height() * rasterScale * rasterScale;
    if (pixels > kMaxPrefixPixels)
        rasterScale *= std::sqrt(kMaxPrefixPixels / pixels);
    if (!cache_->groupedOpacity()) {
        paintContent(painter, rasterScale, wanted, cover);
        return;
    }
    // The group: the stroke drawn opaque into an image of its bounds on the device, then
    // laid down once at the stroke's opacity.
    QRectF local = cache_->opacityBounds().adjusted(-2, -2, 2, 2) & page;
    if (!context.localClip.isEmpty())
        local &= context.localClip;
    if (local.isEmpty())
        return;
    const QTransform world = painter.worldTransform();
    const QRect device = world.mapRect(local).toAlignedRect();
    if (device.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is kept from sample to sample and grows only when the stroke's bounds
    // outgrow it; only its used part is cleared and laid down.
    const QSize groupPixels = (QSizeF(device.size()) * ratio).toSize();
    if (!qFuzzyCompare(group_.devicePixelRatio(), ratio) || group_.width() < groupPixels.width() ||
        group_.height() < groupPixels.height()) {
        const QSize keep = qFuzzyCompare(group_.devicePixelRatio(), ratio) ? group_.size() : QSize();
        group_ = QImage(groupPixels.expandedTo(keep), QImage::Format_ARGB32_Premultiplied);
        group_.setDevicePixelRatio(ratio);
    }
    const QRectF used(QPointF(0, 0), QSizeF(device.size()));
    {
        QPainter inner(&group_);
        inner.setCompositionMode(QPainter::CompositionMode_Source);
        inner.fillRect(used, Qt::transparent);
        inner.setCompositionMode(QPainter::CompositionMode_SourceOver);
        inner.translate(-device.topLeft());
        inner.setWorldTransform(world, true);
        inner.setClipRect(local);
        paintContent(inner, rasterScale, wanted, cover);
    }
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * cache_->opacity());
    painter.drawImage(used.translated(device.topLeft()), group_, QRectF(QPointF(0, 0), QSizeF(groupPixels)));
    painter.restore();
}

}  // namespace notes
