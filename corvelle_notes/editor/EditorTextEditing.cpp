#include "editor/EditorTextEditing.h"

namespace notes {

void EditorTextEditing::beginNewText(NoteTextPtr text) {
    if (!text)
        return;
    editedText_ = std::move(text);
    textEditing_ = true;
}

void EditorTextEditing::finish() {
    textEditing_ = false;
    editedText_.reset();
}

}  // namespace notes
