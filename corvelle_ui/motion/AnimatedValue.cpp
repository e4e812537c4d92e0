#include "corvelle_ui/motion/AnimatedValue.h"

#include "corvelle_ui/motion/SeriesMotion.h"

#include <QVariantAnimation>

namespace series {

AnimatedValueBase::AnimatedValueBase(QObject* parent) : QObject(parent) {}

AnimatedValueBase::~AnimatedValueBase() = default;

bool AnimatedValueBase::isAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void AnimatedValueBase::stop() {
    if (m_animation)
        m_animation->stop();
}

bool AnimatedValueBase::startProgress(int ms, const QEasingCurve& curve) {
    if (!m_animated || (m_followsReducedMotion && SeriesMotion::reduced()) || ms <= 0)
        return false;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant&) {
            // Setting the duration of a stopped animation reports a value too: only
            // running time counts.
            if (m_animation->state() != QAbstractAnimation::Running)
                return;
            // The curve is applied here rather than by the animation, so that the
            // value at the start of a run is exactly the one it starts from.
            const int duration = m_animation->duration();
            const double progress = duration > 0 ? double(m_animation->currentTime()) / duration : 1.0;
            applyProgress(progress >= 1 ? 1.0 : m_curve.valueForProgress(progress));
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] { completed(); });
    }
    m_animation->stop();
    m_curve = curve;
    m_animation->setDuration(ms);
    m_animation->start();
    return true;
}

void AnimatedValueBase::completed() { Q_EMIT finished(); }

QColor seriesLerp(const QColor& a, const QColor& b, double t) {
    const QColor from = a.toRgb();
    const QColor to = b.toRgb();
    auto mix = [t](float x, float y) { return std::clamp(double(x) + (double(y) - double(x)) * t, 0.0, 1.0); };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

}  // namespace series
