// The pointer-routing family of the editor state: which pointer writes and which moves the
// view, palm rejection, the stylus's priority over fingers, finger taps and pinches.
//
// The canvas hands every pointer to the page-level handlers (down, move, up) first and to
// these canvas-wide ones after them, so inside touchDown the contact of the same pointer
// may already have started.

#include "editor/EditorScreenState.h"

#include "editor/HistoryTapTracker.h"
#include "editor/PageCanvas.h"
#include "editor/WritingIntent.h"
#include "shell/NotesAppearance.h"

#include <QLineF>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

using namespace std::chrono_literals;

constexpr PenTime kStrongPalmDelay = 650ms;
constexpr PenTime kFlingRestLimit = 120ms;
constexpr double kPanSlop = 0.5;
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 5.0;
constexpr double kPullLine = 100.0;
constexpr double kPullLength = 120.0;

bool isTouch(const series::PointerEvent& event) { return event.kind == series::PointerKind::Touch; }

PenTime timeOf(const series::PointerEvent& event) { return PenTime(event.timestamp); }

// The largest axis scale of a view matrix: its zoom.
double zoomOf(const QTransform& matrix) {
    return std::max(std::hypot(matrix.m11(), matrix.m12()), std::hypot(matrix.m21(), matrix.m22()));
}

// The recogniser of finger taps, made with the first pointer that reaches it.
HistoryTapTracker& historyTapsOf(EditorScreenState& editor) {
    if (!editor.historyTaps)
        editor.historyTaps = std::make_shared<HistoryTapTracker>();
    return *editor.historyTaps;
}

// Takes back what the active contact's pointer-down recorded: the ink record or page
// snapshot it pushed on the undo list (a pan and a lasso push none).
void takeBackContactEntry(EditorScreenState& editor) {
    if (!editor.contactPointer || editor.panTrace)
        return;
    const bool lasso = editor.tool == Tool::select && !editor.lassoPath.isEmpty();
    if (lasso)
        return;
    if (std::optional<EditorUndoEntry> entry = editor.undoHistory().takeNewest())
        editor.restoreInkHistory(*entry);
}

// The undo and redo lists as they were when the first finger of this gesture went down.
void restoreListsAtFirstTouch(EditorScreenState& editor) {
    editor.undoHistory().restoreMark(EditorHistory::Mark::firstTouch);
}

}  // namespace

bool EditorScreenState::rejectPalm(const series::PointerEvent& event) const {
    if (!isTouch(event) || laserOn)
        return false;
    if (stylusPointer)
        return true;
    if (NotesAppearance::instance().palmRejection == QLatin1String("strong") && stylusLiftTime &&
        timeOf(event) - *stylusLiftTime < kStrongPalmDelay)
        return true;
    return false;
}

void EditorScreenState::prioritizeWritingStylus(const series::PointerEvent& event) {
    if (event.phase != series::PointerPhase::Down || !event.isStylus())
        return;
    // A stylus stroke of another pointer is committed as if its pen were lifted.
    if (contactPointer && *contactPointer != event.pointer)
        finishInterruptedStylus();

    // Whatever the fingers were doing is taken back.
    if (!touchPointers.isEmpty()) {
        if (contactPointer && touchPointers.contains(*contactPointer))
            takeBackContactEntry(*this);
        liveInk.reset();
        contactPointer.reset();
        panTrace.reset();
        pointerPositions.clear();
        touchPointers.clear();
        pinchMatrix.reset();
        pinchCenter.reset();
        pinched = false;
        threeFingerSwipe = false;
        pullStart.reset();
        pullProgress = 0;
        tapAnchor.reset();
        tapTexts.clear();
        if (tapTimer)
            tapTimer->stop();
        restoreListsAtFirstTouch(*this);
        history_.clearMark(EditorHistory::Mark::firstTouch);
    }

    // The stylus is the only pointer that counts from now on.
    for (auto it = pointerPositions.begin(); it != pointerPositions.end();) {
        if (it.key() == event.pointer)
            ++it;
        else
            it = pointerPositions.erase(it);
    }
    touchPointers.clear();
    pinchMatrix.reset();
    pinchCenter.reset();
    pinched = false;
    panned = false;

    // This stylus is the one that writes.
    stylusPointer = event.pointer;
    syncInkActivity();
}

