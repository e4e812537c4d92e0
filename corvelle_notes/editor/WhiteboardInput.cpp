// The board's input: pointers, pinch, wheel, erasing, the shape hold and the commits.

#include "editor/BoardCanvas.h"
#include "editor/WhiteboardScreen.h"

#include "ink/InkHitTest.h"
#include "ink/PenPressure.h"
#include "ink/ShapeTidy.h"
#include "ink/StrokeEnd.h"
#include "model/AppClock.h"

#include <QLineF>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

PenTime timeOf(const series::PointerEvent& event) { return PenTime(event.timestamp); }

}  // namespace

// Inverts the drawing transform: a board point p appears on screen at p * boardScale +
// boardOrigin. With origin (40, 20) and scale 2, the screen point (140, 120) gives the board point
// (50, 50).
QPointF WhiteboardScreenState::world(QPointF screenPoint) const { return (screenPoint - boardOrigin) / boardScale; }

// The notes:: qualifier is needed, because inside the class the plain name finds this member and
// hides the free function. The result goes to the filter and samplePressures, not into the ink's
// own pressures.
double WhiteboardScreenState::contactPressure(const series::PointerEvent& event) {
    return notes::contactPressure(
        PenPressureReading{.pressure = event.pressure, .minimum = event.pressureMin, .maximum = event.pressureMax,
                           .stylus = event.isStylus()});
}

// This factor, not the contact pressure, is what ends up in the ink's pressures list. The marker
// and the pen differ in how strongly pressure changes the width.
double WhiteboardScreenState::eventWidthFactor(const series::PointerEvent& event) const {
    const double amount = boardTool == BoardTool::marker ? kMarkerPressureAmount : kPenPressureAmount;
    return pressureWidth(event.isStylus(), event.pressure, event.pressureMin, event.pressureMax, amount);
}

// Records the contact first, then decides by how many are down: one starts the current tool, two
// start a pinch, and a third is remembered but starts nothing.
void WhiteboardScreenState::start(const series::PointerEvent& event) {
    if (!mounted_)
        return;
    boardPointers.insert(event.pointer, event.position);
    if (boardPointers.size() == 2) {
        // A second finger: the first one's stroke and erasures go, and a pinch begins.
        cancelHold();
        boardLiveInk.reset();
        shapeHeld = false;
        const bool hadErasures = !pendingErasures.isEmpty();
        restoreErased(pendingErasures);
        // Emptied here because end() files an undo step for whatever is still pending, and these
        // strokes are back on the page.
        pendingErasures.clear();
        const QPointF a = boardPointers.first();
        const QPointF b = std::next(boardPointers.begin()).value();
        setState([&] {
            pinchCenter = (a + b) / 2;
            // move() divides by this distance, so two fingers on the same spot count as 1 apart
            // rather than 0.
            pinchStartDistance = std::max(1.0, distance(a, b));
            pinchStartScale = boardScale;
            pinchStartOrigin = boardOrigin;
        });
        if (hadErasures)
            contentChanged();
        return;
    }
    if (boardPointers.size() != 1)
        return;
    lastPosition = event.position;
    // Without an anchor the first move starts the hold timer. A contact that never moves starts
    // none.
    holdAnchor.reset();
    shapeHeld = false;
    widthFactor = eventWidthFactor(event);
    switch (boardTool) {
    case BoardTool::hand:
        return;
    case BoardTool::eraser: {
        const QPointF point = world(event.position);
        // A touch without a move erases too, as a sweep of zero length.
        erase(point, point);
        return;
    }
    case BoardTool::pen:
    case BoardTool::marker: {
        // When the page is missing or can't be written, boardLiveInk stays null, and the moves
        // that follow then draw nothing.
        const NotePagePtr board = page();
        if (!board || !board->canWrite())
            return;
        startStroke(world(event.position), event, contactPressure(event));
        return;
    }
    }
}

// Needs a page, which start() has checked. The ink takes its z, layer, colour and width now, so
// later changes to those settings leave a stroke under way as it is.
void WhiteboardScreenState::startStroke(QPointF boardPoint, const series::PointerEvent& event, double pressure) {
    const NotePagePtr board = page();
    const bool marker = boardTool == BoardTool::marker;
    boardFilter.reset();
    // The filter is seeded with the first sample but its answer is not used, since the Ink below
    // receives that point directly. From here on, points, pressures, sampleTimes and
    // samplePressures grow together, one entry per point.
    boardFilter.add(boardPoint, timeOf(event), pressure, widthFactor, boardScale);
    sampleTimes = {timeOf(event)};
    samplePressures = {pressure};
    setState([&] {
        boardLiveInk = std::make_shared<Ink>(
            QList<QPointF>{boardPoint}, strokeColor, marker ? strokeWidth * kMarkerWidthFactor : strokeWidth,
            InkOptions{.z = board->nextZ(),
                       .layerId = board->activeLayerId,
                       .penStyle = penKindName(marker ? PenKind::marker : PenKind::ballpoint),
                       .smooth = true,
                       .pressures = {widthFactor},
                       .marker = marker});
    });
}

