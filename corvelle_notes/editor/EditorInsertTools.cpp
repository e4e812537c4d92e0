// The insert tools of the editor state: the popover at the toolbar's insert cell and the
// new shapes and sticky notes it puts in the middle of the page.

#include "editor/EditorScreenState.h"

#include "design/ToolBubble.h"
#include "editor/EditorPhotos.h"
#include "editor/InsertToolsMenu.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>

namespace notes {

namespace {
// In page units, since it is subtracted directly from the page's width and height.
constexpr QSizeF kShapeSize{200, 200};
}  // namespace

// The returned future finishes once the choice has been acted on, or at once when the editor is
// not mounted.
QFuture<void> EditorScreenState::insertToolsMenu() {
    if (!mounted_)
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    // The popover answers later, and the editor may have been destroyed by then. The callback
    // therefore holds a QPointer, which turns null, instead of using this.
    QPointer<EditorScreenState> guard(this);
    ToolBubbleOptions options;
    options.anchorKey = chromeState_.chromeKeys().value(QStringLiteral("insert-tools"));
    options.maxWidth = InsertToolsMenu::kMaxWidth;
    options.maxHeight = InsertToolsMenu::kMaxHeight;
    ToolBubbleBuilder menu = answeringToolBubble<QString>([](auto answer, auto close, QWidget* parent) -> QWidget* {
        return new InsertToolsMenu(answer, close, parent);
    });
    engine::whenDone(showToolBubbleFor<QString>(this, menu, options), [guard, done](QFuture<std::optional<QString>> chosen) {
        // Closing the popover without a choice gives no value, which becomes an empty string and
        // ends below without an insertion.
        const QString value = chosen.result().value_or(QString());
        // The guard is tested first because mounted_ may only be read on a living editor. The
        // promise is finished on this path too, or a caller waiting on the future would never
        // continue.
        if (!guard || !guard->mounted_ || value.isEmpty()) {
            done->finish();
            return;
        }
        EditorScreenState& editor = *guard;
        // Whatever is not matched here goes to addShape as the shape's kind, so a new menu entry
        // that is not a shape needs its own branch before the last one.
        if (value == InsertToolsMenu::kSticky)
            editor.addSticky();
        else if (value == InsertToolsMenu::kLine)
            editor.chooseTool(Tool::line);
        else if (value == InsertToolsMenu::kFill)
            editor.chooseTool(Tool::fill);
        else
            editor.addShape(value);
        done->finish();
    });
    return done->future();
}

void EditorScreenState::addShape(const QString& kind) {
    const NotePagePtr current = page();
    if (!current->canWrite()) {
        notice(EditorPhotos::kNoWritableLayer);
        return;
    }
    checkpoint();
    setState([&] {
        finishText();
        selection_.clear();
        // Half of the space left over on each axis centres the shape: on an 800 x 1000 page it
        // starts at x = 300, y = 400.
        auto shape = std::make_shared<NoteText>(
            QString(), tools_.penColor(), (current->width - kShapeSize.width()) / 2, (current->height - kShapeSize.height()) / 2,
            NoteTextOptions{.z = current->nextZ(),
                            .layerId = current->activeLayerId,
                            .shape = kind,
                            .width = kShapeSize.width(),
                            .height = kShapeSize.height()});
        current->texts.append(shape);
        // The new shape becomes the edited object with typing switched off, and the hand tool is
        // chosen along with it.
        textEdit_.setEditedText(shape);
        textEdit_.setTextEditing(false);
        tools_.setTool(Tool::hand);
    });
    persist();
}

// Follows the same order as addShape: checkpoint before the page changes, persist after. Without a
// writable layer it returns with no notice, unlike addShape.
void EditorScreenState::addSticky() {
    const NotePagePtr current = page();
    if (!current->canWrite())
        return;
    checkpoint();
    setState([&] {
        finishText();
        selection_.clear();
        auto sticky = std::make_shared<NoteText>(
            QString(), tools_.penColor(), (current->width - kStickySize.width()) / 2,
            (current->height - kStickySize.height()) / 2,
            NoteTextOptions{.z = current->nextZ(),
                            .layerId = current->activeLayerId,
                            .width = kStickySize.width(),
                            .height = kStickySize.height(),
                            .sticky = true});
        current->texts.append(sticky);
        textEdit_.setEditedText(sticky);
        textEdit_.setTextEditing(false);
        tools_.setTool(Tool::hand);
    });
    persist();
}

}  // namespace notes
