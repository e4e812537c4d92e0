// The catalogue's folder tree and manual order.

#include "LibraryTestSupport.h"

#include <QRegularExpression>

using namespace library_testing;
using store_testing::readBytes;
using store_testing::writeBytes;

namespace {

// The tests write this file by hand before load() to set up a tree, and read it back afterwards to
// check what reached the disk.
QString foldersFile(const LibraryFixture& f) { return f.support + QStringLiteral("/notes_folders.json"); }
QString orderFile(const LibraryFixture& f) { return f.support + QStringLiteral("/notes_library_order.json"); }

// Sets the folder before saving, so the notebook file already names it. The folder is not created
// through the library here, and a failed save is reported by the expectation while the notebook is
// still returned.
NotebookPtr saved(LibraryFixture& f, const QString& title, const QString& folder) {
    NotebookPtr notebook = makeNotebook(title);
    notebook->folder = folder;
    EXPECT_TRUE(f.wait(f.library->save(notebook)));
    return notebook;
}

}  // namespace

TEST(LibraryFolders, CreatingGivesThePlainKeyOrADuplicateKey) {
    LibraryFixture f;
    f.load();
    // The spaces around the title are trimmed, and the trimmed title is still free, so it becomes
    // the key itself.
    const std::optional<QString> first = f.wait(f.library->createFolderWithId(QStringLiteral(" 数学 "), 0xFF112233, QString()));
    ASSERT_EQ(first, QStringLiteral("数学"));
    // Compared byte for byte, so field order counts. The colour is written in decimal: 0xFF112233
    // is 4279312947. The first entry was not created by this test; it is already in the catalogue
    // after loading an empty library, and it is written out with the first change.
    EXPECT_EQ(readBytes(foldersFile(f)),
              QByteArray("[{\"name\":\"スタートガイド\"},{\"name\":\"数学\",\"parent\":\"\",\"color\":4279312947,\"design\":\"plain\"}]"));
    // The title is now taken as a key, although the new folder has a different parent. Keys are
    // unique over the whole tree, not per parent, so this one gets a generated key.
    const std::optional<QString> second = f.wait(f.library->createFolderWithId(QStringLiteral("数学"), 0xFF112233, *first));
    ASSERT_TRUE(second);
    // A generated key is "@folder-", 16 digits, a colon and the title as percent-encoded UTF-8.
    // Here 数学 gives the six bytes E6 95 B0 E5 AD A6.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^@folder-\\d{16}:%E6%95%B0%E5%AD%A6$")).match(*second).hasMatch())
        << second->toStdString();
    EXPECT_EQ(f.library->folderTitle(*second), QStringLiteral("数学"));
    EXPECT_EQ(f.library->folderTitle(*first), QStringLiteral("数学"));
    EXPECT_EQ(f.library->parentOf(*second), *first);
    EXPECT_EQ(f.library->childrenOf(*first), QStringList{*second});
    EXPECT_FALSE(f.library->error());
}

// Each refusal returns no key and leaves its own message in error(). The length limit is tested on
// both sides: 81 characters are refused here and 80 are accepted below.
TEST(LibraryFolders, RefusedTitlesAndParentsLeaveTheirSentence) {
    LibraryFixture f;
    f.load();
    struct Case {
        QString title;
        QString parent;
        QString error;
    };
    const Case cases[] = {
        {QString(81, QLatin1Char('x')), QString(), Library::kInvalidFolderTitle},
        {QStringLiteral("   "), QString(), Library::kInvalidFolderTitle},
        {QStringLiteral("ゴミ箱"), QString(), Library::kInvalidFolderTitle},
        {QStringLiteral("すべてのノート"), QString(), Library::kInvalidFolderTitle},
        {QStringLiteral("ok"), QStringLiteral("missing"), QStringLiteral("作成先のフォルダが見つかりません。")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.wait(f.library->createFolderWithId(c.title, 0, c.parent)), std::nullopt);
        EXPECT_EQ(f.library->error(), c.error);
    }
    EXPECT_EQ(Library::kInvalidFolderTitle, QStringLiteral("使用できるフォルダ名を入力してください（80文字以内）。"));
    // Neither loading nor a refused creation writes the folder file, so it does not exist yet.
    EXPECT_FALSE(QFile::exists(foldersFile(f)));
    EXPECT_EQ(f.wait(f.library->createFolderWithId(QString(80, QLatin1Char('x')), 0, QString())), QString(80, QLatin1Char('x')));

    // A valid title whose write fails must also vanish from memory, otherwise the catalogue would
    // show a folder that is gone after the next start.
    f.store->failFolderWrites = true;
    EXPECT_EQ(f.wait(f.library->createFolderWithId(QStringLiteral("new"), 0, QString())), std::nullopt);
    EXPECT_EQ(f.library->error(), QStringLiteral("フォルダを保存できませんでした。"));
    EXPECT_FALSE(f.library->folders().contains(QStringLiteral("new")));
}

