#include "model/NoteLayer.h"

#include "model/Ink.h"
#include "model/NoteText.h"

namespace notes {

Ink* NoteLayer::asInk() {
    return isInk() ? static_cast<Ink*>(this) : nullptr;
}

const Ink* NoteLayer::asInk() const {
    return isInk() ? static_cast<const Ink*>(this) : nullptr;
}

NoteText* NoteLayer::asText() {
    return isText() ? static_cast<NoteText*>(this) : nullptr;
}

const NoteText* NoteLayer::asText() const {
    return isText() ? static_cast<const NoteText*>(this) : nullptr;
}

}  // namespace notes
