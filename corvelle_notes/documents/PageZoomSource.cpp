/*
 * Reduces a canvas transformation to one zoom number and emits changed() only when that number
 * differs.
 */
#include "documents/PageZoomSource.h"

#include <algorithm>
#include <cmath>

namespace notes {

double PageZoomSource::maxScale(const QTransform& transform) {
    // Row lengths ignore rotation: a quarter turn at scale 2 has m11 = 0, m12 = 2, giving 2.
    const double sx = std::hypot(transform.m11(), transform.m12());
    const double sy = std::hypot(transform.m21(), transform.m22());
    return std::max(sx, sy);
}

void PageZoomSource::setTransform(const QTransform& transform) { setZoom(maxScale(transform)); }

void PageZoomSource::setZoom(double zoom) {
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    Q_EMIT changed();
}

}  // namespace notes
