#pragma once

#include <QList>
#include <QPointF>
#include <functional>

namespace notes {

class LiveStrokeGeometry;

// One visible dash of a dashed live stroke: three parallel lists.
struct LiveDashRun {
    QList<QPointF> points;
    QList<QPointF> nibs;
    QList<double> pressures;

    bool isEmpty() const { return points.isEmpty(); }
    LiveDashRun copy() const { return *this; }
};

// The walk of a dash pattern along the smoothed points of the stroke being written. The
// phase carries over from one segment to the next, so the pattern continues across the
// joints; every piece of a dash adds its two end points (a dash bending over a vertex
// repeats the vertex).
class LiveDashCursor {
public:
    LiveDashCursor(double dash, double gap) : dash_(dash), gap_(gap) {}

    // Walks the segment from geometry point index - 1 to point index, handing every
    // completed dash to onRun. Ends for every input.
    void segment(const LiveStrokeGeometry& geometry, qsizetype index,
                 const std::function<void(LiveDashRun&&)>& onRun);

    // A cursor with the same lengths and phase and a copy of the run being filled.
    LiveDashCursor copy() const { return *this; }

    double dash() const { return dash_; }
    double gap() const { return gap_; }
    double phase() const { return phase_; }
    const LiveDashRun& run() const { return run_; }
    LiveDashRun& run() { return run_; }

private:
    void handOver(const std::function<void(LiveDashRun&&)>& onRun);

    double dash_;
    double gap_;
    double phase_ = 0;
    LiveDashRun run_;
};

}  // namespace notes
