/*
 * Cuts a stroke that runs over page borders into pieces, each on its own page, and later ties them
 * together for undo. routeAcrossPages() takes a moving pointer's samples and replays them to the
 * editor as lifts, downs and moves in page coordinates, noting finished pieces and undo records;
 * finish() folds those records into one undo step and clears the shared state. In between,
 * snapCrossPageShape() can replace the pieces and the live stroke by one tidied shape, cut to the
 * pages again. The functions for a visible page handle the other case, a pen that goes down on a
 * neighbour of the current page.
 */
#include "editor/CrossPageContact.h"

#include "editor/EditorHistory.h"
#include "ink/FountainShapeFit.h"
#include "ink/ShapeTidy.h"
#include "ink/StickyInk.h"
#include "model/GeometryClip.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace notes {

namespace {

// Sets the routing flags for one routed move and clears them however the move ends.
class RoutingScope {
public:
    RoutingScope(bool& guard, bool& routing) : guard_(guard), routing_(routing) {
        guard_ = true;
        routing_ = true;
    }
    ~RoutingScope() {
        guard_ = false;
        routing_ = false;
    }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;

private:
    bool& guard_;
    bool& routing_;
};

// Left and top edges belong to the rectangle, right and bottom edges do not.
bool halfOpenContains(const QRectF& rect, QPointF p) {
    // Two pages that touch at x = 800 never both claim a point there: it falls to the right one,
    // so a hit has one answer.
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

}  // namespace

CrossPageContact::CrossPageContact(CrossPageContactView view) : view_(std::move(view)) {}

// Treats the segment as a + t * (b - a) and narrows t axis by axis to the part inside the
// rectangle. From (700, 100) to (900, 100), with a page spanning x 0 to 800 and y 0 to 1000, the x
// axis gives -3.5 and 0.5, so the segment leaves at t = 0.5, the point (800, 100).
QPointF CrossPageContact::edgeOnSegment(QPointF a, QPointF b, const QRectF& rect, bool entering) {
    double tIn = 0;
    double tOut = 1;
    const QPointF d = b - a;
    auto axis = [&](double from, double delta, double low, double high) {
        if (std::abs(delta) < 1e-6)
            return;
        const double t1 = (low - from) / delta;
        const double t2 = (high - from) / delta;
        tIn = std::max(tIn, std::min(t1, t2));
        tOut = std::min(tOut, std::max(t1, t2));
    };
    axis(a.x(), d.x(), rect.left(), rect.right());
    axis(a.y(), d.y(), rect.top(), rect.bottom());
    // A segment that misses the rectangle can give a t past either end; the clamp keeps the result
    // between a and b.
    return a + d * std::clamp(entering ? tIn : tOut, 0.0, 1.0);
}

std::optional<QPointF> CrossPageContact::toPageBox(QPointF global) const {
    return view_.toPageBox ? view_.toPageBox(global) : std::nullopt;
}

std::optional<CrossHit> CrossPageContact::crossHit(QPointF point, const PageStrip& strip, std::optional<int> only) {
    // With `only` the point is not tested against the page: the caller wants that page's rectangle
    // even when the pointer has left it.
    if (only) {
        const QRectF rect = strip.pageRect(*only);
        if (rect.isEmpty())
            return std::nullopt;
        return CrossHit{rect, *only, point};
    }
    // The current page is tried first, then up to four on either side: at index 2 of five pages
    // the order is 2, 0, 1, 3, 4.
    QList<int> candidates{strip.index};
    for (int i = strip.index - 4; i <= strip.index + 4; ++i)
        if (i != strip.index && i >= 0 && i < strip.count())
            candidates.append(i);
    for (int i : std::as_const(candidates)) {
        const QRectF rect = strip.pageRect(i);
        if (halfOpenContains(rect, point))
            return CrossHit{rect, i, point};
    }
    return std::nullopt;
}

series::PointerEvent CrossPageContact::relocated(const series::PointerEvent& event, QPointF position,
                                                 series::PointerPhase phase) const {
    series::PointerEvent moved = event;
    moved.phase = phase;
    moved.position = position;
    moved.delta = QPointF();
    // A lift made at a border comes from a move with the pen still down, so its buttons are
    // cleared by hand.
    if (phase != series::PointerPhase::Move)
        moved.buttons = phase == series::PointerPhase::Up ? Qt::NoButton : event.buttons;
    return moved;
}

int CrossPageContact::pageIndexOf(const QString& id) const {
    const NotebookPtr notebook = view_.notebook();
    const QList<NotePagePtr>& pages = notebook->pages;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i]->id == id)
            return int(i);
    return -1;
}

bool CrossPageContact::spansPages() const { return crossPagePointer_.has_value(); }

// --- a pen-down on a neighbouring page ---------------------------------------------------------

