#pragma once

// What a destination of the library shows and in which order: the notebooks and folder
// cards that pass the destination's filter and the search, and the item keys handed to
// the grid for a sort mode. Computed anew on every rebuild; nothing is cached.

#include "model/Notebook.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace notes {

class Library;

// The fixed destinations and sort modes of the library screen.
namespace library_destination {
inline const QString kAllNotes = QStringLiteral("すべてのノート");
inline const QString kFavorites = QStringLiteral("お気に入り");
inline const QString kTrash = QStringLiteral("ゴミ箱");
inline const QString kHidden = QStringLiteral("非表示");
// True for the four fixed destinations; anything else is a folder key.
bool isFixed(const QString& view);
}  // namespace library_destination

namespace library_sort {
inline const QString kUpdated = QStringLiteral("updated");
inline const QString kTitle = QStringLiteral("title");
inline const QString kManual = QStringLiteral("manual");
}  // namespace library_sort

// The prefix of a folder's item key ("folder:" + folder key).
inline const QString kFolderItemPrefix = QStringLiteral("folder:");
inline QString folderItemKey(const QString& folder) { return kFolderItemPrefix + folder; }
inline bool isFolderItem(const QString& key) { return key.startsWith(kFolderItemPrefix); }
inline QString folderOfItem(const QString& key) { return key.mid(kFolderItemPrefix.size()); }

// A destination with the search and the hidden-notes gate's state.
struct LibraryFilter {
    QString view = library_destination::kAllNotes;
    bool hiddenDestination = false;
    QString query;
    // The hidden-notes gate is unlocked.
    bool hiddenUnlocked = false;
};

// Whether a notebook shows in the filter's destination (search included).
bool libraryShowsNotebook(const Notebook& notebook, const LibraryFilter& filter);

// The notebooks the destination shows, in the catalogue's order (Library::orderedNotes).
QList<NotebookPtr> libraryShownNotebooks(const Library& library, const LibraryFilter& filter);

// The folder keys shown as folder cards: the favourite folders in "お気に入り" (folder
// order), the child folders in a folder, none elsewhere; the search compares the key.
QStringList libraryShownFolders(const Library& library, const LibraryFilter& filter);

// The item keys in the order of a sort mode: folder cards first, then notebooks.
// "updated": newest first; "title": plain code-unit order of the titles; "manual": the
// stored manual order first, the rest in the order given. Any other mode sorts as
// "updated".
QStringList libraryOrderedItems(const Library& library, const QList<NotebookPtr>& notebooks,
                                const QStringList& folders, const QString& sortMode);

// All of the above at once.
struct LibraryContents {
    QList<NotebookPtr> notebooks;
    QStringList folders;
    QStringList items;
    bool empty() const { return items.isEmpty(); }
};
LibraryContents libraryContents(const Library& library, const LibraryFilter& filter, const QString& sortMode);

}  // namespace notes
