/*
 * Places page content so that it can be reached even where it hangs over the page's edge. On the
 * canvas, the align turns its free space into an offset for the child, and a box that changes size
 * asks its align to place it again. For real widgets, adding, moving, resizing, showing or hiding
 * a child leads to relayout(), which works out the covering rectangle, the child positions and the
 * hit mask afresh.
 */
#include "corvelle_notes/design/PageInteraction.h"

#include <QEvent>
#include <QRegion>

namespace notes {

// ---------------------------------------------------------------- align

PageInteractionAlign::PageInteractionAlign(QPointF alignment) : alignment_(alignment) {
    setPointerPolicy(series::PointerPolicy::Deferred);
}

void PageInteractionAlign::setAlignment(QPointF alignment) {
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    layOut();
}

void PageInteractionAlign::setAreaSize(QSizeF size) {
    if (area_ == size)
        return;
    // Stored before layOut(), which works out the free space from it.
    area_ = size;
    setBounds(QRectF(QPointF(0, 0), size));
    layOut();
}

// Replaces the child, so there is at most one. A null box just removes the old child, and the
// result is then null.
PageInteractionBox* PageInteractionAlign::setChild(std::unique_ptr<PageInteractionBox> box) {
    if (child_)
        takeChild(child_);
    child_ = box ? addChild(std::move(box)) : nullptr;
    layOut();
    return child_;
}

QPointF PageInteractionAlign::childOffset() const {
    if (!child_)
        return {};
    // With an area of 800 x 600 and a child of 400 x 500, 400 x 100 is free: alignment (0, 0)
    // gives the offset (200, 50), and (1, 1) gives (400, 100). A child larger than the area gets a
    // negative offset: one 1000 wide, centred, starts at -100.
    const QSizeF free = area_ - child_->size();
    // Left to right always: -1 is the left edge whatever the text direction.
    return {free.width() / 2 * (1 + alignment_.x()), free.height() / 2 * (1 + alignment_.y())};
}

void PageInteractionAlign::layOut() {
    if (!child_)
        return;
    const QTransform placed = QTransform::fromTranslate(childOffset().x(), childOffset().y());
    if (child_->transform() != placed)
        child_->setTransform(placed);
}

// ---------------------------------------------------------------- box

PageInteractionBox::PageInteractionBox(QSizeF size) {
    setPointerPolicy(series::PointerPolicy::Deferred);
    setJoinsPath(false);
    setBounds(QRectF(QPointF(0, 0), size));
}

void PageInteractionBox::setSize(QSizeF size) {
    if (bounds().size() == size)
        return;
    setBounds(QRectF(QPointF(0, 0), size));
    // The box may also sit under another kind of node, or none; then there is nothing to align
    // again.
    if (auto* align = dynamic_cast<PageInteractionAlign*>(parent()))
        align->layOut();
}

// ---------------------------------------------------------------- stack

PageInteractionStack::PageInteractionStack() {
    setPointerPolicy(series::PointerPolicy::Deferred);
}

// ---------------------------------------------------------------- widget stack

PageInteractionStackWidget::PageInteractionStackWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // A child that goes away leaves the mask.
    installEventFilter(this);
}

void PageInteractionStackWidget::setBoxGeometry(const QRect& box) {
    box_ = box;
    relayout();
}

void PageInteractionStackWidget::addChild(QWidget* child, QPoint position) {
    if (!child)
        return;
    child->setParent(this);
    child->installEventFilter(this);
    // Listed before show(), so that a relayout set off by its Show event already counts the child.
    entries_.append({child, position});
    // Needed because setParent() hides a widget, even one that was visible before.
    child->show();
    relayout();
}

void PageInteractionStackWidget::setChildPosition(QWidget* child, QPoint position) {
    for (Entry& entry : entries_) {
        if (entry.widget == child) {
            entry.position = position;
            relayout();
            return;
        }
    }
}

QPoint PageInteractionStackWidget::childPosition(QWidget* child) const {
    for (const Entry& entry : entries_) {
        if (entry.widget == child)
            return entry.position;
    }
    // An unknown child gives (0, 0), the same answer as for a child at the box's corner.
    return {};
}

void PageInteractionStackWidget::relayout() {
    // A child's Resize, Show or Hide that arrives during the work below comes back here through
    // eventFilter(); the flag stops that recursion.
    if (relayingOut_)
        return;
    relayingOut_ = true;
    // Deleted children leave null pointers behind. They go first, because the loops below use the
    // widgets without a check.
    entries_.removeIf([](const Entry& entry) { return entry.widget.isNull(); });
    // The widget covers the box and every visible child, in box coordinates.
    QRect cover(QPoint(0, 0), box_.size());
    for (const Entry& entry : std::as_const(entries_)) {
        if (!entry.widget->isHidden())
            cover |= QRect(entry.position, entry.widget->size());
    }
    // Example: a 200 x 100 box at (100, 50) with a 30 x 30 child at (-10, 20) has the origin (-10,
    // 0). The widget goes to (90, 50) with a width of 210, and the child to (0, 20) inside it, so
    // the child still appears 10 left of the box.
    const QPoint origin = cover.topLeft();  // box coordinates of the widget's corner
    setGeometry(QRect(box_.topLeft() + origin, cover.size()));
    QRegion mask;
    for (const Entry& entry : std::as_const(entries_)) {
        // Hidden children are moved too, so they are in the right place when shown.
        entry.widget->move(entry.position - origin);
        if (!entry.widget->isHidden())
            mask += entry.widget->geometry();
    }
    // Only the children take hits; an empty mask would mean no mask at all to Qt.
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    setMask(mask);
    relayingOut_ = false;
}

bool PageInteractionStackWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) {
        if (event->type() == QEvent::ChildRemoved)
            QMetaObject::invokeMethod(this, &PageInteractionStackWidget::relayout, Qt::QueuedConnection);
        return false;
    }
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // A child moved to another parent still carries this filter; its events no longer matter
        // here.
        if (qobject_cast<QWidget*>(watched) && qobject_cast<QWidget*>(watched)->parentWidget() == this)
            relayout();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace notes