void CrossPageContact::beginVisiblePageContact(const series::PointerEvent& event) {
    const CrossPageContactView& e = view_;
    if (!e.takesNeighbourDown(event))
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    if (!box)
        return;
    const PageStrip strip = e.strip();
    if (halfOpenContains(strip.pageRect(strip.index), *box))
        return;
    for (int i : e.nearbyPages()) {
        if (i == strip.index || i < 0 || i >= strip.count())
            continue;
        const QRectF rect = strip.pageRect(i);
        if (!halfOpenContains(rect, *box))
            continue;
        // The page becomes current (its undo history starts afresh) and takes the pen.
        e.activatePage(i, false);
        // Activation may not have taken effect; without this check the pen would write to another
        // page with this page's coordinates.
        if (e.currentIndex() != i)
            return;
        series::PointerEvent down = relocated(event, *box - rect.topLeft(), series::PointerPhase::Down);
        e.down(down, rect.width());
        // The pointer is kept only if the editor holds a contact for it; a tool that does all its
        // work at the pointer-down leaves none.
        if (e.contactPointer() == event.pointer) {
            neighbourPointer_ = event.pointer;
            neighbourWidth_ = rect.width();
        }
        return;
    }
}

void CrossPageContact::moveVisiblePageContact(const series::PointerEvent& event) {
    const CrossPageContactView& e = view_;
    if (neighbourPointer_ != event.pointer)
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    if (!box)
        return;
    series::PointerEvent moved = relocated(event, *box, series::PointerPhase::Move);
    e.move(moved, neighbourWidth_);
}

void CrossPageContact::endVisiblePageContact(const series::PointerEvent& event) {
    const CrossPageContactView& e = view_;
    if (neighbourPointer_ != event.pointer)
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    // A move without a page box is dropped, but a lift still goes on, with the event's own
    // position, so that the contact can end. The phase is passed through, so a cancel stays a
    // cancel.
    series::PointerEvent lifted = relocated(event, box.value_or(event.position), event.phase);
    neighbourPointer_.reset();
    e.up(lifted);
}

// --- a stroke over a page border -------------------------------------------------------------

bool CrossPageContact::routeAcrossPages(const series::PointerEvent& event) {
    const CrossPageContactView& e = view_;
    // False leaves the sample to the usual handling; true means it was dealt with here, even when
    // it fell between pages. The guard refuses samples that come back in while a routed one is
    // being replayed.
    if (routingGuard_ || !e.routes())
        return false;
    // Between pages no contact is open, so the pointer is then known only by crossPagePointer_.
    if (e.contactPointer() != event.pointer && crossPagePointer_ != event.pointer)
        return false;
    const QPointF global = event.screenPosition;
    const std::optional<QPointF> point = toPageBox(global);
    if (!point)
        return false;
    // Inside the current page nothing crosses: the strip's hit test would find that page
    // first.
    if (!crossPagePointer_ && view_.currentPageRect) {
        const std::optional<QRectF> rect = view_.currentPageRect();
        if (rect && !rect->isEmpty() && halfOpenContains(*rect, *point)) {
            // Remembered for samples inside the page too, so that the first one outside has a
            // segment that starts inside and meets the border.
            crossPageLastPosition_ = global;
            return false;
        }
    }
    const PageStrip strip = view_.strip();
    const std::optional<CrossHit> hit = crossHit(*point, strip);
    const std::optional<CrossHit> current = crossHit(*point, strip, e.currentIndex());
    if (!current)
        return false;
    const QPointF last = crossPageLastPosition_.value_or(global);
    crossPageLastPosition_ = global;
    if (!crossPagePointer_ && hit && hit->index == e.currentIndex())
        return false;
    if (!crossPagePointer_) {
        crossPagePointer_ = event.pointer;
        if (const std::shared_ptr<InkHistory>& open = e.history->inkRecord())
            crossPageRecords_.append(open);
    }
    // While this lives, finish() returns at once, so the routed lift below cannot close the whole
    // stroke.
    const RoutingScope scope(routingGuard_, crossRouting_);
    const std::optional<QPointF> lastBox = toPageBox(last);

    // Leaving the current page: the stroke ends at the border and is committed there.
    if (e.contactPointer() == event.pointer && (!hit || hit->index != e.currentIndex())) {
        // For a tall page whose rectangle starts at (1000, 0) and is 800 wide, a step from (1700,
        // 300) to (1900, 320) crosses at (1800, 310), which is (800, 310) on the page.
        const QPointF edge =
            edgeOnSegment(lastBox.value_or(current->point), current->point, current->rect, false) -
            current->rect.topLeft();
        e.holdStroke();
        const double width = current->rect.width();
        series::PointerEvent toEdge = relocated(event, edge, series::PointerPhase::Move);
        e.move(toEdge, width);
        // Stroke and page are fetched before the lift, which may end the live stroke.
        const InkPtr stroke = e.liveInk();
        const NotePagePtr page = e.page();
        series::PointerEvent lift = relocated(event, edge, series::PointerPhase::Up);
        e.up(lift);
        if (stroke && page->ink.contains(stroke))
            crossPagePieces_.append({page, stroke});
    }

    // Entering a page that takes ink: a new piece starts at the border.
    if (hit) {
        const NotePagePtr target = e.notebook()->pages.value(hit->index);
        // An index out of range gives null from value(). A page that takes no ink is passed over,
        // yet the pointer stays tracked and can start a piece on a later page.
        if (target && target->canWrite()) {
            const QPointF entry = hit->point - hit->rect.topLeft();
            if (!e.contactPointer()) {
                const QPointF edge =
                    edgeOnSegment(lastBox.value_or(hit->point), hit->point, hit->rect, true) - hit->rect.topLeft();
                if (hit->index != e.currentIndex())
                    e.activatePage(hit->index, true);
                if (e.currentIndex() == hit->index) {
                    e.forgetStrokeEndTime();
                    series::PointerEvent down = relocated(event, edge, series::PointerPhase::Down);
                    e.down(down, hit->rect.width());
                }
            }
            // Once the stroke has crossed, samples that stay inside one page come straight here,
            // with the contact already open; after a fresh down the test shows whether the editor
            // kept one.
            if (e.contactPointer() == event.pointer) {
                e.holdStroke();
                series::PointerEvent onward = relocated(event, entry, series::PointerPhase::Move);
                e.move(onward, hit->rect.width());
            }
        }
    }
    return true;
}

