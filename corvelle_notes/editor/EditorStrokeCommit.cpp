// The stroke-capture family of the editor state, pen-up side: the end of a contact (a
// sticky-note tap, a pan with its scribble erase, a cancel, the commit of a stroke and
// the lasso selection) and the ink undo record of a contact.

#include "editor/EditorScreenState.h"

#include "editor/EditorHandwriting.h"
#include "editor/InkContact.h"
#include "editor/PageCanvas.h"
#include "editor/ShapeHold.h"
#include "editor/WritingIntent.h"
#include "ink/HandwrittenLoop.h"
#include "ink/InkHitTest.h"
#include "ink/InkRenderBounds.h"
#include "ink/ScratchOut.h"
#include "ink/StickyInk.h"
#include "ink/StrokeEnd.h"
#include "model/NoteText.h"
#include "shell/NotesAppearance.h"

#include <QLineF>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <span>

namespace notes {

namespace {

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

// --- pen-up --------------------------------------------------------------------------------

void EditorScreenState::up(const PointerSample& sample, series::PointerEvent& event) {
    // A pen tap on a sticky note opens it for typing and leaves no dot.
    if (const std::optional<StickyTapContact> tap = router_.takeStickyTap(sample.pointer)) {
        // Reading mode or another tool chosen while the pen was down makes it no tap.
        if (tools_.editing() && isPenTool() && tap->tappedBy(sample, *page())) {
            router_.doubleTap().forget();
            aids_->dropAidTrace();
            shapeHold().forgetAnchor();
            dropLiveInk();
            router_.dropPan();
            router_.releaseContact();
            finishInkCheckpoint(true);
            history_.restoreRedo(EditorHistory::Mark::stickyTap);
            setState([&] {
                finishText();
                selection_.clear();
                textEdit_.setEditedText(tap->note());
                textEdit_.setTextEditing(true);
                if (canvas_)
                    canvas_->setSkipNextTap(true);
                tools_.setTool(Tool::hand);
            });
            syncInkActivity(true);
            if (EditorHandwriting* queue = autoHandwritingQueue())
                queue->resume();
            return;
        }
    }

    // A cross-page contact whose pointer lifts off the page.
    if (crossPage().crossPagePointer() == event.pointer && !router_.contactPointer() && !crossPage().crossRouting()) {
        finishCrossPageContact();
        persist(PersistOptions{.defer = true});
        return;
    }

    // Only the contact's own pointer ends it.
    if (aids_->aidPointers().contains(event.pointer) || router_.contactPointer() != event.pointer)
        return;

    // The shape hold ends.
    shapeHold().forgetAnchor();
    cancelShapeHold();

    // Pan: the trace may scribble strokes out.
    if (router_.panning()) {
        router_.endPan(event);
        return;
    }

    // A cancelled stroke: a stylus stroke that travelled stays, anything else goes.
    if (event.isCancel() && liveInk()) {
        const series::PointerEvent& source =
            router_.lastContactEvent() && router_.lastContactEvent()->pointer == event.pointer ? *router_.lastContactEvent()
                                                                                                : event;
        const QList<QPointF> rawPoints = inkContact() ? inkContact()->rawPoints() : QList<QPointF>();
        const QPointF first = rawPoints.isEmpty() ? QPointF() : rawPoints.first();
        const bool travelled = rawPoints.size() > 1 && std::any_of(rawPoints.cbegin(), rawPoints.cend(), [&](QPointF p) {
                                   return distance(p, first) * viewport().pageScale() > 1;
                               });
        if (source.isStylus() && travelled) {
            router_.setGestureAllowed(false);
            series::PointerEvent lifted = event;
            lifted.phase = series::PointerPhase::Up;
            lifted.kind = source.kind;
            lifted.pressure = source.pressure;
            lifted.pressureMin = source.pressureMin;
            lifted.pressureMax = source.pressureMax;
            PointerSample liftedSample = sample;
            liftedSample.phase = lifted.phase;
            liftedSample.kind = lifted.kind;
            liftedSample.pressure = lifted.pressure;
            liftedSample.pressureMin = lifted.pressureMin;
            liftedSample.pressureMax = lifted.pressureMax;
            up(liftedSample, lifted);
            return;
        }
        setState([&] {
            aids_->dropAidTrace();
            finishInkCheckpoint(true);
            dropLiveInk();
            router_.releaseContact();
        });
        syncInkActivity(true);
        if (EditorHandwriting* queue = autoHandwritingQueue())
            queue->resume();
        return;
    }

    // The contact ends: its stroke is committed, or its lasso selects.
    const std::shared_ptr<Contact> contact = router_.contact();
    const bool saves = !contact || contact->savesOnUp();
    contactChanged([&] { commitContact(sample); });
    aids_->dropAidTrace();
    finishInkCheckpoint();
    if (EditorHandwriting* queue = autoHandwritingQueue())
        queue->resume();
    if (saves)
        persist(PersistOptions{.defer = true});
    if (contact)
        contact->ended(sample);
}

// The commit step of a pen-up.
void EditorScreenState::commitContact(const PointerSample& sample) {
    // The page the contact started on, by its id: another pane of the same notebook may
    // have moved it meanwhile (the editor stays with it), or deleted it (what the contact
    // wrote goes with it).
    const NotePagePtr current = page();
    if (const int found = pageIndexOf(current->id); found >= 0) {
        document().setIndex(found);
    } else {
        aids_->dropAidTrace();
        dropLiveInk();
        router_.releaseContact();
        finishInkCheckpoint(true);
        saves_.unmarkDirty(current->id);
        selection_.clear();
        document().setIndex(std::clamp(document().index(), 0, int(screen_.notebook->pages.size()) - 1));
        return;
    }
    // The contact's tool commits what it did; then the contact is over.
    const std::shared_ptr<Contact> contact = router_.contact();
    if (contact)
        contact->up(sample);
    dropLiveInk();
    router_.releaseContact();
}

// --- the ink undo record -------------------------------------------------------------------

void EditorScreenState::checkpointInk() {
    const NotePagePtr current = page();
    saves_.markDirty(current->id);
    const std::shared_ptr<InkHistory>& record = history_.openInkRecord(current->id);
    if (crossPage().crossPagePointer())
        crossPage().addCrossPageRecord(record);
}

void EditorScreenState::addInk(const InkPtr& ink) {
    if (!ink)
        return;
    // Computed once here; later hit tests start from the cached rectangle.
    (void)inkSampleBounds(ink);
    const NotePagePtr current = page();
    if (const std::shared_ptr<InkHistory>& record = history_.inkRecord())
        record->record(current->ink.size(), {}, {ink});
    current->ink.append(ink);
}

void EditorScreenState::finishInkCheckpoint(bool cancel) {
    const std::shared_ptr<InkHistory> record = history_.closeInkRecord();
    if (!record)
        return;
    if (cancel && !record->isEmpty()) {
        for (const NotePagePtr& each : std::as_const(screen_.notebook->pages)) {
            if (each->id != record->pageId())
                continue;
            try {
                record->apply(*each);
            } catch (const std::exception&) {
                // The page no longer matches the record: it is left as it is.
            }
            break;
        }
    }
    if (cancel || record->isEmpty())
        history_.removeIfNewest(record);
    finishCrossPageContact();
}

void EditorScreenState::restoreInkHistory(const EditorUndoEntry& entry) {
    const NotePagePtr current = page();
    if (const auto* ink = std::get_if<std::shared_ptr<InkHistory>>(&entry)) {
        try {
            (*ink)->apply(*current);
        } catch (const std::exception&) {
            // The page no longer matches the record: it is left as it is.
        }
    } else if (const auto* snapshot = std::get_if<std::shared_ptr<NotePage>>(&entry)) {
        QList<InkPtr> strokes;
        for (const InkPtr& each : (*snapshot)->ink)
            strokes.append(each->copy());
        current->ink = strokes;
    }
    history_.closeInkRecord();
}

// --- the taps of a double tap ----------------------------------------------------------------

void EditorScreenState::restoreTapInk() {
    const DoubleTapAnchor& tap = router_.doubleTap();
    if (!tap.tapAnchor())
        return;
    const NotePagePtr current = page();
    if (const auto* anchor = std::get_if<InkTapAnchor>(&*tap.tapAnchor())) {
        if (anchor->pageId != current->id)
            return;
        // Every entry the taps pushed since the anchor is taken back, newest first.
        for (const EditorUndoEntry& entry : history_.takeEntriesSince(EditorHistory::Mark::tap))
            restoreInkHistory(entry);
        history_.restoreMark(EditorHistory::Mark::tap);
        return;
    }
    const NotePagePtr& copy = std::get<NotePagePtr>(*tap.tapAnchor());
    if (!copy || copy->id != current->id)
        return;
    current->ink = copy->ink;
    history_.truncateUndo(tap.tapUndoLength());
}

}  // namespace notes
