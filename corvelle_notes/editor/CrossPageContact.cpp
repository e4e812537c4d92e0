#include "editor/CrossPageContact.h"

#include "editor/ContactFactory.h"
#include "editor/EditorScreenState.h"
#include "editor/InkContact.h"
#include "editor/PageCanvas.h"
#include "ink/FountainShapeFit.h"
#include "ink/ShapeTidy.h"
#include "ink/StickyInk.h"
#include "model/GeometryClip.h"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace notes {

namespace {

// Sets the routing flags for one routed move and clears them however the move ends.
class RoutingScope {
public:
    explicit RoutingScope(EditorScreenState& editor) : editor_(editor) {
        editor_.routingGuard = true;
        editor_.crossRouting = true;
    }
    ~RoutingScope() {
        editor_.routingGuard = false;
        editor_.crossRouting = false;
    }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;

private:
    EditorScreenState& editor_;
};

// Left and top edges belong to the rectangle, right and bottom edges do not.
bool halfOpenContains(const QRectF& rect, QPointF p) {
    return p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom();
}

}  // namespace

CrossPageContact::CrossPageContact(EditorScreenState& editor) : editor_(editor) {}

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
    return a + d * std::clamp(entering ? tIn : tOut, 0.0, 1.0);
}

std::optional<QPointF> CrossPageContact::toPageBox(QPointF global) const {
    PageCanvas* canvas = editor_.canvas();
    if (!canvas || !canvas->pageBox() || canvas->layout().pageBox.isEmpty())
        return std::nullopt;
    bool invertible = false;
    const QTransform toBox = canvas->pageBox()->deviceTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    return toBox.map(canvas->mapFromGlobal(global));
}

std::optional<CrossHit> CrossPageContact::crossHit(QPointF global, std::optional<int> only) const {
    const std::optional<QPointF> point = toPageBox(global);
    if (!point)
        return std::nullopt;
    const PageStrip strip = editor_.pageStrip();
    if (only) {
        const QRectF rect = strip.pageRect(*only);
        if (rect.isEmpty())
            return std::nullopt;
        return CrossHit{rect, *only, *point};
    }
    QList<int> candidates{strip.index};
    for (int i = strip.index - 4; i <= strip.index + 4; ++i)
        if (i != strip.index && i >= 0 && i < strip.count())
            candidates.append(i);
    for (int i : std::as_const(candidates)) {
        const QRectF rect = strip.pageRect(i);
        if (halfOpenContains(rect, *point))
            return CrossHit{rect, i, *point};
    }
    return std::nullopt;
}

series::PointerEvent CrossPageContact::relocated(const series::PointerEvent& event, QPointF position,
                                                 series::PointerPhase phase) const {
    series::PointerEvent moved = event;
    moved.phase = phase;
    moved.position = position;
    moved.delta = QPointF();
    if (phase != series::PointerPhase::Move)
        moved.buttons = phase == series::PointerPhase::Up ? Qt::NoButton : event.buttons;
    return moved;
}

int CrossPageContact::pageIndexOf(const QString& id) const {
    const QList<NotePagePtr>& pages = editor_.note()->pages;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i]->id == id)
            return int(i);
    return -1;
}

bool CrossPageContact::spansPages() const { return editor_.crossPagePointer.has_value(); }

// --- a pen-down on a neighbouring page ---------------------------------------------------------

void CrossPageContact::beginVisiblePageContact(const series::PointerEvent& event) {
    EditorScreenState& e = editor_;
    const bool toolTakesPages = ContactFactory::crossesPages(e.tools().tool());
    if (!e.tools().editing() || e.tools().laserOn() || e.audioReview || e.busy || e.pointerRouter().contactPointer() || e.zoomPanePointer ||
        e.editedText || !toolTakesPages || (e.stylusOnly() && !event.isStylus()))
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    if (!box)
        return;
    const PageStrip strip = e.pageStrip();
    if (halfOpenContains(strip.pageRect(strip.index), *box))
        return;
    for (int i : e.nearbyPages()) {
        if (i == strip.index || i < 0 || i >= strip.count())
            continue;
        const QRectF rect = strip.pageRect(i);
        if (!halfOpenContains(rect, *box))
            continue;
        // The page becomes current (its undo history starts afresh) and takes the pen.
        e.activateContinuousPage(i);
        if (e.document().index() != i)
            return;
        series::PointerEvent down = relocated(event, *box - rect.topLeft(), series::PointerPhase::Down);
        e.down(down, rect.width(), false);
        if (e.pointerRouter().contactPointer() == event.pointer) {
            e.neighbourPointer = event.pointer;
            e.neighbourWidth = rect.width();
        }
        return;
    }
}