void CrossPageContact::finish() {
    if ((!crossPagePointer_ && crossPageRecords_.isEmpty()) || crossRouting_)
        return;
    // The records the contact pushed come off the undo list and go back on as one step,
    // without the pages that are gone meanwhile.
    EditorHistory& history = *view_.history;
    const QList<std::shared_ptr<InkHistory>> records = crossPageRecords_;
    // Newest first, since a record comes off only while it is the newest: of A pushed before B, B
    // has to go before A.
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        history.removeIfNewest(records[i]);
    QList<InkHistory> entries;
    QSet<const InkHistory*> seen;
    for (const std::shared_ptr<InkHistory>& record : records) {
        if (!record || record->isEmpty() || seen.contains(record.get()) || pageIndexOf(record->pageId()) < 0)
            continue;
        seen.insert(record.get());
        entries.append(*record);
    }
    if (!entries.isEmpty())
        history.push(std::make_shared<MultiPageInkHistory>(entries));
    // All state is cleared before closed() runs, so the callback already sees no stroke across
    // pages.
    crossPagePointer_.reset();
    crossPageLastPosition_.reset();
    crossPageRecords_.clear();
    crossPagePieces_.clear();
    if (view_.closed)
        view_.closed();
}

// --- the shape hold over pages -------------------------------------------------------------------

QList<QPointF> CrossPageContact::joinedPoints() const {
    // Gives one run of points in the order drawn: the finished pieces, then the live stroke. Each
    // page's origin is added, so (50, 10) on a page at (0, 1200) becomes (50, 1210).
    const PageStrip strip = view_.strip();
    QList<QPointF> joined;
    auto join = [&](const NotePagePtr& page, const InkPtr& ink) {
        const int at = pageIndexOf(page->id);
        if (at < 0 || !ink)
            return;
        const QPointF origin = strip.stripOrigin(at);
        for (const QPointF& p : ink->points.items())
            joined.append(p + origin);
    };
    for (const auto& [page, ink] : crossPagePieces_)
        join(page, ink);
    join(view_.page(), view_.liveInk());
    return joined;
}

