#pragma once

// The spring-like animation curve of the tool tracks' slide and scale:
// 1 - e^(-7t) cos(7t) below t = 1 and exactly 1 from t = 1 on. It overshoots to a peak
// of about 1.067 near t = 0.337, dips to about 0.9986 near t = 0.7 and settles at 1.

#include <QEasingCurve>

namespace notes {

class NotesSpring {
public:
    // The curve's value at `t` (t in [0, 1]).
    static double transform(double t);
    // The curve for animations (AnimatedValue, QVariantAnimation).
    static QEasingCurve curve();
};

}  // namespace notes
