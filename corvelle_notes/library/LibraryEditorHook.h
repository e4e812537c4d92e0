#pragma once

// What the library needs of the editor to open a notebook: the page of the editor route.
// The library cannot reach the editor's own folders; the application installs the
// builder that makes the editor workspace or the keyboard writing view.

#include "model/Notebook.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class Library;

struct LibraryEditorRequest {
    NotebookPtr notebook;
    Library* library = nullptr;
    // The start page: for the editor workspace as given (none: the workspace starts at
    // the remembered page); for the keyboard writing view always set.
    std::optional<int> page;
    // The keyboard writing view instead of the editor workspace.
    bool keyboard = false;
};

// Builds the page of the editor route; the route takes the widget.
using LibraryEditorPageBuilder = std::function<QWidget*(const LibraryEditorRequest& request)>;

}  // namespace notes
