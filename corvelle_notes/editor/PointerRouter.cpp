#include "editor/PointerRouter.h"

#include "editor/AidContact.h"
#include "editor/DraftingAidNodes.h"
#include "editor/ContactFactory.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"

#include "editor/EditorScreenState.h"
#include "editor/HistoryTapTracker.h"
#include "editor/InkContact.h"
#include "editor/PageCanvas.h"
#include "editor/SelectionTransformContact.h"
#include "editor/ShapeHold.h"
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

}  // namespace

PointerRouter::PointerRouter(EditorScreenState& editor) : editor_(editor) {}

PointerRouter::~PointerRouter() = default;

HistoryTapTracker& PointerRouter::historyTaps() {
    if (!historyTaps_)
        historyTaps_ = std::make_unique<HistoryTapTracker>();
    return *historyTaps_;
}

qsizetype PointerRouter::othersDown(qint64 pointer) const {
    return pointerPositions_.size() - (pointerPositions_.contains(pointer) ? 1 : 0);
}

void PointerRouter::route(series::PointerEvent& event, PagePointer* page) {
    switch (event.phase) {
    case series::PointerPhase::Down:
        down(event, page);
        break;
    case series::PointerPhase::Move:
        move(event, page);
        break;
    case series::PointerPhase::Up:
    case series::PointerPhase::Cancel:
        end(event, page);
        break;
    default:
        break;
    }
}

// --- judgements -----------------------------------------------------------------------------

bool PointerRouter::rejectPalm(const series::PointerEvent& event) const {
    if (!isTouch(event) || editor_.tools().laserOn())
        return false;
    if (stylusPointer_)
        return true;
    if (NotesAppearance::instance().palmRejection == QLatin1String("strong") && stylusLiftTime_ &&
        timeOf(event) - *stylusLiftTime_ < kStrongPalmDelay)
        return true;
    return false;
}

bool PointerRouter::judgePalm(const series::PointerEvent& event) {
    ++judgements_.palmRejection;
    return rejectPalm(event);
}

bool PointerRouter::contactWrites() const {
    if (!contactPointer_ || pan_ || !contact_)
        return false;
    InkContact* ink = contact_->ink();
    return (ink && ink->liveInk()) || contact_->writesWithoutInk();
}

void PointerRouter::cancelContact() {
    const std::shared_ptr<Contact> contact = std::exchange(contact_, nullptr);
    contactPointer_.reset();
    if (contact)
        contact->cancel();
}

void PointerRouter::takeBackContactEntry() {
    if (!contactPointer_ || pan_)
        return;
    const bool lasso = editor_.isSelectTool() && !editor_.selection().lassoPath().isEmpty();
    if (lasso)
        return;
    if (std::optional<EditorUndoEntry> entry = editor_.undoHistory().takeNewest())
        editor_.restoreInkHistory(*entry);
}

void PointerRouter::prioritizeWritingStylus(const series::PointerEvent& event) {
    ++judgements_.stylusPriority;
    if (event.phase != series::PointerPhase::Down || !event.isStylus())
        return;
    // A stylus stroke of another pointer is committed as if its pen were lifted.
    if (contactPointer_ && *contactPointer_ != event.pointer)
        finishInterruptedStylus();

    // Whatever the fingers were doing is taken back, with the undo lists as they were when
    // the first finger went down.
    if (!touchPointers_.isEmpty()) {
        if (contactPointer_ && touchPointers_.contains(*contactPointer_))
            takeBackContactEntry();
        cancelContact();
        pan_.reset();
        pointerPositions_.clear();
        touchPointers_.clear();
        pinchMatrix_.reset();
        pinchCenter_.reset();
        pinched_ = false;
        threeFingerSwipe_ = false;
        threeFingerStart_.reset();
        pullStart_.reset();
        pullProgress_ = 0;
        doubleTap_.forget();
        editor_.undoHistory().restoreMark(EditorHistory::Mark::firstTouch);
        editor_.undoHistory().clearMark(EditorHistory::Mark::firstTouch);
    }

    // The stylus is the only pointer that counts from now on.
    for (auto it = pointerPositions_.begin(); it != pointerPositions_.end();) {
        if (it.key() == event.pointer)
            ++it;
        else
            it = pointerPositions_.erase(it);
    }
    touchPointers_.clear();
    pinchMatrix_.reset();
    pinchCenter_.reset();
    pinched_ = false;
    panned_ = false;

    // This stylus is the one that writes.
    stylusPointer_ = event.pointer;
    editor_.syncInkActivity();
}

