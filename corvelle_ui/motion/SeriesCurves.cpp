/*
 * Builds the easing curves anew on each call, from Qt's own types with fixed parameters or, for
 * the spring, from a plain function set as a custom type.
 */
#include "corvelle_ui/motion/SeriesCurves.h"

#include <cmath>

namespace series {

double notesSpringFn(double t) {
    if (t >= 1)
        return 1;
    // At t = 0 this gives 1 - 1 * 1 = 0, so a run begins exactly at its start value.
    return 1 - std::exp(-7 * t) * std::cos(7 * t);
}

namespace {
// QEasingCurve wants a function from qreal to qreal, and this adapter has that type even where
// qreal is not double.
qreal springCurve(qreal t) { return notesSpringFn(t); }
}  // namespace

QEasingCurve SeriesCurves::linear() { return QEasingCurve(QEasingCurve::Linear); }
QEasingCurve SeriesCurves::easeOutCubic() { return QEasingCurve(QEasingCurve::OutCubic); }
QEasingCurve SeriesCurves::easeInCubic() { return QEasingCurve(QEasingCurve::InCubic); }
QEasingCurve SeriesCurves::easeInOutCubic() { return QEasingCurve(QEasingCurve::InOutCubic); }

QEasingCurve SeriesCurves::easeOutBack() {
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(1.70158);
    return curve;
}

QEasingCurve SeriesCurves::elasticOut() {
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve;
}

QEasingCurve SeriesCurves::notesSpring() {
    QEasingCurve curve;
    curve.setCustomType(&springCurve);
    return curve;
}

}  // namespace series
