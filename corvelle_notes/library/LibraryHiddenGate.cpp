/*
 * Keeps one process-wide set of hidden-notes callbacks and hands out copies in which each empty
 * entry is bound to HiddenNotesAccess.
 */
#include "library/LibraryHiddenGate.h"

#include "shell/HiddenNotesAccess.h"

namespace notes {

namespace {

LibraryHiddenGate& slot() {
    static LibraryHiddenGate gate;
    return gate;
}

}  // namespace

LibraryHiddenGate LibraryHiddenGate::installed() {
    // The defaults go into this copy, so the entries left empty in the stored gate stay empty
    // there.
    LibraryHiddenGate gate = slot();
    if (!gate.unlocked)
        gate.unlocked = [] { return HiddenNotesAccess::instance().unlocked(); };
    if (!gate.unlock)
        gate.unlock = [] { return HiddenNotesAccess::instance().unlock(); };
    if (!gate.lock)
        gate.lock = [] { HiddenNotesAccess::instance().lock(); };
    if (!gate.lastError)
        gate.lastError = [] { return HiddenNotesAccess::instance().lastError(); };
    return gate;
}

void LibraryHiddenGate::install(LibraryHiddenGate gate) { slot() = std::move(gate); }

}  // namespace notes
