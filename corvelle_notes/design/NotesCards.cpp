#include "design/NotesCards.h"

#include <utility>

namespace notes {

namespace {

struct Slot {
    const void* holder = nullptr;
    std::function<void()> close;
};

Slot& slot() {
    static Slot value;
    return value;
}

}  // namespace

void NotesCards::claim(const void* holder, std::function<void()> close) {
    Slot& current = slot();
    if (holder && current.holder == holder)
        return;
    // The new card owns the slot before the previous one closes, so a close action that
    // releases (or claims) sees the new holder.
    std::function<void()> previous = std::exchange(current.close, std::move(close));
    current.holder = holder;
    if (previous)
        previous();
}

void NotesCards::release(const void* holder) {
    Slot& current = slot();
    if (!holder || current.holder != holder)
        return;
    current.holder = nullptr;
    current.close = nullptr;
}

bool NotesCards::holds(const void* holder) { return holder && slot().holder == holder; }

const void* NotesCards::holder() { return slot().holder; }

}  // namespace notes
