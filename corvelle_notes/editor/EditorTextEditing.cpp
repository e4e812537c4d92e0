#include "editor/EditorTextEditing.h"

namespace notes {

void EditorTextEditing::beginNewText(NoteTextPtr text) {
    if (!text)
        return;
    newTextId_ = text->id();
    editedText_ = std::move(text);
    textEditing_ = true;
}

void EditorTextEditing::finish() {
    textEditing_ = false;
    editedText_.reset();
}

}  // namespace notes
