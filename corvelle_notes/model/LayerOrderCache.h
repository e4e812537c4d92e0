#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace notes {

class Ink;
class NoteLayer;
class NotePage;

// The paint order of one page's strokes and objects, kept between requests. Items of
// visible layers are sorted by layer index, depth (a marker stroke sinks half a step
// beneath the lowest pen stroke of its group: same layer, same sticky link), z and
// insertion index (objects first, then strokes, in list order).
//
// Every request first checks, in one linear pass of identity and number comparisons,
// that nothing it recorded has changed (layers, items, their z and sticky links). Items
// appended since then are merged in by binary insertion: appending strokes at pen-up
// costs no new sort unless a pen stroke opens its group or goes below its minimum.
// Anything else rebuilds the order. Used only through NotePage.
class LayerOrderCache {
public:
    LayerOrderCache();
    ~LayerOrderCache();
    LayerOrderCache(const LayerOrderCache&) = delete;
    LayerOrderCache& operator=(const LayerOrderCache&) = delete;

    // The paint order; with a live stroke (not in the page) merged in at its place.
    QList<NoteLayer*> layers(const NotePage& page, const Ink* live);
    // The largest z among the items of visible layers (at least 0), brought up to date.
    qint64 maxZ(const NotePage& page);

    // How often the order was rebuilt by a sort (for tests and benchmarks).
    qint64 rebuildCount() const { return rebuilds_; }

    struct GroupKey {
        QString layerId;
        std::optional<QString> sticky;
        friend bool operator==(const GroupKey&, const GroupKey&) = default;
    };

private:
    struct SnapshotEntry {
        std::shared_ptr<NoteLayer> item;  // keeps the item alive, so identity stays unique
        qint64 z;
        std::optional<QString> sticky;
    };
    struct Key {
        NoteLayer* item;
        int layer;
        double depth;
        qint64 z;
        qsizetype insertion;
    };
    static bool less(const Key& a, const Key& b);

    bool isValid(const NotePage& page) const;
    void rebuild(const NotePage& page);
    void appendNewItems(const NotePage& page);
    void update(const NotePage& page);
    double depthOf(const NoteLayer& item) const;
    Key keyOf(NoteLayer* item, qsizetype insertion) const;
    std::optional<qint64> groupMinimum(const NoteLayer& item) const;
    static QList<NoteLayer*> itemsOf(const std::vector<Key>& keys);

    QList<NoteLayer*> ordered_;
    std::vector<Key> keys_;  // parallel to ordered_
    std::vector<SnapshotEntry> snapshot_;
    std::vector<std::pair<QString, bool>> layerSnapshot_;
    QHash<QString, int> layerIndex_;
    QSet<QString> visibleLayers_;
    QHash<GroupKey, qint64> groupMinimum_;
    qint64 maxZ_ = 0;
    qint64 rebuilds_ = 0;
};

size_t qHash(const LayerOrderCache::GroupKey& key, size_t seed = 0);

}  // namespace notes
