#pragma once

namespace notes {

// An angle in radians as whole degrees from -180 to 180 (y points down, so clockwise
// angles are positive), as the editor shows angles.
int signedNoteDegrees(double radians);

}  // namespace notes
