/*
 * Stores pointer positions in a ring and turns the newest unbroken run of them into a velocity.
 * velocity walks back from the newest sample, fits x and y separately as polynomials of time, and
 * takes the linear coefficient, which is the slope at time zero, the moment of the newest sample.
 * velocityAt adds a check for a stale last sample, and clampFling limits a velocity without using
 * the ring.
 */
#include "corvelle_ui/gestures/VelocityTracker.h"

#include <cmath>

namespace series {

std::optional<std::array<double, 3>> fitPolynomial(const double* x, const double* y,
                                                   const double* w, int n, int degree) {
    // A polynomial of degree d has d + 1 coefficients and needs at least that many points.
    if (degree < 0 || degree > 2 || n <= degree) return std::nullopt;
    const int m = degree + 1;
    // Normal equations A^T W A c = A^T W y, solved by Gaussian elimination with pivoting.
    double a[3][4] = {};
    for (int i = 0; i < n; ++i) {
        double powers[3] = {1, x[i], x[i] * x[i]};
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) a[r][c] += w[i] * powers[r] * powers[c];
            a[r][m] += w[i] * powers[r] * y[i];
        }
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        // A pivot this small means the points do not determine the coefficients, for example when
        // they all share one x.
        if (std::abs(a[pivot][col]) < 1e-12) return std::nullopt;
        if (pivot != col)
            for (int c = 0; c <= m; ++c) std::swap(a[col][c], a[pivot][c]);
        // Clearing the column above the pivot as well as below leaves a diagonal matrix, so no
        // back substitution is needed.
        for (int r = 0; r < m; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
        }
    }
    std::array<double, 3> out{};
    for (int r = 0; r < m; ++r) out[r] = a[r][m] / a[r][r];
    return out;
}

void VelocityTracker::addPosition(qint64 timestamp, QPointF position) {
    // The index starts at -1, so the first sample lands in slot 0; after slot 19 it wraps and
    // overwrites the oldest.
    m_index = (m_index + 1) % historySize;
    m_samples[m_index] = Sample{timestamp, position};
    if (m_count < historySize) ++m_count;
}

void VelocityTracker::reset() {
    m_index = -1;
    m_count = 0;
}

qint64 VelocityTracker::lastTimestamp() const {
    return m_count > 0 ? m_samples[m_index].time : 0;
}

QPointF VelocityTracker::velocity() const {
    if (m_count == 0) return {};
    const Sample& newest = m_samples[m_index];
    double t[historySize], xs[historySize], ys[historySize], w[historySize];
    int n = 0;
    int index = m_index;
    const Sample* previous = &newest;
    for (int k = 0; k < m_count; ++k) {
        const Sample& s = m_samples[index];
        const qint64 age = newest.time - s.time;
        const qint64 gap = std::abs(s.time - previous->time);
        // With samples at 0, 50 and 60 ms, the 50 ms gap ends the run and only the last two count,
        // which gives a straight-line fit.
        if (age > horizonUs || gap > assumeStoppedUs) break;
        previous = &s;
        // Seconds relative to the newest sample keep the fit well conditioned.
        t[n] = -double(age) / 1e6;
        xs[n] = s.position.x();
        ys[n] = s.position.y();
        w[n] = 1.0;
        ++n;
        index = (index - 1 + historySize) % historySize;
    }
    if (n < 2) return {};
    // The quadratic can be degenerate, as with three samples at only two distinct times; the line
    // is then tried instead.
    for (int degree = n >= minSamples ? 2 : 1; degree >= 1; --degree) {
        auto fx = fitPolynomial(t, xs, w, n, degree);
        auto fy = fitPolynomial(t, ys, w, n, degree);
        if (fx && fy) return QPointF((*fx)[1], (*fy)[1]);
    }
    return {};
}

QPointF VelocityTracker::velocityAt(qint64 now) const {
    if (m_count == 0 || now - m_samples[m_index].time > assumeStoppedUs) return {};
    return velocity();
}

QPointF VelocityTracker::clampFling(QPointF v, qreal minFling, qreal maxFling) {
    const qreal speed = std::hypot(v.x(), v.y());
    if (speed < minFling || speed == 0) return {};
    // Scaling both axes keeps the direction: (3000, 4000) with a maximum of 2500 becomes (1500,
    // 2000).
    if (speed > maxFling) return v * (maxFling / speed);
    return v;
}

}  // namespace series
