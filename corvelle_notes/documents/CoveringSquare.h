#pragma once

#include "model/NoteText.h"

#include <QRectF>

namespace notes {

// The square centred on the object's centre whose side is the object's diagonal: it
// covers the object at any rotation. Renders test it against their region, and a
// whiteboard's bounds grow by it.
QRectF coveringSquare(const NoteText& object);

}  // namespace notes
