/*
 * Checks which notebooks and folder cards a library destination shows, and in what order. Each
 * test fills its own LibraryHomeFixture, then compares the keys from f.items() or
 * libraryShownFolders() with an expected list. A filter comes from destination(), whose optional
 * second argument is the search text; the hidden view needs two more flags set by hand. Most
 * comparisons are of ordered lists, so the order in which a test adds its notebooks is part of its
 * setup.
 */
#include "LibraryHomeFixture.h"

#include <gtest/gtest.h>

using namespace notes;
using namespace notes::library_destination;
using namespace home_testing;

namespace {

// The arguments stand in the expected display order, and each pointer is dereferenced, so none may
// be null.
QStringList ids(std::initializer_list<NotebookPtr> notebooks) {
    QStringList list;
    for (const NotebookPtr& notebook : notebooks)
        list.append(notebook->id());
    return list;
}

}  // namespace

TEST(LibraryFilter, EachNotebookShowsOnlyInItsDestinations) {
    LibraryHomeFixture f;
    const QString folder = f.folder(QStringLiteral("数学"));
    const NotebookPtr plain = f.add(QStringLiteral("plain"));
    const NotebookPtr inFolder = f.add(QStringLiteral("in folder"), {.folder = folder});
    const NotebookPtr favorite = f.add(QStringLiteral("favourite"), {.favorite = true});
    const NotebookPtr trashed = f.add(QStringLiteral("trashed"), {.favorite = true, .deleted = true});
    const NotebookPtr hidden = f.add(QStringLiteral("hidden"), {.folder = folder, .hidden = true});
    const NotebookPtr hiddenTrashed = f.add(QStringLiteral("hidden trashed"), {.hidden = true, .deleted = true});
    // Carries the same hidden and deleted flags as hiddenTrashed, which does show in the unlocked
    // hidden view. Its absence there can therefore only come from the purged flag.
    const NotebookPtr purged = f.add(QStringLiteral("purged"), {.hidden = true, .deleted = true, .purged = true});

    // Newest first under "updated"; the folder card shows only inside its parent.
    EXPECT_EQ(f.items(destination(kAllNotes)), ids({favorite, inFolder, plain}));
    // trashed is a favourite as well, so this also shows that deletion outranks the star.
    EXPECT_EQ(f.items(destination(kFavorites)), ids({favorite}));
    // hiddenTrashed is deleted but must stay out of the ordinary trash; it belongs to the hidden
    // view alone.
    EXPECT_EQ(f.items(destination(kTrash)), ids({trashed}));
    EXPECT_EQ(f.items(destination(folder)), ids({inFolder}));

    LibraryFilter hiddenView = destination(kHidden);
    hiddenView.hiddenDestination = true;
    EXPECT_TRUE(f.items(hiddenView).isEmpty()) << "nothing shows while the gate is locked";
    hiddenView.hiddenUnlocked = true;
    // Live and trashed hidden notebooks share this view, the later added first.
    EXPECT_EQ(f.items(hiddenView), ids({hiddenTrashed, hidden}));
    for (const LibraryFilter& filter : {destination(kAllNotes), destination(kFavorites), destination(kTrash),
                                        destination(folder), hiddenView})
        EXPECT_FALSE(f.items(filter).contains(purged->id())) << filter.view.toStdString();
}

