#include "editor/BoardHistory.h"

#include <utility>

namespace notes {

void BoardHistory::checkpoint(BoardChange change) {
    undo_.append(std::move(change));
    while (undo_.size() > kLimit)
        undo_.removeFirst();
    redo_.clear();
}

bool BoardHistory::step(bool undo) {
    QList<BoardChange>& source = undo ? undo_ : redo_;
    QList<BoardChange>& target = undo ? redo_ : undo_;
    if (source.isEmpty())
        return false;
    BoardChange change = source.takeLast();
    // The action may file nothing here, but it may look at the lists: run it after the
    // change left its list and before it reaches the other.
    if (undo ? bool(change.undo) : bool(change.redo))
        (undo ? change.undo : change.redo)();
    target.append(std::move(change));
    return true;
}

void BoardHistory::clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace notes
