// The stroke-capture family of the editor state, pen-up side: the end of a contact (a
// sticky-note tap, a pan with its scribble erase, a cancel, the commit of a stroke and
// the lasso selection) and the ink undo record of a contact.

#include "editor/EditorScreenState.h"

#include "editor/EditorHandwritingQueue.h"
#include "editor/PageCanvas.h"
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

// The lasso kind of a page object.
QString lassoKind(const NoteText& object) {
    if (object.isFormula())
        return QStringLiteral("text");
    if (object.isPhoto())
        return QStringLiteral("photo");
    if (object.isShape())
        return QStringLiteral("shape");
    if (object.isStickyNote())
        return QStringLiteral("sticky");
    return QStringLiteral("text");
}

// The strokes a scribble covers that the page lets the user edit.
QList<qsizetype> editableTargets(const NotePage& page, const QList<qsizetype>& targets) {
    QList<qsizetype> kept;
    for (const qsizetype at : targets)
        if (at >= 0 && at < page.ink.size() && page.canEdit(*page.ink[at]))
            kept.append(at);
    return kept;
}

}  // namespace

// --- pen-up --------------------------------------------------------------------------------

void EditorScreenState::up(series::PointerEvent& event) {
    const PenTime time(event.timestamp);
    const qsizetype othersDown = router_.othersDown(event.pointer);

    // A pen tap on a sticky note opens it for typing and leaves no dot.
    if (stickyTap && stickyTap->pointer == event.pointer) {
        const StickyTap tap = *std::exchange(stickyTap, std::nullopt);
        const NotePagePtr current = page();
        const bool tapped = event.isUp() && editing && isPenTool() && contactPointer == event.pointer &&
                            othersDown <= 1 && !router_.pinching() && distance(event.screenPosition, tap.globalPosition) <= 6 &&
                            time - tap.time < std::chrono::milliseconds(300) && current->texts.contains(tap.note) &&
                            current->canEdit(*tap.note);
        if (tapped) {
            if (tapTimer)
                tapTimer->stop();
            tapAnchor.reset();
            tapTexts.clear();
            aidTrace.reset();
            holdAnchor.reset();
            liveInk.reset();
            panTrace.reset();
            contactPointer.reset();
            finishInkCheckpoint(true);
            history_.restoreRedo(EditorHistory::Mark::stickyTap);
            setState([&] {
                finishText();
                selectedInk.clear();
                selectedTexts.clear();
                selectionRect.reset();
                lassoPath.clear();
                editedText = tap.note;
                if (canvas_)
                    canvas_->setSkipNextTap(true);
                tool = Tool::hand;
            });
            syncInkActivity(true);
            if (EditorHandwritingQueue* queue = autoHandwritingQueue())
                queue->resume();
            return;
        }
    }

    // A cross-page contact whose pointer lifts off the page.
    if (crossPagePointer == event.pointer && !contactPointer && !crossRouting) {
        finishCrossPageContact();
        persist(PersistOptions{.defer = true});
        return;
    }

    // Only the contact's own pointer ends it.
    if (aidPointers.contains(event.pointer) || contactPointer != event.pointer)
        return;

    // The shape hold ends.
    holdAnchor.reset();

    // Pan: the trace may scribble strokes out.
    if (panTrace) {
        const NotePagePtr current = page();
        QList<qsizetype> targets;
        if (!event.isCancel() && !panPageChanged && gestureAllowed && NotesAppearance::instance().scribbleErase &&
            pageIndexOf(current->id) >= 0)
            targets = editableTargets(*current, scribbleTargets(*panTrace, current->ink));
        if (!targets.isEmpty()) {
            router_.forgetPan();
            checkpoint();
            setState([&] {
                for (qsizetype i = targets.size() - 1; i >= 0; --i) {
                    const qsizetype at = targets[i];
                    if (const std::shared_ptr<InkHistory>& record = history_.inkRecord())
                        record->record(at, {current->ink[at]}, {});
                    current->ink.removeAt(at);
                }
                if (viewTransform && panMatrix)
                    viewTransform->setValue(*panMatrix);
            });
            persist();
        }
        panTrace.reset();
        contactPointer.reset();
        syncInkActivity();
        return;
    }

    // A cancelled stroke: a stylus stroke that travelled stays, anything else goes.
    if (event.isCancel() && liveInk) {
        const series::PointerEvent& source =
            lastContactEvent && lastContactEvent->pointer == event.pointer ? *lastContactEvent : event;
        const QPointF first = rawPoints.isEmpty() ? QPointF() : rawPoints.first();
        const bool travelled = rawPoints.size() > 1 && std::any_of(rawPoints.cbegin(), rawPoints.cend(), [&](QPointF p) {
                                   return distance(p, first) * pageScale > 1;
                               });
        if (source.isStylus() && travelled) {
            gestureAllowed = false;
            series::PointerEvent lifted = event;
            lifted.phase = series::PointerPhase::Up;
            lifted.kind = source.kind;
            lifted.pressure = source.pressure;
            lifted.pressureMin = source.pressureMin;
            lifted.pressureMax = source.pressureMax;
            up(lifted);
            return;
        }
        setState([&] {
            aidTrace.reset();
            finishInkCheckpoint(true);
            liveInk.reset();
            contactPointer.reset();
        });
        syncInkActivity(true);
        if (EditorHandwritingQueue* queue = autoHandwritingQueue())
            queue->resume();
        return;
    }

    // The contact ends: its stroke is committed, or its lasso selects.
    const bool lasso = tool == Tool::select && selectedInk.isEmpty() && selectedTexts.isEmpty();
    const bool erasing = tool == Tool::eraser;
    setState([&] { commitContact(event); });
    aidTrace.reset();
    finishInkCheckpoint();
    if (EditorHandwritingQueue* queue = autoHandwritingQueue())
        queue->resume();
    if (!lasso)
        persist(PersistOptions{.defer = true});

    // After the eraser, back to the saved pen when the preferences ask for it.
    if (event.isUp() && erasing)
        returnFromEraser();
}

