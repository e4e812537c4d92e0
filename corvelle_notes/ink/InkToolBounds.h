#pragma once

#include <QRectF>

namespace notes {

class Ink;

// Boxes of a stroke for the ink operations' box rejections.
//
// The box of the stroke's sample points, without width; the all-zero rectangle for a
// stroke without points. Computed on each call.
QRectF inkToolSampleBounds(const Ink& ink);

// The area the stroke may paint: the sample box grown by width x 6 + 2 (plus a fifth of
// the wave length for wave patterns), narrowed to the bounds of each keep clip's
// polygon. Exclude clips leave it as it is.
QRectF inkToolRenderBounds(const Ink& ink);

}  // namespace notes
