/*
 * Builds one stroke from pointer samples and hands it to the page at the lift. The constructor
 * seeds the live ink, the filter and the per-point lists with the first sample, move extends them,
 * and up finishes, drops or commits the result. Times and contact pressures are kept beside the
 * ink's points, and except for a straight line they must grow together with them, because the
 * clean-up at the lift compares their lengths. A rest timer runs alongside and can turn the stroke
 * into a shape, after which move adds nothing more.
 */
#include "editor/InkContact.h"

#include "editor/AidTrace.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorHistory.h"
#include "editor/EditorObservables.h"
#include "editor/PointerRouter.h"
#include "editor/NoteDegrees.h"
#include "editor/WritingSnap.h"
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

// A sample closer than this (page box units) to the start page's border is left to the
// cross-page routing's own test, whatever the rounding of the two ways to the page box.
constexpr double kBorderMargin = 1;

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

// Keeps the order scribbleTargets gives. The caller removes strokes from the end of this list,
// which relies on the indices ascending.
QList<qsizetype> editableScribbleTargets(const NotePage& page, const Ink& scribble) {
    QList<qsizetype> kept;
    for (const qsizetype at : scribbleTargets(scribble, page.ink))
        if (at >= 0 && at < page.ink.size() && page.canEdit(*page.ink[at]))
            kept.append(at);
    return kept;
}

InkContact::InkContact(InkContactView view, Style style, const ContactStart& start)
    : view_(std::move(view)), style_(style) {
    const PointerSample& sample = start.sample;
    // The factory began the aid trace at the pointer-down only on a page with aids, and
    // dropped any trace left by an earlier contact otherwise.
    if (start.page->draftingAids.isEmpty())
        unseenPoint_ = start.underPointer.value_or(start.point);
    const PointerRouter& router = view_.router;
    const PenTime time = sample.time;
    downTime_ = time;
    peakPressure_ = sample.pressure;
    // A light stylus touch right at the end of the previous stroke may be a bounce (never
    // with the marker).
    const std::optional<double> inRange = sample.pressureInRange(sample.pressure);
    const InkPen pen = view_.pen();
    // Only marks a suspect; up decides with the whole contact known. For example, a stylus touch
    // 20 ms after the last stroke, 4 screen pixels from its end and at pressure 0.08, is a
    // candidate. The distance is scaled to pixels, so zooming does not change the rule.
    bounceCandidate_ = sample.isStylus() && !style_.marker && pen.kind != PenKind::permanent &&
                       router.lastStrokeEndTime() && time - *router.lastStrokeEndTime() < std::chrono::milliseconds(35) &&
                       router.lastStrokeEnd() && distance(start.point, *router.lastStrokeEnd()) * view_.viewScale() < 7 &&
                       inRange && *inRange < 0.12;
    // The pen reads the first sample; a brush stroke starts its dynamics there.
    const PenInput first = sample.penInput();
    const PenReadingSettings reading = view_.reading();
    view_.samples.startBrush(reading, first);
    const double contact = PenSampleReader::contactPressure(first);
    const double width = view_.samples.widthPressure(reading, first);
    const QPointF nib = PenSampleReader::nib(reading, first);
    liveFilter_.reset();
    liveFilter_.add(start.point, time, contact, width, view_.viewScale());
    // One entry each for the single first point, so the lists start level with the ink.
    contactPressures_ = {contact};
    rawPoints_ = {start.point};
    sampleTimes_ = {time};

    // A pen stroke goes to the handwriting conversion when it is on (never a traced one).
    EditorHandwriting* queue = view_.handwriting();
    // Besides choosing the conversion at the lift, this flag keeps armShapeHold from arming, so
    // such a stroke is not turned into a shape by resting.
    convertStroke_ = style_.pen && queue && queue->enabled() && !view_.laserOn() && !aidTrace();

    const NotePagePtr& current = start.page;
    EditorRecording* session = view_.recording();
    const bool recording = session && session->recording();
    // The recording's id and elapsed time are read here, so they belong to the moment the pen
    // landed, not the lift. Without a running recording both stay empty.
    liveInk_ = std::make_shared<Ink>(
        QList<QPointF>{start.point}, pen.color, pen.width,
        InkOptions{.z = current->nextZ(),
                   .layerId = current->activeLayerId,
                   .penStyle = penKindName(pen.kind),
                   .smooth = !style_.straight && !aidTrace(),
                   .linePattern = lineStyleName(pen.linePattern),
                   .pressures = {width},
                   .nibs = {nib},
                   .marker = style_.marker,
                   .cover = style_.cover,
                   .audioId = recording ? session->recordingId() : std::nullopt,
                   .audioMs = recording ? session->elapsedMs() : std::nullopt});
    attachStickyInk(*current, *liveInk_);
    armShapeHold(start.point, view_.viewScale ? view_.viewScale() : 1.0);
}

