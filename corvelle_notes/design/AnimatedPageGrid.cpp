/*
 * Shows page tiles in a scrolling grid and lets the user reorder them by dragging. The inputs, or
 * an order override, give the shown ids; layout() turns them into targets in to_, and place() puts
 * tile widgets at the blend of from_ and to_ given by t_. A drag runs beginDrag, dragUpdate,
 * dropOn if it is dropped, then finish, and its reorders glide through moveTo. Scrolling is a
 * separate path: a drag sets the scroll bar, its release may start a Fling, and scroll changes
 * come back through scrollContentsBy to place().
 */
#include "design/AnimatedPageGrid.h"

#include "design/NotesPageScrollPhysics.h"
#include "design/ReorderTile.h"

#include "corvelle_ui/gestures/VelocityTracker.h"

#include <QAbstractAnimation>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Fast at first and slow at the end: at t = 0.5 the result is already 1 - 0.5 * 0.5 * 0.5 = 0.875.
// A t outside 0 to 1 is held to that range, so a glide does not overshoot.
double easeOutCubic(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

double lerp(double a, double b, double e) { return a + (b - a) * e; }

}  // namespace

// The motion after a release, run on the animation clock until it settles.
class AnimatedPageGrid::Fling : public QAbstractAnimation {
public:
    Fling(AnimatedPageGrid* grid, std::unique_ptr<PageScrollSimulation> simulation)
        : QAbstractAnimation(grid), grid_(grid), simulation_(std::move(simulation)) {}
    // -1 means an undetermined length to Qt: the animation runs until stop() is called, and stop()
    // then emits finished.
    int duration() const override { return -1; }

protected:
    // The simulation gives an absolute scroll offset for the seconds since the release. It is held
    // to the bar's present range, which can change while the fling runs.
    void updateCurrentTime(int ms) override {
        const double t = ms / 1000.0;
        QScrollBar* bar = grid_->verticalScrollBar();
        bar->setValue(int(std::lround(std::clamp(simulation_->x(t), double(bar->minimum()), double(bar->maximum())))));
        if (simulation_->isDone(t))
            stop();
    }

private:
    AnimatedPageGrid* grid_;
    std::unique_ptr<PageScrollSimulation> simulation_;
};

// The state of one scroll drag; its existence is what scrollDragging() reports. The offset is
// worked out from the two anchors, not from the last move.
struct AnimatedPageGrid::ScrollDrag {
    double anchorY = 0;       // the pointer's y where the drag began
    double anchorValue = 0;   // the scroll offset then
    series::VelocityTracker velocity;
};

AnimatedPageGrid::AnimatedPageGrid(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("animated-page-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    contents_ = new QWidget;
    contents_->setObjectName(QStringLiteral("animated-page-grid-contents"));
    contents_->setAutoFillBackground(false);
    setWidget(contents_);
    // The rail's colour shows through between the tiles (setWidget fills by default).
    contents_->setAutoFillBackground(false);
    // Runs plainly from 0 to 1; the easing is applied in current(), so t_ stays linear. Its ticks
    // are what move the tiles during a glide.
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kGlideMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        t_ = value.toDouble();
        place();
    });
    // The contents widget leaves mouse events unhandled, so presses between the tiles travel up to
    // the viewport and are seen in eventFilter.
    viewport()->installEventFilter(this);
}

AnimatedPageGrid::~AnimatedPageGrid() {
    // Both animations are children, deleted by the base destructor after this class's members are
    // gone, so they are halted while the grid is still whole.
    animation_->stop();
    stopFling();
}

void AnimatedPageGrid::scrollDragBegin(QPointF globalPosition, qint64 timeMs) {
    // A running fling would go on setting the bar against the pointer.
    stopFling();
    scrollDragState_ = std::make_unique<ScrollDrag>();
    scrollDragState_->anchorY = globalPosition.y();
    scrollDragState_->anchorValue = verticalScrollBar()->value();
    // Times come in milliseconds and the tracker is fed microseconds, here and in the two methods
    // below.
    scrollDragState_->velocity.addPosition(timeMs * 1000, globalPosition);
}

