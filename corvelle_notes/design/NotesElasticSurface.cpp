/*
 * Stretches a wrapped child toward a pointer dragged past the edge and lets it spring back.
 * onPointer turns contact events into an overshoot, setTarget sends the one animated value towards
 * it, and changes of that value run applyLook, which computes a Look and hands it to the motion
 * effect. m_overshoot is the target and m_animated the position on the way there, so the look is
 * computed from the latter. Tracking must be cleared before the target goes back to zero, since
 * setTarget takes a return curve only when no pointer is tracked.
 */
#include "corvelle_notes/design/NotesElasticSurface.h"

#include "corvelle_ui/controls/WrappedChild.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr int followMs = 70;
constexpr int elasticHomeMs = 460;
constexpr int springHomeMs = 340;

double sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// |d| / (k + |d|), 0 when both are 0.
double eased(double d, double k) {
    const double a = std::abs(d);
    return a + k > 0 ? a / (k + a) : 0;
}

}  // namespace

NotesElasticSurface::NotesElasticSurface(QWidget* child, double stretch, bool anchored, QWidget* parent)
    : QWidget(parent), m_stretch(stretch), m_anchored(anchored) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_animated = new series::AnimatedValue<QPointF>(QPointF(), this);
    connect(m_animated, &series::AnimatedValueBase::changed, this, &NotesElasticSurface::applyLook);
    // The last change may arrive while the value still counts as animating, so the end is handled
    // too; only then can isAtRest hold and the effect be released.
    connect(m_animated, &series::AnimatedValueBase::finished, this, &NotesElasticSurface::applyLook);

    series::PointerArea::attach(this)->addListener(series::contactPhases(), series::ListenerPhase::Bubble,
                                                   [this](series::PointerEvent& ev) { onPointer(ev); });

    setChild(child);
}

NotesElasticSurface::~NotesElasticSurface() = default;

void NotesElasticSurface::setChild(QWidget* child) { series::replaceWrappedChild(this, m_child, child); }

void NotesElasticSurface::setStretch(double stretch) {
    if (stretch == m_stretch) return;
    m_stretch = stretch;
    applyLook();
}

void NotesElasticSurface::setAnchored(bool anchored) {
    if (anchored == m_anchored) return;
    m_anchored = anchored;
    applyLook();
}

QPointF NotesElasticSurface::currentOvershoot() const { return m_animated->value(); }

NotesElasticSurface::Look NotesElasticSurface::lookFor(QPointF overshoot, double stretch, bool anchored, QSizeF size) {
    const double dx = overshoot.x();
    const double dy = overshoot.y();
    // The second argument is the distance at which half the effect is reached, and stretch scales
    // it: a sideways overshoot of 80 gives 80 / 160 = 0.5 at stretch 1, but 80 / 272, about 0.29,
    // at 2.4.
    const double ex = eased(dx, 80 * stretch);
    const double ey = eased(dy, 100 * stretch);
    const double h = 1 + 0.16 * ex;
    const double v = 1 + 0.2 * ey;
    Look look;
    look.move = QPointF(sign(dx) * 11.2 * ex, anchored ? 0.0 : sign(dy) * 14 * ey);
    // Each axis grows by its own factor and shrinks by the root of the other, so the area changes
    // by only sqrt(h * v). With h = 1.08 and v = 1 the scale is 1.08 by about 0.96.
    look.scale = QSizeF(h / std::sqrt(v), v / std::sqrt(h));
    const double middle = size.width() / 2;
    if (!anchored)
        look.origin = QPointF(middle, size.height() / 2);
    else if (dy < 0)
        look.origin = QPointF(middle, size.height());  // finger above: stretch up from the bottom
    else
        look.origin = QPointF(middle, 0);  // finger below: stretch down from the top
    return look;
}

NotesElasticSurface::Look NotesElasticSurface::look() const {
    return lookFor(m_animated->value(), m_stretch, m_anchored, QSizeF(size()));
}