TEST(LibraryFilter, FolderCardsByDestinationAndTheSearchComparesFolderKeys) {
    LibraryHomeFixture f;
    const QString top = f.folder(QStringLiteral("Top"));
    const QString child = f.folder(QStringLiteral("Child"), top);
    const QString other = f.folder(QStringLiteral("Other"), top);
    ASSERT_TRUE(testing_support::waitFor(f.library->updateFolder(other, {.favorite = true})));
    ASSERT_TRUE(testing_support::waitFor(f.library->updateFolder(top, {.favorite = true})));
    // A second folder titled "Child" gets a generated key that differs from its title.
    const QString twin = f.folder(QStringLiteral("Child"), top);
    ASSERT_NE(twin, QStringLiteral("Child"));
    ASSERT_EQ(f.library->folderTitle(twin), QStringLiteral("Child"));
    const NotebookPtr inChild = f.add(QStringLiteral("deep"), {.folder = child});

    EXPECT_EQ(libraryShownFolders(*f.library, destination(top)), f.library->childrenOf(top));
    // other lies inside top, yet both appear side by side: favourites list starred folders at any
    // depth. sortFolders() supplies the expected order.
    EXPECT_EQ(libraryShownFolders(*f.library, destination(kFavorites)), f.library->sortFolders({top, other}));
    EXPECT_TRUE(libraryShownFolders(*f.library, destination(kAllNotes)).isEmpty());
    EXPECT_TRUE(libraryShownFolders(*f.library, destination(kTrash)).isEmpty());
    // Direct members only: the notebook of a subfolder is not shown in its parent.
    EXPECT_FALSE(f.items(destination(top)).contains(inChild->id()));
    EXPECT_TRUE(f.items(destination(kAllNotes)).contains(inChild->id()));

    // "child" matches the key "Child" (case-insensitively) but not the twin, whose key
    // holds the URI-encoded title only after "@folder-<time>:".
    QStringList children = f.library->childrenOf(top);
    // Leaves child and twin in childrenOf() order; the mixed-case search below must return both.
    children.removeAll(other);
    EXPECT_EQ(libraryShownFolders(*f.library, destination(top, QStringLiteral("cHiLd"))), children);
    EXPECT_EQ(children.size(), 2);
    // No title here contains "@folder-", so this match can only come from the generated key, which
    // shows that keys are searched.
    EXPECT_EQ(libraryShownFolders(*f.library, destination(top, QStringLiteral("@folder-"))), (QStringList{twin}));
    EXPECT_TRUE(libraryShownFolders(*f.library, destination(top, QStringLiteral("zzz"))).isEmpty());
}

TEST(LibraryFilter, SearchInTheTrashShowsMatchingTrashedNotebooksAndNoFolders) {
    LibraryHomeFixture f;
    // The folder and the live notebook below both match the search text, and the trashed
    // "Chemistry" does not, so each part of the filter has something to reject.
    f.folder(QStringLiteral("Biology"));
    const NotebookPtr match = f.add(QStringLiteral("Biology notes"), {.deleted = true});
    f.add(QStringLiteral("Chemistry"), {.deleted = true});
    f.add(QStringLiteral("Biology live"));
    EXPECT_EQ(f.items(destination(kTrash, QStringLiteral("biology"))), ids({match}));
}

TEST(LibraryFilter, SortOrders) {
    LibraryHomeFixture f;
    const QString folder = f.folder(QStringLiteral("F"));
    const NotebookPtr small = f.add(QStringLiteral("b"));
    const NotebookPtr capital = f.add(QStringLiteral("B"));
    const NotebookPtr alpha = f.add(QStringLiteral("あ"));
    const NotebookPtr upperA = f.add(QStringLiteral("A"));
    // Favourites can show a folder card and notebooks together, which lets one view exercise the
    // order of both.
    LibraryFilter top = destination(kFavorites);
    ASSERT_TRUE(testing_support::waitFor(f.library->updateFolder(folder, {.favorite = true})));
    for (const NotebookPtr& notebook : {small, capital, alpha, upperA})
        notebook->favorite = true;

    const QString card = folderItemKey(folder);
    // The card leads although "F" would sort after "A" and "B". Among the notebooks "B" comes
    // before "b", even though "b" was added first.
    EXPECT_EQ(f.items(top, library_sort::kTitle), (QStringList{card} + ids({upperA, capital, small, alpha})));
    // Creation order was small, capital, alpha, upperA, so newest first is the exact reverse.
    EXPECT_EQ(f.items(top, library_sort::kUpdated), (QStringList{card} + ids({upperA, alpha, capital, small})));
    // With no stored manual order, "manual" is folders then the catalogue's order.
    EXPECT_EQ(f.items(top, library_sort::kManual),
              (QStringList{card} + ids({upperA, alpha, capital, small})));
    // A stored order goes first, the rest follow as given.
    ASSERT_TRUE(testing_support::waitFor(f.library->reorderItems({small->id(), card})));
    // The stored order names two of the five items; the size check proves that none of the others
    // was lost or doubled by the merge.
    const QStringList manual = f.items(top, library_sort::kManual);
    EXPECT_EQ(manual.size(), 5);
    // The notebook now precedes the card, so a stored order overrides the rule that folders come
    // first.
    EXPECT_LT(manual.indexOf(small->id()), manual.indexOf(card));
}
