/*
 * Copies a notebook's metadata so that a change can be undone by writing every field back. The
 * snapshot also serves as the earlier state against which stampTrash detects a move into or out of
 * the trash.
 */
#include "library/NoteMetadataSnapshot.h"

namespace notes {

NoteMetadataSnapshot NoteMetadataSnapshot::of(const Notebook& notebook) {
    return {notebook.title,      notebook.folder,     notebook.favorite,  notebook.hidden,
            notebook.deleted,    notebook.trashedAt,  notebook.updated,   notebook.coverStyle,
            notebook.coverImage, notebook.coverColor};
}

void NoteMetadataSnapshot::restore(Notebook& notebook) const {
    notebook.title = title;
    notebook.folder = folder;
    notebook.favorite = favorite;
    notebook.hidden = hidden;
    notebook.deleted = deleted;
    notebook.trashedAt = trashedAt;
    notebook.updated = updated;
    notebook.coverStyle = coverStyle;
    notebook.coverImage = coverImage;
    notebook.coverColor = coverColor;
}

void NoteMetadataSnapshot::stampTrash(Notebook& notebook, const LocalDateTime& now) const {
    // An unchanged flag leaves trashedAt alone, so editing a trashed notebook keeps its original
    // trash time.
    if (notebook.deleted == deleted)
        return;
    if (notebook.deleted)
        notebook.trashedAt = now;
    else
        notebook.trashedAt.reset();
}

}  // namespace notes
