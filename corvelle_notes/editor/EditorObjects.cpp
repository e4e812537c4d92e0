// The page-object family of the editor state, as far as the shared operations need it:
// ending text editing and comments, and the lasso filter menu.

#include "editor/EditorScreenState.h"

#include "ink/InkRenderBounds.h"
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

// Text boxes and sticky notes are placed by the page-object tools once they exist.
void EditorScreenState::editText(QPointF) {}

// Page objects are not grouped yet: a selection is already whole.
void EditorScreenState::expandWritingGroup() {}

// The bounds of the selected strokes (their sample bounds widened by half their width)
// and objects (their unrotated boxes); none when nothing is selected.
std::optional<QRectF> EditorScreenState::selectedBounds() const {
    const NotePagePtr current = page();
    QRectF bounds;
    for (const int at : selectedInk) {
        if (at < 0 || at >= current->ink.size())
            continue;
        const InkPtr& ink = current->ink[at];
        const double half = ink->width() / 2;
        bounds |= inkSampleBounds(ink).adjusted(-half, -half, half, half);
    }
    for (const auto& object : selectedTexts)
        bounds |= QRectF(object->x, object->y, object->width, object->height);
    if (bounds.isNull())
        return std::nullopt;
    return bounds;
}

void EditorScreenState::revealPhoneInput() {}

void EditorScreenState::textFocusChanged() {}

}  // namespace notes
