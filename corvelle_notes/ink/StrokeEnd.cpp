#include "ink/StrokeEnd.h"

#include "ink/PointMath.h"
#include "ink/ScreenScale.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace notes {

namespace {

using std::chrono::milliseconds;

// The element at index count / 2 of the values sorted ascending. Sorted by plain
// comparisons, so values that are not numbers give some element but never harm.
template <size_t N>
double median(std::array<double, N> values, size_t count) {
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && values[j] < values[j - 1]; --j)
            std::swap(values[j], values[j - 1]);
    return values[count / 2];
}

// Pass 1: a light hook. The tail from i on is cut when the pressure before it was firm,
// the stroke ends light, no tail sample regains pressure, the tail's first step turns by
// more than 60 degrees from the approach and the tail is 0.35 to 10 screen pixels long.
qsizetype lightHookStart(std::span<const QPointF> p, std::span<const PenTime> t, PenTime penUp,
                         std::span<const double> c, double s) {
    const qsizetype n = qsizetype(p.size());
    for (qsizetype i = std::max<qsizetype>(3, n - 8); i <= n - 1; ++i) {
        const PenTime age = penUp - t[i];
        if (age < PenTime::zero() || age > milliseconds(55))
            continue;
        const double m = median(std::array<double, 3>{c[i - 3], c[i - 2], c[i - 1]}, 3);
        if (!(m >= 0.2))
            continue;
        if (!(c[n - 1] < 0.16))
            continue;
        bool regains = false;
        for (qsizetype k = i; k < n && !regains; ++k)
            regains = !std::isfinite(c[k]) || c[k] > 0.55 * m;
        if (regains)
            continue;
        const QPointF a = p[i - 1] - p[i - 3];
        const QPointF b = p[i] - p[i - 1];
        const double aLength = pointLength(a);
        const double bLength = pointLength(b);
        if (aLength < 0.1 || bLength < 0.01 || !(pointDot(a, b) / (aLength * bLength) < 0.5))
            continue;
        double tail = 0;
        for (qsizetype k = i; k < n; ++k)
            tail += pointLength(p[k] - p[k - 1]);
        const double onScreen = s * tail;
        if (onScreen >= 0.35 && onScreen <= 10)
            return i;
    }
    return n;
}

// Pass 2: a fast flick among the last three steps: a reversal of more than about 104
// degrees, or a turn while the pressure falls away, that is fast against the steps
// before it (or light enough to need no speed test) and ends near where it began.
qsizetype flickStart(std::span<const QPointF> p, std::span<const PenTime> t, PenTime penUp,
                     std::span<const double> c, double s) {
    const qsizetype n = qsizetype(p.size());
    const bool haveContacts = qsizetype(c.size()) == n;
    for (qsizetype a = std::max<qsizetype>(4, n - 3); a <= n - 1; ++a) {
        if (penUp - t[a] > milliseconds(65))
            continue;
        const PenTime dt = t[a] - t[a - 1];
        if (dt <= PenTime::zero() || dt > milliseconds(40))
            continue;
        const QPointF step = p[a] - p[a - 1];
        const QPointF before = p[a - 1] - p[a - 2];
        const double seg = pointLength(step);
        if (!(s * seg >= 0.5))
            continue;
        const double prev = pointLength(before);
        if (!(prev >= 0.1))
            continue;
        const double turn = pointDot(step, before) / (seg * prev);

        bool light = haveContacts && c[a - 1] > 0.05;
        for (qsizetype k = a; k < n && light; ++k)
            light = c[k] < 0.55 * c[a - 1];

        if (!(turn <= -0.25 || (light && turn < 0.7)))
            continue;

        // The typical speed of the steps before, page units per microsecond.
        std::array<double, 4> speeds{};
        size_t count = 0;
        for (qsizetype j = std::max<qsizetype>(1, a - 4); j <= a - 1; ++j) {
            const PenTime jdt = t[j] - t[j - 1];
            if (jdt > PenTime::zero())
                speeds[count++] = pointLength(p[j] - p[j - 1]) / double(jdt.count());
        }
        if (count == 0)
            continue;
        const double typical = median(speeds, count);

        const double reach = s * pointLength(p[n - 1] - p[a - 1]);
        const bool fadesOut = light && c[n - 1] < 0.18 && turn < 0.4 && reach <= 8;
        if (!fadesOut) {
            const double speed = seg / double(dt.count());
            if (!(speed >= std::max(typical * (light ? 1.8 : 3.5), 0.0004 / divisorScreenScale(s))))
                continue;
        }
        if (reach <= 30)
            return a;
    }
    return n;
}

}  // namespace

qsizetype stableStrokeLength(std::span<const QPointF> points, std::span<const PenTime> times, PenTime penUp,
                             std::span<const double> contactPressures, double screenScale) {
    const qsizetype n = qsizetype(points.size());
    if (n < 4 || qsizetype(times.size()) != n)
        return n;
    const PenTime sinceLast = penUp - times[n - 1];
    if (sinceLast < PenTime::zero() || sinceLast > milliseconds(45))
        return n;

    if (qsizetype(contactPressures.size()) == n) {
        const qsizetype hook = lightHookStart(points, times, penUp, contactPressures, screenScale);
        if (hook < n)
            return hook;
    }
    if (n >= 5)
        return flickStart(points, times, penUp, contactPressures, screenScale);
    return n;
}

void stabilizeStrokeEnd(QList<QPointF>& points, std::span<const PenTime> times, PenTime penUp,
                        std::span<const double> contactPressures, double screenScale) {
    const qsizetype keep = stableStrokeLength(points, times, penUp, contactPressures, screenScale);
    if (keep < points.size())
        points.resize(keep);
}

void stabilizeStrokeEnd(RevisionList<QPointF>& points, std::span<const PenTime> times, PenTime penUp,
                        std::span<const double> contactPressures, double screenScale) {
    const qsizetype n = points.size();
    const qsizetype keep = stableStrokeLength(points.items(), times, penUp, contactPressures, screenScale);
    points.removeRange(keep, n);
}

}  // namespace notes
