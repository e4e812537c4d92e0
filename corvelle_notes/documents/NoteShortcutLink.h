#pragma once

// The link of a notebook shortcut: "corvellenotes://open?note=<id>&page=<page id>", the
// page being optional.

#include "model/Notebook.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace notes {

struct NoteShortcutTarget {
    NotebookPtr notebook;
    int page = 0;
};

// The notebook a link names (the first with the link's "note" id that is neither
// hidden, in the trash nor purged) and the index of its page with the link's "page" id
// (0 without one); none when the link is not a shortcut link, or names no such
// notebook or page.
std::optional<NoteShortcutTarget> resolveNoteShortcut(const QUrl& link, const QList<NotebookPtr>& notebooks);

}  // namespace notes
