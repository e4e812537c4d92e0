#pragma once

// The kit's animation curves. Entering motion eases out, leaving motion eases in.

#include <QEasingCurve>

namespace series {

// The spring-like curve: 1 - e^(-7t) cos(7t) below t = 1 and exactly 1 from t = 1 on
// (the formula alone ends at 0.99931). It overshoots to about 1.067 near t = 0.337.
double notesSpringFn(double t);

class SeriesCurves {
public:
    static QEasingCurve linear();
    static QEasingCurve easeOutCubic();
    static QEasingCurve easeInCubic();
    static QEasingCurve easeInOutCubic();
    // Overshoots past the end before settling (overshoot 1.70158).
    static QEasingCurve easeOutBack();
    // Amplitude 1, period 0.4.
    static QEasingCurve elasticOut();
    static QEasingCurve notesSpring();
};

}  // namespace series