void PointerRouter::finishInterruptedStylus() {
    const std::optional<series::PointerEvent>& last = lastContactEvent_;
    if (!contactPointer_ || !last || last->pointer != *contactPointer_ || !last->isStylus())
        return;
    const qint64 pointer = *contactPointer_;
    series::PointerEvent lift;
    lift.phase = series::PointerPhase::Up;
    lift.timestamp = last->timestamp;
    lift.pointer = pointer;
    lift.kind = last->kind;
    lift.pressure = last->pressure;
    lift.pressureMin = last->pressureMin;
    lift.pressureMax = last->pressureMax;
    lift.position = last->position;
    lift.windowPosition = last->windowPosition;
    lift.screenPosition = last->screenPosition;
    lift.device = nullptr;
    lift.buttons = Qt::NoButton;
    // An interrupted stroke is writing, never a scratch-out.
    gestureAllowed_ = false;
    editor_.up(lift);
    pointerPositions_.remove(pointer);
    if (stylusPointer_ == pointer)
        stylusPointer_.reset();
}

void PointerRouter::forgetPointers() {
    pointerPositions_.clear();
    touchPointers_.clear();
    pinchMatrix_.reset();
    pinchCenter_.reset();
    controlPointers_.clear();
    // An aid keeps where it was moved to.
    if (aidContact_) {
        editor_.finishCompass();
        aidContact_.reset();
        editor_.aids().clearAidPointers();
        editor_.aids().setMeasuringAid(false);
        editor_.aids().persistWritingAids();
    }
    // A selection drag that loses its pointer keeps what it did.
    for (const std::shared_ptr<SelectionTransformContact>& contact : std::exchange(selectionContacts_, {}))
        contact->cancel();
}

void PointerRouter::resetTouchTracking() {
    for (const qint64 pointer : std::as_const(touchPointers_))
        pointerPositions_.remove(pointer);
    touchPointers_.clear();
    pinchMatrix_.reset();
    pinchCenter_.reset();
    pinched_ = false;
    threeFingerSwipe_ = false;
    threeFingerStart_.reset();
    forgetFling();
}

void PointerRouter::forgetFling() {
    flingPointer_.reset();
    flingTracker_.reset();
}

void PointerRouter::forgetPan() {
    panned_ = false;
    forgetFling();
}

void PointerRouter::trackPanMove(const series::PointerEvent& event) {
    if (event.kind != series::PointerKind::Touch || flingPointer_ != event.pointer || pointerPositions_.size() != 1)
        return;
    if (flingTracker_)
        flingTracker_->addPosition(event.timestamp, event.screenPosition);
    lastPanMoveTime_ = timeOf(event);
}

// --- the pan contact ---------------------------------------------------------------------------

void PointerRouter::beginPan(const series::PointerEvent& event, QPointF pagePoint) {
    EditorScreenState& editor = editor_;
    contactPointer_ = event.pointer;
    pan_.emplace(Pan{.trace = std::make_shared<Ink>(QList<QPointF>{pagePoint}, editor.tools().penColor(), editor.tools().penWidth()),
                     .matrix = editor.viewport().viewTransform() ? editor.viewport().viewTransform()->value() : QTransform(),
                     .start = event.screenPosition,
                     .scale = editor.viewScale()});
}

