#pragma once

// The kit's press feedback. It wraps any widget, grows it a little while it is pressed,
// pops it larger after a 280 ms hold (with a medium haptic impact), and lets it stretch
// after the finger like a rubber band when the finger slides away.
//
// It only listens: the wrapper attaches a PointerArea to itself and adds bubble
// listeners, no recognisers, so it never takes part in the gesture arena. A child that
// handles its own pointers through the kit's stream (PointerArea with recognisers or
// listeners) stays the leaf of the pointer's path and keeps its taps; the wrapper sees
// the same events on the way up. Pointers the child does not take (plain widgets ignore
// presses) reach the wrapper itself, so the whole box takes the pointer.
//
// The look moves by transforms only: while it differs from rest, the wrapper carries a
// SeriesMotionEffect that paints its rendered content scaled and moved; nothing is laid
// out again per frame, and the child's geometry (and so its hit testing) never changes.
// The effect is removed as soon as the look is back at rest. The scaled content may
// paint beyond the wrapper's rect into its parent; leave room there for a grown child.

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QSet>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace series {

template <class T>
class AnimatedValue;
class GestureTimer;
class PointerArea;
struct PointerEvent;

class SeriesNotesPress : public QWidget {
    Q_OBJECT
public:
    // The hold that pops the child larger.
    static constexpr int holdMs = 280;
    // A finger may slide this far (inclusive) before the press turns into a drag.
    static constexpr double slop = 12;
    // The usual feel; 0.45 is a gentle one.
    static constexpr double usualStrength = 1;
    static constexpr double gentleStrength = 0.45;

    // Takes ownership of `child` (may be null and set later).
    explicit SeriesNotesPress(QWidget* child = nullptr, QWidget* parent = nullptr);
    ~SeriesNotesPress() override;

    QWidget* child() const { return m_child; }
    // Replaces (and deletes) the current child.
    void setChild(QWidget* child);

    // Whether the feedback reacts at all. Not QWidget::setEnabled: the child stays usable
    // when the feedback is off.
    bool isPressEnabled() const { return m_enabled; }
    void setPressEnabled(bool enabled);

    double strength() const { return m_strength; }
    void setStrength(double strength);

    // The control's own motion switch (ANDed with reduced motion).
    bool isAnimated() const { return m_animated; }
    void setAnimated(bool animated);

    // State.
    bool isPressed() const { return m_pressed; }
    bool isHeld() const { return m_held; }
    // The rubber band's target offset (zero when not dragging).
    QPointF dragOffset() const { return m_dragOffset; }
    int pointerCount() const { return int(m_pointers.size()); }
    std::optional<qint64> primaryPointer() const { return m_primary; }

    // The look.
    // The press scale the look is heading for, and where it is now.
    double targetScale() const;
    double currentScale() const;
    // The rubber band's offset where it is now.
    QPointF currentOffset() const;
    // How the child is moved and scaled (about the centre) now: move is in pixels, scale
    // per axis, both including the press scale.
    QPointF childMove() const;
    QSizeF childScale() const;
    // The whole look as a transform of the wrapper's coordinates.
    QTransform childTransform() const;
    // Whether the look is at rest (no scale, no move, nothing animating).
    bool isAtRest() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // `pressed`, `held` or the drag offset changed.
    void stateChanged();
    // The look changed (every animation tick).
    void lookChanged();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onPointer(PointerEvent& event);
    void down(const PointerEvent& event);
    void move(const PointerEvent& event);
    void end(const PointerEvent& event);
    void release();
    void holdFired();
    void cancelHold();
    bool moves() const;
    void updateScale();
    void updateOffset();
    void applyLook();

    QPointer<QWidget> m_child;
    PointerArea* m_area = nullptr;
    GestureTimer* m_hold = nullptr;
    AnimatedValue<double>* m_scale = nullptr;
    AnimatedValue<QPointF>* m_offset = nullptr;

    bool m_enabled = true;
    double m_strength = usualStrength;
    bool m_animated = true;

    QSet<qint64> m_pointers;
    std::optional<qint64> m_primary;
    std::optional<QPointF> m_origin;
    bool m_pressed = false;
    bool m_held = false;
    QPointF m_dragOffset;
};

}  // namespace series
