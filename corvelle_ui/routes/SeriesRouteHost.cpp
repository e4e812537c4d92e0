#include "corvelle_ui/routes/SeriesRouteHost.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace series {

SeriesRouteHost::SeriesRouteHost(SeriesRoute* route, QWidget* navigator) : QWidget(navigator), route_(route) {
    // Glass inside a route blurs what lies beneath the route, and shadows of its surfaces
    // are painted by the host beneath them.
    setProperty("seriesBackdropStratum", true);
    setProperty("seriesShadowHost", true);
    setFocusPolicy(Qt::ClickFocus);
    const RouteSettings& settings = route->settings();
    if (settings.modal && settings.barrierDismissible)
        setAccessibleName(settings.barrierLabel.isEmpty() ? QStringLiteral("Dismiss") : settings.barrierLabel);
    setAttribute(Qt::WA_NoSystemBackground);
}

void SeriesRouteHost::setContent(QWidget* content) {
    content_ = content;
    relayout();
}

void SeriesRouteHost::relayout() {
    if (route_)
        route_->layoutAndApply();
    updateMask();
}

void SeriesRouteHost::setBarrierOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity + 1, barrierOpacity_ + 1))
        return;
    barrierOpacity_ = opacity;
    if (route_ && route_->settings().modal && route_->settings().barrierColor.alpha() > 0)
        update();
}

void SeriesRouteHost::updateMask() {
    // A route that lets pointers through outside its content owns only its content's rect
    // for hit testing: QWidget::childAt honours masks.
    if (!route_ || !route_->passesThroughOutside()) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRect area = content_ ? route_->restingContentRect() : QRect();
    // An empty region would clear the mask, so an absent content owns one pixel outside.
    setMask(area.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(area));
}

void SeriesRouteHost::paintEvent(QPaintEvent* event) {
    if (!route_ || !route_->settings().modal || route_->passesThroughOutside())
        return;
    QColor color = route_->settings().barrierColor;
    if (color.alpha() == 0 || barrierOpacity_ <= 0)
        return;
    color.setAlphaF(color.alphaF() * std::clamp(barrierOpacity_, 0.0, 1.0));
    QPainter painter(this);
    painter.fillRect(event->rect(), color);
}

void SeriesRouteHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void SeriesRouteHost::mousePressEvent(QMouseEvent* event) {
    // The barrier lies outside the content; presses that the content's widgets leave
    // unhandled bubble up here and are not barrier taps.
    const bool onContent = content_ && content_->isVisible() && content_->geometry().contains(event->position().toPoint());
    barrierPressed_ = event->button() == Qt::LeftButton && !onContent;
    event->accept();
}

void SeriesRouteHost::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = barrierPressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    barrierPressed_ = false;
    event->accept();
    if (tapped)
        barrierTapped();
}

void SeriesRouteHost::barrierTapped() {
    if (!route_ || !route_->settings().modal || route_->passesThroughOutside() || !route_->settings().barrierDismissible
        || !route_->isCurrent())
        return;
    if (SeriesNavigator* navigator = route_->navigator())
        navigator->popRoute(route_);
}

void SeriesRouteHost::keyPressEvent(QKeyEvent* event) {
    // Escape is a back source only for dismissible modal routes; page routes let it pass.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && route_ && route_->isCurrent()
        && route_->settings().modal && route_->settings().barrierDismissible) {
        if (SeriesNavigator* navigator = route_->navigator())
            navigator->maybePop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SeriesRouteHost::tabStop(const QWidget* widget) const {
    return widget != this && isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QWidget* SeriesRouteHost::firstFocusable() const {
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (tabStop(w))
            return w;
    }
    return nullptr;
}

bool SeriesRouteHost::focusNextPrevChild(bool next) {
    // Tab and Backtab cycle through the route's own widgets and never leave the route.
    QWidget* current = focusWidget();
    if (!current || !isAncestorOf(current))
        current = this;
    QWidget* w = current;
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            break;
        if (tabStop(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

}  // namespace series