void PointerRouter::followPan(const series::PointerEvent& event) {
    if (!pan_)
        return;
    EditorScreenState& editor = editor_;
    if (!pan_->trace->points.isEmpty())
        pan_->trace->points.add(pan_->trace->points.first() + (event.screenPosition - pan_->start) / pan_->scale);
    trackPanMove(event);
    const QPointF d = editor.navigationDelta(event.screenPosition - pan_->start);
    if (editor.viewport().viewTransform())
        editor.viewport().viewTransform()->setValue(pan_->matrix * QTransform::fromTranslate(d.x(), d.y()));
    if (std::hypot(d.x(), d.y()) > 3)
        markPanned();
    if (editor.settleContinuousPage()) {
        pan_->pageChanged = true;
        pan_->matrix = editor.viewport().viewTransform() ? editor.viewport().viewTransform()->value() : QTransform();
        pan_->start = event.screenPosition;
    }
}

void PointerRouter::endPan(const series::PointerEvent& event) {
    if (!pan_)
        return;
    EditorScreenState& editor = editor_;
    const Pan pan = *pan_;
    // The trace may scribble strokes out, on a page the notebook still has.
    const NotePagePtr current = editor.page();
    const QList<NotePagePtr>& pages = editor.note()->pages;
    const bool onNotebook = std::any_of(pages.begin(), pages.end(),
                                        [&](const NotePagePtr& each) { return each->id == current->id; });
    QList<qsizetype> targets;
    if (!event.isCancel() && !pan.pageChanged && gestureAllowed_ &&
        NotesAppearance::instance().scribbleErase && onNotebook)
        targets = editableScribbleTargets(*current, *pan.trace);
    if (!targets.isEmpty()) {
        forgetPan();
        editor.checkpoint();
        editor.setState([&] {
            for (qsizetype i = targets.size() - 1; i >= 0; --i) {
                const qsizetype at = targets[i];
                if (const std::shared_ptr<InkHistory>& record = editor.undoHistory().inkRecord())
                    record->record(at, {current->ink[at]}, {});
                current->ink.removeAt(at);
            }
            if (editor.viewport().viewTransform())
                editor.viewport().viewTransform()->setValue(pan.matrix);
        });
        editor.persist();
    }
    pan_.reset();
    contactPointer_.reset();
    editor.syncInkActivity();
}

// --- the selection's controls -------------------------------------------------------------------

namespace {
// The page point under an event of the canvas, from its window position.
QPointF selectionPagePoint(PageCanvas& canvas, const series::PointerEvent& event) {
    return canvas.toPage(canvas.mapFrom(canvas.window(), event.windowPosition));
}
}  // namespace

bool PointerRouter::startSelectionControl(const series::PointerEvent& event, bool palm) {
    EditorScreenState& editor = editor_;
    PageCanvas* canvas = editor.canvas();
    if (!canvas || !editor.tools().editing() || editor.tools().laserOn() || contactPointer_ || palm)
        return false;
    const QPointF point = selectionPagePoint(*canvas, event);
    const std::optional<SelectionControl> control = editor.selection().controlAt(point, editor.viewScale());
    if (!control)
        return false;
    std::shared_ptr<SelectionTransformContact> contact =
        ContactFactory::selectionControl(editor, *control, event.pointer);
    claimForControl(event.pointer);
    selectionContacts_.insert(event.pointer, contact);
    contact->begin(ContactStart{.point = point, .page = editor.page()});
    return true;
}

void PointerRouter::moveSelectionControl(const series::PointerEvent& event) {
    const std::shared_ptr<SelectionTransformContact> contact = selectionContacts_.value(event.pointer);
    if (contact && editor_.canvas())
        contact->move(PointerSample::of(event, selectionPagePoint(*editor_.canvas(), event)));
}

void PointerRouter::endSelectionControl(const series::PointerEvent& event) {
    const std::shared_ptr<SelectionTransformContact> contact = selectionContacts_.take(event.pointer);
    if (!contact)
        return;
    if (event.isUp())
        contact->up(PointerSample::of(event, {}));
    else
        contact->cancel();
}

