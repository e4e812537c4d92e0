// Rearranging the pen dock: a slot dragged along the dock takes another place in it (the
// strip scrolls by itself near its ends), a slot or the body pulled away from the edge
// lifts the whole dock, which follows the pointer as a handle and docks at the nearest
// side of the dock area when released.

#include "editor/PenDock.h"

#include "shell/NotesAppearance.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/motion/SeriesHaptics.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

namespace notes {

namespace {

// Holds one replacement clock for the whole process. While the function is empty, nowMs uses its
// own timer; the reference return lets setClockForTesting assign to it.
std::function<qint64()>& clockOverride() {
    static std::function<qint64()> clock;
    return clock;
}

// The timer starts on the first call, so a reading has meaning only as a difference from another
// reading.
qint64 nowMs() {
    if (clockOverride())
        return clockOverride()();
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Subtracted from the pointer so the handle sits centred under it; finishDrag adds it back to
// recover the pointer's position.
const QPointF kHandleHalf(PenDock::kHandleSize / 2, PenDock::kHandleSize / 2);

}  // namespace

void PenDock::setClockForTesting(std::function<qint64()> clock) { clockOverride() = std::move(clock); }

// The part of a movement that points from the docked edge into the page, negative towards the
// edge. On the right edge a move from x 900 to 860 gives 40. Any edge other than left, right or
// bottom counts as top.
double PenDock::inward(QPointF delta) const {
    const QString& edge = settings_->penDock;
    if (edge == u"left")
        return delta.x();
    if (edge == u"right")
        return -delta.x();
    if (edge == u"bottom")
        return -delta.y();
    return delta.y();
}

double PenDock::alongOf(QPointF delta) const { return vertical() ? std::abs(delta.y()) : std::abs(delta.x()); }

// Measured from the visible start of the strip, without the scroll offset: reorderPenAt adds the
// offset to find a slot, while autoScrollPens needs the bare value to compare with the visible
// ends.
double PenDock::stripCoordinate(QPointF point) const {
    const QRectF dock = bodyRect();
    return vertical() ? point.y() - dock.top() : point.x() - dock.left();
}

bool PenDock::autoScrolling() const { return autoScrollTimer_ && autoScrollTimer_->isActive(); }

// Does nothing while the timer runs, because starting a running QTimer again would restart its
// interval and put off the next tick.
void PenDock::startAutoScroll() {
    if (autoScrolling())
        return;
    if (!autoScrollTimer_) {
        autoScrollTimer_ = new QTimer(this);
        autoScrollTimer_->setInterval(kAutoScrollMs);
        connect(autoScrollTimer_, &QTimer::timeout, this, [this] { autoScrollPens(); });
    }
    autoScrollTimer_->start();
}

void PenDock::stopAutoScroll() {
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
}

// Slot gestures ----------------------------------------------------------------------------

void PenDock::slotPanStart(const QString& id, QPointF point) {
    panStart_ = point;
    draggedId_ = id;
    dragMode_ = DragMode::Undecided;
}

void PenDock::slotPanCancel() {
    // A long press or a lift outlives the pan that began it, so the pan's cancel must not end it;
    // slotLongPressEnd or bodyPointerUp does that.
    if (longPressDrag_ || dragMode_ == DragMode::Lift)
        return;
    endPenDrag();
}

void PenDock::slotLongPressStart(const QString& id, QPointF point) {
    series::SeriesHaptics::mediumImpact();
    setState([&] {
        longPressDrag_ = true;
        open(std::nullopt);
        panStart_ = point;
        draggedId_ = id;
        dragMode_ = DragMode::Undecided;
    });
    // The timer runs from here on, but its ticks do nothing until dragPen has chosen Reorder.
    startAutoScroll();
}

void PenDock::slotLongPressEnd(bool cancelled) {
    if (!longPressDrag_)
        return;
    // A lifted dock goes on following the pointer through bodyPointerMove after its long press is
    // cancelled, and bodyPointerUp docks it.
    if (cancelled && dragMode_ == DragMode::Lift)
        return;
    longPressDrag_ = false;
    endPenDrag();
}

// Body gestures ----------------------------------------------------------------------------

void PenDock::bodyPanStart(QPointF point) { panStart_ = point; }

void PenDock::bodyPanUpdate(QPointF point) {
    if (!panStart_)
        return;
    // The pull is tested only until the dock lifts; afterwards it follows the pointer even back
    // towards the edge.
    if (!lifted_ && inward(point - *panStart_) > kLiftPull) {
        dockTransitionHaptic();
        setState([&] {
            lifted_ = true;
            open(std::nullopt);
        });
    }
    if (lifted_)
        setState([&] { dragOffset_ = point - kHandleHalf; });
}

void PenDock::bodyPanEnd() {
    if (lifted_)
        finishDrag();
    panStart_.reset();
}

void PenDock::bodyLongPressStart(QPointF point) {
    if (!lifted_)
        dockTransitionHaptic();
    setState([&] {
        lifted_ = true;
        open(std::nullopt);
        dragOffset_ = point - kHandleHalf;
    });
}

void PenDock::bodyLongPressMove(QPointF point) {
    setState([&] { dragOffset_ = point - kHandleHalf; });
}

void PenDock::bodyLongPressEnd() { finishDrag(); }

// Sets a lifted dock back down where it was: the edge and position in the settings stay as they
// are.
void PenDock::bodyTap() {
    if (!lifted_)
        return;
    dockTransitionHaptic();
    setState([&] {
        lifted_ = false;
        dragOffset_.reset();
    });
}

// The first pointer down owns the gesture; further ones are ignored until it goes up.
void PenDock::bodyPointerDown(qint64 pointer) {
    if (!activePointer_)
        activePointer_ = pointer;
}

void PenDock::bodyPointerMove(qint64 pointer, QPointF point) {
    if (activePointer_ != pointer || dragMode_ != DragMode::Lift)
        return;
    setState([&] { dragOffset_ = point - kHandleHalf; });
}

// Ends a slot drag that became a lift, or a lift of the body itself. A bodyPanEnd or
// bodyLongPressEnd that follows finds lifted_ false and docks nothing twice.
void PenDock::bodyPointerUp(qint64 pointer) {
    if (activePointer_ != pointer)
        return;
    activePointer_.reset();
    if (dragMode_ == DragMode::Lift) {
        longPressDrag_ = false;
        endPenDrag();
    } else if (lifted_ && dragOffset_) {
        finishDrag();
    }
}

// Drag steps -------------------------------------------------------------------------------

void PenDock::dragPen(QPointF point) {
    // Without a start point the delta is zero, so no direction can be chosen yet.
    const QPointF delta = panStart_ ? point - *panStart_ : QPointF();
    const double in = inward(delta);
    const double along = alongOf(delta);
    lastDragPoint_ = point;
    if (dragMode_ == DragMode::Undecided) {
        // A lift needs more inward than sideways movement, so a diagonal drag with both equal can
        // only become a reorder. The choice then holds until the drag ends.
        if (in > kLiftPull && in > along) {
            dragMode_ = DragMode::Lift;
        } else if (along > kReorderAlong) {
            dragMode_ = DragMode::Reorder;
            startAutoScroll();
        }
    }
    if (!lifted_) {
        if (dragMode_ == DragMode::Reorder) {
            reorderPenAt(point);
            return;
        }
        if (dragMode_ == DragMode::Undecided)
            return;
        dockTransitionHaptic();
    }
    setState([&] {
        lifted_ = true;
        open(std::nullopt);
        dragOffset_ = point - kHandleHalf;
    });
}

void PenDock::reorderPenAt(QPointF point) {
    if (!draggedId_ || !body_ || !body_->isVisible() || body_->size().isEmpty())
        return;
    QList<SavedPen> order = dockPens();
    // A point 2.5 slot lengths into the scrolled content gives index 2; points beyond either end
    // take the first or last place.
    const int target = std::clamp(int(std::floor((stripCoordinate(point) + scroll_.value()) / kPenSlotLength)), 0,
                                  int(order.size()) - 1);
    const auto it =
        std::find_if(order.begin(), order.end(), [&](const SavedPen& entry) { return entry.id == *draggedId_; });
    // Most moves stay within one slot, and leaving here spares them a state change.
    if (it == order.end() || it - order.begin() == target)
        return;
    setState([&] {
        open(std::nullopt);
        const SavedPen moved = *it;
        // The target is the index after removal: moving the pen at 1 to 3 among four leaves three,
        // then inserts at the end. The copy is taken first because erasing invalidates the
        // iterator.
        order.erase(it);
        order.insert(target, moved);
        QStringList ids;
        QList<SavedPen> pens;
        for (const SavedPen& entry : order) {
            ids << entry.id;
            if (!SavedPen::isBuiltInId(entry.id))
                pens << entry;
        }
        // The order lists built-in and saved pens alike, while pens_ takes only those that are not
        // built in. Nothing is saved until endPenDrag.
        settings_->penDockToolOrder = ids;
        pens_ = pens;
    });
}

void PenDock::autoScrollPens() {
    if (!mounted_ || dragMode_ != DragMode::Reorder || !lastDragPoint_ || !body_ || body_->size().isEmpty())
        return;
    const double p = stripCoordinate(*lastDragPoint_);
    const QRectF strip = bodyRect();
    const double length = vertical() ? strip.height() : strip.width();
    double step = 0;
    // The outer 24 px at each end scroll: in a strip 300 long, below 24 goes back and above 276
    // goes forward.
    if (p < 24)
        step = -kAutoScrollStep;
    else if (p > length - 24)
        step = kAutoScrollStep;
    const double offset = std::clamp(scroll_.value() + step, 0.0, maxScrollOffset());
    if (offset == scroll_.value())
        return;
    jumpScrollTo(offset);
    // The content has moved under a pointer that may be still, so the dragged pen must be placed
    // again from the last point.
    reorderPenAt(*lastDragPoint_);
}

// Common end of slot drags. finishDrag saves only when it docks a lifted dock, so the save here is
// what keeps a plain reorder.
void PenDock::endPenDrag() {
    stopAutoScroll();
    lastDragPoint_.reset();
    dragMode_ = DragMode::Undecided;
    if (lifted_)
        finishDrag();
    draggedId_.reset();
    panStart_.reset();
    save();
}

void PenDock::finishDrag() {
    if (!lifted_ || !dragOffset_)
        return;
    dockTransitionHaptic();
    const PenDockLayoutInputs in = layoutInputs();
    const QRectF area = penDockArea(in);
    const QPointF centre = *dragOffset_ + kHandleHalf;
    // A release outside the area counts as lying on its border, at distance 0. The inner max keeps
    // the bounds in order for std::clamp when the area has collapsed.
    const QPointF c(std::clamp(centre.x(), area.left(), std::max(area.left(), area.right())),
                    std::clamp(centre.y(), area.top(), std::max(area.top(), area.bottom())));
    // The nearest side; of two equally near, the later in the order left, right, top, bottom.
    const std::pair<QString, double> sides[] = {
        {QStringLiteral("left"), std::abs(c.x() - area.left())},
        {QStringLiteral("right"), std::abs(area.right() - c.x())},
        {QStringLiteral("top"), std::abs(c.y() - area.top())},
        {QStringLiteral("bottom"), std::abs(area.bottom() - c.y())},
    };
    QString edge = sides[0].first;
    double nearest = sides[0].second;
    for (const auto& [side, distance] : sides)
        if (distance <= nearest) {
            edge = side;
            nearest = distance;
        }
    const bool sideEdge = edge == u"left" || edge == u"right";
    const double span = sideEdge ? in.layer.height() : in.layer.width();
    // A fraction of the whole layer, not of the dock area, because penDockRect multiplies it by
    // the layer size again: a centre at y 600 of 800 stores 0.75.
    const double along = span > 0 ? (sideEdge ? centre.y() : centre.x()) / span : 0.5;
    setState([&] {
        settings_->penDock = edge;
        settings_->penDockAlong = std::clamp(std::isfinite(along) ? along : 0.5, 0.0, 1.0);
        // Uses the unclamped centre: the clamped one cannot lie above the area's top, which is at
        // least 56 below the view's top inset, so the test would never hold.
        settings_->penDockTopRow = edge == u"top" && centre.y() < in.view.top() + 56;
        dragOffset_.reset();
        lifted_ = false;
    });
    save();
}

// A pulse within 249 ms of the last one is dropped without moving the recorded time, so a run of
// quick transitions cannot silence the haptics for good.
void PenDock::dockTransitionHaptic() {
    const qint64 now = nowMs();
    if (lastDockHaptic_ && now - *lastDockHaptic_ <= 249)
        return;
    lastDockHaptic_ = now;
    series::SeriesHaptics::lightImpact();
}

}  // namespace notes
