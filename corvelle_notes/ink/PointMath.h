#pragma once

#include <QPointF>
#include <cmath>

namespace notes {

// Small vector helpers over QPointF for the per-sample paths.
inline double pointLength(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }
inline double pointDot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
// Exact equality (QPointF's operator== is fuzzy).
inline bool samePoint(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }

}  // namespace notes
