#pragma once

// The metadata of a notebook that a change from the library may touch, taken before the
// change so that a failed save can put every field back.

#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QString>

#include <optional>

namespace notes {

struct NoteMetadataSnapshot {
    QString title;
    QString folder;
    bool favorite = false;
    bool hidden = false;
    bool deleted = false;
    std::optional<LocalDateTime> trashedAt;
    LocalDateTime updated;
    std::optional<QString> coverStyle;
    std::optional<QString> coverImage;
    std::optional<quint32> coverColor;

    static NoteMetadataSnapshot of(const Notebook& notebook);
    // Puts every field back into the notebook.
    void restore(Notebook& notebook) const;
    // After a change: a notebook that went to the trash is stamped with `now`, one that
    // came back loses its stamp; otherwise the stamp stays.
    void stampTrash(Notebook& notebook, const LocalDateTime& now) const;
};

}  // namespace notes
