/*
 * Keeps the drafting aids of the current page, lets pen strokes follow their edges, draws compass
 * circles and ties this to the editor screen. The aid records live in the page's own list;
 * EditorAids holds the selected id, the read-out, the repaint counter and the state of a running
 * contact, and reaches the editor through callbacks. A stroke point enters at strokePoint, which
 * may start an AidTrace and returns the point to draw. A compass circle runs through begin, extend
 * and finish. The EditorScreenState methods supply strokes, place the controls above the active
 * aid and open the compass card.
 */
#include "editor/EditorAids.h"


#include "editor/EditorScreenState.h"
#include "editor/EditorHandwriting.h"
#include "editor/PenKind.h"
#include "editor/AidTrace.h"
#include "editor/PageCanvas.h"
#include "editor/PenDock.h"
#include "editor/WritingAidControls.h"
#include <QAbstractButton>
#include "editor/WritingIntent.h"
#include "editor/WritingZoom.h"
#include "design/SafeInsets.h"
#include "design/ToolBubble.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QLineF>

#include <algorithm>
#include <numbers>

namespace notes {

namespace {

// Kinds whose centre can be pinned to a dot and whose starting size is held to half the limit of
// the others.
bool isCircular(const QString& kind) {
    return kind == QLatin1String("protractor") || kind == QLatin1String("compass");
}

// The size an aid of the kind is added at, in screen pixels.
double baseSize(const QString& kind) {
    if (kind == QLatin1String("ruler"))
        return WritingAidGeometry::kRulerDesignLength;
    if (kind == QLatin1String("protractor"))
        return 200;
    if (kind == QLatin1String("compass"))
        return 140;
    // Both triangles end here, as would a kind that is not in the table.
    return 280;
}

}  // namespace

// Shifts by pi, wraps into one turn and shifts back, so the result lies in [-pi, pi). For 3pi/2
// the remainder is pi/2 and the result -pi/2. The extra turn is needed because fmod keeps the sign
// of a negative input.
double normalisedAngle(double angle) {
    constexpr double kPi = std::numbers::pi;
    angle = std::fmod(angle + kPi, 2 * kPi);
    if (angle < 0)
        angle += 2 * kPi;
    return angle - kPi;
}

// The first point lies on the start direction, so an arc that has not turned yet holds exactly one
// point.
CompassArc::CompassArc(QPointF centre, double radius_, double start)
    : center(centre), radius(radius_), startAngle(start), lastAngle(start) {
    points << centre + QPointF(std::cos(start), std::sin(start)) * radius;
}

void CompassArc::move(double angle) {
    constexpr double kFullTurn = 2 * std::numbers::pi;
    // Takes the shorter way round, so passing the seam at pi makes no jump: from 179 to -179
    // degrees is a step of 2, not of -358. A turn of more than half a circle between two calls is
    // therefore read as going the other way.
    const double step = normalisedAngle(angle - lastAngle);
    // Stored before the clamp and the early return, so after turning past a full circle the arc
    // shortens as soon as the direction reverses, without first undoing the excess.
    lastAngle = angle;
    const double next = std::clamp(sweep + step, -kFullTurn, kFullTurn);
    // Enough points that neighbours are at most one degree apart: going from 10 to 12.5 degrees
    // gives n = 3, about 0.83 degrees each. The small subtraction keeps rounding from adding a
    // point to an exact whole number of degrees.
    const int n = int(std::ceil(std::abs(next - sweep) / kDegree - 1e-9));
    // n is 0 when the sweep did not change, as at the full-turn limit. At the point cap the sweep
    // is left alone too, so it keeps matching the last stored point.
    if (n <= 0 || points.size() + n > kMaxPoints)
        return;
    for (int i = 1; i <= n; ++i) {
        const double at = startAngle + sweep + (next - sweep) * i / n;
        points << center + QPointF(std::cos(at), std::sin(at)) * radius;
    }
    sweep = next;
}

// The kind strings are the identifiers that the comparisons in this code rely on; the labels are
// display text only.
const QList<EditorAids::Kind>& EditorAids::kinds() {
    static const QList<Kind> table{
        {QStringLiteral("ruler"), QStringLiteral("定規")},
        {QStringLiteral("protractor"), QStringLiteral("分度器")},
        {QStringLiteral("compass"), QStringLiteral("コンパス")},
        {QStringLiteral("triangle45"), QStringLiteral("三角定規 45°")},
        {QStringLiteral("triangle30"), QStringLiteral("三角定規 30° / 60°")},
    };
    return table;
}

QString EditorAids::labelOf(const QString& kind) {
    for (const Kind& each : kinds())
        if (each.kind == kind)
            return each.label;
    return {};
}

// The page callback must be set, since most methods call it unchecked. The other callbacks may be
// empty and are tested before use.
EditorAids::EditorAids(EditorAidsView view, QObject* parent) : QObject(parent), view_(std::move(view)) {}

double EditorAids::clampLength(double length) {
    // std::clamp would hand a NaN straight through, so non-finite lengths get a fixed fallback
    // first.
    if (!std::isfinite(length))
        return 180;
    return std::clamp(length, kMinLength, kMaxLength);
}

QList<DraftingAid>& EditorAids::writingAids() const { return view_.page()->draftingAids; }

// The pointer leads into the page's list. Adding or removing an aid can invalidate it, so look it
// up again after such a change.
DraftingAid* EditorAids::activeAid() const {
    if (!selectedAidId_)
        return nullptr;
    for (DraftingAid& aid : writingAids())
        if (aid.id == *selectedAidId_)
            return &aid;
    return nullptr;
}

std::optional<QString> EditorAids::writingAid() const {
    if (const DraftingAid* aid = activeAid())
        return aid->kind;
    return std::nullopt;
}

void EditorAids::select(std::optional<qint64> id) {
    // Selecting the active aid again must not clear its read-out or cause a repaint.
    if (id == selectedAidId_)
        return;
    selectedAidId_ = id;
    readout_.clear();
    revision_.bump();
}

void EditorAids::setWritingAid(const std::optional<QString>& kind) {
    if (kind) {
        addWritingAid(*kind);
        return;
    }
    QList<DraftingAid>& aids = writingAids();
    // Only the active record goes: ids read from older files may repeat.
    if (selectedAidId_) {
        for (qsizetype i = 0; i < aids.size(); ++i) {
            if (aids[i].id == *selectedAidId_) {
                aids.removeAt(i);
                break;
            }
        }
    }
    // This runs even if nothing was selected: no record is removed then, yet the last aid in the
    // list still becomes active.
    selectedAidId_ = aids.isEmpty() ? std::nullopt : std::optional<qint64>(aids.last().id);
    readout_.clear();
    revision_.bump();
}

void EditorAids::removeActiveAid() {
    setWritingAid(std::nullopt);
    persistWritingAids();
}

// Only the active aid counts. If an aid of this kind is on the page but another one is active, a
// second of the kind is added.
void EditorAids::toggleWritingAid(const QString& kind) {
    if (writingAid() == kind)
        removeActiveAid();
    else
        addWritingAid(kind);
}

QList<DraftingAid> EditorAids::aidStack() const {
    // Works on a copy, so moving the active aid to the end leaves the stored order of the page as
    // it is.
    QList<DraftingAid> stack = writingAids();
    if (selectedAidId_) {
        for (qsizetype i = 0; i < stack.size(); ++i) {
            if (stack[i].id == *selectedAidId_) {
                stack.append(stack.takeAt(i));
                break;
            }
        }
    }
    return stack;
}

WritingAidGeometry EditorAids::aidGeometry() const {
    if (const DraftingAid* aid = activeAid())
        return WritingAidGeometry::of(*aid);
    const NotePagePtr page = view_.page();
    return WritingAidGeometry(QStringLiteral("ruler"), QPointF(page->width / 2, page->height / 2), 180, 0);
}

QSizeF EditorAids::pageSize() const {
    const NotePagePtr page = view_.page();
    return {page->width, page->height};
}

double EditorAids::aidScreenScale() const {
    const double scale = view_.viewScale ? view_.viewScale() : 1.0;
    // Callers divide by this scale to turn screen pixels into page units; the lower bound rules
    // out a division by zero and the finite check a NaN.
    return std::clamp(std::isfinite(scale) ? scale : 1.0, 0.05, 100.0);
}

bool EditorAids::addWritingAid(const QString& kind) {
    const NotePagePtr page = view_.page();
    QList<DraftingAid>& aids = page->draftingAids;
    if (aids.size() >= kMaxAids)
        return false;
    const std::optional<QPointF> visible = view_.visibleCentre ? view_.visibleCentre() : std::nullopt;
    const QPointF centre = visible.value_or(QPointF(page->width / 2, page->height / 2));
    double base = baseSize(kind);
    if (const std::optional<QSizeF> canvas = view_.canvasSize ? view_.canvasSize() : std::nullopt) {
        // Keeps a new aid inside the visible canvas. On an 800 by 600 canvas the limit is min(520,
        // 270) = 270, halved to 135 for a protractor, which then starts at 135 pixels instead of
        // 200.
        double limit = std::min(canvas->width() * 0.65, canvas->height() * 0.45);
        if (isCircular(kind))
            limit /= 2;
        base = std::min(base, limit);
    }
    const double longest = std::max(page->width, page->height);
    // Converts pixels to page units, at least 40 but no longer than the longer page side, then
    // into the range that can be saved. 135 pixels at a scale of 1.5 become 90 units.
    const double length = clampLength(std::min(std::max(base / aidScreenScale(), 40.0), longest));
    qint64 highest = 0;
    for (const DraftingAid& aid : aids)
        highest = std::max(highest, aid.id);
    // Goes above both the ids on this page and the last one handed out, so the id of a removed aid
    // does not come back. With 7 handed out last and 5 the highest on the page, the new id is 8.
    const qint64 id = std::max(lastAidId_, highest) + 1;
    lastAidId_ = id;

    DraftingAid aid;
    aid.id = id;
    aid.kind = kind;
    aid.length = length;
    aid.angle = 0;
    aid.sweep = std::numbers::pi / 2;
    aid.x = centre.x();
    aid.y = centre.y();
    // The middle of an aid's bounds need not be its x and y. Measuring the difference once and
    // moving by it puts the visible shape, not its reference point, in the centre.
    const QPointF shift = centre - WritingAidGeometry::of(aid).bounds().center();
    aid.x += shift.x();
    aid.y += shift.y();
    aids.append(aid);
    selectedAidId_ = id;
    readout_.clear();
    revision_.bump();
    persistWritingAids();
    return true;
}

void EditorAids::persistWritingAids() {
    if (view_.persist)
        view_.persist(view_.page()->id);
}

// Does not save, so that a run of changes can be followed by a single persistWritingAids call.
void EditorAids::setAidLength(double length) {
    DraftingAid* aid = activeAid();
    if (!aid)
        return;
    updateAidVisuals([&] { aid->length = clampLength(length); });
}

void EditorAids::resetAidReference() {
    DraftingAid* aid = activeAid();
    if (!aid || !aid->reference)
        return;
    updateAidVisuals([&] { aid->reference.reset(); });
    readout_.clear();
    persistWritingAids();
}

// Rebuilds the list from nothing. pinAidCenter reads the stored result, so this has to run again
// after the strokes, the page or the scale changed.
void EditorAids::refreshAidAnchors() {
    anchors_.clear();
    const NotePagePtr page = view_.page();
    // The dot size is fixed on screen: 8 pixels are 4 page units at a scale of 2.
    const double radius = kDotRadius / aidScreenScale();
    for (const InkPtr& ink : page->ink) {
        if (!page->isVisible(*ink))
            continue;
        if (const std::optional<QPointF> anchor = draftingDotAnchor(ink->points.items(), radius))
            anchors_ << *anchor;
    }
}

QPointF EditorAids::pinAidCenter(QPointF point) const {
    const DraftingAid* aid = activeAid();
    if (!aid || !isCircular(aid->kind))
        return point;
    const double reach = kPinReach / aidScreenScale();
    std::optional<QPointF> best;
    double bestDistance = 0;
    for (const QPointF& anchor : anchors_) {
        const double distance = QLineF(anchor, point).length();
        // The comparisons are strict, so an anchor exactly at the reach is ignored and of two
        // equally near ones the first in the list wins.
        if (distance < reach && (!best || distance < bestDistance)) {
            best = anchor;
            bestDistance = distance;
        }
    }
    return best.value_or(point);
}

// Tries each straight edge of the aid against those of the other aids and applies the pair with
// the lowest score. It changes the record only; the caller has to raise the revision and save.
void EditorAids::snapAidEdges(DraftingAid& aid) const {
    if (aid.kind == QLatin1String("compass"))
        return;
    const double tol = kSnapReach / aidScreenScale();
    const WritingAidGeometry moved = WritingAidGeometry::of(aid);
    const QList<QLineF> movedEdges = moved.straightEdges();
    struct Candidate {
        double score;
        double turn;
        QPointF shift;
    };
    std::optional<Candidate> best;
    for (const DraftingAid& other : writingAids()) {
        // The aid is recognised by its address, so the argument must be the element in the page's
        // list. A copy would be matched against its own record.
        if (&other == &aid || other.kind == QLatin1String("compass"))
            continue;
        const WritingAidGeometry target = WritingAidGeometry::of(other);
        for (const QLineF& targetEdge : target.straightEdges()) {
            const QPointF g0 = target.global(targetEdge.p1());
            const QPointF g1 = target.global(targetEdge.p2());
            const double m = QLineF(g0, g1).length();
            if (m <= 0)
                continue;
            const QPointF u = (g1 - g0) / m;
            const QPointF normal(-u.y(), u.x());
            const double targetDirection = std::atan2(u.y(), u.x());
            for (const QLineF& edge : movedEdges) {
                const QPointF a0 = moved.global(edge.p1());
                const QPointF b0 = moved.global(edge.p2());
                double turn = normalisedAngle(targetDirection - std::atan2(b0.y() - a0.y(), b0.x() - a0.x()));
                // Edges have no direction, so a turn beyond a quarter circle is replaced by the
                // one to the opposite direction: 177 degrees becomes -3, which is within
                // kSnapTurn.
                if (turn > std::numbers::pi / 2)
                    turn -= std::numbers::pi;
                else if (turn < -std::numbers::pi / 2)
                    turn += std::numbers::pi;
                if (std::abs(turn) > kSnapTurn)
                    continue;
                // Turning about the centre moves the edge sideways, so the distance to the target
                // must be measured after the turn.
                const WritingAidGeometry turned(moved.kind(), moved.center(), moved.length(), moved.angle() + turn);
                const QPointF a = turned.global(edge.p1());
                const QPointF b = turned.global(edge.p2());
                const QPointF da = a - g0;
                // Signed distance of the turned edge from the target line. The two are parallel by
                // now, so one end is enough.
                const double offset = da.x() * normal.x() + da.y() * normal.y();
                if (std::abs(offset) > tol)
                    continue;
                const QPointF db = b - g0;
                const double alongA = da.x() * u.x() + da.y() * u.y();
                const double alongB = db.x() * u.x() + db.y() * u.y();
                // Both ends are measured along the target, which runs from 0 to m. Edges on the
                // same line but further apart than the tolerance do not snap.
                if (std::max(alongA, alongB) < -tol || std::min(alongA, alongB) > m + tol)
                    continue;
                // Weighs turning against moving: an offset of 2 with a turn of 0.05 scores 3.5 and
                // beats a parallel edge at an offset of 4.
                const double score = std::abs(offset) + 30 * std::abs(turn);
                if (!best || score < best->score)
                    best = Candidate{score, turn, -normal * offset};
            }
        }
    }
    if (!best)
        return;
    aid.x += best->shift.x();
    aid.y += best->shift.y();
    aid.angle += best->turn;
}

// An empty change is allowed and only asks for a repaint.
void EditorAids::updateAidVisuals(const std::function<void()>& change) {
    if (change)
        change();
    revision_.bump();
}

// --- what a contact does with the aids ----------------------------------------------------------

void EditorAids::forgetAidPointers() {
    aidPointers_.clear();
    aidTrace_.reset();
}

// Unlike forgetAidPointers, this keeps the trace.
void EditorAids::clearAidPointers() { aidPointers_.clear(); }

void EditorAids::beginAidTrace(QPointF point) {
    aidTrace_.reset();
    previousStrokePoint_ = point;
    if (!view_.tracesAids || !view_.tracesAids())
        return;
    const double scale = aidScreenScale();
    const QList<DraftingAid> stack = aidStack();
    // From the end of the stack, so the aid drawn on top is tried first and the first match ends
    // the search.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].kind == QLatin1String("compass"))
            continue;
        const WritingAidGeometry shape = WritingAidGeometry::of(stack[i]);
        const int edge = shape.closestEdge(point);
        const QPointF near = shape.onEdge(point, edge);
        // A point inside the shape qualifies however far it is from the edge; outside, the reach
        // in pixels is converted to page units.
        if (!shape.contains(point, 0) && QLineF(near, point).length() > AidTrace::kReach / scale)
            continue;
        // Must come before the read-out is set, because a change of selection clears it.
        select(stack[i].id);
        aidTrace_ = std::make_shared<AidTrace>(stack[i], edge, point, AidTrace::kZeroSlop / scale);
        if (view_.traceStarted)
            view_.traceStarted();
        readout_.setValue(aidTrace_->readout());
        return;
    }
}