void EditorScreenState::finishInterruptedStylus() {
    if (!contactPointer || !lastContactEvent || lastContactEvent->pointer != *contactPointer ||
        !lastContactEvent->isStylus())
        return;
    const qint64 pointer = *contactPointer;
    series::PointerEvent lift;
    lift.phase = series::PointerPhase::Up;
    lift.timestamp = lastContactEvent->timestamp;
    lift.pointer = pointer;
    lift.kind = lastContactEvent->kind;
    lift.pressure = lastContactEvent->pressure;
    lift.pressureMin = lastContactEvent->pressureMin;
    lift.pressureMax = lastContactEvent->pressureMax;
    lift.position = lastContactEvent->position;
    lift.windowPosition = lastContactEvent->windowPosition;
    lift.screenPosition = lastContactEvent->screenPosition;
    lift.device = nullptr;
    lift.buttons = Qt::NoButton;
    // An interrupted stroke is writing, never a scratch-out.
    gestureAllowed = false;
    up(lift);
    pointerPositions.remove(pointer);
    if (neighbourPointer == pointer) {
        neighbourPointer.reset();
        neighbourMatrix.reset();
    }
    if (stylusPointer == pointer)
        stylusPointer.reset();
}

void EditorScreenState::touchDown(series::PointerEvent& event) {
    // A running fling stops; a first finger may fling when it lifts.
    stopScroll();
    if (isTouch(event) && pointerPositions.isEmpty()) {
        flingPointer = event.pointer;
        lastPanMoveTime = timeOf(event);
        flingTracker.emplace();
        flingTracker->addPosition(event.timestamp, event.position);
    } else {
        flingPointer.reset();
        flingTracker.reset();
    }

    // Pointers that others own, the drafting aids and the audio review come first.
    if (selectionDragPointers.contains(event.pointer) || commentPointers.contains(event.pointer) ||
        objectPointers.contains(event.pointer))
        return;
    if (editing && (aidTouchDown(event) || audioReview))
        return;

    // A stylus takes over from the fingers; a palm goes no further; a contact may begin on a
    // neighbouring page.
    prioritizeWritingStylus(event);
    if (rejectPalm(event))
        return;
    beginVisiblePageContact(event);

    // Finger taps are counted; with the laser on only fingers go on.
    if (editing)
        historyTapsOf(*this).down(event);
    if (laserOn && !isTouch(event))
        return;

    // Pull to add a page: a finger that may only move the view, on the last page.
    const bool lastPage = index == int(note()->pages.size()) - 1;
    if (editing && !laserOn && isTouch(event) && !editedText && lastPage && !selectionRect &&
        (stylusOnly() || tool == Tool::hand) && canvas_ && !canvas_->layout().pageBox.isEmpty() &&
        canvas_->height() > 0) {
        const QTransform view = viewTransform ? viewTransform->value() : QTransform();
        const double offset = canvas_->mapTo(canvas_->window(), QPoint(0, 0)).y();
        const double pageBottom = view.mapRect(canvas_->layout().pageBox).bottom() + offset;
        const double line = canvas_->height() - kPullLine + offset;
        pullStart = event.windowPosition;
        pullSlack = std::max(0.0, pageBottom - line);
    }

    // A double tap may zoom when the pen has rested long enough.
    const PenTime time = timeOf(event);
    if (writingIntent->canGesture(time))
        doubleTapZoom = true;
    else if (!writingIntent->inTapSequence(time))
        doubleTapZoom = false;
    writingIntent->tapStarted(time);

    // This editor takes the input; the zoom indicator and zoom animation stop.
    setLastActiveEditor(this);
    hideZoom();
    if (zoomAnimation)
        zoomAnimation->stop();

    // The pointer is accepted.
    pointerPositions.insert(event.pointer, event.position);
    if (isTouch(event))
        touchPointers.insert(event.pointer);

    if (touchPointers.size() == 3) {
        // Three fingers: a swipe may follow; no contact goes on.
        threeFingerSwipe = true;
        liveInk.reset();
        contactPointer.reset();
        panTrace.reset();
        syncInkActivity(true);
    } else if (pointerPositions.size() == 2) {
        // Two pointers pinch; what the first one wrote is taken back.
        pinched = true;
        holdAnchor.reset();
        if (canvas_)
            canvas_->forgetCoverPointer();
        takeBackContactEntry(*this);
        restoreListsAtFirstTouch(*this);
        setState([this] {
            liveInk.reset();
            panTrace.reset();
            contactPointer.reset();
            selectionRect.reset();
            selectedInk.clear();
            selectedTexts.clear();
            lassoPath.clear();
        });
        const QList<QPointF> positions = pointerPositions.values();
        pinchCenter = (positions[0] + positions[1]) / 2.0;
        pinchDistance = std::max(1.0, QLineF(positions[0], positions[1]).length());
        pinchMatrix = viewTransform ? viewTransform->value() : QTransform();
    }
}

