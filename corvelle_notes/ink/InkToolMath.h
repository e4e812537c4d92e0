#pragma once

#include <algorithm>
#include <cmath>

namespace notes {

// The number of pieces when a run of `length` is resampled at most `spacing` apart:
// ceil(length / spacing) within 1 .. cap (1 for a length that is not a number).
inline int resampleSteps(double length, double spacing, int cap) {
    const double raw = std::ceil(length / spacing);
    if (!(raw >= 1))
        return 1;
    return raw < cap ? int(raw) : cap;
}

// The smallest box holding a non-empty list of points (edges, not a QRectF, so that
// zero-size boxes keep their place).
struct PointBox {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double longer() const { return std::max(width(), height()); }
    double shorter() const { return std::min(width(), height()); }
};

template <typename List>
PointBox pointBox(const List& points) {
    PointBox box{points[0].x(), points[0].y(), points[0].x(), points[0].y()};
    for (const auto& p : points) {
        box.left = std::min(box.left, p.x());
        box.right = std::max(box.right, p.x());
        box.top = std::min(box.top, p.y());
        box.bottom = std::max(box.bottom, p.y());
    }
    return box;
}

}  // namespace notes
