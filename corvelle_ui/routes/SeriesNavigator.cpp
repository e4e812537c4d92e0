/*
 * Runs a stack of routes, the last one being the top, with the content of each in its own host
 * widget. push() adds a route and starts its enter transition. popTop() and dropRoute() take one
 * off, resolve its future, tell the observers and end in finishLeaving(), the first after an exit
 * transition and the second at once. updateCoveredRoutes() decides which hosts show, while
 * updateSecondary() and routeProgressed() pass a route the progress of the one above it. The stack
 * changes before results and notifications go out, so code they run sees the new top.
 */
#include "corvelle_ui/routes/SeriesNavigator.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"

#include <QApplication>
#include <QResizeEvent>

namespace series {

SeriesNavigator::SeriesNavigator(QWidget* parent) : QWidget(parent) {
    SeriesTheme::markCaptureBoundary(this);
    if (parent)
        setGeometry(parent->rect());
}

SeriesNavigator::~SeriesNavigator() {
    // Routes die with the navigator; each ends its future with nothing.
    const QList<QPointer<SeriesRoute>> routes = std::exchange(stack_, {});
    for (const QPointer<SeriesRoute>& route : routes) {
        if (route) {
            // Unlinked first, so the route has no navigator to report to while it is destroyed.
            route->navigator_ = nullptr;
            delete route.data();
        }
    }
    // Routes still leaving (popped, in their exit transition) are off the stack but still
    // children; they must go while this is still a navigator.
    for (SeriesRoute* route : findChildren<SeriesRoute*>(QString(), Qt::FindDirectChildrenOnly)) {
        route->navigator_ = nullptr;
        delete route;
    }
}

SeriesNavigator* SeriesNavigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto navigator = qobject_cast<const SeriesNavigator*>(w))
            return const_cast<SeriesNavigator*>(navigator);
    }
    return nullptr;
}

SeriesNavigator* SeriesNavigator::root(const QWidget* widget) {
    SeriesNavigator* outermost = nullptr;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto navigator = qobject_cast<const SeriesNavigator*>(w))
            outermost = const_cast<SeriesNavigator*>(navigator);
    }
    return outermost;
}

QFuture<QVariant> SeriesNavigator::push(SeriesRoute* route) {
    Q_ASSERT(route && !route->navigator_);
    SeriesRoute* previous = top();
    route->setParent(this);
    // Read before moveFocusInto() changes it; restoreFocusFrom() hands the focus back when this
    // route goes.
    route->savedFocus_ = QApplication::focusWidget();
    QFuture<QVariant> result = route->resultFuture();

    auto host = new SeriesRouteHost(route, this);
    host->setGeometry(rect());
    stack_.append(route);
    route->attach(this, host);
    host->show();
    if (overlay_)
        overlay_->raiseAll();

    // Loops over a copy, so an observer can add or remove observers during the call without
    // disturbing the loop.
    for (SeriesNavigatorObserver* observer : QList(observers_))
        observer->didPush(route, previous);

    moveFocusInto(route);
    refreshBackdrops();
    QPointer<SeriesRoute> guard(route);
    // The routes beneath stay visible while this one enters and are hidden only once it has
    // settled. The guard covers a route destroyed before its transition ends.
    route->runTransition(true, [this, guard] {
        if (guard)
            updateCoveredRoutes();
        refreshBackdrops();
    });
    updateSecondary();
    return result;
}

void SeriesNavigator::pop(const QVariant& result) {
    SeriesRoute* route = top();
    if (!route)
        return;
    // A local history step uses up the pop: the route stays and `result` is dropped.
    if (route->popLocalHistory())
        return;
    popTop(result);
}

// The top route leaves through pop(), so true can also mean that only a local history step was
// undone. A route further down goes at once, without a transition, and observers get didRemove().
bool SeriesNavigator::popRoute(SeriesRoute* route, const QVariant& result) {
    if (!route || !stack_.contains(route) || !route->isActive())
        return false;
    if (route == top()) {
        pop(result);
        return true;
    }
    dropRoute(route, result, false);
    return true;
}

// True means that the back request was dealt with, not that a route went. With two routes and a
// guard that refuses, nothing is popped and the result is true; a lone route with no local history
// and no delegate gives false, leaving the request to the caller.
bool SeriesNavigator::maybePop() {
    SeriesRoute* route = top();
    if (!route)
        return false;
    if (route->popLocalHistory())
        return true;
    // Comparing with `this` prevents endless recursion when a route names its own navigator as
    // delegate.
    if (route->backDelegate_ && route->backDelegate_ != this && route->backDelegate_->maybePop())
        return true;
    if (stack_.size() < 2)
        return false;
    if (!route->guardAllows())
        return true;
    popTop(QVariant());
    return true;
}

