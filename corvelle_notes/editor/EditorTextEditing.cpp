/*
 * Each change of the edited box notes beforehand whether one was edited, swaps it, then passes the
 * before and after states to the claim watch through one shared step.
 */
#include "editor/EditorTextEditing.h"

namespace notes {

void EditorTextEditing::setEditedText(NoteTextPtr text) {
    const bool wasEdited = editedText_ != nullptr;
    editedText_ = std::move(text);
    editedChanged(wasEdited);
}

void EditorTextEditing::beginNewText(NoteTextPtr text) {
    // A null box is ignored here, while setEditedText() takes it as the end of editing.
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
    claimWatch_.set(std::move(watch), editedText_ != nullptr);
}

void EditorTextEditing::editedChanged(bool wasEdited) {
    claimWatch_.changed(wasEdited, editedText_ != nullptr);
}

}  // namespace notes