void CrossPageContact::moveVisiblePageContact(const series::PointerEvent& event) {
    EditorScreenState& e = editor_;
    if (e.neighbourPointer != event.pointer)
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    if (!box)
        return;
    series::PointerEvent moved = relocated(event, *box, series::PointerPhase::Move);
    e.move(moved, e.neighbourWidth);
}

void CrossPageContact::endVisiblePageContact(const series::PointerEvent& event) {
    EditorScreenState& e = editor_;
    if (e.neighbourPointer != event.pointer)
        return;
    const std::optional<QPointF> box = toPageBox(event.screenPosition);
    series::PointerEvent lifted = relocated(event, box.value_or(event.position), event.phase);
    e.neighbourPointer.reset();
    e.neighbourMatrix.reset();
    e.up(lifted);
}

// --- a stroke over a page border -------------------------------------------------------------

bool CrossPageContact::routeAcrossPages(const series::PointerEvent& event) {
    EditorScreenState& e = editor_;
    if (e.routingGuard || e.tools().laserOn() || e.aidTrace || !ContactFactory::writesInk(e.tools().tool()))
        return false;
    if (e.pointerRouter().contactPointer() != event.pointer && e.crossPagePointer != event.pointer)
        return false;
    const QPointF global = event.screenPosition;
    const std::optional<CrossHit> hit = crossHit(global);
    const std::optional<CrossHit> current = crossHit(global, e.document().index());
    if (!current)
        return false;
    const QPointF last = e.crossPageLastPosition.value_or(global);
    e.crossPageLastPosition = global;
    if (!e.crossPagePointer && hit && hit->index == e.document().index())
        return false;
    if (!e.crossPagePointer) {
        e.crossPagePointer = event.pointer;
        if (const std::shared_ptr<InkHistory>& open = e.undoHistory().inkRecord())
            e.crossPageRecords.append(open);
    }
    const RoutingScope scope(e);
    const std::optional<QPointF> lastBox = toPageBox(last);

    // Leaving the current page: the stroke ends at the border and is committed there.
    if (e.pointerRouter().contactPointer() == event.pointer && (!hit || hit->index != e.document().index())) {
        const QPointF edge =
            edgeOnSegment(lastBox.value_or(current->point), current->point, current->rect, false) -
            current->rect.topLeft();
        e.pointerRouter().setGestureAllowed(false);
        e.convertStroke = false;
        const double width = current->rect.width();
        series::PointerEvent toEdge = relocated(event, edge, series::PointerPhase::Move);
        e.move(toEdge, width);
        const InkPtr stroke = e.liveInk;
        const NotePagePtr page = e.page();
        series::PointerEvent lift = relocated(event, edge, series::PointerPhase::Up);
        e.up(lift);
        if (stroke && page->ink.contains(stroke))
            e.crossPagePieces.append({page, stroke});
    }

    // Entering a page that takes ink: a new piece starts at the border.
    if (hit) {
        const NotePagePtr target = e.note()->pages.value(hit->index);
        if (target && target->canWrite()) {
            const QPointF entry = hit->point - hit->rect.topLeft();
            if (!e.pointerRouter().contactPointer()) {
                const QPointF edge =
                    edgeOnSegment(lastBox.value_or(hit->point), hit->point, hit->rect, true) - hit->rect.topLeft();
                if (hit->index != e.document().index())
                    e.activateContinuousPage(hit->index, true);
                if (e.document().index() == hit->index) {
                    e.pointerRouter().forgetStrokeEndTime();
                    series::PointerEvent down = relocated(event, edge, series::PointerPhase::Down);
                    e.down(down, hit->rect.width(), false);
                }
            }
            if (e.pointerRouter().contactPointer() == event.pointer) {
                e.pointerRouter().setGestureAllowed(false);
                e.convertStroke = false;
                series::PointerEvent onward = relocated(event, entry, series::PointerPhase::Move);
                e.move(onward, hit->rect.width());
            }
        }
    }
    return true;
}