// --- drafting aids --------------------------------------------------------------------------

bool PointerRouter::startAidContact(const series::PointerEvent& event) {
    EditorScreenState& editor = editor_;
    PageCanvas* canvas = editor.canvas();
    if (!canvas || !editor.tools().editing() || canvas->layout().pageBox.isEmpty())
        return false;
    const QPointF point = canvas->toPage(event.position);
    if (aidContact_) {
        if (!aidContact_->down(event, point))
            return false;
        for (const qint64 held : aidContact_->pointers())
            editor.aids().holdAidPointer(held);
        editor.aids().setMeasuringAid(aidContact_->measuring());
        return true;
    }
    const NotePagePtr page = editor.page();
    if (page->draftingAids.isEmpty() || editor.chromeState().audioReview() || editor.tools().laserOn() || editor.busy() ||
        !page->canWrite() || contactPointer_ || stylusPointer_ || !touchPointers_.isEmpty())
        return false;
    // The compass's draw handle turns the compass with any pointer and tool.
    if (const std::optional<qint64> handle = DraftingAidLayer::handleAt(editor.aids().aidStack(), point,
                                                                         editor.aids().aidScreenScale())) {
        aidContact_ = std::make_unique<AidContact>(editor.aidContactView(), *handle, editor.isHandTool());
        aidContact_->grip(event, point);
        editor.aids().holdAidPointer(event.pointer);
        EditorScreenState::setLastActiveEditor(&editor);
        editor.setState();
        return true;
    }
    const std::optional<qint64> hit = AidContact::aidAt(editor.aids(), point);
    if (!hit)
        return false;
    const DraftingAid* hitAid = nullptr;
    for (const DraftingAid& aid : std::as_const(page->draftingAids))
        if (aid.id == *hit && !hitAid)
            hitAid = &aid;
    // A touch or a writing tool on a protractor's arc measures an angle.
    if (!editor.isHandTool() && hitAid && AidContact::measuresAt(editor.aids(), *hitAid, point) &&
        (isTouch(event) || ContactFactory::writesInk(editor.tools().tool()))) {
        aidContact_ = std::make_unique<AidContact>(editor.aidContactView(), *hit, false);
        aidContact_->measure(event, point);
        editor.aids().setMeasuringAid(true);
        EditorScreenState::setLastActiveEditor(&editor);
        editor.setState();
        return true;
    }
    // A pen over an aid draws (and may follow its edge); only fingers and the hand hold it.
    if (!isTouch(event) && !editor.isHandTool())
        return false;
    aidContact_ = std::make_unique<AidContact>(editor.aidContactView(), *hit, editor.isHandTool());
    aidContact_->down(event, point);
    editor.aids().holdAidPointer(event.pointer);
    EditorScreenState::setLastActiveEditor(&editor);
    editor.setState();
    return true;
}

bool PointerRouter::followAidContact(const series::PointerEvent& event) {
    if (!aidContact_ || !aidContact_->holds(event.pointer))
        return false;
    EditorScreenState& editor = editor_;
    if (event.phase == series::PointerPhase::Move) {
        if (PageCanvas* canvas = editor.canvas())
            aidContact_->move(event, canvas->toPage(event.position));
        return true;
    }
    aidContact_->end(event);
    editor.aids().releaseAidPointer(event.pointer);
    editor.aids().setMeasuringAid(aidContact_->measuring());
    if (aidContact_->empty())
        aidContact_.reset();
    editor.setState();
    return true;
}

// --- down -----------------------------------------------------------------------------------

