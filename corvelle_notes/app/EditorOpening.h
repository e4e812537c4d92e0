#pragma once

#include "model/Notebook.h"

#include <QFuture>
#include <QVariant>

class QWidget;

namespace notes {

class EditorScreenState;
class WhiteboardScreenState;
class WorkspacePane;

// Installs the editor as the content of workspace panes; the root view calls it once. A
// notebook whose first page is a whiteboard page opens on the board, any other in the
// page editor.
void installEditorPanes();

// The page editor behind a workspace pane built by the installed factory, or none.
EditorScreenState* paneEditor(WorkspacePane* pane);
// The whiteboard behind a workspace pane built by the installed factory, or none.
WhiteboardScreenState* paneBoard(WorkspacePane* pane);

// Pushes the editor workspace of a notebook (one pane, "note-0") on the navigator of
// `from`; the future completes when the workspace's route is popped (after it saved).
// Without a navigator nothing opens and the future is already finished.
QFuture<QVariant> openNotebookEditor(QWidget* from, NotebookPtr notebook);

}  // namespace notes
