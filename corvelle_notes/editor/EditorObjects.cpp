// The page-object family of the editor state, as far as the shared operations need it:
// ending text editing and comments, and the lasso filter menu.

#include "editor/EditorScreenState.h"
#include "editor/LassoTargetMenu.h"

#include <QTimer>

namespace notes {

namespace {
LassoTargetMenu::Presenter& presenter() {
    static LassoTargetMenu::Presenter value;
    return value;
}

// A plain text box (not a formula, photo, shape, sticky note or chart) without text.
bool emptyTextBox(const NoteText& object) {
    return !object.isFormula() && !object.isPhoto() && !object.isShape() && !object.isStickyNote() &&
           !object.isChart() && object.text.trimmed().isEmpty();
}
}  // namespace

void LassoTargetMenu::setPresenter(Presenter value) { presenter() = std::move(value); }

void LassoTargetMenu::open(EditorScreenState& editor) {
    if (presenter())
        presenter()(editor);
}

void EditorScreenState::lassoTargetMenu() { LassoTargetMenu::open(*this); }

void EditorScreenState::finishText() {
    if (finishTextTimer)
        finishTextTimer->stop();
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QList<NoteTextPtr>& texts = page()->texts;
    texts.removeIf([](const NoteTextPtr& object) { return emptyTextBox(*object); });
    editedText.reset();
}

void EditorScreenState::finishInlineComment(bool discardEmpty) {
    Q_UNUSED(discardEmpty);
    // Only the comment being written is ended here; with none there is nothing to do.
    commentDraft.reset();
}

void EditorScreenState::leaveCommentPlacement() { commentPlacement = false; }

void EditorScreenState::revealPhoneInput() {}

void EditorScreenState::textFocusChanged() {}

}  // namespace notes