void EditorAids::captureAidDuringStroke(QPointF point) {
    if (!view_.tracesAids || !view_.tracesAids())
        return;
    // Without a last point the segment shrinks to the point itself.
    const QPointF from = previousStrokePoint_.value_or(point);
    const QList<DraftingAid> stack = aidStack();
    std::optional<AidCrossing> best;
    qsizetype bestAt = -1;
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack[i].kind == QLatin1String("compass"))
            continue;
        const std::optional<AidCrossing> crossing = WritingAidGeometry::of(stack[i]).crossing(from, point);
        // A smaller t lies earlier on the segment. On a tie the aid nearer the top stays, since it
        // was visited first.
        if (crossing && (!best || crossing->t < best->t)) {
            best = crossing;
            bestAt = i;
        }
    }
    if (!best) {
        beginAidTrace(point);
        return;
    }
    // Unlike a trace from beginAidTrace, this one starts at the crossing itself, with a slop of 0
    // and no pending start. The read-out is left to traceAid, which strokePoint calls next.
    aidTrace_ = std::make_shared<AidTrace>(stack[bestAt], best->edge, best->point, 0);
    aidTrace_->setStartPending(false);
    select(stack[bestAt].id);
    if (view_.traceStarted)
        view_.traceStarted();
}

QPointF EditorAids::traceAid(QPointF point) {
    // The tool is asked again for every point, so a trace has no effect once the tool stops
    // following edges.
    if (!aidTrace_ || !view_.tracesAids || !view_.tracesAids())
        return point;
    const QPointF projected = aidTrace_->project(point);
    readout_.setValue(aidTrace_->readout());
    return projected;
}

