#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/LiveInkCache.h"
#include "model/Ink.h"

#include <QImage>
#include <QMetaObject>
#include <QSizeF>
#include <memory>

namespace notes {

class RepaintCounter;

// Paints the stroke being written above the page through a LiveInkCache, as a node of
// the page canvas in page units (its parent scales it to the laid-out page). The finished
// prefix is kept as a raster that is drawn again only when the cache recorded a new
// picture, and then only the new pictures; the tail is drawn on every paint. A
// translucent stroke is drawn opaque into one group clipped to the stroke's bounds and
// the group laid down at the stroke's opacity, so its overlapping pieces do not darken;
// a stroke that blends with the paper (marker, translucent permanent pen) is painted
// whole, multiplied onto the page beneath.
//
// The node is for one stroke: the owner makes a new one when the live stroke changes
// identity. Every tick of the repaint observable (and every call of schedule) brings the
// cache up to date and repaints the node alone; it ignores pointers.
//
// Layers of the same stroke (the writing zoom window's strip and the page canvas) share
// one cache: the stroke is smoothed and its pieces recorded once, whichever layer asks
// first, and each layer keeps its own prefix raster at its own scale. The cache goes with
// the last layer of its stroke.
//
// A layer shown enlarged (the strip, at two and a half times) may keep pieces of its own
// instead: the written part of a round pen's stroke (a local tail) goes into its prefix
// raster kPiecePoints points at a time, and each paint draws only those of the points
// after the last piece whose paint reaches its clip, where the cache's tail would be up to
// 64 segments long, every one of them costing the rasteriser many device pixels at that
// size. The pieces meet like the cache's recorded pictures do: their seams differ from one
// outline by antialiasing only.
// Once one layer of a stroke keeps pieces, its other layers keep them too, each in its own
// prefix raster: the outlines of the pieces and of the points after them are then the
// stroke's, built once in the shared cache for all of them.
class LiveInkLayer : public series::CanvasNode {
public:
    // The smoothed points of one piece kept by a layer with pieces of its own.
    static constexpr qsizetype kPiecePoints = 6;

    LiveInkLayer(InkPtr ink, QSizeF pageSize, RepaintCounter* repaint = nullptr);
    ~LiveInkLayer() override;

    // A new configuration of the layer: another page size.
    void setPageSize(QSizeF pageSize);
    // Whether the layer asks for pieces of its own (for a local tail; otherwise it draws the
    // cache's pictures and tail either way). Once asked for, every layer of the stroke
    // keeps pieces for as long as the stroke is drawn.
    void setOwnPieces(bool own);
    bool ownPieces() const { return ownPieces_; }
    // The smoothed point the layer's own pieces end at (0 before the first); the points
    // from there on are drawn on every paint. Dropped when the stroke changes other than
    // by appended points.
    qsizetype piecesEnd() const { return piecesEnd_; }
    const InkPtr& ink() const { return ink_; }
    QSizeF pageSize() const { return pageSize_; }

    const LiveInkCache& cache() const { return *cache_; }
    // The cache this layer shares with the other layers of its stroke.
    std::weak_ptr<const LiveInkCache> sharedCache() const { return cache_; }
    // Raised when the cache recorded new pictures or restarted, and on every change.
    qint64 prefixTick() const { return prefixTick_; }
    qint64 tailTick() const { return tailTick_; }
    // How often the prefix was rasterised (whole or new pictures only).
    qint64 prefixRasterisations() const { return rasterisations_; }
    // The prefix raster's size in pixels (empty before the first).
    QSize prefixPixels() const { return prefix_.size(); }

    // For a host that lays the layer's pieces on a picture of its own (the writing zoom
    // strip, over its page's picture): brings the cache and the pieces up to date, and
    // tells whether the stroke is drawn as opaque pieces and the points after them, which
    // the host may then draw itself with paintPieces and paintPiecesTail.
    bool preparePieces();
    // The pieces, and what is raised by every piece taken and every start again: pieces
    // were only added since the host saw n of them at generation g when the count less n
    // is what the generation rose by.
    qsizetype pieceCount() const { return piecesEnd_ / kPiecePoints; }
    qint64 pieceGeneration() const { return pieceGeneration_; }
    // Fills the pieces from this one to the last, as the prefix raster holds them, on a
    // painter whose transform maps the page.
    void paintPieces(QPainter& painter, qsizetype from);
    // The points after the last piece, as paint draws them over the pieces.
    void paintPiecesTail(QPainter& painter);

