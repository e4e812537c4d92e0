#pragma once

// A value that a control animates and reads in paintEvent. animateTo starts from the
// current value, so a new target mid-flight never jumps; 0 ms sets the value at once.
// Durations follow reduced motion (SeriesMotion) unless told otherwise.

#include "corvelle_ui/motion/SeriesCurves.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QSizeF>

class QVariantAnimation;

namespace series {

// The non-template part: the running animation (progress 0..1) and the signals.
class AnimatedValueBase : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValueBase(QObject* parent = nullptr);
    ~AnimatedValueBase() override;

    bool isAnimating() const;
    // Whether durations become 0 under reduced motion (default true).
    void setFollowsReducedMotion(bool follows) { m_followsReducedMotion = follows; }
    bool followsReducedMotion() const { return m_followsReducedMotion; }
    // The control's own switch: false makes every animation 0 ms.
    void setAnimated(bool animated) { m_animated = animated; }
    bool animated() const { return m_animated; }
    // Stops where the value is.
    void stop();

Q_SIGNALS:
    // The value changed (every tick of an animation, and on jumps).
    void changed();
    // An animation reached its target (also after a jump).
    void finished();

protected:
    // Starts an animation of `ms` along `curve`, or returns false when it is to jump.
    bool startProgress(int ms, const QEasingCurve& curve);
    virtual void applyProgress(double eased) = 0;
    void completed();

private:
    QVariantAnimation* m_animation = nullptr;
    QEasingCurve m_curve;
    bool m_followsReducedMotion = true;
    bool m_animated = true;
};

// Linear interpolation, extrapolating for overshooting curves.
inline double seriesLerp(double a, double b, double t) { return a + (b - a) * t; }
inline QPointF seriesLerp(const QPointF& a, const QPointF& b, double t) { return a + (b - a) * t; }
inline QSizeF seriesLerp(const QSizeF& a, const QSizeF& b, double t) { return a + (b - a) * t; }
QColor seriesLerp(const QColor& a, const QColor& b, double t);

template <class T>
class AnimatedValue final : public AnimatedValueBase {
public:
    explicit AnimatedValue(T initial = T{}, QObject* parent = nullptr)
        : AnimatedValueBase(parent), m_value(initial), m_from(initial), m_target(initial) {}

    const T& value() const { return m_value; }
    const T& target() const { return m_target; }

    // Animates from the current value to `target`. A target equal to the running
    // one keeps the running animation; 0 ms (or reduced motion) jumps.
    void animateTo(T target, int ms, const QEasingCurve& curve = SeriesCurves::easeOutCubic()) {
        if (target == m_target && (isAnimating() || m_value == target))
            return;
        m_from = m_value;
        m_target = std::move(target);
        if (!startProgress(ms, curve))
            jumpTo(m_target);
    }
    // Sets the value at once, stopping any animation.
    void jumpTo(T value) {
        stop();
        m_from = m_target = value;
        const bool differs = !(m_value == value);
        m_value = std::move(value);
        if (differs)
            Q_EMIT changed();
        completed();
    }

protected:
    void applyProgress(double eased) override {
        m_value = seriesLerp(m_from, m_target, eased);
        Q_EMIT changed();
    }

private:
    T m_value;
    T m_from;
    T m_target;
};

}  // namespace series
