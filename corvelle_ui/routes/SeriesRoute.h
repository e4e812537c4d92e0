#pragma once

// A route: one screen, dialog, sheet or popup on a navigator's stack. The route owns the
// promise of its result, its settings, its transition and its local history; the navigator
// owns the route and a host widget that holds the route's content.

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include "corvelle_ui/context/SeriesTheme.h"

#include <functional>
#include <memory>
#include <optional>

template <typename T>
class QPromise;
class QWidget;

namespace series {

class RouteAnimation;
class SeriesNavigator;
class SeriesRouteHost;

struct RouteSettings {
    QString name;
    // An opaque route covers everything beneath it once its transition has finished.
    bool opaque = false;
    // A modal route paints its barrier and takes the pointers outside its content there;
    // Escape dismisses it when the barrier is dismissible.
    bool modal = true;
    // Pointers outside the content reach the routes beneath (the host is masked to the
    // content); such a route has no barrier.
    bool passThroughOutside = false;
    QColor barrierColor = Qt::transparent;
    bool barrierDismissible = false;
    // The accessible name of a dismissible barrier; "Dismiss" when empty.
    QString barrierLabel;
    int transitionMs = 300;
    // Negative: the same as transitionMs.
    int reverseTransitionMs = -1;
    // The transition keeps its duration under reduced motion (content that must not move
    // then shows at rest, but the barrier still fades).
    bool keepsDurationWhenReduced = false;
};

// One entry of a route's local history: the next pop or back action removes it (and runs
// its callback) instead of popping the route.
class LocalHistoryEntry {
public:
    explicit LocalHistoryEntry(std::function<void()> onRemove) : onRemove_(std::move(onRemove)) {}

private:
    friend class SeriesRoute;
    std::function<void()> onRemove_;
};

class SeriesRoute : public QObject {
    Q_OBJECT
public:
    using ContentBuilder = std::function<QWidget*(SeriesRoute&)>;

    explicit SeriesRoute(RouteSettings settings = {}, ContentBuilder builder = {}, QObject* parent = nullptr);
    ~SeriesRoute() override;

    const RouteSettings& settings() const { return settings_; }
    RouteSettings& settings() { return settings_; }
    void setBuilder(ContentBuilder builder) { builder_ = std::move(builder); }

    // The route that holds the widget (the route of the nearest host among its ancestors).
    static SeriesRoute* of(const QWidget* widget);

    SeriesNavigator* navigator() const;
    QWidget* host() const;
    QWidget* content() const { return content_; }

    // t runs from 0 to 1 while the route enters and back to 0 while it leaves.
    RouteAnimation* animation() const { return animation_; }
    qreal progress() const;
    // The progress of the route just above this one (0 when there is none).
    qreal secondaryProgress() const { return secondary_; }

    // On the stack and the top of it, not leaving.
    bool isCurrent() const;
    // On the stack, not leaving.
    bool isActive() const;
    // Its result has been given (popped, removed or dismissed).
    bool isResolved() const { return resolved_; }

    // Local history (see LocalHistoryEntry). The entry is owned by the route; removing it
    // through removeLocalHistoryEntry runs no callback.
    LocalHistoryEntry* addLocalHistoryEntry(std::function<void()> onRemove);
    void removeLocalHistoryEntry(LocalHistoryEntry* entry);
    bool hasLocalHistory() const { return !localHistory_.isEmpty(); }

    // The back action asks canPop before it pops this route; a refusal runs onRefused.
    void setPopGuard(std::function<bool()> canPop, std::function<void()> onRefused = {});
    // A navigator nested in the content: the back action goes there first.
    void setBackDelegate(SeriesNavigator* navigator);
    SeriesNavigator* backDelegate() const;

    // Takes over the inherited themes between `from` and the root navigator, so the
    // route looks like the screen that opened it. Call before pushing.
    void captureThemeFrom(const QWidget* from);

    // Where the content lies in the host; the whole host unless a subclass says otherwise.
    virtual QRect layoutContent(const QRect& host);
    // Shapes the content for the route's progress t and the progress of the route above.
    // Called on every tick, after layoutContent has placed the content at rest.
    virtual void applyTransition(qreal t, qreal secondary);
    // The barrier's opacity for t (the barrier colour's alpha is multiplied by it).
    virtual qreal barrierOpacity(qreal t) const { return t; }
    bool passesThroughOutside() const { return settings_.passThroughOutside; }
    // The route is leaving or turning back (its progress falls).
    bool isReversing() const { return !forward_; }

Q_SIGNALS:
    // The route's progress or its secondary progress changed.
    void progressChanged();
    // The route left the stack (popped or removed); its result is given.
    void removedFromNavigator();

protected:
    // Curves and helpers for subclasses.
    static qreal easeOutCubic(qreal t);
    // The platform asks to reduce motion.
    static bool motionReduced();
    // The content's geometry at rest, as layoutContent gave it last.
    QRect restingContentRect() const { return restRect_; }

private:
    friend class SeriesNavigator;
    friend class SeriesRouteHost;

    // Navigator's bookkeeping.
    void attach(SeriesNavigator* navigator, SeriesRouteHost* host);
    QFuture<QVariant> resultFuture() const;
    // Gives the result once; the promise is finished on a later turn of the event loop.
    void resolve(const QVariant& result);
    // Removes the newest local history entry and runs its callback; false when there is none.
    bool popLocalHistory();
    // Asks the guard; runs onRefused when it refuses.
    bool guardAllows();
    int duration(bool forward) const;
    void runTransition(bool forward, std::function<void()> onDone);
    void setSecondary(qreal value);
    void progressed(qreal t);
    void finishTransition();
    void layoutAndApply();

    RouteSettings settings_;
    ContentBuilder builder_;
    QPointer<SeriesNavigator> navigator_;
    QPointer<SeriesRouteHost> host_;
    QPointer<QWidget> content_;
    QPointer<QWidget> savedFocus_;
    QPointer<SeriesNavigator> backDelegate_;
    RouteAnimation* animation_ = nullptr;
    std::optional<ThemeSnapshot> theme_;
    bool forward_ = true;
    std::shared_ptr<QPromise<QVariant>> promise_;
    bool resolved_ = false;
    bool leaving_ = false;
    bool entered_ = false;
    qreal secondary_ = 0;
    QRect restRect_;
    QList<std::shared_ptr<LocalHistoryEntry>> localHistory_;
    std::function<bool()> canPop_;
    std::function<void()> onRefused_;
    std::function<void()> transitionDone_;
};

}  // namespace series