// The title is worked out from the key text alone, so no load() is needed and the folders need not
// exist.
TEST(LibraryFolders, TitlesOfDuplicateKeys) {
    LibraryFixture f;
    EXPECT_EQ(f.library->folderTitle(QStringLiteral("@folder-1700000000000000:a%20b")), QStringLiteral("a b"));
    // E6 opens a three-byte UTF-8 sequence and nothing follows it, so the title cannot be decoded
    // and the whole key is shown instead.
    EXPECT_EQ(f.library->folderTitle(QStringLiteral("@folder-1700000000000000:%E6")), QStringLiteral("@folder-1700000000000000:%E6"));
    // "zz" is not a pair of hex digits, so this key also comes back unchanged.
    EXPECT_EQ(f.library->folderTitle(QStringLiteral("@folder-1:%zz")), QStringLiteral("@folder-1:%zz"));
    EXPECT_EQ(f.library->folderTitle(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(LibraryFolders, MovesNeverMakeACycle) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"A\"},{\"name\":\"B\",\"parent\":\"A\"},{\"name\":\"C\",\"parent\":\"B\"}]");
    f.load();
    // The chain is A, then B in A, then C in B. Putting A into B or C would close a circle, so the
    // check has to look at deeper descendants and not only at direct children.
    EXPECT_FALSE(f.library->canMoveFolder(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_FALSE(f.library->canMoveFolder(QStringLiteral("A"), QStringLiteral("C")));
    EXPECT_FALSE(f.library->canMoveFolder(QStringLiteral("A"), QStringLiteral("A")));
    EXPECT_FALSE(f.library->canMoveFolder(QStringLiteral("B"), QStringLiteral("A")));  // already there
    // An empty parent stands for the top level, which is a valid target for a nested folder.
    EXPECT_TRUE(f.library->canMoveFolder(QStringLiteral("B"), QString()));
    EXPECT_FALSE(f.library->canMoveFolder(QStringLiteral("A"), QStringLiteral("nowhere")));
    // updateFolder applies the same rule itself, so a caller that skips canMoveFolder still cannot
    // create a circle.
    EXPECT_FALSE(f.wait(f.library->updateFolder(QStringLiteral("A"), FolderUpdate{.parent = QStringLiteral("C")})));
    // The empty parent is set explicitly, which moves C from B to the top level. The design "star"
    // does not make the update fail; the record below is stored with "plain".
    EXPECT_TRUE(f.wait(f.library->updateFolder(QStringLiteral("C"),
                                               FolderUpdate{.color = 7, .design = QStringLiteral("star"),
                                                            .favorite = true, .parent = QString()})));
    EXPECT_EQ(f.library->parentOf(QStringLiteral("C")), QString());
    EXPECT_TRUE(f.library->folderFavorite(QStringLiteral("C")));
    EXPECT_TRUE(readBytes(foldersFile(f)).contains(
        "{\"name\":\"C\",\"parent\":\"\",\"color\":7,\"design\":\"plain\",\"favorite\":true}"));
}

// When the new title is free the key changes with it, so everything that refers to the old key
// must follow: the folder field of notebooks, the parent of subfolders and the "folder:" entries
// of the manual order.
TEST(LibraryFolders, RenamingToAFreeTitleMovesNotebooksChildrenAndOrder) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"A\",\"color\":5},{\"name\":\"Sub\",\"parent\":\"A\"}]");
    writeBytes(orderFile(f), "[\"folder:A\",\"folder:Sub\"]");
    f.load();
    const NotebookPtr inside = saved(f, QStringLiteral("n"), QStringLiteral("A"));
    const LocalDateTime updated = inside->updated;
    // Moves the clock on by one second, so a rename that stamped the notebook with a new time
    // would show up in the comparison below.
    f.clock = f.clock.addMicroseconds(1000000);
    EXPECT_EQ(f.wait(f.library->renameFolderWithId(QStringLiteral("A"), QStringLiteral("B"))), QStringLiteral("B"));
    EXPECT_EQ(inside->folder, QStringLiteral("B"));
    EXPECT_EQ(inside->updated, updated);
    EXPECT_EQ(f.library->parentOf(QStringLiteral("Sub")), QStringLiteral("B"));
    EXPECT_EQ(f.library->order(), (QStringList{QStringLiteral("folder:B"), QStringLiteral("folder:Sub")}));
    EXPECT_EQ(f.library->folderColor(QStringLiteral("B")), 5u);
    EXPECT_FALSE(f.library->folders().contains(QStringLiteral("A")));
    EXPECT_TRUE(readBytes(f.notebookFile(inside->id())).contains("\"folder\":\"B\""));
    EXPECT_EQ(readBytes(orderFile(f)), QByteArray("[\"folder:B\",\"folder:Sub\"]"));

    // Its own title followed by a space keeps the key; another folder's title too.
    EXPECT_EQ(f.wait(f.library->renameFolderWithId(QStringLiteral("B"), QStringLiteral("B "))), QStringLiteral("B"));
    // "B" is already a key, so Sub keeps its own key and only its title changes. The call returns
    // the key, which is why the title is checked separately.
    EXPECT_EQ(f.wait(f.library->renameFolderWithId(QStringLiteral("Sub"), QStringLiteral("B"))), QStringLiteral("Sub"));
    EXPECT_EQ(f.library->folderTitle(QStringLiteral("Sub")), QStringLiteral("B"));
    // An unknown key gives no result and the same message as an invalid title.
    EXPECT_EQ(f.wait(f.library->renameFolderWithId(QStringLiteral("nowhere"), QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(f.library->error(), Library::kInvalidFolderTitle);
}

TEST(LibraryFolders, ARenameWhoseOrderWriteFailsPutsEverythingBack) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"A\"}]");
    writeBytes(orderFile(f), "[\"folder:A\"]");
    f.load();
    const NotebookPtr one = saved(f, QStringLiteral("one"), QStringLiteral("A"));
    const NotebookPtr two = saved(f, QStringLiteral("two"), QStringLiteral("A"));
    const QByteArray oneBefore = readBytes(f.notebookFile(one->id()));
    const QByteArray twoBefore = readBytes(f.notebookFile(two->id()));
    const QByteArray foldersBefore = readBytes(foldersFile(f));
    f.store->failOrderWrites = true;
    // Drops the two setup saves, so the log holds only the writes of the rename and its undoing.
    f.store->log.clear();
    QSignalSpy changed(f.library.get(), &Library::changed);
    // The order write comes after both notebooks have been saved under "B", so the failure leaves
    // two files on disk that have to be written back.
    EXPECT_EQ(f.wait(f.library->renameFolderWithId(QStringLiteral("A"), QStringLiteral("B"))), std::nullopt);
    EXPECT_EQ(f.library->error(), QStringLiteral("名前変更を保存できませんでした。"));
    EXPECT_GE(changed.count(), 1);
    // Notebooks written back last first, then the order; the folder file never touched.
    const QStringList expected{QStringLiteral("save:") + one->id(), QStringLiteral("save:") + two->id(),
                               QStringLiteral("order"), QStringLiteral("save:") + two->id(),
                               QStringLiteral("save:") + one->id(), QStringLiteral("order")};
    // The log also records attempts that fail: the first "order" is the failed write, the second
    // belongs to the undoing, while order writes are still set to fail.
    EXPECT_EQ(f.store->log, expected);
    EXPECT_EQ(store_testing::parse(readBytes(f.notebookFile(one->id()))).at("folder"), "A");
    EXPECT_EQ(store_testing::parse(readBytes(f.notebookFile(two->id()))).at("folder"), "A");
    Q_UNUSED(oneBefore);
    Q_UNUSED(twoBefore);
    EXPECT_EQ(readBytes(foldersFile(f)), foldersBefore);
    // Memory has to return to the old state as well as the files: notebook, folder list and order
    // all name A again.
    EXPECT_EQ(one->folder, QStringLiteral("A"));
    EXPECT_TRUE(f.library->folders().contains(QStringLiteral("A")));
    EXPECT_EQ(f.library->order(), QStringList{QStringLiteral("folder:A")});
}

TEST(LibraryFolders, DeletingMovesNotebooksAndChildrenUpOneLevel) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"Top\"},{\"name\":\"Child\",\"parent\":\"Top\"}]");
    writeBytes(orderFile(f), "[\"folder:Top\",\"x\"]");
    f.load();
    const NotebookPtr inside = saved(f, QStringLiteral("n"), QStringLiteral("Top"));
    // Contents go to the parent of the deleted folder. Top has none, so the notebook and Child
    // both end at the top level with an empty string as their folder and parent.
    EXPECT_TRUE(f.wait(f.library->deleteFolder(QStringLiteral("Top"))));
    EXPECT_EQ(inside->folder, QString());
    EXPECT_EQ(f.library->parentOf(QStringLiteral("Child")), QString());
    // Only the entry of the deleted folder leaves the order; "x" keeps its place.
    EXPECT_EQ(f.library->order(), QStringList{QStringLiteral("x")});
    EXPECT_FALSE(f.library->folders().contains(QStringLiteral("Top")));
    EXPECT_TRUE(readBytes(f.notebookFile(inside->id())).contains("\"folder\":\"\""));
    // Deleting a key that is already gone reports failure.
    EXPECT_FALSE(f.wait(f.library->deleteFolder(QStringLiteral("Top"))));

    f.store->failFolderWrites = true;
    EXPECT_FALSE(f.wait(f.library->deleteFolder(QStringLiteral("Child"))));
    EXPECT_EQ(f.library->error(), QStringLiteral("フォルダを削除できませんでした。"));
    EXPECT_TRUE(f.library->folders().contains(QStringLiteral("Child")));
}

