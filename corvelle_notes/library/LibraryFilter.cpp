/*
 * Turns a destination, a search text and a sort mode into the lists the library screen draws.
 * libraryContents runs the steps in order: notebooks are tested one by one, folder keys are picked
 * by a separate rule, and both results are merged into one list of item keys. The functions keep
 * no state and only read the library, so their answer depends on the arguments alone.
 */
#include "library/LibraryFilter.h"

#include "model/Library.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace notes {

namespace library_destination {
bool isFixed(const QString& view) {
    return view == kAllNotes || view == kFavorites || view == kTrash || view == kHidden;
}
}  // namespace library_destination

using namespace library_destination;

bool libraryShowsNotebook(const Notebook& notebook, const LibraryFilter& filter) {
    if (notebook.purged)
        return false;
    if (filter.hiddenDestination) {
        // Hidden notebooks show here whatever their trash state and folder, and only
        // while the gate is open.
        if (!notebook.hidden || !filter.hiddenUnlocked)
            return false;
    } else {
        // A hidden notebook stays out of the trash as well, so being hidden outranks being
        // deleted.
        if (notebook.hidden)
            return false;
        // Both sides must agree: the trash passes only deleted notebooks, other views only
        // undeleted ones. A deleted favourite is therefore missing from the favourites.
        if (notebook.deleted != (filter.view == kTrash))
            return false;
        // A folder view compares the notebook's own folder exactly, so notebooks in its subfolders
        // don't pass.
        if (filter.view == kFavorites) {
            if (!notebook.favorite)
                return false;
        } else if (!isFixed(filter.view) && notebook.folder != filter.view) {
            return false;
        }
    }
    return notebook.matches(filter.query);
}

QList<NotebookPtr> libraryShownNotebooks(const Library& library, const LibraryFilter& filter) {
    QList<NotebookPtr> shown;
    for (const NotebookPtr& notebook : library.orderedNotes())
        if (libraryShowsNotebook(*notebook, filter))
            shown.append(notebook);
    return shown;
}

QStringList libraryShownFolders(const Library& library, const LibraryFilter& filter) {
    QStringList candidates;
    if (filter.hiddenDestination || filter.view == kAllNotes || filter.view == kTrash || filter.view == kHidden)
        return candidates;
    if (filter.view == kFavorites) {
        QStringList favorites;
        for (const QString& key : library.folders())
            if (library.folderFavorite(key))
                favorites.append(key);
        candidates = library.sortFolders(favorites);
    } else {
        candidates = library.childrenOf(filter.view);
    }
    const QString query = filter.query.toLower();
    if (query.isEmpty())
        return candidates;
    QStringList matching;
    for (const QString& key : candidates)
        if (key.toLower().contains(query))
            matching.append(key);
    return matching;
}

QStringList libraryOrderedItems(const Library& library, const QList<NotebookPtr>& notebooks,
                                const QStringList& folders, const QString& sortMode) {
    QStringList items;
    items.reserve(folders.size() + notebooks.size());
    for (const QString& key : folders)
        items.append(folderItemKey(key));
    // Folders and notebooks go to orderedItems as one list, so a stored manual order can put a
    // notebook ahead of a folder; the other modes can't.
    if (sortMode == library_sort::kManual) {
        for (const NotebookPtr& notebook : notebooks)
            items.append(notebook->id());
        return library.orderedItems(items);
    }
    // The sort works on a copy, and both sorts are stable: notebooks with equal titles or equal
    // times keep the order they came in.
    QList<NotebookPtr> sorted = notebooks;
    if (sortMode == library_sort::kTitle) {
        // QString's operator< compares UTF-16 code units: "B" (0x42) before "b" (0x62).
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const NotebookPtr& a, const NotebookPtr& b) { return a->title < b->title; });
    } else {
        // The instants are worked out once: a local reading goes through the time zone.
        std::vector<std::pair<qint64, NotebookPtr>> keyed;
        keyed.reserve(sorted.size());
        for (const NotebookPtr& notebook : sorted)
            keyed.emplace_back(notebook->updated.toEpochMicroseconds(), notebook);
        // The greater instant goes first: 100, 300, 200 becomes 300, 200, 100.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        // keyed was filled from sorted, so both have the same length and each index is valid.
        for (std::size_t i = 0; i < keyed.size(); ++i)
            sorted[qsizetype(i)] = keyed[i].second;
    }
    for (const NotebookPtr& notebook : sorted)
        items.append(notebook->id());
    return items;
}

LibraryContents libraryContents(const Library& library, const LibraryFilter& filter, const QString& sortMode) {
    LibraryContents contents;
    contents.notebooks = libraryShownNotebooks(library, filter);
    contents.folders = libraryShownFolders(library, filter);
    contents.items = libraryOrderedItems(library, contents.notebooks, contents.folders, sortMode);
    return contents;
}

}  // namespace notes
