/*
 * Recognises a scribble from the shape of one stroke and collects the strokes it runs over. The
 * points are thinned first, and length, turning and reversals are measured on what remains. Only a
 * stroke that passes is resampled densely and held against each candidate, with a cheap box check
 * ahead of the costly per-sample test.
 */
#include "ink/ScratchOut.h"

#include "ink/InkHitTest.h"
#include "ink/InkRenderBounds.h"
#include "ink/InkToolMath.h"
#include "ink/PointMath.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

// The points, keeping the first and then each one at least 3 from the last kept.
QList<QPointF> thinned(const QList<QPointF>& points) {
    QList<QPointF> kept;
    for (const QPointF& p : points) {
        // The spacing drops pen jitter, whose tiny segments would add false turns, and keeps
        // segment lengths above zero for the division in the reversal test.
        if (kept.isEmpty() || pointLength(p - kept.last()) >= 3)
            kept.append(p);
    }
    return kept;
}

}  // namespace

QList<qsizetype> scribbleTargets(const Ink& stroke, const QList<InkPtr>& strokes) {
    const QList<QPointF> q = thinned(stroke.points.items());
    if (q.size() <= 6)
        return {};

    double pathLength = 0;
    for (qsizetype j = 1; j < q.size(); ++j)
        pathLength += pointLength(q[j] - q[j - 1]);
    double totalTurn = 0;
    int reversals = 0;
    for (qsizetype j = 2; j < q.size(); ++j) {
        const QPointF prev = q[j - 1] - q[j - 2];
        const QPointF seg = q[j] - q[j - 1];
        const double cross = prev.x() * seg.y() - prev.y() * seg.x();
        const double dot = pointDot(prev, seg);
        // The angle is taken without its sign, so zigzags add up as well as loops.
        totalTurn += std::abs(std::atan2(cross, dot));
        // The quotient is the cosine of the turn; below -0.35 the pen turned by more than about
        // 110 degrees.
        if (dot / (pointLength(prev) * pointLength(seg)) < -0.35)
            ++reversals;
    }

    const PointBox box = pointBox(q);
    const double longer = std::max(box.width(), box.height());
    const double shorter = std::min(box.width(), box.height());
    const bool winds = totalTurn >= 3.5 * std::numbers::pi && shorter >= 10 && pathLength >= 5 * longer;
    if (!((winds || reversals > 2) && pathLength >= 100 && pathLength >= 3 * longer))
        return {};

    QList<QPointF> dense;
    for (qsizetype j = 1; j < q.size(); ++j) {
        const QPointF a = q[j - 1];
        const QPointF d = q[j] - a;
        const int n = resampleSteps(pointLength(d), 4, 250);
        for (int k = 0; k <= n; ++k)
            dense.append(a + d * (double(k) / n));
    }

    const PointBox inner{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
    QList<qsizetype> targets;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const InkPtr& candidate = strokes[i];
        if (!candidate || candidate->points.isEmpty())
            continue;
        const Ink& other = *candidate;
        const double g = other.width() / 2 + 7;
        const QRectF bounds = inkSampleBounds(candidate);
        // The stroke's bounds grow by the same reach that a hit allows, so strokes out of range
        // skip the sample loop.
        if (bounds.right() + g < box.left || bounds.left() - g > box.right || bounds.bottom() + g < box.top ||
            bounds.top() - g > box.bottom)
            continue;
        int hits = 0;
        for (const QPointF& sample : dense) {
            // Counting stops at the third hit, since more would not change the result.
            if (strokeNear(candidate, sample, 7) && ++hits == 3)
                break;
        }
        if (hits >= 3) {
            targets.append(i);
            continue;
        }
        // Strokes enclosed by the loops may never come near the path itself, so a winding scribble
        // also takes those with one point in the shrunken box.
        if (winds) {
            const bool inside = std::any_of(other.points.begin(), other.points.end(), [&](const QPointF& p) {
                return p.x() >= inner.left && p.x() < inner.right && p.y() >= inner.top && p.y() < inner.bottom;
            });
            if (inside)
                targets.append(i);
        }
    }
    return targets;
}

}  // namespace notes