TEST(LibraryFolders, AFolderChangeWhoseNotebookCannotBeLoadedNotifies) {
    LibraryFixture f;
    f.load();
    // No folder record is made for F; the notebook's own folder field is the only thing that names
    // it.
    const NotebookPtr inside = saved(f, QStringLiteral("n"), QStringLiteral("F"));
    // A second program reads the library from its summaries; then the file goes bad.
    auto other = f.reopen();
    f.load(*other);
    writeBytes(f.notebookFile(inside->id()), "not json");
    QSignalSpy changed(other.get(), &Library::changed);
    // Deleting F has to rewrite the notebook with a new folder, and for that its full contents
    // must be loaded. The bad file therefore shows only now, and not when the library was read.
    EXPECT_FALSE(f.wait(other->deleteFolder(QStringLiteral("F"))));
    EXPECT_EQ(other->error(), QStringLiteral("ノートを読み込めませんでした。"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.wait(other->renameFolderWithId(QStringLiteral("F"), QStringLiteral("G"))), std::nullopt);
    EXPECT_EQ(other->error(), QStringLiteral("ノートを読み込めませんでした。"));
    // The unreadable file keeps its bytes after both failed changes, so nothing is written over
    // contents that could not be read.
    EXPECT_EQ(readBytes(f.notebookFile(inside->id())), QByteArray("not json"));
}

TEST(LibraryFolders, AnUnreadableFolderFileIsKeptAsideBeforeTheFirstChange) {
    LibraryFixture f;
    // The text breaks off in the middle of a record, so it is not valid JSON. Loading goes on
    // without an error, and the old bytes must survive under a second name once a new folder file
    // is written.
    writeBytes(foldersFile(f), "[{\"name\":\"A\",\"parent\":");
    f.load();
    EXPECT_FALSE(f.library->error());
    ASSERT_TRUE(f.wait(f.library->createFolderWithId(QStringLiteral("B"), 0, QString())));
    EXPECT_EQ(readBytes(f.support + QStringLiteral("/notes_folders.unreadable.json")),
              QByteArray("[{\"name\":\"A\",\"parent\":"));
}

TEST(LibraryOrder, ManualOrderOfFoldersAndItems) {
    LibraryFixture f;
    // Folder entries may be plain strings instead of records.
    writeBytes(foldersFile(f), "[\"F1\",\"F2\",\"F3\",\"F4\"]");
    writeBytes(orderFile(f), "[\"c\"]");
    f.load();
    // Items named in the order file come first and the others follow in the sequence they were
    // passed in: with "c" on file, a, b, c becomes c, a, b.
    EXPECT_EQ(f.library->orderedItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
              (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));

    // F1 takes the place F3 had. Without F1 the list is F2, F3, F4; putting it back at index 2
    // gives F2, F3, F1, F4, and that zero-based index is stored as "order".
    EXPECT_TRUE(f.wait(f.library->moveFolderOrder(QStringLiteral("F1"), QStringLiteral("F3"))));
    EXPECT_EQ(f.library->sortFolders(f.library->folderKeys()),
              (QStringList{QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F1"), QStringLiteral("F4")}));
    EXPECT_TRUE(readBytes(foldersFile(f)).contains("{\"name\":\"F1\",\"order\":2}"));
    EXPECT_FALSE(f.wait(f.library->moveFolderOrder(QStringLiteral("F1"), QStringLiteral("F1"))));
    f.store->failFolderWrites = true;
    EXPECT_FALSE(f.wait(f.library->moveFolderOrder(QStringLiteral("F2"), QStringLiteral("F4"))));
    // This message has no closing full stop, while the one for a failed reorderItems below has
    // one. The comparison is exact, so the two cannot be swapped.
    EXPECT_EQ(f.library->error(), QStringLiteral("並び順を保存できませんでした"));
    f.store->failFolderWrites = false;

    // One notebook is there right after loading, so the one saved next makes the pair to be
    // swapped.
    const QList<NotebookPtr> notes = f.library->orderedNotes();
    ASSERT_EQ(notes.size(), 1);
    const NotebookPtr second = saved(f, QStringLiteral("second"), QString());
    // Builds the complete list as shown: folders with their "folder:" prefix, then notebook ids,
    // put through the manual order. The two notebooks end up as its last two entries.
    const QStringList full = [&] {
        QStringList list;
        for (const QString& key : f.library->sortFolders(f.library->folders()))
            list.append(QStringLiteral("folder:") + key);
        for (const NotebookPtr& notebook : f.library->orderedNotes())
            list.append(notebook->id());
        return f.library->orderedItems(list);
    }();
    const QString a = full[full.size() - 2];
    const QString b = full.last();
    // Only two ids are passed, but the stored order then covers the whole list. The pair trades
    // the two places it held and the other entries stay where they were.
    EXPECT_TRUE(f.wait(f.library->reorderItems({b, a})));
    QStringList swapped = full;
    swapped.swapItemsAt(full.size() - 2, full.size() - 1);
    EXPECT_EQ(f.library->order(), swapped);
    EXPECT_FALSE(f.library->error());
    // An unknown id or a repeated id makes the whole request fail.
    EXPECT_FALSE(f.wait(f.library->reorderItems({a, QStringLiteral("999")})));
    EXPECT_FALSE(f.wait(f.library->reorderItems({a, a})));
    f.store->failOrderWrites = true;
    EXPECT_FALSE(f.wait(f.library->reorderItems({a, b})));
    EXPECT_EQ(f.library->error(), QStringLiteral("並び順を保存できませんでした。"));
    EXPECT_EQ(f.library->order(), swapped);
}

TEST(LibraryFolders, AFailedUpdateKeepsTheRecord) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"A\",\"color\":5}]");
    f.load();
    f.store->failFolderWrites = true;
    // The new colour must not stay in memory when the write fails, so the old value 5 is expected
    // afterwards.
    EXPECT_FALSE(f.wait(f.library->updateFolder(QStringLiteral("A"), FolderUpdate{.color = 9})));
    EXPECT_EQ(f.library->error(), QStringLiteral("フォルダの変更を保存できませんでした。"));
    EXPECT_EQ(f.library->folderColor(QStringLiteral("A")), 5u);
}

TEST(LibraryFolders, ADeleteWhoseFolderWriteFailsPutsNotebooksOrderAndFoldersBack) {
    LibraryFixture f;
    writeBytes(foldersFile(f), "[{\"name\":\"A\"}]");
    writeBytes(orderFile(f), "[\"folder:A\"]");
    f.load();
    const NotebookPtr inside = saved(f, QStringLiteral("n"), QStringLiteral("A"));
    const QByteArray orderBefore = readBytes(orderFile(f));
    // A delete writes the notebooks, then the order, then the folders. Failing the last step means
    // the two earlier ones have already reached the disk and must both be undone.
    f.store->failFolderWrites = true;
    f.store->log.clear();
    EXPECT_FALSE(f.wait(f.library->deleteFolder(QStringLiteral("A"))));
    const QStringList expected{QStringLiteral("save:") + inside->id(), QStringLiteral("order"),
                               QStringLiteral("folders"), QStringLiteral("save:") + inside->id(),
                               QStringLiteral("order"), QStringLiteral("folders")};
    EXPECT_EQ(f.store->log, expected);
    EXPECT_EQ(store_testing::parse(readBytes(f.notebookFile(inside->id()))).at("folder"), "A");
    // Order writes still work here, so the order file can be restored exactly, byte for byte.
    EXPECT_EQ(readBytes(orderFile(f)), orderBefore);
    EXPECT_EQ(inside->folder, QStringLiteral("A"));
    EXPECT_EQ(f.library->order(), QStringList{QStringLiteral("folder:A")});
}
