#include "editor/EditorTextEditing.h"

namespace notes {

void EditorTextEditing::setEditedText(NoteTextPtr text) {
    const bool wasEdited = editedText_ != nullptr;
    editedText_ = std::move(text);
    editedChanged(wasEdited);
}

void EditorTextEditing::beginNewText(NoteTextPtr text) {
    if (!text)
        return;
    const bool wasEdited = editedText_ != nullptr;
    editedText_ = std::move(text);
    textEditing_ = true;
    editedChanged(wasEdited);
}

void EditorTextEditing::finish() {
    const bool wasEdited = editedText_ != nullptr;
    textEditing_ = false;
    editedText_.reset();
    editedChanged(wasEdited);
}

void EditorTextEditing::setClaimWatch(std::function<void(bool edited)> watch) {
    claimWatch_ = std::move(watch);
    if (claimWatch_)
        claimWatch_(editedText_ != nullptr);
}

void EditorTextEditing::editedChanged(bool wasEdited) {
    if (claimWatch_ && wasEdited != (editedText_ != nullptr))
        claimWatch_(editedText_ != nullptr);
}

}  // namespace notes
