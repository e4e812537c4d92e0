// The page memo of the editor state: the current page's memo edited in its sheet.

#include "editor/EditorScreenState.h"

#include "editor/PageMemoSheet.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPointer>

namespace notes {

QFuture<void> EditorScreenState::pageMemo() {
    if (!mounted_)
        return engine::readyFuture();
    const QString pageId = page()->id;
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(editPageMemo(this, *page()), [guard, pageId, done](QFuture<std::optional<QString>> answered) {
        std::optional<QString> text;
        if (answered.isFinished() && !answered.isCanceled() && answered.resultCount() > 0)
            text = answered.result();
        // The page is found again by its id: another pane may have deleted it meanwhile.
        const int index = guard && guard->mounted_ && text ? guard->pageIndexOf(pageId) : -1;
        if (index < 0) {
            done->finish();
            return;
        }
        EditorScreenState& editor = *guard;
        const NotePagePtr target = editor.note()->pages[index];
        editor.checkpoint(target->copy(), false);
        editor.saves().markDirty(target->id);
        editor.setState([&] { target->memo = *text; });
        engine::whenDone(editor.persist(), [done](QFuture<void>) { done->finish(); });
    });
    return done->future();
}

}  // namespace notes
