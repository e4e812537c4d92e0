// The drafting-aid family of the editor state, as far as the shared operations need it:
// aid contacts, the selected aid, the writing zoom window and the compass.

#include "editor/EditorScreenState.h"

namespace notes {

bool EditorScreenState::aidContactActive() const { return !aidPointers.isEmpty(); }

void EditorScreenState::finishCompass(bool cancel) {
    Q_UNUSED(cancel);
    // The compass is drawn by the drafting aids; without a compass stroke there is nothing
    // to end.
    if (!compassInk)
        return;
}

void EditorScreenState::deselectAid() { selectedAidId.reset(); }

void EditorScreenState::closeZoomPane() {
    zoomPaneOpen = false;
    zoomPanePointer.reset();
    zoomPaneInk.reset();
}

void EditorScreenState::captureAidDuringStroke(QPointF) {}
void EditorScreenState::beginAidTrace(QPointF) {}

void EditorScreenState::forgetAidPointers() {
    aidPointers.clear();
    aidTouches.clear();
    aidTrace.reset();
}

}  // namespace notes
