#pragma once

#include <QPointF>
#include <QtGlobal>
#include <array>
#include <optional>

namespace series {

// Estimates a pointer's velocity: a ring of the last 20 samples and a least-squares fit of
// degree 2 over the samples of the last 100 ms. Samples further apart than 40 ms end the
// run, so a pointer that rested gives zero.
class VelocityTracker {
public:
    static constexpr int historySize = 20;
    static constexpr qint64 horizonUs = 100'000;
    static constexpr qint64 assumeStoppedUs = 40'000;
    static constexpr int minSamples = 3;

    // `timestamp` in microseconds.
    void addPosition(qint64 timestamp, QPointF position);
    void reset();

    // Pixels per second along each axis; zero when there is too little to go on.
    QPointF velocity() const;
    // The same, but zero when the last sample is more than 40 ms older than `now`.
    QPointF velocityAt(qint64 now) const;
    // The velocity clamped to [minFling, maxFling] in length, or zero below minFling.
    static QPointF clampFling(QPointF velocity, qreal minFling, qreal maxFling);

    bool isEmpty() const { return m_count == 0; }
    qint64 lastTimestamp() const;

private:
    struct Sample {
        qint64 time = 0;
        QPointF position;
    };
    std::array<Sample, historySize> m_samples{};
    int m_index = -1;
    int m_count = 0;
};

// Fits y = c0 + c1 x + ... + c_degree x^degree to the points by least squares with weights.
// Returns the coefficients, or nothing when the system is degenerate.
std::optional<std::array<double, 3>> fitPolynomial(const double* x, const double* y,
                                                   const double* w, int n, int degree);

}  // namespace series
