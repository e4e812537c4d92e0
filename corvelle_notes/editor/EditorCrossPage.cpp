// The cross-page family of the editor state: contacts that leave the current page for a
// neighbouring one, and the shape hold. One page takes a contact at a time until pages lie
// side by side on the canvas; these entry points keep the input routing's calls in place.

#include "editor/EditorScreenState.h"

namespace notes {

bool EditorScreenState::routeAcrossPages(series::PointerEvent&) { return false; }

void EditorScreenState::finishCrossPageContact() {
    if (!crossPagePointer && crossPageRecords.isEmpty())
        return;
    crossPagePointer.reset();
    crossPageLastPosition.reset();
    crossPageRecords.clear();
    crossPageUndoBase.reset();
    crossPagePieces.clear();
    // A contact that reached another page was no tap.
    tapAnchor.reset();
}

void EditorScreenState::armShapeHold(QPointF) {}


}  // namespace notes
