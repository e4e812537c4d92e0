/*
 * Keeps one route's state from attachment to result, and drives its visuals from a single
 * animation. Attaching builds the content inside the host, and the host then calls back to have it
 * laid out. From there each animation tick passes through progressed(), which updates the barrier,
 * the content and the listeners before the navigator. The animation's end runs the callback given
 * to runTransition(). The result travels separately: resolve() marks the route at once, while the
 * future finishes on a later turn.
 */
#include "corvelle_ui/routes/SeriesRoute.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"

#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesMotion.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPromise>
#include <QWidget>

#include <algorithm>

namespace series {

bool SeriesRoute::motionReduced() {
    return SeriesMotion::reduced();
}

SeriesRoute::SeriesRoute(RouteSettings settings, ContentBuilder builder, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      builder_(std::move(builder)),
      promise_(std::make_shared<QPromise<QVariant>>()) {
    promise_->start();
    animation_ = new RouteAnimation(this);
    connect(animation_, &RouteAnimation::valueChanged, this, [this](double t) { progressed(t); });
    connect(animation_, &RouteAnimation::statusChanged, this, [this](RouteAnimation::Status status) {
        // Only the end that matches the current direction counts, so a Dismissed status while the
        // route is entering does not run the completion callback.
        if ((forward_ && status == RouteAnimation::Status::Completed)
            || (!forward_ && status == RouteAnimation::Status::Dismissed))
            finishTransition();
    });
}

SeriesRoute::~SeriesRoute() {
    // Dropped first, so a transition that ends during the teardown below has no callback left to
    // run.
    transitionDone_ = nullptr;
    if (navigator_)
        navigator_->forgetRoute(this);
    // A route that dies unresolved ends its future with nothing, never unfinished.
    resolve(QVariant());
}

SeriesRoute* SeriesRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto host = qobject_cast<const SeriesRouteHost*>(w))
            return host->route();
    }
    return nullptr;
}

SeriesNavigator* SeriesRoute::navigator() const {
    return navigator_;
}

void SeriesRoute::setBackDelegate(SeriesNavigator* navigator) {
    backDelegate_ = navigator;
}

SeriesNavigator* SeriesRoute::backDelegate() const {
    return backDelegate_;
}

QWidget* SeriesRoute::host() const {
    return host_;
}

bool SeriesRoute::isCurrent() const {
    return isActive() && navigator_->top() == this;
}

bool SeriesRoute::isActive() const {
    return navigator_ && !leaving_ && !resolved_;
}

LocalHistoryEntry* SeriesRoute::addLocalHistoryEntry(std::function<void()> onRemove) {
    // Each entry has its own allocation, so the returned pointer stays valid when the list grows,
    // until the entry is popped or removed.
    localHistory_.append(std::make_shared<LocalHistoryEntry>(std::move(onRemove)));
    return localHistory_.last().get();
}

void SeriesRoute::removeLocalHistoryEntry(LocalHistoryEntry* entry) {
    localHistory_.removeIf([entry](const std::shared_ptr<LocalHistoryEntry>& e) { return e.get() == entry; });
}

bool SeriesRoute::popLocalHistory() {
    if (localHistory_.isEmpty())
        return false;
    // Taken off the list before its callback runs, so a callback that pops again reaches the next
    // older entry. The local pointer keeps the entry alive meanwhile.
    const std::shared_ptr<LocalHistoryEntry> entry = localHistory_.takeLast();
    if (entry->onRemove_)
        entry->onRemove_();
    return true;
}

void SeriesRoute::setPopGuard(std::function<bool()> canPop, std::function<void()> onRefused) {
    canPop_ = std::move(canPop);
    onRefused_ = std::move(onRefused);
}

bool SeriesRoute::guardAllows() {
    if (!canPop_ || canPop_())
        return true;
    if (onRefused_)
        onRefused_();
    return false;
}

QRect SeriesRoute::layoutContent(const QRect& host) {
    return host;
}

void SeriesRoute::applyTransition(qreal t, qreal secondary) {
    (void)t, (void)secondary;
}

