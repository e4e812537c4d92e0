#pragma once

// The undo and redo lists of the whiteboard. A change is a pair of actions without
// arguments; the same change moves between the two lists as it is undone and redone.
// The undo list keeps the newest 40 changes, and every new change clears the redo list.

#include <QList>

#include <functional>

namespace notes {

struct BoardChange {
    std::function<void()> undo;
    std::function<void()> redo;
};

class BoardHistory {
public:
    static constexpr int kLimit = 40;

    // Files a new change (it has already been made).
    void checkpoint(BoardChange change);
    // Runs the last change of the undo list (or the redo list) backwards (or forwards)
    // and moves it to the other list; false when that list is empty.
    bool step(bool undo);
    void clear();

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    qsizetype undoCount() const { return undo_.size(); }
    qsizetype redoCount() const { return redo_.size(); }

private:
    QList<BoardChange> undo_;
    QList<BoardChange> redo_;
};

}  // namespace notes
