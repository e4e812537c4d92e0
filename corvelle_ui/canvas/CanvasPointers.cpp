#include "corvelle_ui/canvas/CanvasHost.h"

namespace series {
void CanvasHost::setupPointers() {}
}
