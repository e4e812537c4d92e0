#include "editor/InkContact.h"

#include "editor/AidTrace.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "editor/NoteDegrees.h"
#include "editor/WritingIntent.h"
#include "ink/HandwrittenLoop.h"
#include "ink/ScratchOut.h"
#include "ink/StickyInk.h"
#include "ink/StrokeEnd.h"
#include "shell/NotesAppearance.h"

#include <QLineF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <span>

namespace notes {

namespace {

// Samples closer than this (screen pixels) to the stroke's last point are dropped.
constexpr double kMinSampleDistance = 0.05;

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

QList<qsizetype> editableScribbleTargets(const NotePage& page, const Ink& scribble) {
    QList<qsizetype> kept;
    for (const qsizetype at : scribbleTargets(scribble, page.ink))
        if (at >= 0 && at < page.ink.size() && page.canEdit(*page.ink[at]))
            kept.append(at);
    return kept;
}

Contact::Record InkContact::record() const {
    // With the laser on a pen contact is recorded as a copy of the page.
    return style_.straight || !editor_.tools().laserOn() ? Record::ink : Record::pageCopy;
}

QPointF InkContact::start(QPointF point) {
    // The straight line's ends snap.
    return style_.straight ? editor_.writingSnap(point) : point;
}

void InkContact::press(const series::PointerEvent& event, QPointF start, double contactPressure, double width) {
    EditorScreenState& editor = editor_;
    const PointerRouter& router = editor.pointerRouter();
    const PenTime time(event.timestamp);
    downTime_ = time;
    peakPressure_ = event.pressure;
    // A light stylus touch right at the end of the previous stroke may be a bounce.
    const bool usableRange = event.pressureMax > event.pressureMin;
    bounceCandidate_ = event.isStylus() && mayBounce() && editor.tools().penKind() != PenKind::permanent &&
                       router.lastStrokeEndTime() && time - *router.lastStrokeEndTime() < std::chrono::milliseconds(35) &&
                       router.lastStrokeEnd() && distance(start, *router.lastStrokeEnd()) * editor.viewScale() < 7 &&
                       usableRange && (event.pressure - event.pressureMin) / (event.pressureMax - event.pressureMin) < 0.12;
    liveFilter_.reset();
    liveFilter_.add(start, time, contactPressure, width, editor.viewScale());
    contactPressures_ = {contactPressure};
    rawPoints_ = {start};
    sampleTimes_ = {time};
}

void InkContact::begin(const ContactStart& start) {
    EditorScreenState& editor = editor_;
    const NotePagePtr& current = start.page;
    const bool recording = editor.recordingSession() && editor.recordingSession()->recording();
    editor.liveInk = std::make_shared<Ink>(
        QList<QPointF>{start.point}, editor.tools().penColor(), editor.tools().penWidth(),
        InkOptions{.z = current->nextZ(),
                   .layerId = current->activeLayerId,
                   .penStyle = penKindName(editor.tools().penKind()),
                   .smooth = !style_.straight && !editor.aids().aidTrace(),
                   .linePattern = editor.linePattern,
                   .pressures = {start.width},
                   .nibs = {start.nib},
                   .marker = style_.marker,
                   .cover = style_.cover,
                   .audioId = recording ? editor.recordingSession()->recordingId() : std::nullopt,
                   .audioMs = recording ? editor.recordingSession()->elapsedMs() : std::nullopt});
    attachStickyInk(*current, *editor.liveInk);
    editor.armShapeHold(start.point);
}

bool InkContact::movesLive() const { return editor_.liveInk && !editor_.shapeHeld; }

bool InkContact::move(QPointF p, const series::PointerEvent& event) {
    EditorScreenState& editor = editor_;
    peakPressure_ = std::max(peakPressure_, double(event.pressure));
    // The live stroke gains the filtered samples.
    const InkPtr& liveInk = editor.liveInk;
    if (!liveInk)
        return true;
    if (editor.shapeHeld)
        return true;
    const double scale = editor.viewScale();
    if (!liveInk->points.isEmpty() && distance(p, liveInk->points.last()) * scale < kMinSampleDistance)
        return false;
    rawPoints_.append(p);
    const PenTime time(event.timestamp);
    if (style_.straight) {
        const QPointF first = liveInk->points.first();
        const QPointF v = p - first;
        const double angle = snapNoteAngle(std::atan2(v.y(), v.x()));
        const double length = std::hypot(v.x(), v.y());
        const QPointF target = editor.writingSnap(first + length * QPointF(std::cos(angle), std::sin(angle)));
        const double width = editor.eventPressure(event);
        if (liveInk->points.size() == 1)
            liveInk->points.add(target);
        else
            liveInk->points.set(1, target);
        if (liveInk->pressures.size() < 2)
            liveInk->pressures.add(width);
        else
            liveInk->pressures.set(1, width);
    } else if (editor.aids().aidTrace()) {
        // A traced stroke takes the points along the edge as they come.
        liveInk->setSmooth(false);
        const QPointF nib = editor.eventNib(event);
        const double width = editor.eventPressure(event);
        const double contact = editor.contactPressure(event);
        const QPointF from = liveInk->points.isEmpty() ? p : liveInk->points.last();
        for (const QPointF& sample : editor.aids().aidTrace()->samples(from, p)) {
            liveInk->points.add(sample);
            liveInk->pressures.add(width);
            liveInk->nibs.add(nib);
            sampleTimes_.append(time);
            contactPressures_.append(contact);
        }
    } else {
        const std::span<const QPointF> accepted =
            liveFilter_.add(p, time, editor.contactPressure(event), editor.eventPressure(event), scale);
        const QPointF nib = editor.eventNib(event);
        const auto widths = liveFilter_.widthPressures();
        const auto times = liveFilter_.times();
        const auto contacts = liveFilter_.contactPressures();
        for (size_t i = 0; i < accepted.size(); ++i) {
            liveInk->points.add(accepted[i]);
            liveInk->pressures.add(widths[i]);
            liveInk->nibs.add(nib);
            sampleTimes_.append(times[i]);
            contactPressures_.append(contacts[i]);
        }
    }
    editor.armShapeHold(p);
    return true;
}

void InkContact::commit(const series::PointerEvent& event) {
    EditorScreenState& editor = editor_;
    if (!editor.liveInk)
        return;
    const PenTime time(event.timestamp);
    const NotePagePtr current = editor.page();
    const double scale = editor.viewScale();
    Ink& stroke = *editor.liveInk;
    // A bounce of the pen right after a stroke leaves nothing.
    const bool usableRange = event.pressureMax > event.pressureMin;
    if (bounceCandidate_ && downTime_ && time - *downTime_ < std::chrono::milliseconds(12) &&
        usableRange && (peakPressure_ - event.pressureMin) / (event.pressureMax - event.pressureMin) < 0.02 &&
        std::all_of(stroke.points.begin(), stroke.points.end(),
                    [&](QPointF p) { return distance(p, stroke.points.first()) * scale <= 0.8; })) {
        editor.aids().dropAidTrace();
        editor.liveInk.reset();
        editor.pointerRouter().releaseContact();
        editor.finishInkCheckpoint(true);
        return;
    }
    // The sample the filter held back, and the lift-off hook.
    if (!style_.straight && !editor.shapeHeld && !editor.aids().aidTrace()) {
        const std::span<const QPointF> held = liveFilter_.finish();
        const QPointF nib = stroke.nibs.isEmpty() ? QPointF() : stroke.nibs.last();
        const auto widths = liveFilter_.widthPressures();
        const auto times = liveFilter_.times();
        const auto contacts = liveFilter_.contactPressures();
        for (size_t i = 0; i < held.size(); ++i) {
            stroke.points.add(held[i]);
            stroke.pressures.add(widths[i]);
            stroke.nibs.add(nib);
            sampleTimes_.append(times[i]);
            contactPressures_.append(contacts[i]);
        }
        if (sampleTimes_.size() == stroke.points.size() && contactPressures_.size() == stroke.points.size())
            stabilizeStrokeEnd(stroke.points, std::span<const PenTime>(sampleTimes_.constData(), sampleTimes_.size()),
                               time, std::span<const double>(contactPressures_.constData(), contactPressures_.size()),
                               scale);
        if (stroke.pressures.size() > stroke.points.size())
            stroke.pressures.setLength(stroke.points.size());
        if (stroke.nibs.size() > stroke.points.size())
            stroke.nibs.setLength(stroke.points.size());
    }
    // A contact that went further than 8 page units was no tap.
    const QPointF first = stroke.points.isEmpty() ? QPointF() : stroke.points.first();
    if (std::any_of(stroke.points.begin(), stroke.points.end(), [&](QPointF p) { return distance(p, first) > 8; })) {
        if (editor.tapTimer)
            editor.tapTimer->stop();
        editor.tapAnchor.reset();
        editor.tapTexts.clear();
    }
    // A scribble over strokes erases them and is not kept itself.
    QList<qsizetype> targets;
    if (NotesAppearance::instance().scribbleErase && editor.pointerRouter().gestureAllowed() && !editor.shapeHeld) {
        const Ink scribble(rawPoints_, editor.tools().penColor(), editor.tools().penWidth());
        targets = editableScribbleTargets(*current, scribble);
    }
    if (!targets.isEmpty()) {
        for (qsizetype i = targets.size() - 1; i >= 0; --i) {
            const qsizetype at = targets[i];
            if (const std::shared_ptr<InkHistory>& record = editor.undoHistory().inkRecord())
                record->record(at, {current->ink[at]}, {});
            current->ink.removeAt(at);
        }
        return;
    }
    // The stroke joins the page.
    if (style_.pen && !editor.crossPage().crossPagePointer() && !editor.tools().laserOn() && !editor.shapeHeld && !editor.aids().aidTrace() &&
        !stroke.commentId)
        closeHandwrittenLoop(stroke, scale);
    attachStickyInk(*current, stroke);
    editor.addInk(editor.liveInk);
    editor.pointerRouter().strokeEnded(time, stroke.points.isEmpty() ? std::nullopt
                                                                     : std::optional<QPointF>(stroke.points.last()));
    if (editor.convertStroke && !editor.shapeHeld)
        if (EditorHandwriting* queue = editor.autoHandwritingQueue())
            queue->add(current, editor.liveInk);
}

}  // namespace notes
