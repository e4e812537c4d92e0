// The viewport family of the editor state, as far as the shared operations need it: the
// current page, the fling and the scheduling of viewport updates.

#include "editor/EditorScreenState.h"

#include "shell/NextFrame.h"

#include <QVariantAnimation>

#include <algorithm>

namespace notes {

void EditorScreenState::stopScroll() {
    if (scrollAnimation)
        scrollAnimation->stop();
    flingVelocity = QPointF();
    router_.forgetFling();
}

void EditorScreenState::flingTick(double t) { flingProgress = t; }

// The view moves with the pointer on both axes until scrolling along one axis exists.
QPointF EditorScreenState::navigationDelta(QPointF delta) const { return delta; }

// One page is shown at a time until continuous pages exist: the current page never moves.
bool EditorScreenState::settleContinuousPage() { return false; }

// Without fling physics a released pan only settles.
void EditorScreenState::flingViewport(QPointF velocity) {
    Q_UNUSED(velocity);
    settleContinuousPage();
}

void EditorScreenState::hideZoom() { zoomIndicatorShown = false; }

void EditorScreenState::changePage(int newIndex) {
    newIndex = std::clamp(newIndex, 0, int(screen_.notebook->pages.size()) - 1);
    if (newIndex == index)
        return;
    setState([&] {
        index = newIndex;
        // Undo steps belong to the page they were made on.
        history_.clear();
    });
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
