// The input family of the editor state, as far as the shared operations need it: the
// writing state reported to the ink activity, and ending contacts the application
// interrupts.

#include "editor/EditorScreenState.h"

#include "ink/InkActivity.h"

namespace notes {

void EditorScreenState::syncInkActivity() {
    const bool writing = contactPointer.has_value() || crossPagePointer.has_value() || zoomPanePointer.has_value();
    if (writing == inkActivityReported)
        return;
    inkActivityReported = writing;
    InkActivity::instance()->setWriting(this, writing);
}

void EditorScreenState::finishInterruptedStylusStroke() {
    // Strokes are captured by the stroke-capture family; without a stroke on the page
    // there is nothing to finish.
    if (!contactPointer || !liveInk)
        return;
}

void EditorScreenState::closeCrossPageContact() {
    if (!crossPagePointer)
        return;
}

}  // namespace notes