// Unlike maybePop(), this asks no delegate, can pop the last route and reports a refusing guard as
// false.
bool SeriesNavigator::maybePopRoute(SeriesRoute* route) {
    if (!route || route != top() || !route->isActive())
        return false;
    if (route->popLocalHistory())
        return true;
    if (!route->guardAllows())
        return false;
    popTop(QVariant());
    return true;
}

// Guards are not asked, so true does not promise that maybePop() will remove a route.
bool SeriesNavigator::canPop() const {
    return stack_.size() > 1 || (top() && top()->hasLocalHistory());
}

void SeriesNavigator::popTop(const QVariant& result) {
    SeriesRoute* route = top();
    if (!route)
        return;
    stack_.removeLast();
    route->leaving_ = true;
    route->resolve(result);
    // Routes beneath are shown before the focus goes back into them.
    updateCoveredRoutes();
    restoreFocusFrom(route);
    for (SeriesNavigatorObserver* observer : QList(observers_))
        observer->didPop(route, top());
    Q_EMIT route->removedFromNavigator();
    updateSecondary();
    QPointer<SeriesRoute> guard(route);
    refreshBackdrops();
    // Though off the stack, the route keeps its host on screen until the exit transition ends;
    // finishLeaving() then disposes of both.
    route->runTransition(false, [this, guard] {
        if (guard)
            finishLeaving(guard);
        refreshBackdrops();
    });
}

void SeriesNavigator::removeRoute(SeriesRoute* route) {
    if (!route || !stack_.contains(route))
        return;
    dropRoute(route, QVariant(), false);
}

void SeriesNavigator::dropRoute(SeriesRoute* route, const QVariant& result, bool notifyAsPop) {
    // Asked before the removal, after which top() is another route. Focus is handed back only for
    // the top.
    const bool wasTop = route == top();
    stack_.removeAll(route);
    route->leaving_ = true;
    route->resolve(result);
    updateCoveredRoutes();
    if (wasTop)
        restoreFocusFrom(route);
    for (SeriesNavigatorObserver* observer : QList(observers_)) {
        if (notifyAsPop)
            observer->didPop(route, top());
        else
            observer->didRemove(route, top());
    }
    Q_EMIT route->removedFromNavigator();
    updateSecondary();
    finishLeaving(route);
    refreshBackdrops();
}

void SeriesNavigator::refreshBackdrops() {
    // Glass in this window samples what lies beneath it: a route that came, went or
    // settled changes that.
    BackdropScheduler::instance().notifyRouteChange(this);
}

void SeriesNavigator::replace(SeriesRoute* oldRoute, SeriesRoute* newRoute) {
    const int index = stack_.indexOf(oldRoute);
    if (index < 0 || !newRoute || newRoute->navigator_)
        return;
    newRoute->setParent(this);
    auto host = new SeriesRouteHost(newRoute, this);
    host->setGeometry(rect());
    // Takes the old host's place in the stacking order, so routes above the replaced one stay
    // above.
    if (SeriesRouteHost* oldHost = oldRoute->host_)
        host->stackUnder(oldHost);
    stack_[index] = newRoute;
    newRoute->attach(this, host);
    newRoute->runTransition(true, {});  // already at rest: no transition
    // The new route inherits the focus target, so popping it returns focus to where the old route
    // would have.
    newRoute->savedFocus_ = oldRoute->savedFocus_;
    oldRoute->leaving_ = true;
    oldRoute->resolve(QVariant());
    host->show();
    for (SeriesNavigatorObserver* observer : QList(observers_))
        observer->didReplace(newRoute, oldRoute);
    Q_EMIT oldRoute->removedFromNavigator();
    finishLeaving(oldRoute);
    updateCoveredRoutes();
    updateSecondary();
    // Replacing a lower route leaves the focus where it is, in the route above.
    if (index == stack_.size() - 1)
        moveFocusInto(newRoute);
}

// Uses pop(), so guards are not asked and local history goes first. With [A, B, C], one local step
// in C and a predicate matching A, it takes three pops: the step, C, then B. If no route matches,
// the stack ends up empty.
void SeriesNavigator::popUntil(const std::function<bool(SeriesRoute*)>& pred) {
    while (SeriesRoute* route = top()) {
        if (pred(route))
            break;
        pop();
    }
}

SeriesRoute* SeriesNavigator::top() const {
    // A destroyed route can leave a null entry behind, so the top is the last live one.
    for (int i = stack_.size() - 1; i >= 0; --i) {
        if (stack_[i])
            return stack_[i];
    }
    return nullptr;
}