void EditorScreenState::touchMove(series::PointerEvent& event) {
    // Pointers that others own, the drafting aids and unaccepted palms are left alone.
    if (selectionDragPointers.contains(event.pointer) || commentPointers.contains(event.pointer) ||
        objectPointers.contains(event.pointer))
        return;
    if (editing && aidTouchMove(event))
        return;
    if (rejectPalm(event) && !pointerPositions.contains(event.pointer))
        return;

    // Neighbouring-page contacts and finger taps follow the pointer; with the laser on only
    // fingers go on.
    moveVisiblePageContact(event);
    if (editing)
        historyTapsOf(*this).move(event);
    if (laserOn && !isTouch(event))
        return;

    // The pull indicator follows a steep upward drag.
    const bool lastPage = index == int(note()->pages.size()) - 1;
    if (pullStart && isTouch(event) && pointerPositions.size() == 1 && !editedText && editing && lastPage &&
        !selectionRect) {
        const QPointF d = event.windowPosition - *pullStart;
        const double progress =
            d.y() < -std::abs(d.x()) ? std::clamp((-d.y() - pullSlack) / kPullLength, 0.0, 1.0) : 0.0;
        if (progress != pullProgress)
            setState([&] { pullProgress = progress; });
    }

    // Only accepted pointers move; three fingers wait for their lift.
    const auto found = pointerPositions.find(event.pointer);
    if (found == pointerPositions.end())
        return;
    *found = event.position;
    if (threeFingerSwipe)
        return;

    // One finger moves the view when it may not write.
    if (pointerPositions.size() == 1 && !contactPointer && !editedText && isTouch(event) &&
        (stylusOnly() || tool == Tool::hand || !editing || (laserOn && stylusPointer))) {
        if (QLineF(QPointF(), event.delta).length() > kPanSlop)
            panned = true;
        if (flingPointer == event.pointer && flingTracker) {
            flingTracker->addPosition(event.timestamp, event.position);
            lastPanMoveTime = timeOf(event);
        }
        if (viewTransform) {
            const QPointF d = navigationDelta(event.delta);
            viewTransform->setValue(viewTransform->value() * QTransform::fromTranslate(d.x(), d.y()));
        }
        return;
    }

    // Two pointers pinch about their midpoint; the zoom stays within 0.5 and 5.
    if (pointerPositions.size() == 2 && pinchMatrix && pinchCenter && viewTransform) {
        const QList<QPointF> positions = pointerPositions.values();
        const QPointF middle = (positions[0] + positions[1]) / 2.0;
        const double z0 = std::max(zoomOf(*pinchMatrix), 1e-9);
        const double distance = QLineF(positions[0], positions[1]).length();
        const double s = std::clamp(distance * z0 / pinchDistance, kMinZoom, kMaxZoom);
        const QTransform matrix = *pinchMatrix * QTransform::fromTranslate(-pinchCenter->x(), -pinchCenter->y()) *
                                  QTransform::fromScale(s / z0, s / z0) *
                                  QTransform::fromTranslate(middle.x(), middle.y());
        viewTransform->setValue(matrix);
    }
}

