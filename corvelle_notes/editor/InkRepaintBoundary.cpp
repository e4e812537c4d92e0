/*
 * Turns the canvas node's retained state off for a stroke that blends with paper.
 */
#include "editor/InkRepaintBoundary.h"

namespace notes {

InkRepaintBoundary::InkRepaintBoundary(const InkPtr& ink) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setInk(ink);
}

void InkRepaintBoundary::setInk(const InkPtr& ink) { setRetained(isBoundaryFor(ink)); }

}  // namespace notes