void PointerRouter::down(series::PointerEvent& event, PagePointer* page) {
    EditorScreenState& editor = editor_;
    // A running fling stops; a first finger may fling when it lifts.
    editor.stopScroll();
    if (isTouch(event) && pointerPositions_.isEmpty()) {
        flingPointer_ = event.pointer;
        lastPanMoveTime_ = timeOf(event);
        flingTracker_.emplace();
        flingTracker_->addPosition(event.timestamp, event.position);
    } else {
        forgetFling();
    }

    // A pointer that a page control holds goes nowhere else.
    if (ownedByControl(event.pointer))
        return;
    // The one palm judgement of this pointer-down: a palm goes nowhere. (Only a touch can
    // be a palm, and a stylus taking over below changes nothing for a touch.)
    const bool palm = judgePalm(event);
    // A pointer on the selection's frame or one of its handles belongs to them.
    if (startSelectionControl(event, palm))
        return;
    // A pointer on a drafting aid (or joining the fingers that hold one) belongs to it.
    if (startAidContact(event))
        return;
    // In audio review a touch on the page plays what was recorded there and goes no further.
    if (editor.tools().editing() && editor.chromeState().audioReview()) {
        if (page)
            editor.down(page->event, page->laidOutWidth, false);
        return;
    }

    // The stylus judgement of this pointer: a stylus takes over from the fingers.
    prioritizeWritingStylus(event);
    if (page)
        editor.down(page->event, page->laidOutWidth, palm);
    else if (!palm)
        editor.beginVisiblePageContact(event);  // a pen on a neighbouring page
    if (palm)
        return;

    // Finger taps are counted; with the laser on only fingers go on.
    if (editor.tools().editing())
        historyTaps().down(event);
    if (editor.tools().laserOn() && !isTouch(event))
        return;

    // Pull to add a page: a finger that may only move the view, on the last page.
    PageCanvas* canvas = editor.canvas();
    const bool lastPage = editor.document().index() == int(editor.note()->pages.size()) - 1;
    if (editor.tools().editing() && !editor.tools().laserOn() && isTouch(event) && !editor.textEdit().editedText() && lastPage &&
        !editor.selection().selectionRect() && (editor.stylusOnly() || editor.isHandTool()) && canvas &&
        !canvas->layout().pageBox.isEmpty() && canvas->height() > 0) {
        const QTransform view = editor.viewport().viewTransform() ? editor.viewport().viewTransform()->value() : QTransform();
        const double offset = canvas->mapTo(canvas->window(), QPoint(0, 0)).y();
        const double pageBottom = view.mapRect(canvas->layout().pageBox).bottom() + offset;
        const double line = canvas->height() - kPullLine + offset;
        pullStart_ = event.windowPosition;
        pullSlack_ = std::max(0.0, pageBottom - line);
    }

    // A double tap may zoom when the pen has rested long enough.
    const PenTime time = timeOf(event);
    if (writingIntent_.canGesture(time))
        doubleTapZoom_ = true;
    else if (!writingIntent_.inTapSequence(time))
        doubleTapZoom_ = false;
    writingIntent_.tapStarted(time);

    // This editor takes the input; the zoom indicator and zoom animation stop.
    EditorScreenState::setLastActiveEditor(&editor);
    editor.hideZoom();
    editor.viewport().stopZoom();

    // The pointer is accepted.
    pointerPositions_.insert(event.pointer, event.position);
    if (isTouch(event))
        touchPointers_.insert(event.pointer);

    if (touchPointers_.size() == 3) {
        // Three fingers: a swipe may follow; no contact goes on.
        threeFingerSwipe_ = true;
        QPointF centroid;
        for (const QPointF& position : std::as_const(pointerPositions_))
            centroid += position / double(pointerPositions_.size());
        threeFingerStart_ = centroid;
        cancelContact();
        pan_.reset();
        editor.syncInkActivity(true);
    } else if (pointerPositions_.size() == 2) {
        // Two pointers pinch; what the first one wrote is taken back.
        pinched_ = true;
        editor.shapeHold().forgetAnchor();
        if (canvas)
            canvas->forgetCoverPointer();
        takeBackContactEntry();
        editor.undoHistory().restoreMark(EditorHistory::Mark::firstTouch);
        editor.setState([this, &editor] {
            cancelContact();
            pan_.reset();
            // A selection whose control holds a pointer stays (its drag waits meanwhile).
            if (editor.selection().selectionPointers().isEmpty())
                editor.selection().clear();
        });
        const QList<QPointF> positions = pointerPositions_.values();
        pinchCenter_ = (positions[0] + positions[1]) / 2.0;
        pinchDistance_ = std::max(1.0, QLineF(positions[0], positions[1]).length());
        pinchMatrix_ = editor.viewport().viewTransform() ? editor.viewport().viewTransform()->value() : QTransform();
    }
}

