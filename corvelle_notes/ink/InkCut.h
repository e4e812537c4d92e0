#pragma once

#include "model/Ink.h"

#include <QList>
#include <QPointF>

namespace notes {

// A new stroke with the given geometry (copied into its own lists) and the look and
// links of `source`: colour, width, sticky note, clips, recording moment, z, layer, pen,
// smoothing, marker, cover, revealed and line pattern. The copy has no comment link and
// no live id.
InkPtr copyInk(const Ink& source, const QList<QPointF>& points, const QList<double>& pressures,
               const QList<QPointF>& nibs);

// The partial eraser: the pieces of the stroke that survive an eraser sweep from a to b
// with the given radius, in stroke order. The stroke is resampled at most 2 apart; every
// sample within 0.6 x width + radius of the sweep is dropped and splits the stroke. The
// pieces carry the pressures of their source points clamped to 0.85 .. 1.15. Empty when
// the sweep covers the whole stroke.
QList<InkPtr> cutInk(const Ink& ink, QPointF a, QPointF b, double radius);

}  // namespace notes
