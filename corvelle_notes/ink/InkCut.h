#pragma once

#include "model/Ink.h"

#include <QList>
#include <QPointF>

namespace notes {

// The partial eraser: the pieces of the stroke that survive an eraser sweep from a to b
// with the given radius, in stroke order. The stroke is resampled at most 2 apart; every
// sample within 0.6 x width + radius of the sweep is dropped and splits the stroke. The
// pieces carry the pressures of their source points clamped to 0.85 .. 1.15. Empty when
// the sweep covers the whole stroke. Each piece is a copy of the stroke (Ink::copy) with
// its own samples, without the comment id or the live id.
QList<InkPtr> cutInk(const Ink& ink, QPointF a, QPointF b, double radius);

}  // namespace notes