QTransform NotesElasticSurface::childTransform() const {
    const Look l = look();
    // QTransform products apply left to right: origin to zero, scale, then back with the move
    // added. With origin x 50, scale 1.08 and move 5.6, x = 100 goes to 50, 54 and 109.6.
    return QTransform::fromTranslate(-l.origin.x(), -l.origin.y()) *
           QTransform::fromScale(l.scale.width(), l.scale.height()) *
           QTransform::fromTranslate(l.origin.x() + l.move.x(), l.origin.y() + l.move.y());
}

bool NotesElasticSurface::isAtRest() const {
    // Interpolation may end a hair away from zero.
    const QPointF v = m_animated->value();
    return !m_animated->isAnimating() && std::abs(v.x()) < 1e-9 && std::abs(v.y()) < 1e-9;
}

QSize NotesElasticSurface::sizeHint() const { return m_child ? m_child->sizeHint() : QSize(0, 0); }

QSize NotesElasticSurface::minimumSizeHint() const { return m_child ? m_child->minimumSizeHint() : QSize(0, 0); }

void NotesElasticSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The origin and the margins depend on the size.
    applyLook();
}

void NotesElasticSurface::onPointer(series::PointerEvent& event) {
    switch (event.phase) {
    case series::PointerPhase::Down:
        if (m_tracked) {
            // A second finger ends the stretch.
            stopTracking();
            return;
        }
        m_tracked = event.pointer;
        // Cleared on the press rather than on release, so hasClicked keeps its answer until the
        // next press.
        m_clicked = false;
        Q_EMIT stateChanged();
        return;
    case series::PointerPhase::Move: {
        if (!m_tracked || event.pointer != *m_tracked) return;
        if (series::SeriesMotion::reduced() || width() <= 0 || height() <= 0) return;
        const QPointF p = event.position;
        // The nearest point of the surface, so the overshoot is zero inside it. For a surface 100
        // wide, x = -30 clamps to 0 and gives an overshoot of -30.
        const QPointF inside(std::clamp(p.x(), 0.0, double(width())), std::clamp(p.y(), 0.0, double(height())));
        const QPointF over = p - inside;
        if (!m_clicked && std::hypot(over.x(), over.y()) > clickDistance) {
            m_clicked = true;
            series::SeriesHaptics::selectionClick();
        }
        // Moves that leave the overshoot as it was, such as those inside the surface, must not
        // restart the animation.
        if (over != m_overshoot) setTarget(over);
        return;
    }
    case series::PointerPhase::Up:
    case series::PointerPhase::Cancel:
        if (m_tracked && event.pointer == *m_tracked) stopTracking();
        return;
    default:
        return;
    }
}

void NotesElasticSurface::stopTracking() {
    m_tracked.reset();
    // setTarget emits stateChanged itself, so either path emits it once.
    if (!m_overshoot.isNull())
        setTarget(QPointF());
    else
        Q_EMIT stateChanged();
}

void NotesElasticSurface::setTarget(QPointF overshoot) {
    m_overshoot = overshoot;
    if (m_tracked)
        m_animated->animateTo(overshoot, followMs, series::SeriesCurves::easeOutCubic());
    else if (m_stretch > 1)
        m_animated->animateTo(overshoot, elasticHomeMs, series::SeriesCurves::elasticOut());
    else
        m_animated->animateTo(overshoot, springHomeMs, series::SeriesCurves::easeOutBack());
    Q_EMIT stateChanged();
}

void NotesElasticSurface::applyLook() {
    if (isAtRest()) {
        series::SeriesMotionEffect::release(this);
        Q_EMIT lookChanged();
        return;
    }
    const Look l = look();
    series::SeriesMotionEffect* effect = series::SeriesMotionEffect::ensure(this);
    // Fixed bounds that hold the largest lean and bulge (scaled from an edge when
    // anchored), so that a frame repaints only them, not the whole parent.
    const double mx = std::ceil(width() * 0.16 + 11.2 + 2);
    const double my = std::ceil(height() * 0.2 + 14 + 2);
    // A surface of 200 by 50 gets 46 sideways (32 + 11.2 + 2, rounded up) and 26 vertically (10 +
    // 14 + 2).
    effect->setFixedMargins(QMarginsF(mx, my, mx, my));
    effect->setOrigin(l.origin);
    effect->setScale(l.scale.width(), l.scale.height());
    effect->setTranslation(l.move);
    Q_EMIT lookChanged();
}

}  // namespace notes