QPointF EditorAids::strokePoint(QPointF point, bool strokeLive, std::optional<QPointF> previous) {
    if (previous)
        previousStrokePoint_ = previous;
    // The drafting aids may pick up a stroke that runs along one of them.
    if (strokeLive && !aidTrace_ && view_.page && !view_.page()->draftingAids.isEmpty())
        captureAidDuringStroke(point);
    // Must follow the capture, which needs the old value as the start of its segment.
    previousStrokePoint_ = point;
    return traceAid(point);
}

void EditorAids::beginCompassCircle(const CompassArc& arc) {
    if (view_.beginCircle)
        view_.beginCircle();
    // The arc comes first because the stroke is made from its points. If no stroke results,
    // extendCompassCircle does nothing.
    compassArc_ = std::make_shared<CompassArc>(arc);
    auto make = [&] { compassInk_ = view_.stroke ? view_.stroke(compassArc_->points) : InkPtr(); };
    if (view_.change)
        view_.change(make);
    else
        make();
}

void EditorAids::extendCompassCircle(double angle) {
    if (!compassArc_ || !compassInk_)
        return;
    // The arc only ever appends, even when turning back, so the points from the old size on are
    // exactly those the stroke lacks.
    const qsizetype before = compassArc_->points.size();
    compassArc_->move(angle);
    for (qsizetype i = before; i < compassArc_->points.size(); ++i)
        compassInk_->points.add(compassArc_->points[i]);
    if (view_.repaintLive)
        view_.repaintLive();
}

