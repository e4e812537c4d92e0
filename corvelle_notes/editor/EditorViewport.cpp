// The viewport family of the editor state, as far as the shared operations need it: the
// current page, the fling and the scheduling of viewport updates.

#include "editor/EditorScreenState.h"

#include "shell/NextFrame.h"

#include <QVariantAnimation>

#include <algorithm>

namespace notes {

void EditorScreenState::stopFling() {
    if (scrollAnimation)
        scrollAnimation->stop();
    flingVelocity = QPointF();
    flingPointer.reset();
    flingTracker.reset();
}

void EditorScreenState::flingTick(double t) { flingProgress = t; }

void EditorScreenState::changePage(int newIndex) {
    newIndex = std::clamp(newIndex, 0, int(screen_.notebook->pages.size()) - 1);
    if (newIndex == index)
        return;
    setState([&] { index = newIndex; });
    prioritizePdfPage(int(page()->pdfPage.value_or(1)));
}

void EditorScreenState::zoomChanged() {
    if (viewTransform)
        lastZoom = viewTransform->value().m11();
}

void EditorScreenState::scheduleViewportUpdate() {
    if (viewportUpdateScheduled)
        return;
    viewportUpdateScheduled = true;
    afterNextFrame(this, [this] { viewportUpdateScheduled = false; });
}

}  // namespace notes
