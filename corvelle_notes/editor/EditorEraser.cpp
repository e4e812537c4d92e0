// The eraser and fill family of the editor state. Erasing and filling are not offered yet:
// a contact with these tools records its (empty) ink edit and changes no stroke.

#include "editor/EditorScreenState.h"

namespace notes {

void EditorScreenState::eraseAt(QPointF) {}

void EditorScreenState::fillAt(QPointF) {}

}  // namespace notes
