#pragma once

// The editor's text editing: which text box is being edited, whether that box has the
// keyboard (its text is edited in place rather than the box only being the active
// object). It keeps no page and no widget: the editor makes and removes boxes and hands
// them here.

#include "editor/PointerClaim.h"
#include "model/NoteText.h"

#include <QString>

#include <functional>

namespace notes {

class EditorTextEditing {
public:
    // The box being edited, or none.
    const NoteTextPtr& editedText() const { return editedText_; }
    // The edited box has the keyboard.
    bool textEditing() const { return textEditing_; }
    // Whether `text` is the box being edited.
    bool edits(const NoteText* text) const { return text && editedText_.get() == text; }

    // Makes `text` the edited box (none ends the editing of a box), leaving the keyboard
    // as it is.
    void setEditedText(NoteTextPtr text);
    void setTextEditing(bool editing) { textEditing_ = editing; }
    // A box a tap just made: edited with the keyboard.
    void beginNewText(NoteTextPtr text);
    // Ends editing: no box is edited and none has the keyboard.
    void finish();
    // Told whether a box is edited, at once and whenever that changes: while one is, the
    // text editing claims pointer-downs (a pen-down may end it).
    void setClaimWatch(std::function<void(bool edited)> watch);

private:
    void editedChanged(bool wasEdited);

    NoteTextPtr editedText_;
    bool textEditing_ = false;
    ClaimWatch claimWatch_;
};

}  // namespace notes
