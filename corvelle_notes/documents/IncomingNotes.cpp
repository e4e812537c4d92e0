#include "documents/IncomingNotes.h"

namespace notes {

IncomingNotes& IncomingNotes::instance() {
    static IncomingNotes incoming;
    return incoming;
}

void IncomingNotes::initialize() {
    initialized_ = true;
}

}  // namespace notes
