#pragma once

#include "ink/TriangleMesh.h"

#include <QList>
#include <QPointF>
#include <span>

class QColor;
class QPainter;

namespace notes {

// The fountain pen of strokes that carry ink load (the x component of each nib vector,
// read within 0.86..1): one triangle mesh whose width follows the pressure and a nib cut
// at 30 degrees, whose colour follows the ink load of each point, with edges a shade
// (7 %) darker than the middle and round caps at the real ends. A mesh covers at most
// 8192 points; longer strokes are painted as consecutive meshes sharing their boundary
// point.

// The meshes of a stroke of two or more points, in painting order; none for fewer.
QList<TriangleMesh> fountainMeshes(std::span<const QPointF> points, std::span<const double> pressures,
                                   std::span<const QPointF> nibs, const QColor& color, double width, bool startCap,
                                   bool endCap);

// Paints the stroke: a lone point is a round dot, anything longer its meshes
// (paintTriangleMesh).
void paintFountainPigment(QPainter& canvas, std::span<const QPointF> points, std::span<const double> pressures,
                          std::span<const QPointF> nibs, const QColor& color, bool endCap, double width,
                          bool startCap);

}  // namespace notes
