#pragma once

namespace notes {

// An angle in radians as whole degrees from -180 to 180 (y points down, so clockwise
// angles are positive), as the editor shows angles.
int signedNoteDegrees(double radians);

// An angle in radians snapped to the nearer of the closest multiples of 30 and 45 degrees
// (30 wins a tie) when it lies within 2.5 degrees of it; otherwise unchanged.
double snapNoteAngle(double radians);

}  // namespace notes
