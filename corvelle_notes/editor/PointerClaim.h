#pragma once

// What besides the page contact may take a pointer, or be changed by one, as it goes down
// (the view gestures and the viewport among them), and the watch through which each such
// owner tells the router (PointerRouter::setClaim) while it holds something.

#include <QtGlobal>

#include <functional>
#include <utility>

namespace notes {

// Each says so while it holds something and withdraws when it lets go, so that a
// pointer-down with nothing held asks none of them.
enum class PointerClaim : quint8 {
    commentPointers = 1 << 0,  // comment views hold pointers: the page sees none of their events
    selection = 1 << 1,        // a selection's rectangle is shown: its controls keep it, a press elsewhere drops it
    editedText = 1 << 2,       // a text box is edited
    zoomPanePointer = 1 << 3,  // a pointer writes in the writing zoom window
    chrome = 1 << 4,           // the page action column, the mark of the last press, the audio review
    viewGestures = 1 << 5,     // a fling's finger, a pan, a pinch or the view it moved, a swipe, a pull
    viewport = 1 << 6,         // a fling, a zoom, the zoom indicator, a view not yet kept in the strip
};

// An owner's side of its claim: the watch is told at once whether the owner holds
// something, then again each time that answer changes.
class ClaimWatch {
public:
    void set(std::function<void(bool holds)> watch, bool holds) {
        watch_ = std::move(watch);
        if (watch_)
            watch_(holds);
    }
    // Called after every change of what the owner holds, with the answer before and after.
    void changed(bool held, bool holds) const {
        if (watch_ && held != holds)
            watch_(holds);
    }

private:
    std::function<void(bool)> watch_;
};

}  // namespace notes
