#pragma once

#include "model/Ink.h"

#include <QRectF>

namespace notes {

// The smallest rectangle holding every sample point of the stroke; the zero rectangle
// for a stroke without points. Kept per stroke and thread (without keeping the stroke
// alive) until its revision changes; safe to call from any thread.
QRectF inkSampleBounds(const InkPtr& ink);

// The area the stroke may paint: its sample bounds grown by width x 6 + 2 (and by a
// fifth of the wave length for a wave pattern), cut to the bounds of each keep clip.
QRectF inkRenderBounds(const InkPtr& ink);

}  // namespace notes