void WhiteboardScreenState::move(const series::PointerEvent& event) {
    // Moves of a pointer that start() never recorded, or that has already ended, are dropped.
    if (!mounted_ || !boardPointers.contains(event.pointer))
        return;
    boardPointers.insert(event.pointer, event.position);
    if (boardPointers.size() >= 2 && pinchCenter) {
        const QPointF a = boardPointers.first();
        const QPointF b = std::next(boardPointers.begin()).value();
        const double scale =
            std::clamp(pinchStartScale * distance(a, b) / pinchStartDistance, kMinScale, kMaxScale);
        const QPointF middle = (a + b) / 2;
        setState([&] {
            boardScale = scale;
            // Keeps the board point that lay between the fingers between them, computed from the
            // pinch's start so that rounding does not build up. From origin (0, 0), scale 1 and
            // centre (100, 100), reaching scale 2 with the centre at (120, 100) gives the origin
            // (-80, -100); board point (100, 100) then shows at (120, 100).
            boardOrigin = middle - (*pinchCenter - pinchStartOrigin) * (scale / pinchStartScale);
        });
        return;
    }
    if (boardPointers.size() != 1 || pinchCenter || !lastPosition)
        return;  // a finger left over after a pinch waits until all have lifted
    const QPointF position = event.position;
    if (boardTool == BoardTool::hand) {
        // boardOrigin is in screen units, so the movement is added without dividing by the scale.
        const QPointF by = position - *lastPosition;
        setState([&] { boardOrigin += by; });
    } else if (boardTool == BoardTool::eraser) {
        // Erases along the whole segment since the last event, so strokes between two widely
        // spaced events are hit as well.
        erase(world(*lastPosition), world(position));
    } else if (boardLiveInk) {
        if (shapeHeld) {
            // Returning here leaves lastPosition at the rest point, so small movements are
            // measured from there and a slow drift does get past the limit in the end.
            if (distance(position, *lastPosition) < kHoldDistance)
                return;
            // The shape stays; writing goes on from where the pen rested.
            const InkPtr shape = boardLiveInk;
            const PenTime restTime = sampleTimes.isEmpty() ? timeOf(event) : sampleTimes.last();
            const double restPressure = samplePressures.isEmpty() ? 1.0 : samplePressures.last();
            // Files the shape as an undo step of its own and clears boardLiveInk and shapeHeld,
            // which is why the shape was kept in a local first.
            commitLive();
            const QPointF from = world(*lastPosition);
            InkPtr next = shape->copy(InkCopyOptions{.points = QList<QPointF>{from},
                                                     .pressures = QList<double>{widthFactor},
                                                     .nibs = QList<QPointF>{}});
            // The copy inherits smooth = false from the held shape. Left so, end() would skip the
            // filter's last points and the tidying of the stroke's end.
            next->setSmooth(true);
            next->setZ(page()->nextZ());
            boardFilter.reset();
            boardFilter.add(from, restTime, restPressure, widthFactor, boardScale);
            sampleTimes = {restTime};
            samplePressures = {restPressure};
            holdAnchor.reset();
            setState([&] { boardLiveInk = next; });
        }
        feed(event);
        const QPointF boardPoint = world(position);
        // The anchor is a board point, so the distance is scaled back to screen units: 3 board
        // units at scale 2 count as 6. Jitter within the limit leaves the running timer alone; a
        // larger movement starts the wait again.
        if (!holdAnchor || distance(boardPoint, *holdAnchor) * boardScale > kHoldDistance)
            restartHold(boardPoint);
    }
    lastPosition = position;
}

