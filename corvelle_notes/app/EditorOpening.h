#pragma once

#include "model/Notebook.h"

#include <QFuture>
#include <QVariant>

class QWidget;

namespace notes {

// Installs the editor as the content of a workspace pane; the root view calls it once.
void installEditorPanes();

// Pushes the editor workspace of a notebook (one pane, "note-0") on the navigator of
// `from`; the future completes when the workspace's route is popped (its pane closed).
// Without a navigator nothing opens and the future is already finished.
QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook);

}  // namespace notes
