#pragma once

#include "corvelle_ui/gestures/GestureRecognizer.h"
#include "corvelle_ui/gestures/VelocityTracker.h"

#include <QHash>

namespace series {

struct DragDetails {
    QPointF position;        // local
    QPointF windowPosition;
    QPointF delta;           // since the previous update, along the axis
    QPointF velocity;        // px/s, on end only; zero below the minimum fling speed
    PointerKind kind = PointerKind::Mouse;
    qint64 pointer = 0;
    qint64 timestamp = 0;
};

// A drag along one axis or free. It wins the arena once the pointer travels beyond the drag
// slop (along the axis for Vertical and Horizontal). `startAt(Down)` reports the start at
// the down position and hands the travelled distance to the first update; `SlopCrossed`
// starts where the slop was crossed.
class DragRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    enum class Axis { Vertical, Horizontal, Free };
    enum class StartAt { Down, SlopCrossed };

    explicit DragRecognizer(Axis axis, QObject* parent = nullptr);
    ~DragRecognizer() override;

    Axis axis() const { return m_axis; }
    void startAt(StartAt where) { m_startAt = where; }
    StartAt startBehaviour() const { return m_startAt; }
    // Overrides the kit's drag slop (negative: kit default).
    void setSlop(qreal slop) { m_slop = slop; }
    void setMinFlingVelocity(qreal v) { m_minFling = v; }

    bool isActive() const { return m_state == State::Accepted && m_started; }

    bool isPointerAllowed(const PointerEvent& event) const override;
    void handleEvent(const PointerEvent& event) override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;
    void didStopTrackingLastPointer(qint64 pointer) override;

Q_SIGNALS:
    void dragDown(const series::DragDetails& details);
    void dragStart(const series::DragDetails& details);
    void dragUpdate(const series::DragDetails& details);
    void dragEnd(const series::DragDetails& details);
    void dragCancel();

protected:
    void addAllowedPointer(const PointerEvent& event) override;

private:
    enum class State { Ready, Possible, Accepted };
    QPointF along(QPointF v) const;
    qreal slopFor(PointerKind kind) const;
    bool slopCrossed(PointerKind kind) const;
    void start(qint64 pointer);
    void finish(bool cancelled, const PointerEvent* up);

    Axis m_axis;
    StartAt m_startAt = StartAt::SlopCrossed;
    qreal m_slop = -1;
    qreal m_minFling = -1;
    State m_state = State::Ready;
    bool m_started = false;
    qint64 m_active = 0;              // the pointer that drives the drag
    PointerEvent m_down;              // localised
    PointerEvent m_last;              // localised, latest event of the driving pointer
    QPointF m_pending;                // travel before the start (window coordinates)
    QHash<qint64, VelocityTracker> m_velocity;
};

}  // namespace series
