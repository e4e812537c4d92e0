/*
 * Keeps a page's items in paint order and repairs that order as cheaply as the change allows. Both
 * public requests start with update(), which compares the page with the recorded snapshot and then
 * keeps the order, merges in appended items or rebuilds it all. The sort keys depend on the layer
 * indexes and group minimums, so those must be current before a key is made. A live stroke is
 * merged into a copy of the order, and the recorded state is the same after the request as before
 * it.
 */
#include "model/LayerOrderCache.h"

#include "model/NotePage.h"

#include <algorithm>

namespace notes {

// Whether there is a sticky link is hashed apart from its text, so an item without a link and one
// with an empty link, which compare as different, do not share a hash by construction.
size_t qHash(const LayerOrderCache::GroupKey& key, size_t seed) {
    return qHashMulti(seed, key.layerId, key.sticky.has_value(), key.sticky.value_or(QString()));
}

namespace {

// Only these strokes set a group's minimum; markers, covers and objects leave it alone.
bool isPenStroke(const NoteLayer& item) {
    const Ink* stroke = item.asInk();
    return stroke != nullptr && !stroke->marker() && !stroke->cover();
}

qsizetype itemCount(const NotePage& page) {
    return page.texts.size() + page.ink.size();
}

// The item at a position of the item sequence: objects first, then strokes.
NoteLayer* itemAt(const NotePage& page, qsizetype position) {
    const qsizetype objects = page.texts.size();
    return position < objects ? static_cast<NoteLayer*>(page.texts[position].get())
                              : static_cast<NoteLayer*>(page.ink[position - objects].get());
}

std::shared_ptr<NoteLayer> sharedItemAt(const NotePage& page, qsizetype position) {
    const qsizetype objects = page.texts.size();
    if (position < objects)
        return page.texts[position];
    return page.ink[position - objects];
}

}  // namespace

LayerOrderCache::LayerOrderCache() = default;
LayerOrderCache::~LayerOrderCache() = default;

// The insertion index is unique within a page, so no two items compare equal and an unstable sort
// still gives one definite order.
bool LayerOrderCache::less(const Key& a, const Key& b) {
    if (a.layer != b.layer)
        return a.layer < b.layer;
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.z != b.z)
        return a.z < b.z;
    return a.insertion < b.insertion;
}

// Empty when the group has no recorded pen stroke. Minimums are collected from visible layers
// alone.
std::optional<qint64> LayerOrderCache::groupMinimum(const NoteLayer& item) const {
    const auto it = groupMinimum_.constFind(GroupKey{item.layerId(), item.stickyId()});
    if (it == groupMinimum_.cend())
        return std::nullopt;
    return *it;
}

// With a lowest pen stroke at z 10, a marker at z 12 gets depth 9.5, while one at z 4 stays at 4
// since it already lies beneath. The half step is why depths are doubles.
double LayerOrderCache::depthOf(const NoteLayer& item) const {
    const Ink* stroke = item.asInk();
    if (stroke != nullptr && stroke->marker()) {
        if (const std::optional<qint64> minimum = groupMinimum(item))
            return std::min(double(item.z()), double(*minimum) - 0.5);
    }
    return double(item.z());
}

LayerOrderCache::Key LayerOrderCache::keyOf(NoteLayer* item, qsizetype insertion) const {
    return Key{item, layerIndex_.value(item->layerId(), 0), depthOf(*item), item->z(), insertion};
}

// True when the recorded keys still hold, even if items have been appended. The recorded part must
// match position by position, and the new part must not change a depth already stored.
bool LayerOrderCache::isValid(const NotePage& page) const {
    const qsizetype count = itemCount(page);
    if (count < qsizetype(snapshot_.size()))
        return false;
    if (layerSnapshot_.size() != std::size_t(page.drawingLayers.size()))
        return false;
    for (std::size_t i = 0; i < layerSnapshot_.size(); ++i) {
        const DrawingLayer& layer = page.drawingLayers[qsizetype(i)];
        if (layerSnapshot_[i].first != layer.id || layerSnapshot_[i].second != layer.visible)
            return false;
    }
    // Objects come before strokes, so adding an object to a page that has strokes shifts them.
    // With two objects recorded, a third takes position 2, where a stroke was, and the identity
    // check fails.
    const qsizetype objects = page.texts.size();
    const qsizetype recorded = qsizetype(snapshot_.size());
    for (qsizetype i = 0; i < recorded; ++i) {
        const SnapshotEntry& entry = snapshot_[std::size_t(i)];
        const NoteLayer* item = i < objects ? static_cast<const NoteLayer*>(page.texts[i].get())
                                            : static_cast<const NoteLayer*>(page.ink[i - objects].get());
        if (item != entry.item.get() || item->z() != entry.z || item->stickyId() != entry.sticky)
            return false;
    }
    for (qsizetype i = recorded; i < count; ++i) {
        const NoteLayer* item = itemAt(page, i);
        if (!isPenStroke(*item))
            continue;
        const std::optional<qint64> minimum = groupMinimum(*item);
        // Without a minimum this stroke opens its group, and below it the stroke lowers the depth
        // of markers already sorted. An equal z changes nothing. Pen strokes on hidden layers have
        // no minimum and also end here.
        if (!minimum || item->z() < *minimum)
            return false;
    }
    return true;
}

