#pragma once

// The route stack. A navigator fills its parent and lays every route host out to its
// full rect; its overlay's entries lie above all of its routes.

#include "corvelle_ui/routes/SeriesRoute.h"

#include "engine/Async.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace series {

class SeriesOverlay;

// Told of every change of a navigator's stack, after the stack has changed and before the
// transition starts. `previous` is the route below the pushed one (didPush), the route now
// on top (didPop, didRemove), or the route replaced (didReplace).
class SeriesNavigatorObserver {
public:
    virtual ~SeriesNavigatorObserver() = default;
    virtual void didPush(SeriesRoute* route, SeriesRoute* previous) { (void)route, (void)previous; }
    virtual void didPop(SeriesRoute* route, SeriesRoute* previous) { (void)route, (void)previous; }
    virtual void didRemove(SeriesRoute* route, SeriesRoute* previous) { (void)route, (void)previous; }
    virtual void didReplace(SeriesRoute* route, SeriesRoute* previous) { (void)route, (void)previous; }
};

class SeriesNavigator : public QWidget {
    Q_OBJECT
public:
    explicit SeriesNavigator(QWidget* parent = nullptr);
    ~SeriesNavigator() override;

    // The nearest navigator holding the widget (the widget itself counts) and the
    // outermost one.
    static SeriesNavigator* of(const QWidget* widget);
    static SeriesNavigator* root(const QWidget* widget);

    // Takes the route. The future ends with the value the route is popped with, or with an
    // invalid QVariant when it is dismissed, removed or destroyed; always on a later turn of
    // the event loop.
    QFuture<QVariant> push(SeriesRoute* route);
    // The typed form: nothing when the route was dismissed or its value is not a T.
    template <typename T>
    QFuture<std::optional<T>> pushFor(SeriesRoute* route);

    // Pops the top route (or its newest local history entry).
    void pop(const QVariant& result = {});
    // Pops this route when it is on top, or removes it with the result when it lies lower.
    // Never pops another route. False when the route is not on this stack.
    bool popRoute(SeriesRoute* route, const QVariant& result = {});
    // The back action: the top route's local history, then its back delegate, then its pop
    // guard, then the pop. False when nothing handled it (a lone route with no history).
    bool maybePop();
    // Pops this route when it is on top and allows it: its local history first, then its
    // guard (a refusal runs onRefused). Nested navigators are not asked. False when the
    // route stays.
    bool maybePopRoute(SeriesRoute* route);
    // Removes the route at once, without a transition; its result is nothing.
    void removeRoute(SeriesRoute* route);
    // Puts newRoute in oldRoute's place at once; oldRoute's result is nothing.
    void replace(SeriesRoute* oldRoute, SeriesRoute* newRoute);
    // Pops until the top route satisfies pred (or the stack is empty).
    void popUntil(const std::function<bool(SeriesRoute*)>& pred);
    bool canPop() const;

    SeriesRoute* top() const;
    QList<SeriesRoute*> routes() const;

    // Observers are not owned; remove one before it dies.
    void addObserver(SeriesNavigatorObserver* observer);
    void removeObserver(SeriesNavigatorObserver* observer);

    // The overlay whose entries lie above this navigator's routes.
    SeriesOverlay* overlay();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SeriesRoute;

    void removeFromStack(SeriesRoute* route);
    void popTop(const QVariant& result);
    void dropRoute(SeriesRoute* route, const QVariant& result, bool notifyAsPop);
    void finishLeaving(SeriesRoute* route);
    void forgetRoute(SeriesRoute* route);
    void updateCoveredRoutes();
    void updateSecondary();
    void refreshBackdrops();
    void routeProgressed(SeriesRoute* route);
    void moveFocusInto(SeriesRoute* route);
    void restoreFocusFrom(SeriesRoute* route);

    QList<QPointer<SeriesRoute>> stack_;
    QList<SeriesNavigatorObserver*> observers_;
    SeriesOverlay* overlay_ = nullptr;
};

template <typename T>
QFuture<std::optional<T>> SeriesNavigator::pushFor(SeriesRoute* route) {
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    promise->start();
    QFuture<std::optional<T>> typed = promise->future();
    engine::whenDone(push(route), [promise](QFuture<QVariant> done) {
        std::optional<T> value;
        if (done.isFinished() && !done.isCanceled() && done.resultCount() > 0) {
            const QVariant result = done.result();
            if (result.isValid() && result.canConvert<T>())
                value = result.value<T>();
        }
        promise->addResult(std::move(value));
        promise->finish();
    });
    return typed;
}

}  // namespace series
