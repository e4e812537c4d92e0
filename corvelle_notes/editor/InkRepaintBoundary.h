#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "model/Ink.h"

namespace notes {

// A container of the canvas that is a repaint boundary around its children unless the
// given stroke blends with the paper: such a stroke is multiplied onto the page beneath
// and must be painted onto it, never into a raster of its own.
class InkRepaintBoundary : public series::CanvasNode {
public:
    explicit InkRepaintBoundary(const InkPtr& ink);

    // A stroke (or none) for the next build.
    void setInk(const InkPtr& ink);
    static bool isBoundaryFor(const InkPtr& ink) { return !ink || !ink->blendsWithPaper(); }
};

}  // namespace notes
