#pragma once

// The entries of a notebook's menu in the library: the first level and the submenus of
// "manage", "export" and "sync". Which entries show depends on the notebook (trash,
// hidden, favourite) and on what the platform offers.

#include "model/Notebook.h"

#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QList>
#include <QString>

#include <optional>

namespace notes {

// What the platform offers to a notebook's menu.
struct LibraryNoteMenuPlatform {
    // Keyboard writing: the desktop platforms offer it.
    bool keyboardWriting = true;
    // Google Drive sync of hidden notebooks: not offered on desktop platforms.
    bool driveSyncSupported = false;
};

// The first-level entries, in menu order; all enabled.
QList<series::SeriesChoiceOption> libraryNoteChoices(const Notebook& notebook,
                                                     const LibraryNoteMenuPlatform& platform = {});

// The sub-entries of a first-level value, or none for a value without a submenu.
std::optional<QList<series::SeriesChoiceOption>> libraryNoteSubmenu(const Notebook& notebook, const QString& value);

}  // namespace notes