// Returns false when the stroke has no finished piece or no live part, and true otherwise, even
// when no shape is recognised and the strokes stay as they are. The points passed in are not used;
// they are gathered anew with their pressures and nibs.
bool CrossPageContact::snapCrossPageShape(const QList<QPointF>&) {
    const CrossPageContactView& e = view_;
    const InkPtr live = e.liveInk();
    if (crossPagePieces_.isEmpty() || !live)
        return false;
    const PageStrip strip = e.strip();
    const NotePagePtr current = e.page();
    const NotebookPtr notebook = e.notebook();

    // The pieces and the live stroke, joined in strip coordinates.
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
    QList<NotePagePtr> pages;
    QSet<const Ink*> pieceSet;
    auto join = [&](const NotePagePtr& page, const InkPtr& ink) {
        const int at = pageIndexOf(page->id);
        if (at < 0 || !ink)
            return;
        const QPointF origin = strip.stripOrigin(at);
        for (qsizetype k = 0; k < ink->points.size(); ++k) {
            points.append(ink->points[k] + origin);
            // Missing nibs and pressures are filled in so that the three lists stay equally long
            // and one index means one sample.
            nibs.append(k < ink->nibs.size() ? ink->nibs[k] : QPointF());
            pressures.append(k < ink->pressures.size() ? ink->pressures[k] : 1.0);
        }
    };
    for (const auto& [page, ink] : std::as_const(crossPagePieces_)) {
        join(page, ink);
        pieceSet.insert(ink.get());
        const int at = pageIndexOf(page->id);
        if (at >= 0 && !pages.contains(notebook->pages[at]) && notebook->pages[at] != current)
            pages.append(notebook->pages[at]);
    }
    join(current, live);
    pages.append(current);

    const std::optional<QList<QPointF>> shape = tidyShape(points);
    if (!shape)
        return true;
    const bool fountain = live->penKind() == PenKind::fountain;
    QList<QPointF> fitted = *shape;
    QList<double> fittedPressures;
    if (fountain) {
        const FountainProfile profile = fitFountainProfile(points, pressures, *shape);
        fitted = profile.points;
        fittedPressures = profile.pressures;
    }
    const QList<double> livePressures = live->pressures.items();
    // Pens other than the fountain get one pressure for the whole shape, the mean of the live
    // stroke alone: 0.4 and 0.6 give 0.5, no pressures give 1.0.
    const double mean = livePressures.isEmpty() ? 1.0
                                                : std::accumulate(livePressures.cbegin(), livePressures.cend(), 0.0) /
                                                      double(livePressures.size());
    const QPointF lastNib = live->nibs.isEmpty() ? QPointF() : live->nibs.last();
    QList<double> pigmentX;
    if (fountain && !live->nibs.isEmpty())
        for (const QPointF& nib : fitFountainPigment(points, nibs, fitted))
            pigmentX.append(nib.x());

    e.change([&] {
        QList<std::pair<NotePagePtr, InkPtr>> newPieces;
        InkPtr newLive;
        for (const NotePagePtr& page : std::as_const(pages)) {
            const int at = pageIndexOf(page->id);
            if (at < 0)
                continue;
            auto record = std::make_shared<InkHistory>(page->id);
            // Runs backwards so that a removal does not shift the indexes still to come: with
            // pieces at 2 and 5, 5 goes first and 2 stays right.
            for (qsizetype k = page->ink.size() - 1; k >= 0; --k) {
                if (!pieceSet.contains(page->ink[k].get()))
                    continue;
                record->record(k, {page->ink[k]}, {});
                page->ink.removeAt(k);
            }
            const QRectF rect(strip.stripOrigin(at), strip.sizes[at]);
            QList<QList<double>> runPressures;
            QList<QList<double>> runPigment;
            const QList<QList<QPointF>> runs = clipShapeToPage(fitted, rect, fountain ? &runPressures : nullptr,
                                                               fountain ? &fittedPressures : nullptr);
            // Same shape and rectangle as above, so its runs match those by number; only the
            // pigment values are kept.
            if (!pigmentX.isEmpty())
                (void)clipShapeToPage(fitted, rect, &runPigment, &pigmentX);
            for (qsizetype r = 0; r < runs.size(); ++r) {
                const QList<QPointF>& run = runs[r];
                QList<double> runPressure = fountain && r < runPressures.size() ? runPressures[r]
                                                                                : QList<double>(run.size(), mean);
                QList<QPointF> runNibs;
                if (!pigmentX.isEmpty() && r < runPigment.size())
                    for (double x : runPigment[r])
                        runNibs.append(QPointF(x, 0));
                else
                    runNibs = QList<QPointF>(run.size(), lastNib);
                auto ink = std::make_shared<Ink>(
                    run, live->color(), live->width(),
                    InkOptions{.z = page->nextZ(),
                               .layerId = page->activeLayerId,
                               .penStyle = live->penStyle(),
                               .smooth = false,
                               .linePattern = live->linePattern(),
                               .pressures = runPressure,
                               .nibs = runNibs,
                               .marker = live->marker(),
                               .cover = live->cover(),
                               .audioId = live->audioId(),
                               .audioMs = live->audioMs()});
                attachStickyInk(*page, *ink);
                // The last run on the current page goes on as the live stroke, so it is neither
                // added to the page nor recorded here.
                if (page == current && r == runs.size() - 1) {
                    newLive = ink;
                    continue;
                }
                // Recorded before the append, so the size is the index the stroke gets: 4 on a
                // page with four strokes.
                record->record(page->ink.size(), {}, {ink});
                page->ink.append(ink);
                newPieces.append({page, ink});
            }
            // finish() merges these with the earlier records, so one undo step covers both the
            // shape and the strokes it replaced.
            if (!record->isEmpty())
                crossPageRecords_.append(record);
            e.markDirty(page->id);
        }
        crossPagePieces_ = newPieces;
        e.holdLive(newLive);
    });
    return true;
}

}  // namespace notes
