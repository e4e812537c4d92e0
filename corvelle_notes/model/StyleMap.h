#pragma once

#include "model/JsonMap.h"

#include <QHash>
#include <QList>

namespace notes {

// The per-character styles of a page object's text: character index (UTF-16 code
// units) -> style map ("bold", "color", "size", "underline" and any other keys, carried
// along). Entries keep the order in which they were added, which is the order the file
// stores them in; setting an existing index keeps its place.
class StyleMap {
public:
    struct Entry {
        qint64 index;
        JsonMap style;
    };

    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    const QList<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.cbegin(); }
    auto end() const { return entries_.cend(); }

    bool contains(qint64 index) const { return positions_.contains(index); }
    // The style at an index, or nullptr.
    const JsonMap* find(qint64 index) const;
    JsonMap* find(qint64 index);
    // The style at an index, created empty (at the end) when missing.
    JsonMap& operator[](qint64 index);
    void insert(qint64 index, JsonMap style);
    bool remove(qint64 index);
    void clear();

    friend bool operator==(const StyleMap& a, const StyleMap& b);

private:
    QList<Entry> entries_;
    QHash<qint64, qsizetype> positions_;
};

}  // namespace notes
