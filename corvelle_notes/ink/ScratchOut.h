#pragma once

#include "model/Ink.h"

#include <QList>

namespace notes {

// Scratch-out: whether a freshly written stroke is a scribble, and which strokes of the
// list it covers (indices into the list, ascending). Empty when it is no scribble.
//
// A scribble is at least 100 long and three times its box's longer side, with more than
// two sharp reversals or winding round (a total turn of 3.5 pi or more in a box at least
// 10 across, with a path five times its longer side). A stroke is scratched out when
// three points along the scribble come within 7 + width / 2 of it, or, for a winding
// scribble, when one of its points lies inside the scribble's box shrunk by 4.
QList<qsizetype> scribbleTargets(const Ink& stroke, const QList<InkPtr>& strokes);

}  // namespace notes