const AidTrace* InkContact::aidTrace() const { return view_.aids.aidTrace(); }

QPointF InkContact::strokePoint(QPointF point) {
    if (!view_.aids.aidTrace() && view_.document.page()->draftingAids.isEmpty()) {
        unseenPoint_ = point;
        return point;
    }
    // The last point the aids did not see is passed on once and then forgotten, so a later call
    // cannot hand them a stale one.
    return view_.aids.strokePoint(point, liveInk_ != nullptr, std::exchange(unseenPoint_, std::nullopt));
}

// False means the sample still has to go through the cross-page test, so an unknown page size or
// layout width also answers false.
bool InkContact::staysInStartPage(const PointerSample& sample, double laidOutWidth) {
    const std::optional<QSizeF>& size = view_.startPageSize;
    if (!size || !(size->width() > 0) || !(laidOutWidth > 0))
        return false;
    // A page 800 by 1000 laid out 400 wide gives a box of 400 by 500, and the margin leaves 1 to
    // 399 by 1 to 499. A sample at x 399.5 is therefore not counted as inside.
    const QRectF inner = QRectF(QPointF(), *size * (laidOutWidth / size->width()))
                             .adjusted(kBorderMargin, kBorderMargin, -kBorderMargin, -kBorderMargin);
    if (!inner.isValid() || inner.isEmpty() || !inner.contains(sample.point))
        return false;
    insidePosition_ = sample.screenPosition;
    return true;
}

void InkContact::armShapeHold(QPointF point, double scale) {
    if (convertStroke_ || aidTrace())
        return;
    // The distance is in page units and the limit in pixels: at scale 2, a move of 1 unit is 2
    // pixels and keeps the rest going, while 2 units are 4 pixels and restart it.
    if (holdAnchor_ && QLineF(*holdAnchor_, point).length() * scale < kRestScreenDistance)
        return;
    holdAnchor_ = point;
    restStart_ = AppClock::current().monotonicMs();
    // A timer already waiting is left alone, which avoids a new one for every sample. If the rest
    // restarts 300 ms in, the timer fires at 500 ms, checkRest finds 200 ms rested and waits 300
    // more.
    if (!holdTimer_)
        holdTimer_ = AppClock::current().startTimer(kRestMs, [this] { checkRest(); });
}

void InkContact::checkRest() {
    // The timer that called is spent.
    std::unique_ptr<AppTimer> spent = std::move(holdTimer_);
    const qint64 rested = AppClock::current().monotonicMs() - restStart_;
    if (rested < kRestMs) {
        holdTimer_ = AppClock::current().startTimer(kRestMs - rested, [this] { checkRest(); });
        return;
    }
    // Giving up here starts no new timer. The hold waits again only once a sample moves 3 pixels
    // or more from the resting point.
    const PointerRouter& router = view_.router;
    if (!router.liveInk() || !router.contactPointer() || router.pointerPositions().size() > 1 || shapeHeld_)
        return;
    if (view_.holdShape)
        view_.holdShape();
}

bool InkContact::movesLive() const { return liveInk_ && !shapeHeld_; }

