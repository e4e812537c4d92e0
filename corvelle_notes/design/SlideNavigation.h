#pragma once

// Slide-to-choose over a vertical list: a finger that goes down on one row and slides up
// or down lights up the row under it, and lifting it activates that row as if it had
// been tapped. The navigation only listens: it never takes a pointer from the rows or
// the list, so a plain tap still reaches its row and the list still scrolls. A press
// held still for 320 ms, or a movement that stays mostly horizontal, never becomes a
// slide; a second finger is ignored while one is followed.
//
// The rows that take part are wrapped in SlideNavigationTarget, anywhere below the area
// that a SlideNavigation watches.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace notes {

class SlideNavigationTarget;

class SlideNavigation : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 320;
    static constexpr double kSlideDistance = 20;
    static constexpr double kVerticalRatio = 1.2;

    // Watches the pointers that go down inside `area` (the navigation's parent).
    explicit SlideNavigation(QWidget* area);
    ~SlideNavigation() override;

    QWidget* area() const { return area_; }
    // The navigation around a widget (the nearest area above it), or none.
    static SlideNavigation* of(const QWidget* widget);

    // The registered targets, in order of registration.
    QList<SlideNavigationTarget*> targets() const;
    SlideNavigationTarget* highlighted() const { return highlighted_; }
    bool sliding() const { return sliding_; }
    bool held() const { return held_; }
    std::optional<int> trackedPointer() const { return tracked_; }

    // The pointer handlers, in global coordinates. The application's mouse and touch
    // events reach them through the area's filter; tests may drive them directly.
    void pointerDown(int pointer, QPointF globalPosition);
    void pointerMove(int pointer, QPointF globalPosition);
    void pointerUp(int pointer);
    void pointerCancel(int pointer);
    // The 320 ms hold timer's end.
    void holdElapsed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SlideNavigationTarget;
    void add(SlideNavigationTarget* target);
    void remove(SlideNavigationTarget* target);
    SlideNavigationTarget* targetAt(QPointF globalPosition) const;
    void track(QPointF globalPosition);
    void finish(bool activate);

    QPointer<QWidget> area_;
    QList<QPointer<SlideNavigationTarget>> targets_;
    std::optional<QPointF> start_;
    std::optional<int> tracked_;
    QTimer* hold_ = nullptr;
    bool held_ = false;
    bool sliding_ = false;
    QPointer<SlideNavigationTarget> highlighted_;
};

// One row inside a SlideNavigation area: drawn on a rounded background in the primary
// colour at 12 % while a sliding finger is over it; a slide released over it runs its
// tap action.
class SlideNavigationTarget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 12;

    // Takes `row` as its only child; `onActivate` is the row's tap action.
    SlideNavigationTarget(QWidget* row, std::function<void()> onActivate, QWidget* parent = nullptr);
    ~SlideNavigationTarget() override;

    QWidget* row() const { return row_; }
    bool highlightedNow() const { return highlighted_; }
    void highlight(bool on);
    // Runs the row's tap action.
    void activateChoice();
    SlideNavigation* navigation() const { return navigation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class SlideNavigation;
    void attach();

    QPointer<QWidget> row_;
    std::function<void()> onActivate_;
    bool highlighted_ = false;
    QPointer<SlideNavigation> navigation_;
};

}  // namespace notes
