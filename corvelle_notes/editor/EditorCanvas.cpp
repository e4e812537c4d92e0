// The page canvas family of the editor state: the layout pass, the layer stack, taps,
// long press, double-tap zoom and keys.

#include "editor/EditorScreenState.h"

namespace notes {

// Creates the pane's page canvas; the canvas family fills this in.
void EditorScreenState::buildCanvas() {}

}  // namespace notes
