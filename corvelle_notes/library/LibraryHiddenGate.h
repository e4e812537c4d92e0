#pragma once

// Whether the hidden-notes gate is open now, as the library's operations on hidden
// notebooks ask it. The gate lives beside the library; the application points this at it.
// Until it does, the gate counts as locked.

#include <functional>

namespace notes {

struct LibraryHiddenGate {
    static bool unlocked();
    // Replaces the test (none: locked).
    static void install(std::function<bool()> unlocked);
};

}  // namespace notes