QList<SeriesRoute*> SeriesNavigator::routes() const {
    QList<SeriesRoute*> list;
    for (const QPointer<SeriesRoute>& route : stack_) {
        if (route)
            list.append(route);
    }
    return list;
}

void SeriesNavigator::addObserver(SeriesNavigatorObserver* observer) {
    if (observer && !observers_.contains(observer))
        observers_.append(observer);
}

void SeriesNavigator::removeObserver(SeriesNavigatorObserver* observer) {
    observers_.removeAll(observer);
}

SeriesOverlay* SeriesNavigator::overlay() {
    if (!overlay_)
        overlay_ = SeriesOverlay::attach(this);
    return overlay_;
}

void SeriesNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Goes through the children and not the stack, so hosts still in their exit transition are
    // resized too.
    for (QObject* child : children()) {
        if (auto host = qobject_cast<SeriesRouteHost*>(child))
            host->setGeometry(rect());
    }
}

void SeriesNavigator::finishLeaving(SeriesRoute* route) {
    // The host (and the content with it) goes once the exit transition is over; the route
    // object follows it.
    if (SeriesRouteHost* host = route->host_) {
        // Hidden now because deleteLater() waits for the event loop. The delay also lets calls
        // still running on the route return before it is destroyed.
        host->hide();
        host->deleteLater();
    }
    route->navigator_ = nullptr;
    route->deleteLater();
}

void SeriesNavigator::forgetRoute(SeriesRoute* route) {
    // A route destroyed while on the stack.
    const bool wasOnStack = stack_.contains(route);
    stack_.removeAll(route);
    stack_.removeAll(nullptr);
    if (SeriesRouteHost* host = route->host_)
        host->deleteLater();
    // A route that was already leaving does not affect what the others show, so nothing needs
    // recomputing for it.
    if (wasOnStack) {
        updateCoveredRoutes();
        updateSecondary();
    }
}

void SeriesNavigator::updateCoveredRoutes() {
    // Routes beneath the highest opaque route that has fully entered are covered: they are
    // hidden, keep their state and cost no painting. Everything above it is shown.
    int cover = -1;
    // With A and B opaque and entered and C still entering on top, the search passes C and stops
    // at B: cover is 1, A is hidden, B and C show. With no such route cover stays -1 and every
    // host shows.
    for (int i = stack_.size() - 1; i >= 0; --i) {
        SeriesRoute* route = stack_[i];
        if (route && route->settings().opaque && route->entered_ && !route->leaving_) {
            cover = i;
            break;
        }
    }
    for (int i = 0; i < stack_.size(); ++i) {
        SeriesRoute* route = stack_[i];
        if (!route || !route->host_)
            continue;
        const bool visible = i >= cover;
        // Compared relative to the navigator, so the test also holds while the navigator itself is
        // hidden.
        if (route->host_->isVisibleTo(this) != visible)
            route->host_->setVisible(visible);
    }
}

// Walks from the top down, handing each route the progress of the live route above it. For [A, B]
// with B at 0.3, B gets 0 and A gets 0.3.
void SeriesNavigator::updateSecondary() {
    SeriesRoute* above = nullptr;
    for (int i = stack_.size() - 1; i >= 0; --i) {
        SeriesRoute* route = stack_[i];
        if (!route)
            continue;
        route->setSecondary(above ? above->progress() : 0.0);
        above = route;
    }
}

void SeriesNavigator::routeProgressed(SeriesRoute* route) {
    // The route beneath a moving route follows it through its secondary progress; beneath a
    // leaving route lies the current top.
    const int index = stack_.indexOf(route);
    SeriesRoute* below = nullptr;
    if (index < 0)
        below = top();
    else
        for (int i = index - 1; i >= 0 && !below; --i)
            below = stack_[i];
    if (below)
        below->setSecondary(route->progress());
}

// With nothing focusable inside, the host itself takes the focus, so keys do not stay with the
// route beneath.
void SeriesNavigator::moveFocusInto(SeriesRoute* route) {
    SeriesRouteHost* host = route->host_;
    if (!host)
        return;
    if (QWidget* first = host->firstFocusable())
        first->setFocus(Qt::OtherFocusReason);
    else
        host->setFocus(Qt::OtherFocusReason);
}

void SeriesNavigator::restoreFocusFrom(SeriesRoute* route) {
    if (QWidget* saved = route->savedFocus_) {
        if (saved->isEnabled()) {
            saved->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (SeriesRoute* below = top()) {
        // Reached when the saved widget is gone or disabled. Focus then moves only if it still
        // lies inside the leaving route; focus held elsewhere is left alone.
        if (below->host_ && route->host_ && route->host_->isAncestorOf(QApplication::focusWidget()))
            moveFocusInto(below);
    }
}

}  // namespace series
