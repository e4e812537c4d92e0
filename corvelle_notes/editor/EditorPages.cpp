// The editor's wiring of the strip of pages: the narrow view the viewport gets, the calls
// the rest of the editor makes on it, and the editor's part of a page switch.

#include "editor/EditorScreenState.h"

#include "documents/NoteActivity.h"
#include "editor/ContactFactory.h"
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

EditorViewportView EditorScreenState::viewportView() {
    EditorViewportView view;
    view.shown = [this] { return mounted_; };
    view.pages = [this] {
        const bool built = canvas_ && !canvas_->input().pages.isEmpty();
        const QList<NotePagePtr>& pages = built ? canvas_->input().pages : screen_.notebook->pages;
        QList<QSizeF> sizes;
        sizes.reserve(pages.size());
        for (const NotePagePtr& p : pages)
            sizes.append(QSizeF(p->width, p->height));
        return std::pair(std::move(sizes), built ? canvas_->input().index : document_->index());
    };
    view.canvasSize = [this] { return canvas_ ? QSizeF(canvas_->size()) : QSizeF(); };
    view.holdsPage = [this] { return textEdit_.editedText() || liveInk() || crossPage_->crossPagePointer(); };
    view.activatePage = [this](int i) { activateContinuousPage(i); };
    view.recordVisit = [this] {
        if (mounted_ && screen_.library)
            if (auto* activity = qobject_cast<NoteActivity*>(&screen_.library->activity()))
                activity->record(screen_.notebook, page());
    };
    view.change = [this](const std::function<void()>& change) {
        if (mounted_)
            setState(change);
    };
    view.nearbyChanged = [this] {
        if (mounted_ && canvas_)
            canvas_->buildNeighbours();
    };
    view.visiblePageRegion = [this]() -> std::optional<QRectF> {
        const double pageScale = viewport_->pageScale();
        if (!canvas_ || canvas_->width() <= 0 || canvas_->height() <= 0 || !(pageScale > 0))
            return std::nullopt;
        bool invertible = false;
        const QTransform toBox = canvas_->pageBox()->deviceTransform().inverted(&invertible);
        if (!invertible)
            return std::nullopt;
        const QRectF box = toBox.mapRect(QRectF(QPointF(0, 0), QSizeF(canvas_->size())));
        return QRectF(box.topLeft() / pageScale, box.size() / pageScale);
    };
    return view;
}

PageStrip EditorScreenState::pageStrip() const { return viewport_->strip(); }

void EditorScreenState::stopScroll() {
    if (viewport_)
        viewport_->stopScroll();
    router_.viewGestures().forgetFling();
}

QPointF EditorScreenState::navigationDelta(QPointF delta) const { return viewport_->navigationDelta(delta); }

bool EditorScreenState::settleContinuousPage(bool choosePage) {
    return viewport_ && viewport_->settleContinuousPage(choosePage);
}

void EditorScreenState::flingViewport(QPointF velocity) { viewport_->flingViewport(velocity); }

void EditorScreenState::hideZoom() {
    if (viewport_)
        viewport_->hideZoom();
}

void EditorScreenState::changePage(int newIndex) { document().changePage(newIndex); }

void EditorScreenState::activateContinuousPage(int newIndex, bool preserveHistory) {
    document().activateContinuousPage(newIndex, preserveHistory);
}

void EditorScreenState::scheduleViewportUpdate() {
    if (viewport_)
        viewport_->scheduleViewportUpdate();
}

QPointF EditorScreenState::pageOffset(int i) const { return viewport_->pageOffset(i); }

QList<int> EditorScreenState::nearbyPages() const { return viewport_->nearbyPages(); }

void EditorScreenState::animateZoom(const QTransform& target, int durationMs) {
    viewport_->animateZoom(target, durationMs);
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
    cancelShapeHold();
    shapeHold().forgetAnchor();
    aids_->dropAidTrace();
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
    document_->setVisitedPageId(current->id);
    if (recordingSession_)
        recordingSession_->visitPage(current->id);
    // During a fling the visit counts when the fling ends.
    if ((jump || !viewport_->flinging()) && screen_.library)
        if (auto* activity = qobject_cast<NoteActivity*>(&screen_.library->activity()))
            activity->record(screen_.notebook, current);
    if (!keepHistory)
        history_.clear();
    selection().clear();
    if (jump)
        viewport_->resetView();
    else
        viewport_->shiftForSwitch(shift);
}

// --- contacts over the strip and the shape hold ---------------------------------------------------