// --- move -----------------------------------------------------------------------------------

void PointerRouter::move(series::PointerEvent& event, PagePointer* page) {
    EditorScreenState& editor = editor_;
    if (followAidContact(event))
        return;
    // The contact on the page follows its pointer, and so does a sticky-note tap.
    if (page) {
        if (stickyTap_)
            stickyTap_->move(page->event);
        editor.move(page->event, page->laidOutWidth);
    }
    else if (editor.crossPage().neighbourPointer() == event.pointer)
        editor.moveVisiblePageContact(event);

    // Pointers that page controls hold and palms that were never accepted are left alone.
    if (ownedByControl(event.pointer)) {
        moveSelectionControl(event);
        return;
    }
    if (judgePalm(event) && !pointerPositions_.contains(event.pointer))
        return;

    // Finger taps follow the pointer; with the laser on only fingers go on.
    if (editor.tools().editing())
        historyTaps().move(event);
    if (editor.tools().laserOn() && !isTouch(event))
        return;

    // The pull indicator follows a steep upward drag.
    const bool lastPage = editor.document().index() == int(editor.note()->pages.size()) - 1;
    if (pullStart_ && isTouch(event) && pointerPositions_.size() == 1 && !editor.textEdit().editedText() && editor.tools().editing() &&
        lastPage && !editor.selection().selectionRect()) {
        const QPointF d = event.windowPosition - *pullStart_;
        const double progress =
            d.y() < -std::abs(d.x()) ? std::clamp((-d.y() - pullSlack_) / kPullLength, 0.0, 1.0) : 0.0;
        if (progress != pullProgress_)
            editor.setState([&] { pullProgress_ = progress; });
    }

    // Only accepted pointers move; three fingers wait for their lift.
    const auto found = pointerPositions_.find(event.pointer);
    if (found == pointerPositions_.end())
        return;
    *found = event.position;
    if (threeFingerSwipe_)
        return;

    // One finger moves the view when it may not write.
    if (pointerPositions_.size() == 1 && !contactPointer_ && !editor.textEdit().editedText() && isTouch(event) &&
        (editor.stylusOnly() || editor.isHandTool() || !editor.tools().editing() || (editor.tools().laserOn() && stylusPointer_))) {
        if (QLineF(QPointF(), event.delta).length() > kPanSlop)
            panned_ = true;
        if (flingPointer_ == event.pointer && flingTracker_) {
            flingTracker_->addPosition(event.timestamp, event.position);
            lastPanMoveTime_ = timeOf(event);
        }
        if (editor.viewport().viewTransform()) {
            const QPointF d = editor.navigationDelta(event.delta);
            editor.viewport().viewTransform()->setValue(editor.viewport().viewTransform()->value() * QTransform::fromTranslate(d.x(), d.y()));
        }
        return;
    }

    // Two pointers pinch about their midpoint; the zoom stays within 0.5 and 5.
    if (pointerPositions_.size() == 2 && pinchMatrix_ && pinchCenter_ && editor.viewport().viewTransform()) {
        const QList<QPointF> positions = pointerPositions_.values();
        const QPointF middle = (positions[0] + positions[1]) / 2.0;
        const double z0 = std::max(zoomOf(*pinchMatrix_), 1e-9);
        const double distance = QLineF(positions[0], positions[1]).length();
        const double s = std::clamp(distance * z0 / pinchDistance_, kMinZoom, kMaxZoom);
        const QTransform matrix = *pinchMatrix_ * QTransform::fromTranslate(-pinchCenter_->x(), -pinchCenter_->y()) *
                                  QTransform::fromScale(s / z0, s / z0) *
                                  QTransform::fromTranslate(middle.x(), middle.y());
        editor.viewport().viewTransform()->setValue(matrix);
    }
}