void CrossPageContact::finish() {
    EditorScreenState& e = editor_;
    if ((!e.crossPagePointer && e.crossPageRecords.isEmpty()) || e.crossRouting)
        return;
    // The records the contact pushed come off the undo list and go back on as one step,
    // without the pages that are gone meanwhile.
    EditorHistory& history = e.undoHistory();
    const QList<std::shared_ptr<InkHistory>> records = e.crossPageRecords;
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
    e.crossPagePointer.reset();
    e.crossPageLastPosition.reset();
    e.tapAnchor.reset();
    e.tapTexts.clear();
    if (e.tapTimer)
        e.tapTimer->stop();
    e.crossPageRecords.clear();
    e.crossPagePieces.clear();
    e.crossPageUndoBase.reset();
    e.syncInkActivity();
}

// --- the shape hold over pages -------------------------------------------------------------------

QList<QPointF> CrossPageContact::joinedPoints() const {
    const PageStrip strip = editor_.pageStrip();
    QList<QPointF> joined;
    auto join = [&](const NotePagePtr& page, const InkPtr& ink) {
        const int at = pageIndexOf(page->id);
        if (at < 0 || !ink)
            return;
        const QPointF origin = strip.stripOrigin(at);
        for (const QPointF& p : ink->points.items())
            joined.append(p + origin);
    };
    for (const auto& [page, ink] : editor_.crossPagePieces)
        join(page, ink);
    join(editor_.page(), editor_.liveInk);
    return joined;
}

bool CrossPageContact::snapCrossPageShape(const QList<QPointF>&) {
    EditorScreenState& e = editor_;
    if (e.crossPagePieces.isEmpty() || !e.liveInk)
        return false;
    const PageStrip strip = e.pageStrip();
    const InkPtr live = e.liveInk;
    const NotePagePtr current = e.page();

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
            nibs.append(k < ink->nibs.size() ? ink->nibs[k] : QPointF());
            pressures.append(k < ink->pressures.size() ? ink->pressures[k] : 1.0);
        }
    };
    for (const auto& [page, ink] : std::as_const(e.crossPagePieces)) {
        join(page, ink);
        pieceSet.insert(ink.get());
        const int at = pageIndexOf(page->id);
        if (at >= 0 && !pages.contains(e.note()->pages[at]) && e.note()->pages[at] != current)
            pages.append(e.note()->pages[at]);
    }
    join(current, live);
    pages.append(current);

    const std::optional<QList<QPointF>> shape = tidyShape(points);
    if (!shape)
        return true;
    const bool fountain = live->penStyle() == QLatin1String("fountain");
    QList<QPointF> fitted = *shape;
    QList<double> fittedPressures;
    if (fountain) {
        const FountainProfile profile = fitFountainProfile(points, pressures, *shape);
        fitted = profile.points;
        fittedPressures = profile.pressures;
    }
    const QList<double> livePressures = live->pressures.items();
    const double mean = livePressures.isEmpty() ? 1.0
                                                : std::accumulate(livePressures.cbegin(), livePressures.cend(), 0.0) /
                                                      double(livePressures.size());
    const QPointF lastNib = live->nibs.isEmpty() ? QPointF() : live->nibs.last();
    QList<double> pigmentX;
    if (fountain && !live->nibs.isEmpty())
        for (const QPointF& nib : fitFountainPigment(points, nibs, fitted))
            pigmentX.append(nib.x());

    e.setState([&] {
        QList<std::pair<NotePagePtr, InkPtr>> newPieces;
        InkPtr newLive;
        for (const NotePagePtr& page : std::as_const(pages)) {
            const int at = pageIndexOf(page->id);
            if (at < 0)
                continue;
            auto record = std::make_shared<InkHistory>(page->id);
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
                if (page == current && r == runs.size() - 1) {
                    newLive = ink;
                    continue;
                }
                record->record(page->ink.size(), {}, {ink});
                page->ink.append(ink);
                newPieces.append({page, ink});
            }
            if (!record->isEmpty())
                e.crossPageRecords.append(record);
            e.saves().markDirty(page->id);
        }
        e.crossPagePieces = newPieces;
        e.liveInk = newLive;
        e.checkpointInk();
        e.shapeHeld = true;
        if (InkContact* ink = e.inkContact())
            ink->restartFilter();
    });
    return true;
}

}  // namespace notes
