#pragma once

#include "ink/InkLayerBatch.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

class QPainter;

namespace notes {

class InkPainter;

// The page rectangle currently on screen, shared by the layers of one page view (none:
// everything counts as visible). Views compare it by identity.
struct InkVisibleRegion {
    std::optional<QRectF> rect;
};

// One batch of finished strokes shown as a recorded picture cut into tiles. The picture
// is recorded once per paint revision of the batch and page size (a batch holding strokes
// drawn through images is painted directly instead: a picture would store each image as
// a PNG, encoded at recording and decoded at every replay); the tiles of a batch
// that does not blend with the paper keep their raster per device scale (a repaint
// boundary each), so painting an unchanged layer only draws those rasters. Tiles outside
// the visible region are not painted. Coordinates of paint are the layer's own: page
// coordinates times scale.
class CommittedInkLayer {
public:
    CommittedInkLayer(InkLayerBatch batch, QSizeF size, double scale,
                      std::shared_ptr<const InkVisibleRegion> visibleRegion = nullptr);
    CommittedInkLayer(const CommittedInkLayer&) = delete;
    CommittedInkLayer& operator=(const CommittedInkLayer&) = delete;

    const InkLayerBatch& batch() const { return batch_; }
    QSizeF size() const { return size_; }
    double scale() const { return scale_; }
    const std::shared_ptr<const InkVisibleRegion>& visibleRegion() const { return visibleRegion_; }

    // Brings the picture up to date with the batch (recorded again when its paint
    // revision or the page size changed); the constructor calls it once.
    void update(InkLayerBatch batch, QSizeF size);
    // Takes a batch that is this one's with strokes added after its last (a pen-up): only
    // the added strokes are recorded, into a picture of their own replayed after the
    // others, and the tiles they do not touch keep their rasters. The pixels are those of
    // a layer recorded afresh from the whole batch. False, and nothing changed, where the
    // layer must be recorded again instead (update): another batch, a page of another size,
    // strokes painted directly, an "outline:" run that the added strokes would join or
    // start, or added strokes that reach above or left of the recorded ones (the pictures'
    // origin would move).
    bool append(const InkLayerBatch& batch, QSizeF size);
    // The page area the last append painted again (page units; empty before any).
    const QRectF& appendedBounds() const { return appendedBounds_; }

    // The union of the strokes' render bounds on the page; empty: nothing to show.
    const QRectF& bounds() const { return bounds_; }
    bool isEmpty() const {
        return !(bounds_.width() > 0) || !(bounds_.height() > 0) || (pictures_.isEmpty() && !direct_);
    }
    // Whether the batch is painted directly rather than replayed from a picture.
    bool paintsDirectly() const { return direct_ != nullptr; }
    quint64 revision() const { return revision_; }
    const QList<QRectF>& tiles() const { return tiles_; }
    // Whether each tile keeps a raster of its own (not for strokes that blend with the paper).
    bool hasRepaintBoundaries() const { return boundaries_; }
    // How often the picture was recorded afresh, and how often strokes were appended.
    int recordings() const { return recordings_; }
    int appends() const { return appends_; }
    // Whether the tile is painted: the region is none, or they overlap.
    bool isTileVisible(const QRectF& tile) const;

    // The layer's extent in its own coordinates.
    QSizeF layerSize() const { return size_ * scale_; }
    void paint(QPainter& canvas);

private:
    struct TileRaster {
        QImage image;
        double pixelScale = 0;
    };
    void record();
    void paintTile(QPainter& canvas, qsizetype index);

    InkLayerBatch batch_;
    QSizeF size_;
    double scale_;
    std::shared_ptr<const InkVisibleRegion> visibleRegion_;
    // The recording and the appended strokes' pictures, in paint order, all in the
    // coordinates of the page shifted by origin_ (the bounds' top-left at the recording).
    QList<QPicture> pictures_;
    std::shared_ptr<InkPainter> direct_;
    quint64 revision_ = 0;
    QRectF bounds_;
    QPointF origin_;
    QRectF appendedBounds_;
    QSizeF recordedSize_;
    QList<QRectF> tiles_;
    QList<TileRaster> rasters_;
    bool boundaries_ = true;
    int recordings_ = 0;
    int appends_ = 0;
};

// Draws a tile's part of a layer's pictures, one after the other (or of the painter that
// stands for them, drawing the layer bounds at `drawnSize`): the pictures' origin is the
// layer bounds' top-left at their recording, `offset` the tile's top-left relative to it.
struct CommittedPicturePainter {
    QPointF offset;
    const QList<QPicture>* pictures = nullptr;
    QSizeF tileSize;
    InkPainter* direct = nullptr;
    QSizeF drawnSize;

    void paint(QPainter& canvas, QSizeF size) const;
};

// The editor's cache of committed layers: hands back the identical layer while its
// batch (same strokes at the same revisions), size, scale and visible region are
// unchanged. Entries are keyed by the batch's first stroke and die with it.
class CommittedInkRetainer {
public:
    std::shared_ptr<CommittedInkLayer> retain(const InkLayerBatch& batch, QSizeF size,
                                              const std::shared_ptr<const InkVisibleRegion>& visibleRegion,
                                              double scale);
    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<Ink> first;
        QList<std::weak_ptr<Ink>> inks;
        quint64 revision;
        QSizeF size;
        double scale;
        std::shared_ptr<const InkVisibleRegion> visibleRegion;
        std::shared_ptr<CommittedInkLayer> layer;
    };
    QHash<const Ink*, Entry> entries_;
    qsizetype pruneAt_ = 256;
};

}  // namespace notes
