#pragma once

// The document of a one-page notebook for tests that drive one editor part on its view
// alone: `notebook` receives the notebook, and the document reads it from there.

#include "editor/EditorDocument.h"
#include "model/Notebook.h"

#include <memory>

namespace notes::testing {

inline std::unique_ptr<EditorDocument> onePageDocument(NotebookPtr& notebook) {
    notebook = std::make_shared<Notebook>(QStringLiteral("ノート"),
                                          NotebookOptions{.pages = {std::make_shared<NotePage>()}});
    EditorDocumentView view;
    view.notebook = notebook;
    return std::make_unique<EditorDocument>(std::move(view));
}

}  // namespace notes::testing
