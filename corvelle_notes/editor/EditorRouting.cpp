// The pointer-routing family of the editor state: which pointer writes and which moves the
// view, palm rejection, the stylus's priority over fingers, finger taps and pinches.

#include "editor/EditorScreenState.h"

namespace notes {

void EditorScreenState::finishInterruptedStylus() {}

void EditorScreenState::restoreTapInk() {}

}  // namespace notes
