#pragma once

#include <QList>
#include <QPointF>
#include <optional>
#include <span>

namespace notes {

// curvedStroke for the stroke being written, with its pressures and nib offsets smoothed
// along the same pieces. Each update costs time in proportion to the newly appended
// points: only the previous end point is taken back and the new pieces are added. Any
// change but an append (points removed or moved, a new first point) starts again.
// Fed one point at a time, the output equals curvedStroke of the whole list exactly.
class LiveStrokeGeometry {
public:
    // Brings the output up to date with the stroke's lists (one pressure and nib per
    // point; missing entries count as 1 and (0, 0)).
    void update(std::span<const QPointF> points, std::span<const double> pressures,
                std::span<const QPointF> nibs);
    void reset();

    // The smoothed output, three parallel lists.
    const QList<QPointF>& points() const { return points_; }
    const QList<double>& pressures() const { return pressures_; }
    const QList<QPointF>& nibs() const { return nibs_; }

private:
    void appendPoint(QPointF point, double pressure, QPointF nib);

    QList<QPointF> points_;
    QList<double> pressures_;
    QList<QPointF> nibs_;
    qsizetype sourceCount_ = 0;
    std::optional<QPointF> sourceFirst_;
    std::optional<QPointF> sourceLast_;
    std::optional<QPointF> sourceSecondLast_;
    QPointF curveStart_;
    double curveStartPressure_ = 1.0;
    QPointF curveStartNib_;
};

}  // namespace notes
