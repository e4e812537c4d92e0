/*
 * Moves a progress value between 0 and 1 with a linear QVariantAnimation that is created on first
 * use. forward and reverse hand over to run, which either animates the distance left or jumps when
 * there is none. Both a finished animation and a jump end in setValue, which reports the last
 * value before the end status.
 */
#include "corvelle_ui/motion/RouteAnimation.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace series {

RouteAnimation::RouteAnimation(QObject* parent) : QObject(parent) {}

RouteAnimation::~RouteAnimation() = default;

void RouteAnimation::forward() {
    // The status is set before the run: a run with nothing to animate jumps at once, and Completed
    // must then come after Forward.
    setStatus(Status::Forward);
    run(1.0, m_duration);
}

void RouteAnimation::reverse() {
    setStatus(Status::Reverse);
    run(0.0, reverseDuration());
}

void RouteAnimation::stop() {
    if (m_animation)
        m_animation->stop();
}

void RouteAnimation::setValue(double t) {
    stop();
    t = std::clamp(t, 0.0, 1.0);
    if (t != m_value) {
        m_value = t;
        Q_EMIT valueChanged(t);
    }
    if (t >= 1)
        setStatus(Status::Completed);
    else if (t <= 0)
        setStatus(Status::Dismissed);
}

void RouteAnimation::run(double target, int fullMs) {
    stop();
    // The part of the duration that the remaining distance takes.
    const double distance = std::abs(target - m_value);
    // A 300 ms run to 1 that starts at 0.4 takes 180 ms, which keeps the speed even after a
    // reversal.
    const int ms = int(std::lround(std::max(fullMs, 0) * distance));
    if (ms <= 0 || distance <= 0) {
        setValue(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setEasingCurve(QEasingCurve::Linear);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // Setting values or the duration on a stopped animation can report a value too, which
            // must not move t.
            if (m_animation->state() != QAbstractAnimation::Running)
                return;
            const double t = value.toDouble();
            if (t != m_value) {
                m_value = t;
                Q_EMIT valueChanged(t);
            }
        });
        // Stopping part-way does not emit finished, so an interrupted run never jumps to its
        // target here.
        connect(m_animation, &QVariantAnimation::finished, this, [this] { setValue(m_target); });
    }
    m_from = m_value;
    m_target = target;
    m_animation->setStartValue(m_from);
    m_animation->setEndValue(m_target);
    m_animation->setDuration(ms);
    m_animation->start();
}

void RouteAnimation::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

}  // namespace series