qreal SeriesRoute::easeOutCubic(qreal t) {
    // The clamp keeps the result within 0 to 1; t = 0.5 gives u = 0.5 and returns 0.875.
    const qreal u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

void SeriesRoute::attach(SeriesNavigator* navigator, SeriesRouteHost* host) {
    // Set before the builder runs, because the builder receives this route and may ask for its
    // navigator or host.
    navigator_ = navigator;
    host_ = host;
    if (theme_)
        theme_->applyTo(host);
    host->setBarrierOpacity(barrierOpacity(progress()));
    if (builder_) {
        QWidget* content = builder_(*this);
        if (content && content->parentWidget() != host)
            content->setParent(host);
        content_ = content;
        // Needed after the reparenting above, since setParent() hides a widget.
        if (content)
            content->show();
    }
    host->setContent(content_);
}

QFuture<QVariant> SeriesRoute::resultFuture() const {
    return promise_->future();
}

void SeriesRoute::resolve(const QVariant& result) {
    // The first result wins; the destructor's empty one changes nothing on a route already popped
    // with a value.
    if (resolved_)
        return;
    resolved_ = true;
    // Finished on a later turn, after the navigator's bookkeeping: a continuation that
    // pushes or pops never enters a half-done pop. qApp as the receiver: the promise is
    // finished even when the route is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [promise = promise_, result] {
            promise->addResult(result);
            promise->finish();
        },
        Qt::QueuedConnection);
}

void SeriesRoute::layoutAndApply() {
    if (!host_ || !content_)
        return;
    // Stored before the transition is applied, so that a subclass can shape the content relative
    // to its resting rect.
    restRect_ = layoutContent(host_->rect());
    content_->setGeometry(restRect_);
    applyTransition(progress(), secondary_);
}

void SeriesRoute::setSecondary(qreal value) {
    // qFuzzyCompare is relative and unreliable near zero, so both values are shifted by 1.
    if (qFuzzyCompare(value + 1, secondary_ + 1))
        return;
    secondary_ = value;
    if (content_)
        applyTransition(progress(), secondary_);
    Q_EMIT progressChanged();
}

qreal SeriesRoute::progress() const {
    return animation_->value();
}

int SeriesRoute::duration(bool forward) const {
    // With transitionMs 300, a reverse of -1 gives 300 both ways, and a reverse of 200 shortens
    // only the way out.
    int ms = forward || settings_.reverseTransitionMs < 0 ? settings_.transitionMs : settings_.reverseTransitionMs;
    if (motionReduced() && !settings_.keepsDurationWhenReduced)
        ms = 0;
    return std::max(0, ms);
}

void SeriesRoute::runTransition(bool forward, std::function<void()> onDone) {
    // Replaces the callback of an interrupted transition, which then never runs. The callback and
    // the direction must both be set before the animation starts, as it may end at once.
    transitionDone_ = std::move(onDone);
    forward_ = forward;
    animation_->setDuration(duration(true));
    animation_->setReverseDuration(duration(false));
    // A route that turns back mid-flight takes the part of its duration that is left;
    // with nothing left the transition ends at once.
    if (forward)
        animation_->forward();
    else
        animation_->reverse();
}

void SeriesRoute::finishTransition() {
    entered_ = forward_;
    // Emptied before the call, so done() can start another transition without its new callback
    // being wiped.
    if (auto done = std::exchange(transitionDone_, nullptr))
        done();
}

void SeriesRoute::progressed(qreal t) {
    if (host_)
        host_->setBarrierOpacity(barrierOpacity(t));
    if (content_)
        applyTransition(t, secondary_);
    Q_EMIT progressChanged();
    if (navigator_)
        navigator_->routeProgressed(this);
}

void SeriesRoute::captureThemeFrom(const QWidget* from) {
    // The snapshot is used only in attach(), so a later capture does not restyle the host; a null
    // widget keeps the earlier snapshot.
    if (from)
        theme_ = SeriesTheme::capture(from, SeriesNavigator::root(from));
}

}  // namespace series