// Hands one event to the filter, which may accept no point, one or several, and appends what it
// accepts to the live ink. Needs boardLiveInk to be set. The spans do not own their data, so
// everything is copied out before the filter is called again.
void WhiteboardScreenState::feed(const series::PointerEvent& event) {
    const std::span<const QPointF> accepted = boardFilter.add(world(event.position), timeOf(event),
                                                              contactPressure(event), eventWidthFactor(event),
                                                              boardScale);
    if (accepted.empty())
        return;
    const auto widths = boardFilter.widthPressures();
    const auto times = boardFilter.times();
    const auto contacts = boardFilter.contactPressures();
    for (size_t i = 0; i < accepted.size(); ++i) {
        boardLiveInk->points.add(accepted[i]);
        boardLiveInk->pressures.add(widths[i]);
        sampleTimes.append(times[i]);
        samplePressures.append(contacts[i]);
    }
    liveChanged();
}

// Assigning holdTimer_ lets go of the previous timer, so at most one hold is waiting. The QPointer
// covers a callback that comes after the widget is gone.
void WhiteboardScreenState::restartHold(QPointF boardPoint) {
    holdAnchor = boardPoint;
    QPointer<WhiteboardScreenState> self(this);
    holdTimer_ = AppClock::current().startTimer(kHoldMs, [self] {
        if (self)
            self->fireHold();
    });
}

void WhiteboardScreenState::cancelHold() { holdTimer_.reset(); }

void WhiteboardScreenState::fireHold() {
    // The timer object goes after this call returns: the clock may still hold it.
    std::unique_ptr<AppTimer> fired = std::move(holdTimer_);
    if (!mounted_ || !boardLiveInk)
        return;
    // If no shape is recognised, the freehand ink stays as it is and the stroke simply goes on.
    const std::optional<QList<QPointF>> shape = tidyShape(boardLiveInk->points.items());
    if (!shape)
        return;
    // The shape's points do not match the drawn samples one to one, so the sampled widths can't be
    // reused: every point gets the width factor of the stroke's first contact.
    InkPtr held = boardLiveInk->copy(InkCopyOptions{.points = *shape,
                                                    .pressures = QList<double>(shape->size(), widthFactor),
                                                    .nibs = QList<QPointF>{}});
    // Marks the ink as a finished shape: end() then commits its points unchanged, without
    // filtering them or adjusting the end.
    held->setSmooth(false);
    boardFilter.reset();
    setState([&] {
        boardLiveInk = held;
        shapeHeld = true;
    });
    (void)fired;
}

// Finishes a contact in a fixed order: stop the hold, drop or commit the work, then forget the
// pointer. Stopping the hold first keeps an old timer from reshaping the next stroke.
void WhiteboardScreenState::end(const series::PointerEvent& event) {
    if (!boardPointers.contains(event.pointer))
        return;
    cancelHold();
    if (event.isCancel()) {
        // Neither the stroke nor the erasures of a cancelled contact stay; the list is
        // emptied so that no undo step is filed for strokes already back.
        boardLiveInk.reset();
        shapeHeld = false;
        if (!pendingErasures.isEmpty()) {
            restoreErased(pendingErasures);
            pendingErasures.clear();
            contentChanged();
        }
    }
    if (boardLiveInk) {
        if (boardLiveInk->smooth()) {
            // Adds the points the filter was still holding back, so the stroke reaches its real
            // end. This has to come before stabilizeStrokeEnd, which works on the complete list.
            const std::span<const QPointF> held = boardFilter.finish();
            const auto widths = boardFilter.widthPressures();
            const auto times = boardFilter.times();
            const auto contacts = boardFilter.contactPressures();
            for (size_t i = 0; i < held.size(); ++i) {
                boardLiveInk->points.add(held[i]);
                boardLiveInk->pressures.add(widths[i]);
                sampleTimes.append(times[i]);
                samplePressures.append(contacts[i]);
            }
            stabilizeStrokeEnd(boardLiveInk->points, sampleTimes, timeOf(event), samplePressures, boardScale);
            // Stabilizing may drop points from the end. If 40 points become 37, the pressures are
            // cut to 37 as well, so that each still belongs to its point.
            if (boardLiveInk->pressures.size() > boardLiveInk->points.size())
                boardLiveInk->pressures.setLength(boardLiveInk->points.size());
        }
        commitLive();
        (void)save();
    }
    if (!pendingErasures.isEmpty()) {
        // All strokes erased during one contact become a single undo step.
        commitErased();
        (void)save();
    }
    boardPointers.remove(event.pointer);
    setState([&] {
        // pinchCenter stays set until the last finger lifts; that is what keeps a remaining finger
        // from drawing or panning in move().
        if (boardPointers.isEmpty())
            pinchCenter.reset();
    });
}