void EditorAids::finishCompass(bool cancel) {
    // Without a compass stroke there is nothing to end.
    if (!compassInk_)
        return;
    const InkPtr stroke = compassInk_;
    const bool keep = !cancel && stroke->points.size() > 1;
    // Captures the locals by reference, so the change callback has to run this before it returns.
    // The stroke joins the page here, ahead of endCircle closing the undo record and of the save.
    auto end = [&] {
        if (keep && view_.addInk)
            view_.addInk(stroke);
        compassInk_.reset();
        compassArc_.reset();
    };
    if (view_.change)
        view_.change(end);
    else
        end();
    if (view_.endCircle)
        view_.endCircle(!keep);
    if (keep && view_.saveDeferred)
        view_.saveDeferred();
}

// The editor's side of the aids: the stroke the aids draw with, the protractor's dots and
// the controls above the active aid.

bool EditorScreenState::aidContactActive() const { return aids_.aidContactActive(); }

// Colour, width, style and layer are read at the moment of the call, so the stroke reflects the
// tools and the active layer as they are then.
InkPtr EditorScreenState::aidStroke(const QList<QPointF>& points) const {
    const NotePagePtr current = page();
    return std::make_shared<Ink>(points, tools_.penColor(), tools_.penWidth(),
                                 InkOptions{.z = current->nextZ(),
                                            .layerId = current->activeLayerId,
                                            .penStyle = penKindName(tools_.penKind()),
                                            .smooth = false,
                                            .linePattern = lineStyleName(tools_.linePattern()),
                                            .marker = tools_.highlights(),
                                            .cover = tools_.covers()});
}