    // The stroke's points changed: brings the cache up to date and repaints the part of
    // the page it covers (and covered); when points were only appended, just the tail as
    // it is and as it was.
    void schedule();

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    // The prefix raster at this scale holding at least `wanted` (page units); made anew
    // over `cover` when it does not.
    void ensurePrefix(double rasterScale, const QRectF& wanted, const QRectF& cover);
    void paintContent(QPainter& painter, double rasterScale, const QRectF& wanted, const QRectF& cover);
    // Notes what this layer has seen of the cache, after a schedule.
    void remember();
    // The cache's tail, drawn apart when the painter's clip is far smaller than it.
    void paintTail(QPainter& painter);
    // Whether the layer draws pieces of its own now (set on it or on another layer of the
    // stroke, and the stroke a local tail).
    bool piecewise() const;
    // Takes up or gives up the pieces when piecewise changed since the layer last drew;
    // true when it did (the whole stroke is then repainted).
    bool followPieces();
    // Forgets the pieces when the cache started the stroke again; true when it did.
    bool dropStalePieces();
    // Takes the finished points since the last piece into new pieces; returns the part of
    // the page they cover (where their seams may change the drawing).
    QRectF takePieces();
    // The points after the last piece, drawn on every paint.
    void paintOwnTail(QPainter& painter);
    QRectF strokeArea() const;
    // Where the part of the stroke that is drawn again on every paint may lie; empty when
    // every paint draws the whole stroke anew.
    QRectF tailArea() const;
    // The bounds of the smoothed points from this index to the end, inflated by how far
    // a local tail's paint reaches; empty when there is no such point.
    QRectF pointsArea(qsizetype from) const;
    // The bounds of the smoothed points from this index (in range) to the end, inflated by
    // the margin and kept inside the page.
    QRectF boundsFrom(qsizetype from, double margin) const;
    // The smoothed points an append may change the drawing around: the one taken back,
    // and the two before it whose joins look at it.
    static constexpr qsizetype kEndPoints = 3;

    InkPtr ink_;
    QSizeF pageSize_;
    std::shared_ptr<LiveInkCache> cache_;
    QMetaObject::Connection connection_;
    qint64 prefixTick_ = 0;
    qint64 tailTick_ = 0;
    QRectF shownArea_;
    QRectF shownTail_;
    // The end of the stroke as this layer last showed it (pointsArea of its last
    // kEndPoints points), and the cache's generation and pictures it had then: the cache
    // may have been brought up to date by another layer of the stroke since.
    QRectF shownEnd_;
    qint64 seenGeneration_ = 0;
    qsizetype seenPictures_ = 0;
    qsizetype seenPoints_ = 0;
    // The rasterised prefix: the part prefixArea_ of the page (a whole number of raster
    // pixels from the page's origin) at rasterScale_ pixels per unit.
    QImage prefix_;
    QRectF prefixArea_;
    // The image a translucent stroke is grouped in before it is laid down at its opacity.
    QImage group_;
    // The image a small repaint of the tail is drawn in (kept, and grown when needed).
    QImage scratch_;
    double rasterScale_ = 0;
    qint64 generation_ = -1;
    qsizetype drawn_ = 0;
    qint64 rasterisations_ = 0;
    // The layer's own pieces: the smoothed points 0..piecesEnd_ in pieces of kPiecePoints,
    // for the cache's start counted in piecesResets_; pieceGeneration_ is raised by every
    // piece and every drop.
    bool ownPieces_ = false;
    // Whether the prefix and the schedule follow the pieces (piecewise as last seen).
    bool piecesShown_ = false;
    qsizetype piecesEnd_ = 0;
    qint64 piecesResets_ = 0;
    qint64 pieceGeneration_ = 0;
    // The cache's starts as of the last schedule.
    qint64 seenResets_ = 0;
};

}  // namespace notes
