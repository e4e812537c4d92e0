// The stroke-capture family of the editor state: one pointer contact on the current page
// becomes a stroke, an eraser sweep, a lasso, a selection drag or a pan. This file holds
// the pen-down and pen-move side, the pressure and nib of a sample, the writing flag, the
// live stroke's cache and the snapping of pen points; EditorStrokeCommit.cpp holds the
// pen-up and the ink undo record.

#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"

#include "editor/ContactFactory.h"
#include "editor/InkContact.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/NoteDegrees.h"
#include "editor/ShapeHold.h"
#include "editor/WritingIntent.h"
#include "ink/EventNib.h"
#include "ink/InkActivity.h"
#include "ink/InkHitTest.h"
#include "ink/PenPressure.h"
#include "ink/StickyInk.h"
#include "ink/WritingGeometry.h"
#include "model/NoteText.h"
#include "shell/NotesAppearance.h"

#include <QLineF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kSnapScreenRadius = 9;

}  // namespace

// --- page points, pressure and nib ------------------------------------------------------

double EditorScreenState::viewScale() const {
    const QTransform view = viewport().viewTransform() ? viewport().viewTransform()->value() : QTransform();
    const double zoom = std::max(std::hypot(view.m11(), view.m12()), std::hypot(view.m21(), view.m22()));
    return viewport().pageScale() * zoom;
}

QPointF EditorScreenState::point(QPointF local, double laidOutWidth) {
    const NotePagePtr current = page();
    const double scale = laidOutWidth > 0 ? current->width / laidOutWidth : 1.0;
    const QPointF p(std::clamp(local.x() * scale, 0.0, current->width),
                    std::clamp(local.y() * scale, 0.0, current->height));
    // The drafting aids may pick up a stroke that runs along one of them.
    if (liveInk() && !aids_->aidTrace() && !current->draftingAids.isEmpty())
        captureAidDuringStroke(p);
    aids_->setPreviousStrokePoint(p);
    return traceAid(p);
}

QPointF EditorScreenState::writingSnap(QPointF point, const QSet<const NoteText*>& excluded,
                                       const QSet<const Ink*>& excludedInks) {
    return writingSnaps({point}, excluded, excludedInks).first();
}

QList<QPointF> EditorScreenState::writingSnaps(const QList<QPointF>& points, const QSet<const NoteText*>& excluded,
                                               const QSet<const Ink*>& excludedInks) {
    if (aids_->aidTrace())
        return points;
    const NotesAppearance& appearance = NotesAppearance::instance();
    if (!appearance.snapGrid && !appearance.snapObjects)
        return points;
    const double radius = kSnapScreenRadius / std::clamp(viewScale(), 0.3, 8.0);
    return snapWritingPoints(points, *page(), excluded, appearance.snapGrid, appearance.snapObjects, radius,
                             excludedInks);
}

std::function<QList<QPointF>(const QList<QPointF>&)> EditorScreenState::writingSnapper(
    QSet<const NoteText*> excluded, QSet<const Ink*> excludedInks) {
    struct Kept {
        const NotePage* page = nullptr;
        qsizetype inks = -1;
        qsizetype objects = -1;
        std::optional<WritingSnapTargets> targets;
    };
    auto kept = std::make_shared<Kept>();
    return [this, kept, excluded = std::move(excluded), excludedInks = std::move(excludedInks)](
               const QList<QPointF>& points) {
        const NotesAppearance& appearance = NotesAppearance::instance();
        const NotePagePtr current = page();
        if (aids_->aidTrace() || !current || (!appearance.snapGrid && !appearance.snapObjects))
            return points;
        if (!kept->targets || kept->page != current.get() || kept->inks != current->ink.size() ||
            kept->objects != current->texts.size()) {
            kept->targets.emplace(*current, excluded, excludedInks);
            kept->page = current.get();
            kept->inks = current->ink.size();
            kept->objects = current->texts.size();
        }
        const double radius = kSnapScreenRadius / std::clamp(viewScale(), 0.3, 8.0);
        return kept->targets->snap(points, appearance.snapGrid, appearance.snapObjects, radius);
    };
}

InkContact* EditorScreenState::inkContact() const {
    const std::shared_ptr<Contact>& contact = router_.contact();
    return contact ? contact->ink() : nullptr;
}

const InkPtr& EditorScreenState::liveInk() const {
    static const InkPtr none;
    const InkContact* ink = inkContact();
    return ink ? ink->liveInk() : none;
}

void EditorScreenState::dropLiveInk() {
    if (InkContact* ink = inkContact())
        ink->dropLiveInk();
}

// --- writing flag and live cache ----------------------------------------------------------

