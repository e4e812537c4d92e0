#pragma once

#include <QList>
#include <QPointF>

namespace notes {

class LiveStrokeGeometry;

// The wave pattern laid along the smoothed points of the stroke being written. The
// samples of every finished segment are kept; each update recomputes only those of the
// still-growing last segment. The phase runs on continuously along the whole stroke.
class LiveWaveGeometry {
public:
    // The wavelength in logical pixels, kept within 8..100.
    explicit LiveWaveGeometry(double wavelength);

    void update(const LiveStrokeGeometry& geometry);

    double wavelength() const { return wavelength_; }
    // The wave samples, three parallel lists.
    const QList<QPointF>& points() const { return points_; }
    const QList<double>& pressures() const { return pressures_; }
    const QList<QPointF>& nibs() const { return nibs_; }
    // How many samples are final; the rest belong to the provisional last segment.
    qsizetype stableCount() const { return stableCount_; }

private:
    void segment(const LiveStrokeGeometry& geometry, qsizetype index, bool stable);

    double wavelength_;
    QList<QPointF> points_;
    QList<double> pressures_;
    QList<QPointF> nibs_;
    qsizetype lastStable_ = 0;
    qsizetype stableCount_ = 0;
    double segmentStart_ = 0;
    double nextSample_ = 0;
};

}  // namespace notes