void AnimatedPageGrid::scrollDragMove(QPointF globalPosition, qint64 timeMs) {
    if (!scrollDragState_)
        return;
    scrollDragState_->velocity.addPosition(timeMs * 1000, globalPosition);
    // With the drag begun at y 500 and offset 200, a pointer at y 470 gives 200 - (470 - 500) =
    // 230. Starting from the anchor each time keeps rounding errors from adding up.
    verticalScrollBar()->setValue(
        int(std::lround(scrollDragState_->anchorValue - (globalPosition.y() - scrollDragState_->anchorY))));
}

void AnimatedPageGrid::scrollDragEnd(qint64 timeMs) {
    if (!scrollDragState_)
        return;
    // The content moves against the pointer: a downward release scrolls toward the top.
    const double velocity = -scrollDragState_->velocity.velocityAt(timeMs * 1000).y();
    scrollDragState_.reset();
    const QScrollBar* bar = verticalScrollBar();
    const PageScrollMetrics metrics{double(bar->value()), double(bar->minimum()), double(bar->maximum())};
    std::unique_ptr<PageScrollSimulation> simulation =
        NotesPageScrollPhysics().createBallisticSimulation(metrics, velocity, devicePixelRatioF());
    // No simulation means the release leaves nothing to animate; the bar stays where the drag put
    // it.
    if (!simulation)
        return;
    fling_ = new Fling(this, std::move(simulation));
    // The handler holds its own pointer, so a fling that ends late clears fling_ only if it is
    // still the current one.
    connect(fling_, &QAbstractAnimation::finished, this, [this, fling = fling_] {
        if (fling_ == fling)
            fling_ = nullptr;
        fling->deleteLater();
    });
    fling_->start();
}

bool AnimatedPageGrid::flinging() const { return fling_ && fling_->state() == QAbstractAnimation::Running; }

void AnimatedPageGrid::stopFling() {
    // fling_ is cleared before stop(), because stop() emits finished at once and the handler above
    // must find that this fling is no longer current. The second deleteLater() that follows does
    // no harm.
    if (Fling* fling = std::exchange(fling_, nullptr)) {
        fling->stop();
        fling->deleteLater();
    }
}

