#pragma once

// A surface that stretches toward a finger dragged past its edge: the child leans toward
// the finger (at most about 11 pixels sideways and 14 vertically) and bulges in that
// direction while keeping its area roughly constant, then springs back on release. One
// selection click marks the first time in a press that the finger is 16 pixels past the
// edge.
//
// Like the kit's press feedback it only listens (bubble listeners on its own pointer
// area, no recognisers), so the child keeps its own taps, and it moves the child by
// transforms only: a SeriesMotionEffect on the surface while the look differs from rest.

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace series {
template <class T>
class AnimatedValue;
struct PointerEvent;
}  // namespace series

namespace notes {

class NotesElasticSurface : public QWidget {
    Q_OBJECT
public:
    // The overshoot beyond which the one click of a press is given.
    static constexpr double clickDistance = 16;
    // Ordinary controls, and the library's create button.
    static constexpr double usualStretch = 1;
    static constexpr double createButtonStretch = 2.4;

    // Takes ownership of `child`.
    explicit NotesElasticSurface(QWidget* child = nullptr, double stretch = usualStretch, bool anchored = false,
                                 QWidget* parent = nullptr);
    ~NotesElasticSurface() override;

    QWidget* child() const { return m_child; }
    // Replaces (and deletes) the current child.
    void setChild(QWidget* child);

    double stretch() const { return m_stretch; }
    void setStretch(double stretch);
    // Anchored surfaces do not move vertically and stretch from the edge opposite the
    // finger.
    bool isAnchored() const { return m_anchored; }
    void setAnchored(bool anchored);

    // State.
    std::optional<qint64> trackedPointer() const { return m_tracked; }
    // The overshoot the look is heading for, and where the animation is now.
    QPointF overshoot() const { return m_overshoot; }
    QPointF currentOvershoot() const;
    bool hasClicked() const { return m_clicked; }

    // The look for an overshoot, for a surface of `size`: the child is scaled by `scale`
    // about `origin` (surface coordinates), then moved by `move`.
    struct Look {
        QPointF move;
        QSizeF scale{1, 1};
        QPointF origin;
    };
    static Look lookFor(QPointF overshoot, double stretch, bool anchored, QSizeF size);
    // The look now.
    Look look() const;
    QTransform childTransform() const;
    // Whether the look is at rest (no overshoot, nothing animating).
    bool isAtRest() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The tracked pointer or the overshoot target changed.
    void stateChanged();
    // The look changed (every animation tick).
    void lookChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onPointer(series::PointerEvent& event);
    void stopTracking();
    void setTarget(QPointF overshoot);
    void applyLook();

    QPointer<QWidget> m_child;
    series::AnimatedValue<QPointF>* m_animated = nullptr;

    double m_stretch = usualStretch;
    bool m_anchored = false;

    std::optional<qint64> m_tracked;
    QPointF m_overshoot;
    bool m_clicked = false;
};

}  // namespace notes
