/*
 * Sorts a mouse press into a tap, a scroll of the grid or a drag of the tile. Holding still until
 * the long-press timer fires starts a drag, wandering off earlier hands the pointer to the grid as
 * a scroll, and letting go before either is a tap. During a drag, update() reports positions to
 * the grid and moves a picture of the tile, while a repeating timer scrolls near the viewport's
 * edges. Every drag ends in stop(), which clears the press and drag state before telling the grid.
 * Pointer positions are kept in global coordinates and mapped where they are used.
 */
#include "design/ReorderTile.h"

#include "design/AnimatedPageGrid.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace notes {

ReorderTile::ReorderTile(AnimatedPageGrid* grid, QString id, QWidget* content, QWidget* parent)
    : QWidget(parent), grid_(grid), id_(std::move(id)) {
    // Reads the member, since the parameter id has already been moved from.
    setObjectName(QStringLiteral("page-") + id_);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        if (pressed_)
            startDrag(lastGlobal_.value_or(pressGlobal_));
    });
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &ReorderTile::autoScroll);
    setContent(content);
}

// The drag picture is a child of the window, not of this tile, so it would outlive the tile if not
// deleted here. The QPointer is null if the window went first.
ReorderTile::~ReorderTile() {
    if (dragImage_)
        delete dragImage_.data();
}

// The same pointer changes nothing, and null leaves the tile empty.
void ReorderTile::setContent(QWidget* content) {
    if (content_ == content)
        return;
    if (content_) {
        // Later: the old content may be on the stack of its own event (a button in it).
        content_->hide();
        content_->deleteLater();
    }
    // The effect belongs to the old content and goes with it; only the pointer is dropped.
    fade_ = nullptr;
    content_ = content;
    if (!content_)
        return;
    content_->setParent(this);
    content_->setGeometry(rect());
    // Content swapped in during a drag must be faded like the one it replaces.
    if (dragging_) {
        fade_ = new QGraphicsOpacityEffect(content_);
        fade_->setOpacity(0.25);
        content_->setGraphicsEffect(fade_);
    }
    // setParent() hides a widget, so it has to be shown again.
    content_->show();
}

void ReorderTile::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    update();
}

// Negative scrolls up, positive down, growing linearly to 12 at the edge and held there beyond it.
// For a height of 600, y = 16 gives -12 * 48 / 64 = -9, y = 584 gives 9, and 64 to 536 gives 0. In
// a view lower than 128 the zones overlap and the upper one wins.
double ReorderTile::autoScrollSpeed(double y, double height) {
    if (y < kAutoScrollZone)
        return -kAutoScrollStep * std::clamp((kAutoScrollZone - y) / kAutoScrollZone, 0.0, 1.0);
    if (y > height - kAutoScrollZone)
        return kAutoScrollStep * std::clamp((y - (height - kAutoScrollZone)) / kAutoScrollZone, 0.0, 1.0);
    return 0;
}

// Does nothing if a drag is already running or the grid is gone. The grid learns of the drag
// before the peek is asked for.
void ReorderTile::startDrag(QPointF globalPosition) {
    if (dragging_ || !grid_)
        return;
    distance_ = 0;
    dragging_ = true;
    grid_->beginDrag(id_);
    const auto& peek = grid_->inputs().peek;
    // The peek callback returns the function that closes the peek; it is kept until the drag has
    // gone far enough.
    dismissPeek_ = peek ? peek(id_) : std::function<void()>();
    lastGlobal_ = globalPosition;
    // Where in the tile the pointer took hold; moveDragImage() subtracts it so the picture does
    // not jump to the pointer.
    grabOffset_ = mapFromGlobal(globalPosition);
    // The picture is taken before the content is faded, so it shows the tile at full strength.
    showDragImage();
    if (content_) {
        fade_ = new QGraphicsOpacityEffect(content_);
        fade_->setOpacity(0.25);
        content_->setGraphicsEffect(fade_);
    }
    update();
}

void ReorderTile::update(QPointF globalPosition) {
    if (!dragging_ || !grid_)
        return;
    grid_->dragUpdate(id_, globalPosition);
    if (lastGlobal_) {
        const QPointF delta = globalPosition - *lastGlobal_;
        // Adds up the path, not the distance from the start: 7 to the right and 7 back make 14,
        // which passes the limit of 12.
        distance_ += std::hypot(delta.x(), delta.y());
    }
    if (distance_ > kPeekCloseDistance && dismissPeek_) {
        // Moved out and cleared before the call, so it runs once even if it leads back into this
        // tile.
        auto dismiss = std::move(dismissPeek_);
        dismissPeek_ = {};
        dismiss();
    }
    lastGlobal_ = globalPosition;
    moveDragImage();
    // Started by the first movement, so a drag held still since the long press does not scroll.
    if (!autoScroll_.isActive())
        autoScroll_.start();
}

void ReorderTile::release(QPointF globalPosition) {
    if (!dragging_)
        return;
    if (grid_) {
        // An empty target with onGrid set is still a drop, between tiles; outside the grid nothing
        // is dropped and the drag just ends.
        bool onGrid = false;
        const std::optional<QString> target = grid_->tileAt(globalPosition, &onGrid);
        if (onGrid)
            grid_->dropOn(target);
    }
    stop();
}

