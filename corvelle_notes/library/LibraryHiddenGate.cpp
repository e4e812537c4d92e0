#include "library/LibraryHiddenGate.h"

#include "engine/Futures.h"

namespace notes {

namespace {

LibraryHiddenGate& slot() {
    static LibraryHiddenGate gate;
    return gate;
}

}  // namespace

LibraryHiddenGate LibraryHiddenGate::installed() {
    LibraryHiddenGate gate = slot();
    if (!gate.unlocked)
        gate.unlocked = [] { return true; };
    if (!gate.unlock)
        gate.unlock = [] { return engine::readyFuture(true); };
    if (!gate.lock)
        gate.lock = [] {};
    if (!gate.lastError)
        gate.lastError = [] { return std::optional<QString>(); };
    return gate;
}

void LibraryHiddenGate::install(LibraryHiddenGate gate) { slot() = std::move(gate); }

}  // namespace notes