void EditorScreenState::touchEnd(series::PointerEvent& event) {
    // A neighbouring-page contact ends; selection-handle and comment-card pointers are
    // released and go no further.
    endVisiblePageContact(event);
    if (selectionDragPointers.remove(event.pointer)) {
        if (liveRepaint)
            liveRepaint->bump();
        return;
    }
    if (commentPointers.remove(event.pointer))
        return;
    if (editing && aidTouchEnd(event))
        return;

    // The stylus's lift starts the palm window.
    if (stylusPointer == event.pointer) {
        stylusPointer.reset();
        stylusLiftTime = timeOf(event);
    }

    // A palm that was never accepted ends unseen. A finger the stylus pushed aside may
    // still be part of the tap gesture: it leaves the recogniser, which would otherwise
    // wait for it forever and refuse every later tap.
    if (rejectPalm(event) && !pointerPositions.contains(event.pointer)) {
        (void)historyTapsOf(*this).end(event);
        return;
    }

    // Finger taps count outside reading mode only; the recogniser still lets go of
    // fingers that went down before reading mode began.
    std::optional<HistoryTap> tap = historyTapsOf(*this).end(event);
    if (!editing)
        tap.reset();
    if (laserOn && !isTouch(event))
        return;

    // The pull gesture ends; a full pull adds a page once the last pointer lifts.
    const bool add = pullProgress >= 1 && event.isUp() && pointerPositions.size() == 1;
    pullStart.reset();
    if (pullProgress != 0)
        setState([this] { pullProgress = 0; });

    // The pointer is no longer accepted.
    touchPointers.remove(event.pointer);
    pointerPositions.remove(event.pointer);

    // The last pointer settles or flings the view.
    if (pointerPositions.isEmpty()) {
        history_.clearMark(EditorHistory::Mark::firstTouch);
        pinchMatrix.reset();
        threeFingerSwipe = false;
        if (!pinched && panned && isTouch(event) && !add && event.isUp() && flingPointer == event.pointer) {
            if (timeOf(event) - lastPanMoveTime < kFlingRestLimit)
                flingViewport(flingTracker ? flingTracker->velocity() : QPointF());
            else
                settleContinuousPage();
        } else {
            settleContinuousPage();
        }
        flingPointer.reset();
        flingTracker.reset();
        panned = false;
        pinched = false;
    }

    // A finger tap undoes or redoes one step.
    if (tap && !busy)
        history(*tap == HistoryTap::undo);
}

void EditorScreenState::restoreTapInk() {
    if (!tapAnchor)
        return;
    const NotePagePtr current = page();
    if (const auto* anchor = std::get_if<InkTapAnchor>(&*tapAnchor)) {
        if (anchor->pageId != current->id)
            return;
        // Every entry the taps pushed since the anchor is taken back, newest first.
        for (const EditorUndoEntry& entry : history_.takeEntriesSince(EditorHistory::Mark::tap))
            restoreInkHistory(entry);
        history_.restoreMark(EditorHistory::Mark::tap);
        return;
    }
    const NotePagePtr& copy = std::get<NotePagePtr>(*tapAnchor);
    if (!copy || copy->id != current->id)
        return;
    current->ink = copy->ink;
    history_.truncateUndo(tapUndoLength);
}

}  // namespace notes