bool AnimatedPageGrid::eventFilter(QObject* watched, QEvent* event) {
    // Presses between the tiles: a drag beyond the tiles' tap distance scrolls.
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press with any button halts the fling, but only the left one can become a scroll
            // drag.
            stopFling();
            if (mouse->button() == Qt::LeftButton)
                scrollPress_ = mouse->globalPosition();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (scrollDragging()) {
                scrollDragMove(mouse->globalPosition(), qint64(mouse->timestamp()));
                return true;
            }
            if (scrollPress_ && std::abs(mouse->globalPosition().y() - scrollPress_->y()) > ReorderTile::kPeekCloseDistance) {
                // The drag is anchored at the press, not at the present position, so the distance
                // spent on passing the threshold is scrolled too and the content stays under the
                // pointer.
                scrollDragBegin(*scrollPress_, qint64(mouse->timestamp()));
                scrollPress_.reset();
                scrollDragMove(mouse->globalPosition(), qint64(mouse->timestamp()));
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            scrollPress_.reset();
            if (scrollDragging()) {
                scrollDragEnd(qint64(static_cast<QMouseEvent*>(event)->timestamp()));
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

QStringList AnimatedPageGrid::shownOrder() const {
    const QStringList& base = override_ ? *override_ : inputs_.ids;
    if (!override_)
        return base;
    // The override keeps its order but loses ids the inputs do not hold. An id that is given but
    // absent from the override is not added here; setInputs drops the override when the set of ids
    // changes.
    const QSet<QString> given(inputs_.ids.begin(), inputs_.ids.end());
    QStringList shown;
    shown.reserve(base.size());
    for (const QString& id : base)
        if (given.contains(id))
            shown.append(id);
    return shown;
}

QStringList AnimatedPageGrid::ids() const { return shownOrder(); }

void AnimatedPageGrid::setInputs(AnimatedPageGridInputs inputs) {
    const auto idSet = [](const QStringList& ids) { return QSet<QString>(ids.begin(), ids.end()); };
    // Compared before the new inputs replace the old. With the same ids, ratios, columns and label
    // height, a new order alone does not disturb a running or just committed drag; otherwise the
    // override goes and the tiles jump to their places without a glide.
    const bool keep = inputs.columns == inputs_.columns && inputs.labelHeight == inputs_.labelHeight &&
                      inputs.ratios == inputs_.ratios && idSet(inputs.ids) == idSet(inputs_.ids) &&
                      (inputs.ids == inputs_.ids || dragged_ || committed_);
    inputs_ = std::move(inputs);
    if (!keep) {
        override_.reset();
        animation_->stop();
        t_ = 1;
        to_ = layout(ids());
        from_ = to_;
    }
    // Content is renewed before place(), so a tile that place() creates is not built twice.
    rebuildTiles();
    relayoutIfNeeded();
    place();
}

// The geometry excludes the padding, which place() and tileAt() add: a width_ of 200 leaves 200 -
// 10 - 4 = 186 for the columns. The floor of 1 covers the time before the first real width is
// known.
QHash<QString, PageTileGeometry> AnimatedPageGrid::layout(const QStringList& order) const {
    PageGridDelegate delegate;
    delegate.columns = inputs_.columns;
    delegate.labelHeight = inputs_.labelHeight;
    delegate.rightToLeft = layoutDirection() == Qt::RightToLeft;
    delegate.ratios.reserve(order.size());
    for (const QString& id : order)
        delegate.ratios.append(inputs_.ratios.value(id, 1.0));
    const QList<PageTileGeometry> tiles = delegate.getLayout(std::max(width_ - kPadLeft - kPadRight, 1.0));
    QHash<QString, PageTileGeometry> result;
    result.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        result.insert(order[i], tiles[i]);
    return result;
}

PageTileGeometry AnimatedPageGrid::current(const QString& id) const {
    const PageTileGeometry end = to_.value(id);
    // An id without a start is taken to be at its target already, so it appears in place and does
    // not glide. For a move along from 0 to 100, t_ = 0.5 gives 87.5.
    const PageTileGeometry start = from_.value(id, end);
    const double e = easeOutCubic(t_);
    return {lerp(start.along, end.along, e), lerp(start.across, end.across, e),
            lerp(start.extentAlong, end.extentAlong, e), lerp(start.extentAcross, end.extentAcross, e)};
}

void AnimatedPageGrid::moveTo(const QStringList& order) {
    // Starts are taken at the present, perhaps half-finished, positions, and before from_, to_ and
    // t_ change, since current() reads all three. A reorder in mid-glide thus goes on from where
    // the tiles are seen.
    QHash<QString, PageTileGeometry> starts;
    for (const QString& id : ids())
        if (to_.contains(id))
            starts.insert(id, current(id));
    override_ = order;
    from_ = std::move(starts);
    to_ = layout(order);
    t_ = 0;
    animation_->stop();
    animation_->start();
    place();
}

void AnimatedPageGrid::hover(const QString& target, QPointF position) {
    if (!dragged_ || target == *dragged_ || target == lastHovered_)
        return;
    // After a reorder the tiles slide under the pointer, which could trigger another at once. The
    // pointer must be 12 away from where the last one happened: a shift of (6, 8) is 10 and is
    // ignored, (9, 12) is 15 and counts.
    if (lastHoverPosition_) {
        const QPointF delta = position - *lastHoverPosition_;
        if (std::hypot(delta.x(), delta.y()) < kHoverDistance)
            return;
    }
    QStringList order = ids();
    const qsizetype from = order.indexOf(*dragged_);
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0)
        return;
    // The dragged tile takes the target's index: in a, b, c, d, dragging a over c gives b, c, a,
    // d.
    order.move(from, to);
    lastHovered_ = target;
    lastHoverPosition_ = position;
    reorderedThisDrag_ = true;
    moveTo(order);
}

void AnimatedPageGrid::reorderOnto(const QString& target) {
    QStringList order = ids();
    const qsizetype from = dragged_ ? order.indexOf(*dragged_) : -1;
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0)
        return;
    order.move(from, to);
    lastHovered_ = target;
    moveTo(order);
}

void AnimatedPageGrid::beginDrag(const QString& id) {
    // A new serial makes the deferred cleanup of an earlier finish() do nothing.
    ++dragSerial_;
    dragged_ = id;
    committed_ = false;
    reorderedThisDrag_ = false;
    lastHovered_.reset();
    lastHoverPosition_.reset();
}

void AnimatedPageGrid::dragUpdate(const QString& id, QPointF globalPosition) {
    if (inputs_.dragMove)
        inputs_.dragMove(id, globalPosition);
    // tileAt() skips the dragged tile and tests positions as they are in mid-glide, so the
    // highlight and the reorder follow what is on screen.
    const std::optional<QString> target = tileAt(globalPosition);
    for (auto it = tiles_.cbegin(); it != tiles_.cend(); ++it)
        if (it.value())
            it.value()->setHovered(target && it.key() == *target);
    if (target)
        hover(*target, globalPosition);
}

void AnimatedPageGrid::dropOn(const std::optional<QString>& target) {
    if (!dragged_)
        return;
    // A drag that never reordered (released on a tile before hovering it) moves the tile
    // there first. The glide back of an earlier cancelled drag leaves an order override
    // behind, so the drag itself is asked, not the override.
    if (target && *target != *dragged_ && !reorderedThisDrag_)
        reorderOnto(*target);
    // Set before the host is called: it may answer with setInputs() straight away, and committed_
    // is what lets the override and the glide survive that. The host is called even when the order
    // has not changed.
    committed_ = true;
    const QStringList order = ids();
    if (inputs_.reorder)
        inputs_.reorder(order);
}

void AnimatedPageGrid::finish(const QString& id) {
    if (inputs_.dragEnd)
        inputs_.dragEnd(id);
    dragged_.reset();
    lastHovered_.reset();
    lastHoverPosition_.reset();
    for (const QPointer<ReorderTile>& tile : std::as_const(tiles_))
        if (tile)
            tile->setHovered(false);
    // Without a drop the tiles glide back to the given order. This leaves an override equal to the
    // inputs' ids.
    if (!committed_)
        moveTo(inputs_.ids);
    const int serial = dragSerial_;
    // Put off to the event loop, which leaves the host time to deliver the new order. Then the
    // override ends and the inputs' ids rule again, so an order the host did not take over is
    // undone here.
    QTimer::singleShot(0, this, [this, serial] {
        if (dragged_ || serial != dragSerial_)
            return;
        if (committed_) {
            override_.reset();
            animation_->stop();
            t_ = 1;
            to_ = layout(ids());
            from_ = to_;
            place();
        }
        committed_ = false;
    });
}

std::optional<QString> AnimatedPageGrid::tileAt(QPointF globalPosition, bool* onGrid) const {
    // The contents reach beyond the visible part, so the viewport is asked first; a tile that is
    // scrolled out of view cannot be hit.
    const QPointF inViewport = viewport()->mapFromGlobal(globalPosition);
    const bool inside = QRectF(viewport()->rect()).contains(inViewport);
    if (onGrid)
        *onGrid = inside;
    if (!inside)
        return std::nullopt;
    const QPointF at = contents_->mapFromGlobal(globalPosition);
    for (const QString& id : ids()) {
        if (dragged_ && id == *dragged_)
            continue;
        const PageTileGeometry g = current(id);
        if (QRectF(kPadLeft + g.across, kPadTop + g.along, g.extentAcross, g.extentAlong).contains(at))
            return id;
    }
    return std::nullopt;
}

ReorderTile* AnimatedPageGrid::tile(const QString& id) const { return tiles_.value(id).data(); }

double AnimatedPageGrid::contentExtent() const {
    // Measured on the targets, not on the gliding positions, so the scroll range stays still
    // during a glide. With no tiles it is the padding alone, 10 + 10 = 20.
    double extent = 0;
    for (const PageTileGeometry& g : to_)
        extent = std::max(extent, g.along + g.extentAlong);
    return kPadTop + extent + kPadBottom;
}

void AnimatedPageGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayoutIfNeeded();
    // Needed even at an unchanged width: a taller viewport brings more tiles into range.
    place();
}