void LayerOrderCache::rebuild(const NotePage& page) {
    ++rebuilds_;
    const qsizetype count = itemCount(page);
    snapshot_.clear();
    snapshot_.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        std::shared_ptr<NoteLayer> item = sharedItemAt(page, i);
        const qint64 z = item->z();
        std::optional<QString> sticky = item->stickyId();
        snapshot_.push_back(SnapshotEntry{std::move(item), z, std::move(sticky)});
    }
    layerSnapshot_.clear();
    layerSnapshot_.reserve(std::size_t(page.drawingLayers.size()));
    layerIndex_.clear();
    visibleLayers_.clear();
    groupMinimum_.clear();
    maxZ_ = 0;
    for (qsizetype i = 0; i < page.drawingLayers.size(); ++i) {
        const DrawingLayer& layer = page.drawingLayers[i];
        layerSnapshot_.emplace_back(layer.id, layer.visible);
        // Where a layer id occurs twice, the first position counts.
        if (!layerIndex_.contains(layer.id))
            layerIndex_.insert(layer.id, int(i));
        if (layer.visible)
            visibleLayers_.insert(layer.id);
    }
    std::vector<qsizetype> visibleItems;
    visibleItems.reserve(std::size_t(count));
    // A first pass finds the group minimums and a second makes the keys, because a marker may come
    // before the pen stroke it has to sink beneath.
    for (qsizetype i = 0; i < count; ++i) {
        const NoteLayer* item = snapshot_[std::size_t(i)].item.get();
        if (!visibleLayers_.contains(item->layerId()))
            continue;
        visibleItems.push_back(i);
        maxZ_ = std::max(maxZ_, item->z());
        if (isPenStroke(*item)) {
            const GroupKey group{item->layerId(), item->stickyId()};
            const auto it = groupMinimum_.find(group);
            if (it == groupMinimum_.end())
                groupMinimum_.insert(group, item->z());
            else if (item->z() < *it)
                *it = item->z();
        }
    }
    keys_.clear();
    keys_.reserve(visibleItems.size());
    for (qsizetype i : visibleItems)
        keys_.push_back(keyOf(snapshot_[std::size_t(i)].item.get(), i));
    std::sort(keys_.begin(), keys_.end(), less);
    ordered_ = itemsOf(keys_);
}

// Relies on isValid having accepted the new items: the group minimums stay as they are, so the
// existing keys remain right.
void LayerOrderCache::appendNewItems(const NotePage& page) {
    const qsizetype count = itemCount(page);
    for (qsizetype i = qsizetype(snapshot_.size()); i < count; ++i) {
        std::shared_ptr<NoteLayer> shared = sharedItemAt(page, i);
        // Taken before the shared pointer is moved into the snapshot.
        NoteLayer* item = shared.get();
        snapshot_.push_back(SnapshotEntry{std::move(shared), item->z(), item->stickyId()});
        if (!visibleLayers_.contains(item->layerId()))
            continue;
        maxZ_ = std::max(maxZ_, item->z());
        const Key key = keyOf(item, i);
        // Keys and ordered list take the item at the same position, which keeps them parallel.
        const auto at = std::upper_bound(keys_.begin(), keys_.end(), key, less);
        const qsizetype position = qsizetype(at - keys_.begin());
        keys_.insert(at, key);
        ordered_.insert(position, item);  // detaches from lists handed out before
    }
}

void LayerOrderCache::update(const NotePage& page) {
    if (!isValid(page))
        rebuild(page);
    else if (itemCount(page) > qsizetype(snapshot_.size()))
        appendNewItems(page);
}

QList<NoteLayer*> LayerOrderCache::itemsOf(const std::vector<Key>& keys) {
    QList<NoteLayer*> items;
    items.reserve(qsizetype(keys.size()));
    for (const Key& key : keys)
        items.append(key.item);
    return items;
}

qint64 LayerOrderCache::maxZ(const NotePage& page) {
    update(page);
    return maxZ_;
}

QList<NoteLayer*> LayerOrderCache::layers(const NotePage& page, const Ink* live) {
    update(page);
    // A live stroke on a hidden or unknown layer is not shown, so the plain order will do.
    if (live == nullptr || !visibleLayers_.contains(live->layerId()))
        return ordered_;

    NoteLayer* liveItem = const_cast<Ink*>(live);
    // One past the last page item, so the live stroke lies above items that tie with it in
    // everything else, just as if it had been appended.
    const qsizetype insertion = itemCount(page);
    const std::optional<qint64> minimum = groupMinimum(*live);
    if (live->marker() || live->cover() || (minimum && live->z() >= *minimum)) {
        const Key key = keyOf(liveItem, insertion);
        const auto at = std::upper_bound(keys_.begin(), keys_.end(), key, less);
        QList<NoteLayer*> merged = ordered_;
        merged.insert(qsizetype(at - keys_.begin()), liveItem);
        return merged;
    }

    // A pen stroke that opens its group or goes below its minimum: the group's marker
    // strokes sink beneath it, so the depths change and the order is sorted anew.
    const GroupKey group{live->layerId(), live->stickyId()};
    // Lent to the cache while the new keys are made, because depthOf reads the minimum from there.
    // With a minimum of 10 and a live stroke at z 5, a marker at z 7 goes from depth 7 to 4.5.
    groupMinimum_.insert(group, live->z());
    std::vector<Key> keys = keys_;
    for (Key& key : keys)
        key.depth = depthOf(*key.item);
    keys.push_back(keyOf(liveItem, insertion));
    std::sort(keys.begin(), keys.end(), less);
    // Puts the old minimum back, or removes the entry if there was none, so that the next request
    // finds the page's own state.
    if (minimum)
        groupMinimum_.insert(group, *minimum);
    else
        groupMinimum_.remove(group);
    return itemsOf(keys);
}

}  // namespace notes
