/*
 * Keeps the widget's mask equal to the area of its visible controls, so clicks elsewhere fall
 * through to what lies beneath. Both setters share one routine that retires the old widget, adopts
 * the new one, puts an event filter on its whole tree and recomputes the mask. After that, moves,
 * resizes, shows, hides and child changes seen by the filter lead to the same recomputation, as
 * does a resize of the layer itself.
 */
#include "workspace/WorkspaceChromeLayer.h"

#include <QChildEvent>
#include <QEvent>
#include <QResizeEvent>

namespace notes {

WorkspaceChromeLayer::WorkspaceChromeLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspace-chrome-layer"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    passive_ = new QWidget;
    passive_->setObjectName(QStringLiteral("workspace-chrome-passive"));
    passive_->setAttribute(Qt::WA_TransparentForMouseEvents);
    passive_->setAttribute(Qt::WA_NoSystemBackground);
    updateHitRegion();
}

WorkspaceChromeLayer::~WorkspaceChromeLayer() {
    // The companion goes with the layer.
    delete passive_.data();
}

void WorkspaceChromeLayer::movePassiveChildren() {
    if (!passive_)
        return;
    for (QObject* child : children()) {
        if (!child->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(child);
        if (widget == chrome_ || widget == search_ || !widget->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // Changing the parent hides a widget and moves it to (0, 0), so place and visibility are
        // noted first and put back afterwards.
        const QRect geometry = widget->geometry();
        const bool hidden = widget->isHidden();
        widget->setParent(passive_);
        widget->setGeometry(geometry);
        widget->setVisible(!hidden);
    }
}

void WorkspaceChromeLayer::replace(QPointer<QWidget>& slot, QWidget* widget) {
    if (slot == widget)
        return;
    if (slot) {
        // Deletion waits for the event loop, so the old widget is still a child when the region is
        // recomputed below; being hidden, it adds nothing.
        slot->hide();
        slot->deleteLater();
    }
    slot = widget;
    if (widget) {
        widget->setParent(this);
        watch(widget);
        widget->show();
    }
    movePassiveChildren();
    updateHitRegion();
}

void WorkspaceChromeLayer::setChrome(QWidget* chrome) {
    replace(chrome_, chrome);
    // Newly adopted chrome lands on top of its siblings, so the search chrome has to be raised
    // over it again.
    if (chrome_ && search_)
        search_->raise();
}

void WorkspaceChromeLayer::setSearchChrome(QWidget* search) { replace(search_, search); }

void WorkspaceChromeLayer::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QObject* child : widget->children())
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
}

QRegion WorkspaceChromeLayer::regionOf(const QWidget* widget, const QPoint& offset) const {
    // isHidden() is true only for explicit hiding, so the region also comes out right before the
    // layer itself is shown.
    if (widget->isHidden() || widget->testAttribute(Qt::WA_TransparentForMouseEvents))
        return {};
    const QRect own = widget->geometry().translated(offset);
    if (!widget->mask().isEmpty())
        return widget->mask().translated(own.topLeft());
    // In an 800 x 600 layer, an 800 x 600 child counts only through its children: a 40 x 40 button
    // at (10, 10) adds just that square.
    const bool container = widget->width() >= width() && widget->height() >= height();
    if (!container)
        return own;
    QRegion region;
    for (const QObject* child : widget->children())
        if (child->isWidgetType())
            region += regionOf(static_cast<const QWidget*>(child), own.topLeft());
    return region & own;
}

QRegion WorkspaceChromeLayer::hitRegion() const {
    QRegion region;
    for (const QObject* child : children())
        if (child->isWidgetType())
            region += regionOf(static_cast<const QWidget*>(child), QPoint());
    return region & rect();
}

void WorkspaceChromeLayer::updateHitRegion() {
    // Changing the mask or attributes can send events back through the filter; the flag stops that
    // from recursing.
    if (updating_)
        return;
    updating_ = true;
    const QRegion region = hitRegion();
    if (region.isEmpty()) {
        // An empty mask means "no mask": with nothing to hit the layer steps aside.
        clearMask();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        // The region is computed from the children and not from this attribute, so the layer takes
        // pointers again once a control appears.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setMask(region);
    }
    updating_ = false;
}

bool WorkspaceChromeLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        updateHitRegion();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateHitRegion();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceChromeLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Both the container test and the final clipping depend on the layer's size.
    updateHitRegion();
}

}  // namespace notes