void AnimatedPageGrid::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    place();
}

// The viewport's width less the vertical bar's column when the style gives the bar a column
// of its own, whether the bar shows or not. A width that followed the bar would make the
// tiles taller with the bar hidden and shorter with it shown, and at some heights each would
// call for the other: the bar would go on and off without end.
double AnimatedPageGrid::layoutWidth() const {
    // The size as if no bar showed. At 300 with a bar column of 15 the tiles get 285 in both
    // states; a style whose bar lies over the content keeps the 300.
    int width = maximumViewportSize().width();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
        !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return std::max(width, 1);
}

void AnimatedPageGrid::relayoutIfNeeded() {
    const double width = layoutWidth();
    if (width == width_ && !to_.isEmpty())
        return;
    width_ = width;
    to_ = layout(ids());
    // Start and target become equal, so a glide cut by a new width ends at once, even though its
    // clock may still run.
    from_ = to_;
}

void AnimatedPageGrid::rebuildTiles() {
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
        if (it.value() && inputs_.tileBuilder)
            it.value()->setContent(inputs_.tileBuilder(it.key()));
}

void AnimatedPageGrid::place() {
    const QStringList shown = ids();
    // Resized before the bar is read below, since shorter contents can lower the bar's value.
    contents_->resize(std::max(viewport()->width(), 1), int(std::ceil(contentExtent())));
    // With the bar at 1000 and a viewport 600 high, tiles that touch 760 to 1840 are kept.
    const double top = verticalScrollBar()->value() - kBuildMargin;
    const double bottom = verticalScrollBar()->value() + viewport()->height() + kBuildMargin;
    QSet<QString> wanted;
    for (const QString& id : shown) {
        const PageTileGeometry g = current(id);
        const bool near = kPadTop + g.along + g.extentAlong >= top && kPadTop + g.along <= bottom;
        // The dragged tile is kept however far it is scrolled away, because the tile itself drives
        // the drag.
        const bool isDragged = dragged_ && *dragged_ == id;
        if (!near && !isDragged)
            continue;
        wanted.insert(id);
        QPointer<ReorderTile>& tile = tiles_[id];
        if (!tile) {
            QWidget* content = inputs_.tileBuilder ? inputs_.tileBuilder(id) : new QWidget;
            tile = new ReorderTile(this, id, content, contents_);
            tile->show();
        }
        tile->setGeometry(QRectF(kPadLeft + g.across, kPadTop + g.along, g.extentAcross, g.extentAlong).toRect());
    }
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Hidden now, as the deletion waits for the event loop and the tile would stay visible
        // until then.
        if (it.value()) {
            // Never deleted at once: the tile may be on the stack of its own mouse event.
            it.value()->hide();
            it.value()->deleteLater();
        }
        it = tiles_.erase(it);
    }
    Q_EMIT tilesPlaced();
}

}  // namespace notes
