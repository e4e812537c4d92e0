// The editor's wiring of the strip of pages: the calls the rest of the editor makes on the
// viewport, and the editor's part of a page switch. (The viewport's narrow view is built in
// EditorViews.cpp.)

#include "editor/EditorScreenState.h"

#include "documents/NoteActivity.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/InkContact.h"
#include "editor/PageCanvas.h"
#include "editor/ShapeHold.h"
#include "editor/WritingZoom.h"
#include "ink/ShapeTidy.h"
#include "model/Library.h"
#include "design/SafeInsets.h"

#include <QTimer>

#include <algorithm>

namespace notes {


void EditorScreenState::stopScroll() {
    viewport_.stopScroll();
    router_.viewGestures().forgetFling();
}

void EditorScreenState::changePage(int newIndex) { document().changePage(newIndex); }

void EditorScreenState::activateContinuousPage(int newIndex, bool preserveHistory) {
    document().activateContinuousPage(newIndex, preserveHistory);
}

void EditorScreenState::scheduleViewportUpdate() { viewport_.scheduleViewportUpdate(); }

QPointF EditorScreenState::pageOffset(int i) const { return viewport_.pageOffset(i); }

QList<int> EditorScreenState::nearbyPages() const { return viewport_.nearbyPages(); }

void EditorScreenState::animateZoom(const QTransform& target, int durationMs) {
    viewport_.animateZoom(target, durationMs);
}

double EditorScreenState::pagePullIndicatorTop() const {
    const double topInset = deviceSafeInsets(this).top();
    std::optional<double> bottom;
    if (canvas_ && canvas_->width() > 0 && !canvas_->layout().pageBox.isEmpty()) {
        const QRectF box = canvas_->viewTransform().mapRect(canvas_->layout().pageBox);
        bottom = canvas_->geometry().top() + box.bottom();
    }
    return EditorViewport::pullIndicatorTop(bottom, height(), topInset);
}

// --- the editor's part of a page switch -------------------------------------------------------

void EditorScreenState::leavePage(bool jump) {
    leaveCommentPlacement();
    router_.doubleTap().forget();
    if (InkContact* ink = router_.inkContact()) ink->stopHold();
    aids_.dropAidTrace();
    if (autoHandwriting_)
        autoHandwriting_->cancel();
    if (jump) {
        finishCompass();
        aids().aidReadout().clear();
    }
}

void EditorScreenState::enterPage(bool jump, bool keepHistory, QPointF shift) {
    const NotePagePtr current = page();
    prioritizePdfPage(int(current->pdfPage.value_or(1)));
    document_.setVisitedPageId(current->id);
    if (recordingSession_)
        recordingSession_->visitPage(current->id);
    // During a fling the visit counts when the fling ends.
    if ((jump || !viewport_.flinging()) && screen_.library)
        if (auto* activity = qobject_cast<NoteActivity*>(&screen_.library->activity()))
            activity->record(screen_.notebook, current);
    if (!keepHistory)
        history_.clear();
    selection().clear();
    if (jump)
        viewport_.resetView();
    else
        viewport_.shiftForSwitch(shift);
}

// --- contacts over the strip and the shape hold ---------------------------------------------------

void EditorScreenState::holdShape() {
    InkContact* ink = router_.inkContact();
    if (!ink || !ink->liveInk() || ink->shapeHeld())
        return;
    // A shape over several pages is joined in the strip and cut again per page.
    if (crossPage().crossPagePointer() && crossPage().snapCrossPageShape({}))
        return;
    const InkPtr stroke = ink->liveInk();
    const std::optional<QList<QPointF>> shape = tidyShape(stroke->points.items());
    if (!shape)
        return;
    setState([&] { ink->holdAs(heldShapeInk(*stroke, *shape, [this](QPointF p) { return snapping_.writingSnap(p); })); });
}

}  // namespace notes
