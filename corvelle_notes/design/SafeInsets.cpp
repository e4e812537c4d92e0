/*
 * Reduces screen metrics to the margins that content must keep free. The overloads taking a widget
 * read its media, convert it with fromMedia() and pass the result to the pure calculations.
 */
#include "corvelle_notes/design/SafeInsets.h"

#include <algorithm>

namespace notes {

SafeAreaMetrics SafeAreaMetrics::fromMedia(const series::SeriesMedia& media) {
    SafeAreaMetrics metrics;
    metrics.size = media.size;
    metrics.padding = media.padding;
    metrics.viewPadding = media.viewPadding;
    return metrics;
}

QMarginsF deviceSafeInsets(const SafeAreaMetrics& m) {
    const QMarginsF& a = m.padding;
    const QMarginsF& b = m.viewPadding;
    const QMarginsF& c = m.systemGestureInsets;
    return QMarginsF(std::max({a.left(), b.left(), c.left()}), std::max({a.top(), b.top(), c.top()}),
                     std::max({a.right(), b.right(), c.right()}), std::max({a.bottom(), b.bottom(), c.bottom()}));
}

QMarginsF deviceSafeInsets(const QWidget* context) {
    return deviceSafeInsets(SafeAreaMetrics::fromMedia(series::SeriesMedia::of(context)));
}

QMarginsF sidePanelInsets(const SafeAreaMetrics& m) {
    const double leftPadding = m.viewPadding.left();
    const double rightPadding = m.viewPadding.right();
    // Paddings of 44 and 0 keep 44 on the left only; two equal paddings of 44 leave both sides at
    // 0.
    double left = leftPadding > rightPadding ? leftPadding : 0;
    double right = rightPadding > leftPadding ? rightPadding : 0;
    const double width = m.size.width();
    // The tests are independent, so a cutout spanning the full width raises both sides. With a
    // width of 800, one from 760 to 800 raises the right inset to at least 40.
    for (const QRectF& cutout : m.displayCutouts) {
        if (cutout.left() <= 0)
            left = std::max(left, cutout.right());
        if (cutout.right() >= width)
            right = std::max(right, width - cutout.left());
    }
    return QMarginsF(left, 0, right, 0);
}

QMarginsF sidePanelInsets(const QWidget* context) {
    return sidePanelInsets(SafeAreaMetrics::fromMedia(series::SeriesMedia::of(context)));
}

}  // namespace notes
