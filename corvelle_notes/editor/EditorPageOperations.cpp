// The page-operations family of the editor state: adding and duplicating pages from the
// finger gestures. Pages are added from the page rail's menu; the gestures find no page
// operation yet and change nothing.

#include "editor/EditorScreenState.h"

namespace notes {

void EditorScreenState::addDefaultPage() {}

void EditorScreenState::duplicateCurrentPage() {}

}  // namespace notes