// --- up and cancel ----------------------------------------------------------------------------

void PointerRouter::end(series::PointerEvent& event, PagePointer* page) {
    EditorScreenState& editor = editor_;
    if (followAidContact(event))
        return;
    // The contact on the page ends with its pointer.
    if (page)
        editor.up(page->event);
    else if (editor.crossPage().neighbourPointer() == event.pointer)
        editor.endVisiblePageContact(event);

    // A pointer that a page control held is released and goes no further.
    if (controlPointers_.remove(event.pointer)) {
        endSelectionControl(event);
        if (editor.liveRepaint())
            editor.liveRepaint()->bump();
        return;
    }

    // The stylus's lift starts the palm window.
    if (stylusPointer_ == event.pointer) {
        stylusPointer_.reset();
        stylusLiftTime_ = timeOf(event);
    }

    // A palm that was never accepted ends unseen. A finger the stylus pushed aside may
    // still be part of the tap gesture: it leaves the recogniser, which would otherwise
    // wait for it forever and refuse every later tap.
    if (judgePalm(event) && !pointerPositions_.contains(event.pointer)) {
        (void)historyTaps().end(event);
        return;
    }

    // Finger taps count outside reading mode only; the recogniser still lets go of
    // fingers that went down before reading mode began.
    std::optional<HistoryTap> tap = historyTaps().end(event);
    if (!editor.tools().editing())
        tap.reset();
    if (editor.tools().laserOn() && !isTouch(event))
        return;

    // The pull gesture ends; a full pull adds a page once the last pointer lifts.
    const bool add = pullProgress_ >= 1 && event.isUp() && pointerPositions_.size() == 1;
    pullStart_.reset();
    if (pullProgress_ != 0)
        editor.setState([this] { pullProgress_ = 0; });

    // Three fingers swiped upward duplicate the page.
    if (editor.tools().editing() && threeFingerSwipe_ && touchPointers_.size() == 3 && threeFingerStart_ && event.isUp()) {
        QPointF mean;
        for (const QPointF& position : std::as_const(pointerPositions_))
            mean += position / double(pointerPositions_.size());
        const QPointF d = mean - *threeFingerStart_;
        threeFingerStart_.reset();
        if (d.y() < -65 && std::abs(d.y()) > 1.5 * std::abs(d.x()))
            editor.document().duplicateCurrentPage();
    }

    // The pointer is no longer accepted.
    touchPointers_.remove(event.pointer);
    pointerPositions_.remove(event.pointer);

    // The last pointer settles or flings the view.
    if (pointerPositions_.isEmpty()) {
        editor.undoHistory().clearMark(EditorHistory::Mark::firstTouch);
        pinchMatrix_.reset();
        threeFingerSwipe_ = false;
        if (!pinched_ && panned_ && isTouch(event) && !add && event.isUp() && flingPointer_ == event.pointer) {
            if (timeOf(event) - lastPanMoveTime_ < kFlingRestLimit)
                editor.flingViewport(flingTracker_ ? flingTracker_->velocity() : QPointF());
            else
                editor.settleContinuousPage();
        } else {
            // A lift that moved no view (a pen stroke, a tap) keeps the page it wrote on:
            // only the strip's bounds are kept.
            editor.settleContinuousPage(pinched_ || panned_);
        }
        forgetFling();
        panned_ = false;
        pinched_ = false;
        if (add)
            editor.document().addDefaultPage();
    }

    // A finger tap undoes or redoes one step.
    if (tap && !editor.busy())
        editor.history(*tap == HistoryTap::undo);
}

}  // namespace notes