void InkContact::move(const PointerSample& sample) {
    const QPointF p = sample.point;
    // Taken before the early returns, so samples too close to be kept still count towards the peak
    // that the bounce test reads.
    peakPressure_ = std::max(peakPressure_, sample.pressure);
    // The live stroke gains the filtered samples.
    const InkPtr& liveInk = liveInk_;
    if (!liveInk)
        return;
    if (shapeHeld_)
        return;
    const double scale = view_.viewScale();
    // The timer is untouched here, so a pen held perfectly still goes on resting.
    if (!liveInk->points.isEmpty() && distance(p, liveInk->points.last()) * scale < kMinSampleDistance)
        return;
    rawPoints_.append(p);
    const PenTime time = sample.time;
    if (style_.straight) {
        // The angle snaps to a step but the length stays: from (0, 0) to (30, 40) the segment is
        // 50 long at whatever angle results. The end point is snapped afterwards, so that snap has
        // the last word.
        const QPointF first = liveInk->points.first();
        const QPointF v = p - first;
        const double angle = snapNoteAngle(std::atan2(v.y(), v.x()));
        const double length = std::hypot(v.x(), v.y());
        const QPointF target = view_.snapping.writingSnap(first + length * QPointF(std::cos(angle), std::sin(angle)));
        const double width = view_.samples.widthPressure(view_.reading(), sample.penInput());
        // The first move adds the end point and later moves replace it, so the line keeps two
        // points however long the drag.
        if (liveInk->points.size() == 1)
            liveInk->points.add(target);
        else
            liveInk->points.set(1, target);
        if (liveInk->pressures.size() < 2)
            liveInk->pressures.add(width);
        else
            liveInk->pressures.set(1, width);
    } else if (const AidTrace* trace = aidTrace()) {
        // A traced stroke takes the points along the edge as they come.
        liveInk->setSmooth(false);
        const PenInput read = sample.penInput();
        const PenReadingSettings reading = view_.reading();
        const QPointF nib = PenSampleReader::nib(reading, read);
        const double width = view_.samples.widthPressure(reading, read);
        const double contact = PenSampleReader::contactPressure(read);
        const QPointF from = liveInk->points.isEmpty() ? p : liveInk->points.last();
        // One sample can yield several points along the edge. Each gets the same width, nib, time
        // and contact pressure, which keeps the lists level.
        for (const QPointF& point : trace->samples(from, p)) {
            liveInk->points.add(point);
            liveInk->pressures.add(width);
            liveInk->nibs.add(nib);
            sampleTimes_.append(time);
            contactPressures_.append(contact);
        }
    } else {
        const PenInput read = sample.penInput();
        const PenReadingSettings reading = view_.reading();
        // The filter decides how many points come out of one sample, possibly none. Widths, times
        // and contact pressures are therefore taken from the filter, index by index, instead of
        // from the sample.
        const std::span<const QPointF> accepted = liveFilter_.add(
            p, time, PenSampleReader::contactPressure(read), view_.samples.widthPressure(reading, read), scale);
        const QPointF nib = PenSampleReader::nib(reading, read);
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
    // Uses the pointer's own position, not the filtered or snapped one, so the rest follows the
    // pen itself.
    armShapeHold(p, scale);
    // Only a sample the stroke kept repaints its tail.
    view_.liveRepaint.bump();
}

// The order matters: a bounce leaves first, then the points are completed, and only then are the
// double tap, the scribble and the commit judged on them.
void InkContact::up(const PointerSample& sample) {
    if (!liveInk_)
        return;
    const PenTime time = sample.time;
    const NotePagePtr current = view_.document.page();
    const double scale = view_.viewScale();
    Ink& stroke = *liveInk_;
    // A bounce of the pen right after a stroke leaves nothing.
    const std::optional<double> peak = sample.pressureInRange(peakPressure_);
    // All conditions must hold together: a candidate lifted after 9 ms with a peak of 0.01 and no
    // point beyond 0.8 pixels is dropped, but the same touch lasting 12 ms is kept as a stroke.
    if (bounceCandidate_ && downTime_ && time - *downTime_ < std::chrono::milliseconds(12) && peak && *peak < 0.02 &&
        std::all_of(stroke.points.begin(), stroke.points.end(),
                    [&](QPointF p) { return distance(p, stroke.points.first()) * scale <= 0.8; })) {
        view_.aids.dropAidTrace();
        liveInk_.reset();
        view_.router.releaseContact();
        view_.document.finishInkCheckpoint(true);
        return;
    }
    // The sample the filter held back, and the lift-off hook.
    if (!style_.straight && !shapeHeld_ && !aidTrace()) {
        // Straight, held and traced strokes skip this block, since their points were not taken
        // from the filter as they stand.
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
        // The clean-up needs a time and a contact pressure for every point. If the live stroke was
        // replaced through setLiveInk and the counts differ, it is skipped.
        if (sampleTimes_.size() == stroke.points.size() && contactPressures_.size() == stroke.points.size())
            stabilizeStrokeEnd(stroke.points, std::span<const PenTime>(sampleTimes_.constData(), sampleTimes_.size()),
                               time, std::span<const double>(contactPressures_.constData(), contactPressures_.size()),
                               scale);
        // The clean-up may leave fewer points, and the lists are then cut to match: with 40 points
        // reduced to 37, three widths and three nibs go.
        if (stroke.pressures.size() > stroke.points.size())
            stroke.pressures.setLength(stroke.points.size());
        if (stroke.nibs.size() > stroke.points.size())
            stroke.nibs.setLength(stroke.points.size());
    }
    // A contact that went further than 8 page units was no tap.
    const QPointF first = stroke.points.isEmpty() ? QPointF() : stroke.points.first();
    // Any point counts, not just the last: a stroke that goes 10 units out and returns to its
    // start still clears the tap.
    if (view_.router.doubleTap().tapAnchor() &&
        std::any_of(stroke.points.begin(), stroke.points.end(), [&](QPointF p) { return distance(p, first) > 8; }))
        view_.router.doubleTap().forget();
    // A scribble over strokes erases them and is not kept itself.
    QList<qsizetype> targets;
    if (NotesAppearance::instance().scribbleErase && view_.router.gestureAllowed() && !shapeHeld_) {
        const InkPen pen = view_.pen();
        // Tested on the unfiltered points, so smoothing or the clean-up above cannot change what
        // counts as a scribble.
        const Ink scribble(rawPoints_, pen.color, pen.width);
        targets = editableScribbleTargets(*current, scribble);
    }
    if (!targets.isEmpty()) {
        // Runs from the highest index down so that a removal does not shift the ones still
        // waiting: with targets 2 and 5, removing 5 first leaves 2 in place. Each stroke is
        // recorded before it is removed, while its index still finds it.
        for (qsizetype i = targets.size() - 1; i >= 0; --i) {
            const qsizetype at = targets[i];
            if (const std::shared_ptr<InkHistory>& record = view_.history.inkRecord())
                record->record(at, {current->ink[at]}, {});
            current->ink.removeAt(at);
        }
        return;
    }
    // The stroke joins the page.
    if (style_.pen && !view_.crossPage.crossPagePointer().has_value() && !view_.laserOn() && !shapeHeld_ && !aidTrace() &&
        !stroke.commentId)
        closeHandwrittenLoop(stroke, scale);
    // Repeated from the pen-down because the stroke now has all its points, including a closed
    // loop, and done before the page receives it.
    attachStickyInk(*current, stroke);
    view_.document.addInk(liveInk_);
    // Comes after the loop may have been closed, so the reported end is that of the committed
    // stroke. A stroke without points reports none.
    view_.router.strokeEnded(time, stroke.points.isEmpty() ? std::nullopt
                                                                     : std::optional<QPointF>(stroke.points.last()));
    // A stroke that an aid took up on its way is traced too.
    if (convertStroke_ && !shapeHeld_ && !aidTrace())
        if (EditorHandwriting* queue = view_.handwriting())
            queue->add(current, liveInk_);
}

}  // namespace notes
