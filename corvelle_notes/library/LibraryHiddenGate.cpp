#include "library/LibraryHiddenGate.h"

namespace notes {

namespace {

std::function<bool()>& test() {
    static std::function<bool()> unlocked;
    return unlocked;
}

}  // namespace

bool LibraryHiddenGate::unlocked() { return test() && test()(); }

void LibraryHiddenGate::install(std::function<bool()> unlocked) { test() = std::move(unlocked); }

}  // namespace notes
