#include "account/NotesUsage.h"

namespace notes {

namespace {
bool usageStarted = false;
}

void NotesUsage::start() {
    usageStarted = true;
}

bool NotesUsage::started() {
    return usageStarted;
}

}  // namespace notes
