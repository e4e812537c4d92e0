// The stroke-capture family of the editor state: one pointer contact on the current page
// becomes a stroke, an eraser sweep, a lasso, a selection drag or a pan.

#include "editor/EditorScreenState.h"

#include "ink/InkActivity.h"

namespace notes {

void EditorScreenState::syncInkActivity(bool immediate) {
    const bool writing = contactPointer.has_value() || crossPagePointer.has_value() || zoomPanePointer.has_value();
    if (writing == inkActivityReported && !(immediate && !writing))
        return;
    inkActivityReported = writing;
    InkActivity::instance()->setWriting(this, writing, immediate);
}

}  // namespace notes
