#pragma once

// A page to open in the workspace: a notebook and a 0-based page index. Page search
// results, the split picker's "open in place" and shortcut links all arrive as one.

#include "model/Notebook.h"

#include <QMetaType>

namespace notes {

struct PageSearchHit {
    NotebookPtr notebook{};
    int page = 0;
    bool operator==(const PageSearchHit&) const = default;
};

}  // namespace notes

Q_DECLARE_METATYPE(notes::PageSearchHit)