void EditorScreenState::syncInkActivity(bool immediate) {
    // Every end of a contact comes through here: its page is let go, and a shared-page
    // refresh that waited for it runs next.
    settleAfterContact();
    const series::SeriesAppLifecycle* lifecycle = series::SeriesAppLifecycle::instance();
    const bool resumed = !lifecycle || lifecycle->resumed();
    const bool writing = resumed && (crossPage().crossPagePointer().has_value() || router_.contactWrites() ||
                                     (writingZoom().zoomPanePointer() && writingZoom().zoomPaneInk()) || aids_->compassInk() || !aids_->aidPointers().isEmpty());
    if (writing == inkActivityReported_ && !(immediate && !writing))
        return;
    inkActivityReported_ = writing;
    InkActivity::instance()->setWriting(this, writing, immediate);
}

LiveInkCache* EditorScreenState::liveCache() {
    if (!liveInk()) {
        resetLiveCache();
        return nullptr;
    }
    if (liveCache_ && liveCacheStroke_.lock() == liveInk())
        return liveCache_.get();
    resetLiveCache();
    liveCache_ = std::make_unique<LiveInkCache>();
    liveCacheStroke_ = liveInk();
    return liveCache_.get();
}

void EditorScreenState::resetLiveCache() {
    if (liveCache_)
        liveCache_->reset();
    liveCache_.reset();
    liveCacheStroke_.reset();
}

// --- pen-down ------------------------------------------------------------------------------

