#pragma once

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class QPainter;

namespace series {

class RetainedLayer;

// The byte budget of the retained rasters of one host, spent least recently used first.
// Rasters drawn in the current frame are never given up, so a frame that needs more
// than the budget keeps what it draws and gives the rest back at the next frame.
class RetainedBudget {
public:
    explicit RetainedBudget(qint64 limitBytes = 192ll << 20) : limit_(limitBytes) {}
    ~RetainedBudget();
    RetainedBudget(const RetainedBudget&) = delete;
    RetainedBudget& operator=(const RetainedBudget&) = delete;

    void setLimit(qint64 bytes);
    qint64 limit() const { return limit_; }
    qint64 used() const { return used_; }
    // Frames number the host's paint events; rasters touched in the current one stay.
    void beginFrame() { ++frame_; }
    quint64 frame() const { return frame_; }

    struct Item {
        RetainedLayer* layer = nullptr;
        qint64 bytes = 0;
        quint64 frame = 0;
        std::list<Item*>::iterator position;
    };
    void add(Item* item);
    void touch(Item* item);
    void remove(Item* item);
    // Gives up least recently used rasters until the budget holds.
    void trim();

private:
    qint64 limit_;
    qint64 used_ = 0;
    quint64 frame_ = 1;
    std::list<Item*> items_;  // most recently used first
    bool trimming_ = false;
};

// The raster of a repaint boundary (a retained canvas node and its subtree).
//
// A raster is made for one linear part of the node's device transform (scale, rotation
// and the device pixel ratio: the scale bucket) and reused while that and the node's
// revision stay the same, so panning only blits it at a new offset. When the scale
// changes while the view is moving, the raster of another bucket within a factor of 2 is
// drawn scaled; when the view settles, or the scale is further away, the layer is drawn
// again for the new bucket. Rasters of two buckets are kept, so zooming back finds the
// old one. Large layers are cut into tiles of 384 local units, and only the tiles that
// a paint needs are drawn.
class RetainedLayer {
public:
    // Draws the subtree in local coordinates on a painter that carries the raster's
    // transform; the rectangle is the local part that is needed.
    using Render = std::function<void(QPainter&, const QRectF& localClip, const QTransform& toRaster)>;

    explicit RetainedLayer(RetainedBudget* budget);
    ~RetainedLayer();
    RetainedLayer(const RetainedLayer&) = delete;
    RetainedLayer& operator=(const RetainedLayer&) = delete;

    void setBudget(RetainedBudget* budget);

    struct Frame {
        QTransform device;       // local to logical widget pixels
        qreal devicePixelRatio = 1;
        QRectF localBounds;      // what the subtree covers
        QRectF deviceClip;       // logical widget pixels that must be painted
        quint64 revision = 0;
        bool viewMoving = false; // the view is being zoomed or animated
    };
    // Blits the layer for this frame, drawing whatever raster is missing or stale.
    void paint(QPainter& painter, const Frame& frame, const Render& render);
    // Marks part of the layer (local coordinates) to be drawn again; empty means all.
    void invalidate(const QRectF& local = QRectF());
    void clear();

    // For tests and benchmarks.
    int rasterizations() const { return rasterizations_; }  // tiles drawn in full
    int partialRedraws() const { return partialRedraws_; }  // dirty parts drawn again
    int scaledDraws() const { return scaledDraws_; }        // frames drawn from another bucket
    int bucketCount() const { return int(entries_.size()); }
    int tileCount() const;
    qint64 bytes() const;

    static constexpr qreal kTileUnits = 384;
    // A layer whose raster would exceed this many pixels is tiled.
    static constexpr qint64 kWholeRasterPixels = 2048ll * 2048;
    static constexpr int kBuckets = 2;

private:
    friend class RetainedBudget;
    struct Tile {
        QPixmap pixmap;
        QRect rect;  // raster pixels
        QRegion dirty;
        RetainedBudget::Item item;
    };
    struct Entry {
        QTransform linear;  // local to raster pixels, without translation
        quint64 revision = 0;
        QRect rasterBounds;  // the local bounds in raster pixels
        bool tiled = false;
        int tileSize = 0;    // raster pixels
        QHash<QPoint, std::shared_ptr<Tile>> tiles;
    };

    Entry* exactEntry(const QTransform& linear, quint64 revision);
    Entry* scaledEntry(const QTransform& linear, quint64 revision, qreal* factor);
    Entry* makeEntry(const QTransform& linear, const QRectF& localBounds, quint64 revision);
    void ensureTiles(Entry& entry, const QRect& needed, const Render& render);
    void drawTile(Entry& entry, Tile& tile, const QRegion& part, const Render& render);
    void dropEntry(size_t index);
    void evict(RetainedBudget::Item* item);

    RetainedBudget* budget_;
    std::vector<std::unique_ptr<Entry>> entries_;  // most recently used first
    QHash<const RetainedBudget::Item*, std::pair<Entry*, QPoint>> items_;
    int rasterizations_ = 0;
    int partialRedraws_ = 0;
    int scaledDraws_ = 0;
};

// The linear part of a transform (translation removed).
QTransform linearPart(const QTransform& transform);

}  // namespace series
