// The editor's action buttons and header.

#include "editor/EditorScreenState.h"

namespace notes {

QWidget* EditorScreenState::tabletActionBar(QWidget*, const series::SeriesMedia&) { return nullptr; }

QWidget* EditorScreenState::phoneActions(QWidget*) { return nullptr; }

double EditorScreenState::headerWidth(const series::SeriesMedia&) const { return 0; }

}  // namespace notes