CrossPageContactView EditorScreenState::crossPageView() {
    CrossPageContactView view;
    view.toPageBox = [this](QPointF global) -> std::optional<QPointF> {
        if (!canvas_ || !canvas_->pageBox() || canvas_->layout().pageBox.isEmpty())
            return std::nullopt;
        bool invertible = false;
        const QTransform toBox = canvas_->pageBox()->deviceTransform().inverted(&invertible);
        if (!invertible)
            return std::nullopt;
        return toBox.map(canvas_->mapFromGlobal(global));
    };
    view.strip = [this] { return pageStrip(); };
    view.currentPageRect = [this]() -> std::optional<QRectF> {
        // The pages of the last build, as the strip takes them (viewportView).
        const bool built = canvas_ && !canvas_->input().pages.isEmpty();
        const int index = built ? canvas_->input().index : document_->index();
        const QList<NotePagePtr>& pages = built ? canvas_->input().pages : screen_.notebook->pages;
        if (index != document_->index() || index < 0 || index >= pages.size())
            return std::nullopt;
        return QRectF(QPointF(0, 0), QSizeF(pages[index]->width, pages[index]->height) * viewport_->fitScale());
    };
    view.nearbyPages = [this] { return nearbyPages(); };
    view.notebook = [this] { return note(); };
    view.page = [this] { return page(); };
    view.currentIndex = [this] { return document_->index(); };
    view.activatePage = [this](int index, bool keepHistory) { activateContinuousPage(index, keepHistory); };
    view.takesNeighbourDown = [this](const series::PointerEvent& event) {
        return tools_.editing() && !tools_.laserOn() && !chromeState_.audioReview() && !busy() && !router_.contactPointer() &&
               !zoom_->zoomPanePointer() && !textEdit_.editedText() && ContactFactory::crossesPages(tools_.tool()) &&
               !(stylusOnly() && !event.isStylus());
    };
    view.routes = [this] { return !tools_.laserOn() && !aids_->aidTrace() && ContactFactory::writesInk(tools_.tool()); };
    view.contactPointer = [this] { return router_.contactPointer(); };
    view.down = [this](series::PointerEvent& event, double width) { router_.pageDown(event, width); };
    view.move = [this](series::PointerEvent& event, double width) { router_.pageMove(event, width); };
    view.up = [this](series::PointerEvent& event) { router_.pageUp(event); };
    view.forgetStrokeEndTime = [this] { router_.forgetStrokeEndTime(); };
    view.holdStroke = [this] {
        router_.setGestureAllowed(false);
        if (InkContact* ink = router_.inkContact())
            ink->setConvertStroke(false);
    };
    view.liveInk = [this] { return liveInk(); };
    view.history = &history_;
    view.change = [this](const std::function<void()>& change) { setState(change); };
    view.markDirty = [this](const QString& pageId) { saves_.markDirty(pageId); };
    view.holdLive = [this](const InkPtr& live) {
        if (InkContact* ink = router_.inkContact())
            ink->setLiveInk(live);
        document_->checkpointInk();
        shapeHold().setShapeHeld(true);
        if (InkContact* ink = router_.inkContact())
            ink->restartFilter();
    };
    view.closed = [this] {
        router_.doubleTap().forget();
        live_.syncInkActivity();
    };
    return view;
}

void EditorScreenState::finishCrossPageContact() {
    if (crossPage().open())
        crossPage().finish();
}

ShapeHold& EditorScreenState::shapeHold() {
    if (!shapeHold_) {
        ShapeHold::Port port;
        port.screenScale = [this] { return viewport_->viewScale(); };
        port.mayFire = [this] {
            return mounted_ && liveInk() && router_.contactPointer() && router_.pointerPositions().size() <= 1 && !shapeHold_->shapeHeld();
        };
        port.fire = [this] { holdShape(); };
        shapeHold_ = std::make_unique<ShapeHold>(std::move(port));
    }
    return *shapeHold_;
}

void EditorScreenState::cancelShapeHold() {
    if (shapeHold_)
        shapeHold_->cancel();
}

void EditorScreenState::holdShape() {
    if (!liveInk() || shapeHold().shapeHeld())
        return;
    // A shape over several pages is joined in the strip and cut again per page.
    if (crossPage().crossPagePointer() && crossPage().snapCrossPageShape({}))
        return;
    const std::optional<QList<QPointF>> shape = tidyShape(liveInk()->points.items());
    if (!shape)
        return;
    const InkPtr stroke = liveInk();
    setState([&] {
        if (InkContact* ink = router_.inkContact()) ink->setLiveInk(heldShapeInk(*stroke, *shape, [this](QPointF p) { return snapping_.writingSnap(p); }));
        if (InkContact* ink = router_.inkContact()) ink->restartFilter();
        shapeHold().setShapeHeld(true);
    });
}

}  // namespace notes
