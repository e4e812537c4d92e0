#pragma once

#include <functional>

namespace notes {

// The one-card slot: at most one card or popover of the application is open at a time.
// A card claims the slot when it opens; the previous holder is then closed through the
// action it gave. A card that closes by itself releases the slot, but only while it still
// holds it. UI thread only.
class NotesCards {
public:
    // `holder` is only compared, never used.
    static void claim(const void* holder, std::function<void()> close);
    // Clears the slot when `holder` holds it; runs no close action.
    static void release(const void* holder);
    static bool holds(const void* holder);
    static const void* holder();
};

}  // namespace notes