// Zooms around the pointer: the board point under it is taken before the change and put back under
// it afterwards. With origin (0, 0), going from scale 1 to 2 at (200, 100) gives the origin (-200,
// -100). Because of the exponential, equal steps in opposite directions cancel out unless a limit
// is reached.
void WhiteboardScreenState::wheel(QPointF position, double dy) {
    if (!mounted_ || !std::isfinite(dy))
        return;
    const QPointF under = world(position);
    const double scale = std::clamp(boardScale * std::exp(-kWheelRate * dy), kMinScale, kMaxScale);
    setState([&] {
        boardScale = scale;
        boardOrigin = position - under * scale;
    });
}

void WhiteboardScreenState::erase(QPointF from, QPointF to) {
    const NotePagePtr board = page();
    if (!board)
        return;
    // The margin matters for taps and straight horizontal or vertical sweeps, since
    // QRectF::intersects is false for a rectangle without width or height. A tap at (10, 10) tests
    // the square from (9, 9) to (11, 11).
    const QRectF test = QRectF(from, to).normalized().adjusted(-1, -1, 1, 1);
    bool erased = false;
    if (board->canWrite()) {
        const QList<QPointF> sweep{from, to};
        // Runs backwards so that removeAt does not shift the strokes still to be tested. Strokes
        // on other layers are left alone.
        for (qsizetype i = board->ink.size() - 1; i >= 0; --i) {
            const InkPtr ink = board->ink[i];
            if (ink->layerId() != board->activeLayerId || !scene_.bounds(ink).intersects(test))
                continue;
            if (lassoTouchesInk(sweep, ink)) {
                // The index is the stroke's place at the moment of its removal, with earlier
                // removals already counted; restoreErased depends on that.
                pendingErasures.append({i, ink});
                board->ink.removeAt(i);
                erased = true;
            }
        }
    }
    if (erased)
        contentChanged();
}

// Moves the live ink onto the page and files the step. The lambdas hold the page and the ink
// themselves, so undo and redo act on this very stroke; the widget is needed just for the redraw.
void WhiteboardScreenState::commitLive() {
    if (!boardLiveInk)
        return;
    const InkPtr ink = std::exchange(boardLiveInk, nullptr);
    const NotePagePtr board = page();
    board->ink.append(ink);
    shapeHeld = false;
    QPointer<WhiteboardScreenState> self(this);
    checkpoint(BoardChange{.undo = [self, board, ink] {
                               board->ink.removeOne(ink);
                               if (self)
                                   self->contentChanged();
                           },
                           .redo = [self, board, ink] {
                               board->ink.append(ink);
                               if (self)
                                   self->contentChanged();
                           }});
}

// The strokes left the page in erase(), so this only files the step. Taking the list with exchange
// leaves pendingErasures empty for the next contact.
void WhiteboardScreenState::commitErased() {
    if (pendingErasures.isEmpty())
        return;
    const QList<std::pair<qsizetype, InkPtr>> erased = std::exchange(pendingErasures, {});
    const NotePagePtr board = page();
    QPointer<WhiteboardScreenState> self(this);
    checkpoint(BoardChange{.undo = [self, erased] {
                               if (self)
                                   self->restoreErased(erased);
                           },
                           .redo = [self, board, erased] {
                               for (const auto& [index, ink] : erased)
                                   board->ink.removeOne(ink);
                               if (self)
                                   self->contentChanged();
                           }});
}

void WhiteboardScreenState::restoreErased(const QList<std::pair<qsizetype, InkPtr>>& erased) {
    const NotePagePtr board = page();
    if (!board || erased.isEmpty())
        return;
    // Goes through the removals last to first, so each index fits the list again. From A B C D,
    // erasing B and then C records 1 and 1; putting back C and then B at 1 restores A B C D, while
    // the other order would give A C B D. The clamp covers a list that has become shorter.
    for (auto it = erased.crbegin(); it != erased.crend(); ++it)
        board->ink.insert(std::clamp<qsizetype>(it->first, 0, board->ink.size()), it->second);
    contentChanged();
}

// Takes a change that has already been applied; callers alter the page first and file it here.
void WhiteboardScreenState::checkpoint(BoardChange change) {
    history_.checkpoint(std::move(change));
    contentChanged();
}

// For changes to the ink or paper on the page: the scene's layers must be rebuilt. A growing
// stroke goes through liveChanged() instead, which leaves them as they are.
void WhiteboardScreenState::contentChanged() {
    scene_.invalidateLayers();
    if (canvas_)
        canvas_->committedChanged();
}

void WhiteboardScreenState::liveChanged() {
    if (canvas_)
        canvas_->liveChanged();
}

}  // namespace notes