void EditorScreenState::down(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth, bool palm) {
    const PenTime time = sample.time;
    // The sample at a page point.
    auto at = [&sample](QPointF point) {
        PointerSample located = sample;
        located.point = point;
        return located;
    };
    // Reading mode.
    if (!tools_.editing())
        return;
    NotePagePtr current = page();

    // A tool that acts the moment it touches the page (the fill tool) does nothing else.
    if (ContactFactory::actsImmediately(tools_.tool())) {
        const QPointF p = point(sample.point, laidOutWidth);
        (void)ContactFactory::make(*this, tools_.tool(), ContactStart{.point = p, .page = current, .sample = at(p)});
        return;
    }

    // Audio review: a touch or the stylus tip plays what was recorded there.
    if (chromeState_.audioReview() && (sample.kind == series::PointerKind::Touch || sample.kind == series::PointerKind::Stylus)) {
        const QPointF p = point(sample.point, laidOutWidth);
        if (!recordingSession())
            return;
        const QList<QPointF> probe{p - QPointF(3, 0), p + QPointF(3, 0)};
        for (qsizetype i = current->ink.size() - 1; i >= 0; --i) {
            const InkPtr& ink = current->ink[i];
            if (current->isVisible(*ink) && ink->audioId() && lassoTouchesInk(probe, ink)) {
                recordingSession()->playInk(*ink);
                return;
            }
        }
        for (qsizetype i = current->texts.size() - 1; i >= 0; --i) {
            const NoteText& object = *current->texts[i];
            if (current->isVisible(object) && object.audioId &&
                QRectF(object.x, object.y, object.width, object.height).contains(p)) {
                recordingSession()->playReference(*object.audioId, object.audioMs.value_or(0));
                return;
            }
        }
        return;
    }

    // A palm (as the pointer router judged it) writes nothing; the writing zoom window
    // holds its own contact.
    if (palm)
        return;
    if (writingZoom().zoomPanePointer())
        return;

    const bool touch = sample.kind == series::PointerKind::Touch;
    const qsizetype othersDown = router_.othersDown(sample.pointer);
    const bool pinching = router_.pinching();

    // A first finger marks the undo lists for a two-finger tap.
    if (touch && othersDown == 0 && !router_.contactPointer())
        history_.setMark(EditorHistory::Mark::firstTouch);

    // The contact's event and whether it may be a scribble gesture.
    router_.noteContactEvent(event);
    router_.setGestureAllowed(router_.writingIntent().canGesture(time));

    // Text editing ends for a shape's text, and for any text under a finger while only
    // the stylus writes.
    if (textEdit_.editedText() && ((textEdit_.editedText()->isShape() && !isHandTool()) || (stylusOnly() && touch)))
        setState([this] { finishText(); });
    router_.dropStickyTap();

    // No contact while busy, under several fingers or during a pinch.
    if (busy() || othersDown > 1 || pinching)
        return;

    const QPointF p = point(sample.point, laidOutWidth);

    // A pen-down on a sticky note may be a tap that opens it for typing.
    if (isPenTool() && !router_.contactPointer() && current->canWrite()) {
        if (std::optional<StickyTapContact> tap = StickyTapContact::at(*current, at(p))) {
            router_.beginStickyTap(std::move(tap));
            history_.setMark(EditorHistory::Mark::stickyTap);
        }
    }

    // The hand tool over the selection drags it.
    selectUnderHand(p);

    // Pan: the hand tool, or a finger while only the stylus writes.
    if (isHandTool() || (stylusOnly() && touch)) {
        if (!textEdit_.editedText() && !router_.contactPointer()) {
            holdContactPage();
            router_.beginPan(event, p);
        }
        return;
    }

    // Any other tool starts a contact that writes, erases, lassoes or drags.
    if (busy() || othersDown > 1 || pinching || router_.contactPointer() || (stylusOnly() && !sample.isStylus()))
        return;
    // Only a visible, unlocked layer takes a contact.
    if (!current->canWrite()) {
        notice(QStringLiteral("表示中でロックされていないレイヤーを選んでください。"));
        return;
    }
    // A cross-page contact left open by an earlier pointer is closed.
    if (crossPage().crossPagePointer() && !crossPage().crossRouting())
        finishCrossPageContact();
    current = page();
    // The page visit, for the recording's page marks.
    if (recordingSession())
        recordingSession()->visitPage(current->id);
    // The unclamped point may start an aid trace.
    const double scale = laidOutWidth > 0 ? current->width / laidOutWidth : 1.0;
    beginAidTrace(sample.point * scale);
    // What the chosen tool's contact records, and the page point where it starts.
    const Tool tool = tools_.tool();
    const std::optional<ContactFactory::Plan> plan = ContactFactory::plan(*this, tool);
    if (!plan)
        return;
    const QPointF start = ContactFactory::startPoint(*this, tool, point(sample.point, laidOutWidth));
    // The cross-page contact's last position, the time and the first pressure.
    if (!crossPage().crossRouting())
        crossPage().setCrossPageLastPosition(sample.screenPosition);
    // The tap anchor, for the dot a double tap leaves.
    if (!router_.doubleTap().tapAnchor() && plan->inkRecord) {
        history_.setMark(EditorHistory::Mark::tap);
        router_.doubleTap().anchorInk(current->id, int(history_.undoEntries().size()));
    }
    // Text boxes and sticky notes open at the pointer-down.
    if (plan->endsAtDown) {
        (void)ContactFactory::make(*this, tool, ContactStart{.point = start, .page = current, .sample = at(start)});
        return;
    }
    // The shape hold starts again; handwriting conversion waits for the pen.
    shapeHold().restart();
    EditorHandwriting* queue = autoHandwritingQueue();
    if (queue)
        queue->pause();
    // The contact begins.
    holdContactPage();
    router_.holdContact(sample.pointer, start);
    const PointerSample first = at(start);
    penSamples_.startBrush(first);
    const double contact = penSamples_.contactPressure(first);
    const double width = penSamples_.widthPressure(first);
    // The undo record.
    if (plan->inkRecord)
        checkpointInk();
    // The contact of the chosen tool, made with its first sample.
    const QPointF nib = penSamples_.nib(first);
    contactChanged([&] {
        router_.setContact(ContactFactory::make(
            *this, tool,
            ContactStart{.point = start, .page = current, .sample = first, .width = width, .contactPressure = contact, .nib = nib}));
    });
}

// --- pen-move ------------------------------------------------------------------------------

void EditorScreenState::move(const PointerSample& sample, series::PointerEvent& event, double laidOutWidth) {
    // A held shape ignores further moves.
    if (router_.contactPointer() == event.pointer && shapeHold().shapeHeld() && liveInk())
        return;
    // Contacts that reach another page.
    if (routeAcrossPages(event))
        return;
    // Only the contact's pointer goes on.
    if (aids_->aidPointers().contains(event.pointer) || router_.contactPointer() != event.pointer)
        return;
    router_.noteContactEvent(event);

    // A pan contact moves the view and traces its path for a scribble erase.
    if (router_.panning()) {
        router_.followPan(event);
        return;
    }

    // Every other contact.
    const QPointF p = point(sample.point, laidOutWidth);
    router_.contactMoved(p, viewScale());
    // A live stroke or a lasso repaints the live layer only; anything else rebuilds.
    const std::shared_ptr<Contact> contact = router_.contact();
    if (!contact)
        return;
    PointerSample located = sample;
    located.point = p;
    if (contact->movesLive()) {
        contact->move(located);
        syncInkActivity();
        // The ink contact repaints its live tail itself, and only for a sample it kept.
        if (!contact->ink() && liveRepaint())
            liveRepaint()->bump();
    } else {
        setState([&] { contact->move(located); });
    }
}

}  // namespace notes