void EditorScreenState::finishCompass(bool cancel) { aids_.finishCompass(cancel); }

// A dot is a stroke with a single point, wrapped in an ink checkpoint of its own.
void EditorScreenState::markProtractor(QPointF point) {
    document_.checkpointInk();
    setState([&] { document_.addInk(aidStroke({point})); });
    document_.finishInkCheckpoint();
    persist(PersistOptions{.defer = true});
}

void EditorScreenState::deselectAid() { aids().deselect(); }

void EditorScreenState::closeZoomPane() { zoom_->closePane(); }

// Call again whenever the aid, the view or the contact state changes: the content and the position
// are computed afresh each time, while the widget is created once and then reused.
void EditorScreenState::placeAidControls() {
    const DraftingAid* aid = aids_.activeAid();
    if (!aid || !tools_.editing() || !canvas_) {
        if (chromeState_.aidControls())
            chromeState_.aidControls()->hide();
        return;
    }
    if (!chromeState_.aidControls()) {
        // The callbacks are kept by the controls and run later, so they go through a guarded
        // pointer and check that the editor is still mounted.
        QPointer<EditorScreenState> self(this);
        chromeState_.setAidControls(new WritingAidControls(
            [self] {
                if (self && self->mounted_)
                    self->aids().resetAidReference();
            },
            [self] {
                // An aid is not removed while a contact is running or a pointer holds or measures
                // on it.
                if (!self || !self->mounted_ || self->pointerRouter().contactPointer() ||
                    !self->aids().aidPointers().isEmpty() || self->aids().measuringAid())
                    return;
                EditorScreenState& editor = *self;
                // The running circle and the trace are ended first, as they belong to the aid that
                // is about to go.
                editor.setState([&] {
                    editor.finishCompass();
                    editor.aids().dropAidTrace();
                    editor.aids().removeActiveAid();
                });
            },
            [self] {
                if (self && self->mounted_)
                    (void)self->compassOpening();
            },
            this));
    }
    WritingAidControlsContent content;
    content.readout = aids_.aidReadout().value();
    content.resettable = aid->kind == QLatin1String("protractor") && aid->reference.has_value();
    content.idle = !router_.contactPointer() && !aids_.aidContactActive();
    content.compass = aid->kind == QLatin1String("compass");
    chromeState_.aidControls()->setContent(content);
    std::optional<QPointF> anchor;
    // With an empty page box there is nothing to map to, and the placement gets no anchor.
    if (!canvas_->layout().pageBox.isEmpty()) {
        const QRectF bounds = WritingAidGeometry::of(*aid).bounds();
        const double scale = canvas_->layout().pageScale;
        // The top middle of the aid goes from page units to the page box, then to the canvas and
        // to this widget. With a centre at 200, a top of 100 and a page scale of 1.5, the page box
        // point is (300, 150).
        anchor = canvas_->mapTo(this, canvas_->fromPageBox(QPointF(bounds.center().x() * scale, bounds.top() * scale)));
    }
    std::optional<QRectF> dock;
    // QWidget::mapTo requires this widget to be an ancestor of the dock, hence the last test.
    if (const PenDock* shown = chromeState_.penDockView(); shown && shown->isVisible() && isAncestorOf(shown)) {
        const QRectF rect = shown->dockRect();
        dock = QRectF(shown->mapTo(this, rect.topLeft()), rect.size());
    }
    chromeState_.aidControls()->setGeometry(
        WritingAidControls::placement(anchor, QSizeF(size()), deviceSafeInsets(this).top(), dock));
    chromeState_.aidControls()->show();
    chromeState_.aidControls()->raise();
}

