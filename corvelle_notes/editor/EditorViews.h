#pragma once

// The narrow views the editor fills for the laser's contact and the writing zoom, from its
// components and its own calls: those two reach the editor only through what is built here.

#include "editor/LaserContact.h"
#include "editor/WritingZoom.h"

namespace notes {

class EditorScreenState;

LaserContactView laserContactView(EditorScreenState& editor);
WritingZoomView writingZoomView(EditorScreenState& editor);

}  // namespace notes
