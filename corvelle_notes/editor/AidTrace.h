#pragma once

// A stroke following one edge of a drafting aid: every pen point is replaced by its
// projection on that edge. On a ruler's long edges the point clicks to whole millimetres
// and centimetres measured from the stroke's start and the traced length is read out
// ("7.50 cm"); on the protractor's arc the stroke gains one point per degree so that it
// stays round. The trace keeps the aid's shape from when it began.

#include "ink/WritingAidGeometry.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace notes {

class AidTrace {
public:
    // Within this many screen pixels of an edge a stroke starts tracing it.
    static constexpr double kReach = 34;
    // A start this close (screen pixels) to a ruler's zero end starts on it.
    static constexpr double kZeroSlop = 12;

    AidTrace(const DraftingAid& aid, int edge, QPointF point, double zeroSlop);

    const DraftingAid& aid() const { return aid_; }
    const WritingAidGeometry& geometry() const { return geometry_; }
    int edge() const { return edge_; }
    QPointF start() const { return start_; }
    // The next projection follows the pen at once (the trace began at a crossing).
    void setStartPending(bool pending) { startPending_ = pending; }

    QPointF project(QPointF point);
    QList<QPointF> samples(QPointF from, QPointF to) const;
    std::optional<QString> readout() const;

private:
    bool onRulerScale() const;
    bool onArc() const;
    double arcAngle(QPointF page) const;

    DraftingAid aid_;
    WritingAidGeometry geometry_;
    int edge_ = 0;
    QPointF start_;
    QPointF last_;
    std::optional<double> heldMark_;
    bool startPending_ = true;
};

}  // namespace notes
