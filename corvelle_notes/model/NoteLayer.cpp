/*
 * Casts an item to its concrete class by the kind given at construction, without a run-time type
 * check, so a subclass must pass its own kind. The setters call placeChanged() after storing, so
 * an override sees the new value.
 */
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

void NoteLayer::setZ(qint64 z) {
    if (z_ == z)
        return;
    z_ = z;
    placeChanged();
}

void NoteLayer::setStickyId(std::optional<QString> stickyId) {
    if (stickyId_ == stickyId)
        return;
    stickyId_ = std::move(stickyId);
    placeChanged();
}

}  // namespace notes
