/*
 * Keeps styles in the order they were added, with a hash from character index to list position for
 * quick lookup. Both members change together: positions_ must hold the current place of every
 * entry. Pointers and references handed out point into entries_, so they are good only until an
 * entry is added or removed.
 */
#include "model/StyleMap.h"

namespace notes {

const JsonMap* StyleMap::find(qint64 index) const {
    const auto it = positions_.constFind(index);
    return it == positions_.cend() ? nullptr : &entries_[*it].style;
}

JsonMap* StyleMap::find(qint64 index) {
    const auto it = positions_.constFind(index);
    return it == positions_.cend() ? nullptr : &entries_[*it].style;
}

JsonMap& StyleMap::operator[](qint64 index) {
    if (JsonMap* style = find(index))
        return *style;
    positions_.insert(index, entries_.size());
    entries_.append(Entry{index, JsonMap()});
    return entries_.last().style;
}

void StyleMap::insert(qint64 index, JsonMap style) {
    (*this)[index] = std::move(style);
}

bool StyleMap::remove(qint64 index) {
    const auto it = positions_.constFind(index);
    if (it == positions_.cend())
        return false;
    entries_.remove(*it);
    // Removal moves later entries forward. With indexes 5, 2, 9, removing 2 moves 9 from position
    // 2 to 1, so the positions are built anew.
    positions_.clear();
    for (qsizetype i = 0; i < entries_.size(); ++i)
        positions_.insert(entries_[i].index, i);
    return true;
}

void StyleMap::clear() {
    entries_.clear();
    positions_.clear();
}

bool operator==(const StyleMap& a, const StyleMap& b) {
    if (a.entries_.size() != b.entries_.size())
        return false;
    // Order counts: the same styles added in another order compare unequal.
    for (qsizetype i = 0; i < a.entries_.size(); ++i) {
        if (a.entries_[i].index != b.entries_[i].index || !(a.entries_[i].style == b.entries_[i].style))
            return false;
    }
    return true;
}

}  // namespace notes