// The commit step of a pen-up.
void EditorScreenState::commitContact(const series::PointerEvent& event) {
    const PenTime time(event.timestamp);
    // The page the contact started on, by its id: another pane of the same notebook may
    // have moved it meanwhile (the editor stays with it), or deleted it (what the contact
    // wrote goes with it).
    const NotePagePtr current = page();
    if (const int found = pageIndexOf(current->id); found >= 0) {
        index = found;
    } else {
        aidTrace.reset();
        liveInk.reset();
        contactPointer.reset();
        finishInkCheckpoint(true);
        dirtyPageIds.remove(current->id);
        lassoPath.clear();
        selectionRect.reset();
        selectedInk.clear();
        selectedTexts.clear();
        index = std::clamp(index, 0, int(screen_.notebook->pages.size()) - 1);
        return;
    }
    const double scale = viewScale();
    const bool nothingSelectedAtStart = selectedInk.isEmpty() && selectedTexts.isEmpty();

    // A live stroke is dropped as a bounce, or flushed, trimmed and committed.
    if (liveInk) {
        Ink& stroke = *liveInk;
        // A bounce of the pen right after a stroke leaves nothing.
        const bool usableRange = event.pressureMax > event.pressureMin;
        if (bounceCandidate && downTime && time - *downTime < std::chrono::milliseconds(12) && usableRange &&
            (peakPressure - event.pressureMin) / (event.pressureMax - event.pressureMin) < 0.02 &&
            std::all_of(stroke.points.begin(), stroke.points.end(),
                        [&](QPointF p) { return distance(p, stroke.points.first()) * scale <= 0.8; })) {
            aidTrace.reset();
            liveInk.reset();
            contactPointer.reset();
            finishInkCheckpoint(true);
            return;
        }
        // The sample the filter held back, and the lift-off hook.
        if (tool != Tool::line && !shapeHeld && !aidTrace) {
            const std::span<const QPointF> held = liveFilter.finish();
            const QPointF nib = stroke.nibs.isEmpty() ? QPointF() : stroke.nibs.last();
            const auto widths = liveFilter.widthPressures();
            const auto times = liveFilter.times();
            const auto contacts = liveFilter.contactPressures();
            for (size_t i = 0; i < held.size(); ++i) {
                stroke.points.add(held[i]);
                stroke.pressures.add(widths[i]);
                stroke.nibs.add(nib);
                sampleTimes.append(times[i]);
                contactPressures.append(contacts[i]);
            }
            if (sampleTimes.size() == stroke.points.size() && contactPressures.size() == stroke.points.size())
                stabilizeStrokeEnd(stroke.points, std::span<const PenTime>(sampleTimes.constData(), sampleTimes.size()),
                                   time, std::span<const double>(contactPressures.constData(), contactPressures.size()),
                                   scale);
            if (stroke.pressures.size() > stroke.points.size())
                stroke.pressures.setLength(stroke.points.size());
            if (stroke.nibs.size() > stroke.points.size())
                stroke.nibs.setLength(stroke.points.size());
        }
        // A contact that went further than 8 page units was no tap.
        const QPointF first = stroke.points.isEmpty() ? QPointF() : stroke.points.first();
        if (std::any_of(stroke.points.begin(), stroke.points.end(), [&](QPointF p) { return distance(p, first) > 8; })) {
            if (tapTimer)
                tapTimer->stop();
            tapAnchor.reset();
            tapTexts.clear();
        }
        // A scribble over strokes erases them and is not kept itself.
        const bool writingTool =
            tool == Tool::pen || tool == Tool::marker || tool == Tool::cover || tool == Tool::line;
        QList<qsizetype> targets;
        if (NotesAppearance::instance().scribbleErase && gestureAllowed && !shapeHeld && writingTool) {
            const Ink scribble(rawPoints, penColor, penWidth);
            targets = editableTargets(*current, scribbleTargets(scribble, current->ink));
        }
        if (!targets.isEmpty()) {
            for (qsizetype i = targets.size() - 1; i >= 0; --i) {
                const qsizetype at = targets[i];
                if (const std::shared_ptr<InkHistory>& record = history_.inkRecord())
                    record->record(at, {current->ink[at]}, {});
                current->ink.removeAt(at);
            }
        } else {
            // The stroke joins the page.
            if (tool == Tool::pen && !crossPagePointer && !laserOn && !shapeHeld && !aidTrace && !stroke.commentId)
                closeHandwrittenLoop(stroke, scale);
            attachStickyInk(*current, stroke);
            addInk(liveInk);
            if (writingIntent)
                writingIntent->lastPenUp = time;
            lastStrokeEndTime = time;
            if (!stroke.points.isEmpty())
                lastStrokeEnd = stroke.points.last();
            if (convertStroke && !shapeHeld)
                if (EditorHandwritingQueue* queue = autoHandwritingQueue())
                    queue->add(current, liveInk);
        }
    }

    // The contact is over.
    liveInk.reset();
    contactPointer.reset();

    // The lasso selects what it encloses or touches.
    if (tool != Tool::select || !nothingSelectedAtStart || lassoPath.size() < 2)
        return;
    const QPolygonF polygon(lassoPath);
    QList<QPointF> outline = lassoPath;
    outline.append(lassoPath.first());
    const QRectF area = polygon.boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01);
    if (lassoTargets.contains(QStringLiteral("ink")) && current->canWrite()) {
        for (qsizetype i = 0; i < current->ink.size(); ++i) {
            const InkPtr& ink = current->ink[i];
            if (ink->layerId() != current->activeLayerId)
                continue;
            const double grow = ink->width() / 2 + 4;
            if (!inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow).intersects(area))
                continue;
            const bool inside = std::all_of(ink->points.begin(), ink->points.end(),
                                            [&](QPointF p) { return polygon.containsPoint(p, Qt::OddEvenFill); });
            if (inside || lassoTouchesInk(outline, ink))
                selectedInk.insert(int(i));
        }
    }
    for (const NoteTextPtr& object : current->texts) {
        if (!lassoTargets.contains(lassoKind(*object)) || !current->canEdit(*object))
            continue;
        if (polygon.containsPoint(object->visibleCenter(), Qt::OddEvenFill) || lassoTouchesText(outline, *object))
            selectedTexts.insert(object);
    }
    expandWritingGroup();
    selectionRect = selectedBounds().value_or(polygon.boundingRect());
    selectionRotation = 0;
    tool = Tool::hand;
}

// --- the ink undo record -------------------------------------------------------------------

void EditorScreenState::checkpointInk() {
    const NotePagePtr current = page();
    dirtyPageIds.insert(current->id);
    const std::shared_ptr<InkHistory>& record = history_.openInkRecord(current->id);
    if (crossPagePointer)
        crossPageRecords.append(record);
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
