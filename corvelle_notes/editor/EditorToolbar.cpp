// The footer toolbar of the editor.

#include "editor/EditorScreenState.h"

namespace notes {

QWidget* EditorScreenState::toolbar(QWidget*) { return nullptr; }

}  // namespace notes
