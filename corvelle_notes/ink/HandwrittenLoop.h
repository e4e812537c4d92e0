#pragma once

#include <QList>
#include <QPointF>
#include <optional>
#include <span>

namespace notes {

class Ink;

// Closing a hand-written loop: a circle or outline drawn in one stroke whose end stops
// just short of its start (or runs slightly past it) is joined up. Both ends are trimmed
// by a few screen pixels and a short curve, leaving the end along its own direction and
// arriving along the start's, bridges the gap. Only a stroke that really encloses a
// sizeable area qualifies: at least 16 points, 40 screen pixels across its shorter side,
// a path at least 180 screen pixels and 2.3 times its longest side, enclosing at least
// 45 % of its bounding box, with a gap of at most 60 screen pixels and 15 % of the
// longest side.
struct LoopClosure {
    // The points start..end (inclusive) stay; the bridge follows them.
    qsizetype start = 0;
    qsizetype end = 0;
    // The bridge: a cubic curve from the point `end` to the point `start`, sampled at
    // u = l / count for l = 1..count; its last sample is exactly the start point.
    int count = 0;
    QPointF from, control1, control2, to;

    double parameter(int l) const { return double(l) / count; }
    QPointF bridgePoint(int l) const;
};

// Where and how the loop closes, or nothing when the stroke is no loop to close.
std::optional<LoopClosure> findLoopClosure(std::span<const QPointF> points, double screenScale);

// Closes the loop in place: the points become the kept run followed by the bridge. The
// pressures (one per point) continue linearly from the end's pressure to the start's
// over the bridge, likewise the nib offsets; a list that does not have one entry per
// point becomes empty. Returns whether the stroke changed.
bool closeHandwrittenLoop(QList<QPointF>& points, QList<double>& pressures, QList<QPointF>& nibs,
                          double screenScale);

// The same on a stroke: its points, pressures and nibs are cleared and refilled, so a
// closed loop counts as a change of its geometry.
bool closeHandwrittenLoop(Ink& ink, double screenScale);

}  // namespace notes