// May be called at any time, and also cancels a press that has not become a drag. The peek's
// closing function is discarded without being called, so a peek survives a drag that stayed within
// 12.
void ReorderTile::stop() {
    autoScroll_.stop();
    longPress_.stop();
    pressed_ = false;
    lastGlobal_.reset();
    dismissPeek_ = {};
    if (!dragging_)
        return;
    dragging_ = false;
    if (dragImage_)
        delete dragImage_.data();
    // Removing the effect deletes it, so fade_ must be cleared with it.
    if (content_)
        content_->setGraphicsEffect(nullptr);
    fade_ = nullptr;
    update();
    // Comes last, when dragging_ is already false and the picture is gone.
    if (grid_)
        grid_->finish(id_);
}

void ReorderTile::autoScroll() {
    if (!dragging_ || !lastGlobal_ || !grid_)
        return autoScroll_.stop();
    QWidget* viewport = grid_->viewport();
    const double y = viewport->mapFromGlobal(*lastGlobal_).y();
    const double speed = autoScrollSpeed(y, viewport->height());
    // The timer keeps running in the middle of the view, so scrolling resumes once the pointer
    // nears an edge.
    if (speed == 0)
        return;
    QScrollBar* bar = grid_->verticalScrollBar();
    // Rounding to whole steps leaves the zone's inner rim still: 2 units inside it the speed is
    // 0.375, which becomes 0.
    bar->setValue(std::clamp(bar->value() + int(std::lround(speed)), bar->minimum(), bar->maximum()));
}

// The picture is a child of the window so that the scroll view cannot clip it. A tile that is
// itself the window, or has no content, gets none.
void ReorderTile::showDragImage() {
    QWidget* window = this->window();
    if (!window || window == this || !content_)
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap shot(size() * ratio);
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    content_->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The second pixmap applies the opacity to the finished picture as a whole, so overlapping
    // children do not show through each other.
    QPixmap faded(shot.size());
    faded.setDevicePixelRatio(ratio);
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.85);
        painter.drawPixmap(0, 0, shot);
    }
    auto* image = new QLabel(window);
    image->setObjectName(QStringLiteral("page-drag-image"));
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setPixmap(faded);
    image->resize(size());
    dragImage_ = image;
    moveDragImage();
    image->raise();
    image->show();
}

void ReorderTile::moveDragImage() {
    if (!dragImage_ || !lastGlobal_)
        return;
    const QPointF at = dragImage_->parentWidget()->mapFromGlobal(*lastGlobal_) - grabOffset_;
    dragImage_->move(at.toPoint());
}

void ReorderTile::paintEvent(QPaintEvent*) {
    if (!hovered_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 is half the pen's width, which keeps the whole stroke inside the tile.
    painter.setPen(QPen(QColor::fromRgba(kHoverBorder), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14, 14);
}

void ReorderTile::resizeEvent(QResizeEvent*) {
    if (content_)
        content_->setGeometry(rect());
}

void ReorderTile::mousePressEvent(QMouseEvent* event) {
    if (dragging_)
        return event->accept();
    if (grid_)
        grid_->stopFling();
    pressed_ = true;
    pressButton_ = event->button();
    pressModifiers_ = event->modifiers();
    pressGlobal_ = event->globalPosition();
    lastGlobal_ = pressGlobal_;
    // Other buttons and Ctrl-clicks never start a drag but still count as taps on release.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier))
        longPress_.start();
    event->accept();
}

void ReorderTile::mouseMoveEvent(QMouseEvent* event) {
    const QPointF global = event->globalPosition();
    if (dragging_)
        return update(global);
    if (grid_ && grid_->scrollDragging())
        return grid_->scrollDragMove(global, qint64(event->timestamp()));
    if (!pressed_)
        return;
    lastGlobal_ = global;
    const QPointF delta = global - pressGlobal_;
    // A press that wanders off before the long press ends is no tap: it scrolls the grid.
    if (std::hypot(delta.x(), delta.y()) > kPeekCloseDistance) {
        longPress_.stop();
        pressed_ = false;
        if (grid_ && pressButton_ == Qt::LeftButton) {
            // Begins at the press point and then moves here at once, so the distance already
            // covered is not lost.
            grid_->scrollDragBegin(pressGlobal_, qint64(event->timestamp()));
            grid_->scrollDragMove(global, qint64(event->timestamp()));
        }
    }
}

void ReorderTile::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_)
        return release(event->globalPosition());
    if (grid_ && grid_->scrollDragging()) {
        pressed_ = false;
        grid_->scrollDragEnd(qint64(event->timestamp()));
        return;
    }
    // Remembered before the reset; a press that turned into a scroll has already cleared pressed_.
    const bool tap = pressed_;
    pressed_ = false;
    longPress_.stop();
    lastGlobal_.reset();
    if (tap && grid_ && grid_->inputs().tap) {
        // A local copy of the id stays valid even if the handler removes this tile.
        const QString id = id_;
        QPointer<AnimatedPageGrid> grid = grid_;
        grid->inputs().tap(id, pressButton_, pressModifiers_);
    }
}

}  // namespace notes