QFuture<void> EditorScreenState::compassOpening() {
    // The aid is only read before the bubble opens. The length is copied out, as the pointer might
    // not last as long as the bubble.
    const DraftingAid* aid = aids_.activeAid();
    if (!mounted() || !aid || router_.contactPointer() || aidContactActive())
        return engine::readyFuture();
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    ToolBubbleOptions options;
    if (chromeState_.aidControls())
        options.anchorKey = static_cast<QWidget*>(chromeState_.aidControls()->openingButton());
    options.compact = true;
    options.maxWidth = CompassOpeningCard::kMaxWidth;
    const double length = aid->length;
    const QSizeF pageSize = aids_.pageSize();
    ToolBubbleBuilder builder = [guard, length, pageSize](QWidget* parent) -> QWidget* {
        // The close callback is needed to construct the card, before the card's address is known.
        // It shares this holder, which is filled in afterwards and turns null if the card is
        // destroyed.
        auto content = std::make_shared<QPointer<QWidget>>();
        auto* card = new CompassOpeningCard(
            length, pageSize,
            [guard](double value) {
                // Each new value shows at once but is not saved; saving waits until the bubble is
                // done.
                if (guard && guard->mounted())
                    guard->setState([&] { guard->aids().setAidLength(value); });
            },
            [content] {
                if (*content)
                    popToolBubble(*content);
            },
            parent);
        *content = card;
        return card;
    };
    engine::whenDone(showToolBubble(this, builder, options), [guard, done](QFuture<QVariant>) {
        if (guard && guard->mounted())
            guard->aids().persistWritingAids();
        // Finishes even if the editor is gone, so that a caller waiting on the future is not left
        // hanging.
        done->finish();
    });
    return done->future();
}

// The laser and the audio review rule tracing out whatever the tool is.
bool EditorScreenState::tracesAids() const {
    return !tools_.laserOn() && !chromeState_.audioReview() && (isPenTool() || tools_.drawsStraightLines());
}

void EditorScreenState::forgetAidPointers() { aids_.forgetAidPointers(); }

}  // namespace notes
