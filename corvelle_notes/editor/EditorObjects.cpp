// The page-object family of the editor state, as far as the shared operations need it:
// ending text editing and comments, and the lasso filter menu.

#include "editor/EditorScreenState.h"

#include "design/ToolBubble.h"
#include "editor/LassoTargetMenu.h"

#include "engine/Async.h"

#include <QTimer>

namespace notes {

namespace {
// A plain text box (not a formula, photo, shape, sticky note or chart) without text.
bool emptyTextBox(const NoteText& object) {
    return !object.isFormula() && !object.isPhoto() && !object.isShape() && !object.isStickyNote() &&
           !object.isChart() && object.text.trimmed().isEmpty();
}
}  // namespace

QFuture<void> EditorScreenState::lassoTargetMenu() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    if (!mounted())
        return (done->finish(), result);
    QPointer<EditorScreenState> self(this);
    ToolBubbleOptions options;
    options.anchorKey = chromeKeys.value(QStringLiteral("select-tool"));
    options.compact = true;
    options.maxWidth = LassoTargetMenu::kMaxWidth;
    options.maxHeight = LassoTargetMenu::kMaxHeight;
    options.passThroughOutside = true;
    QFuture<QVariant> shown = showToolBubble(
        this,
        [self](QWidget* parent) -> QWidget* {
            // The header's close button closes the popover.
            auto holder = std::make_shared<QPointer<QWidget>>();
            auto* menu = new LassoTargetMenu(self->selection_, [holder] {
                if (*holder)
                    popToolBubble(*holder);
            }, parent);
            *holder = menu;
            return menu;
        },
        options);
    // Nowhere to show it (no navigator): nothing opened, nothing to rebuild for.
    if (shown.isFinished())
        return (done->finish(), result);
    engine::whenDone(shown, self, [self, done](QFuture<QVariant>) {
        if (self->mounted())
            self->setState();
        done->finish();
    });
    return result;
}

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

void EditorScreenState::revealPhoneInput() {}

void EditorScreenState::textFocusChanged() {}

}  // namespace notes
