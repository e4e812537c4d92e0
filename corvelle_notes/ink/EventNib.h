#pragma once

#include "model/PenKind.h"

#include <QPointF>

namespace notes {

// What a pointer event tells about the pen's lean.
struct NibReading {
    // The event comes from a stylus tip or an inverted stylus (its eraser end).
    bool stylus = false;
    // The stylus's angle from upright and its orientation, in radians.
    double tilt = 0;
    double orientation = 0;
};

// The nib vector the editor records with every sample of a new stroke: for the pencil
// written with a stylus whose tilt and orientation are both known, the lean
// (sin o, -cos o) x clamp(tilt / (pi/2), 0, 1), pointing the way the pen leans and as
// long as it is far over; (0, 0) for every other pen, pointer or reading. The pencil
// look shades with it; a fountain stroke with (0, 0) nibs takes the round-tip look.
QPointF eventNib(PenKind kind, const NibReading& reading);

}  // namespace notes
