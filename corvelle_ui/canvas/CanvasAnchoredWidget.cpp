/*
 * Positions a host's child widget from a canvas point, and again when its inputs change. The
 * setters, a resize of the widget and the host's layout pass all end in place(), which moves the
 * widget to the rounded corner that placement() computes.
 */
#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasNode.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace series {

CanvasAnchoredWidget::CanvasAnchoredWidget(CanvasHost* host, QWidget* widget)
    : QObject(widget), host_(host), widget_(widget) {
    Q_ASSERT(host && widget);
    if (widget->parentWidget() != host)
        widget->setParent(host);
    host->anchoredAdded(this);
    widget->installEventFilter(this);
    place();
}

CanvasAnchoredWidget::~CanvasAnchoredWidget() {
    if (host_)
        host_->anchoredRemoved(this);
}

void CanvasAnchoredWidget::setAnchor(const QPointF& point, CanvasNode* node) {
    anchor_ = point;
    node_ = node;
    place();
}

void CanvasAnchoredWidget::setScreenOffset(const QPointF& offset) {
    offset_ = offset;
    place();
}

void CanvasAnchoredWidget::setClamped(bool clamped) {
    clamped_ = clamped;
    place();
}

bool CanvasAnchoredWidget::eventFilter(QObject* watched, QEvent* event) {
    // Clamping depends on the widget's size, so growing near an edge needs a new position.
    if (watched == widget_ && event->type() == QEvent::Resize)
        place();
    return false;
}

void CanvasAnchoredWidget::nodeDetached(CanvasNode* node) {
    if (node == node_)
        node_ = nullptr;
}

// With a viewport from 12 to 388, a rect from 380 to 420 shifts by -32. One too wide for it, 0 to
// 500, shifts by 12 and still overhangs on the right.
QPointF CanvasAnchoredWidget::clampShift(const QRectF& rect, const QRectF& viewport) {
    QPointF shift;
    if (rect.left() < viewport.left())
        shift.setX(viewport.left() - rect.left());
    else if (rect.right() > viewport.right())
        shift.setX(viewport.right() - rect.right());
    if (rect.top() < viewport.top())
        shift.setY(viewport.top() - rect.top());
    else if (rect.bottom() > viewport.bottom())
        shift.setY(viewport.bottom() - rect.bottom());
    return shift;
}

QRectF CanvasAnchoredWidget::placement() const {
    if (!host_)
        return {};
    const CanvasNode* node = node_ ? node_ : host_->root();
    // The offset is added after mapping, so zoom does not scale it.
    const QPointF at = node->deviceTransform().map(anchor_) + offset_;
    QRectF rect(at, QSizeF(widget_->size()));
    // lround gives no defined value for NaN or infinity, so such a point falls back to the host's
    // origin, unclamped.
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return QRectF(QPointF(), QSizeF(widget_->size()));
    if (clamped_)
        rect.translate(clampShift(rect, host_->controlViewport()));
    return rect;
}

void CanvasAnchoredWidget::place() {
    const QRectF rect = placement();
    widget_->move(QPoint(int(std::lround(rect.x())), int(std::lround(rect.y()))));
}

}  // namespace series
