// Loading, full saves, imports and the trash of the catalogue.

#include "LibraryTestSupport.h"

#include "model/PageBase.h"

using namespace library_testing;
using store_testing::readBytes;
using store_testing::writeBytes;

// On an empty support folder the store is asked for exactly one write: the log equals the single
// save of the welcome notebook, with no "order" or "folders" entry beside it. The spy is made
// before the load because f.load() drains the posted events, so a spy made afterwards would miss
// that notice.
TEST(LibraryLoad, AFirstStartWritesTheWelcomeNotebookOnce) {
    LibraryFixture f;
    QSignalSpy changed(f.library.get(), &Library::changed);
    f.load();
    EXPECT_TRUE(f.library->loaded());
    ASSERT_EQ(f.library->notebooks().size(), 1);
    const NotebookPtr welcome = f.library->notebooks().first();
    EXPECT_EQ(welcome->title, QStringLiteral("はじめの一冊"));
    EXPECT_EQ(welcome->folder, QStringLiteral("スタートガイド"));
    EXPECT_EQ(welcome->color, 0xFF48685Fu);
    EXPECT_EQ(welcome->pages.first()->paper, QStringLiteral("dots"));
    EXPECT_EQ(f.store->log, QStringList{QStringLiteral("save:") + welcome->id()});
    EXPECT_GE(changed.count(), 1);

    // The next start finds it and writes nothing.
    auto again = f.reopen();
    // The second catalogue shares the folder but has a store and a log of its own, so f.store->log
    // records nothing of this load.
    f.load(*again);
    EXPECT_EQ(again->notebooks().size(), 1);
    EXPECT_FALSE(again->error());
}

// failScan makes readLibrary() fail before the base store reads anything. The library still counts
// as loaded, but the empty list must not pass for a first start: a welcome notebook written here
// could land among notebooks that merely could not be read. Both the log and the folder itself are
// checked for that.
TEST(LibraryLoad, AFailingScanWritesNothingAndSaysTheStoreIsUnreadable) {
    LibraryFixture f;
    f.store->failScan = true;
    f.load();
    EXPECT_TRUE(f.library->loaded());
    EXPECT_EQ(f.library->error(), QStringLiteral("保存領域を読み込めませんでした。再起動してください。"));
    EXPECT_TRUE(f.library->notebooks().isEmpty());
    EXPECT_TRUE(f.store->log.isEmpty());
    EXPECT_TRUE(store_testing::entries(f.notesFolder()).isEmpty());
}

// One file that cannot be decoded costs just that notebook, not the load. File 77 is valid JSON
// whose "pages" is a string instead of a list, so it gets past the parser and fails on its shape.
// Its bytes must come through the load unchanged.
TEST(LibraryLoad, UnreadableNotebooksAreLeftOutAndKept) {
    LibraryFixture f;
    const NotebookPtr good = makeNotebook(QStringLiteral("good"));
    // Written through a separate store, so that f.store->log stays empty for the check at the end.
    LocalStore writer(f.storeOptions());
    store_testing::finish(writer.save(good->id(), good->toJsonText()));
    writeBytes(f.notebookFile(QStringLiteral("77")), "{\"schema\":1,\"id\":\"77\",\"pages\":\"broken\"}");
    f.load();
    EXPECT_EQ(f.library->error(), QStringLiteral("一部のノートを読み込めませんでした。元データは保持しています。"));
    ASSERT_EQ(f.library->notebooks().size(), 1);
    EXPECT_EQ(f.library->notebooks().first()->id(), good->id());
    EXPECT_EQ(readBytes(f.notebookFile(QStringLiteral("77"))), QByteArray("{\"schema\":1,\"id\":\"77\",\"pages\":\"broken\"}"));
    EXPECT_TRUE(f.store->log.isEmpty());  // no welcome notebook over an unreadable library
}

TEST(LibraryLoad, OrderAndFolderFilesAreRepairedOnReading) {
    LibraryFixture f;
    // Of these four entries two survive: the number 7 is no key and the second "b" is a duplicate.
    writeBytes(f.support + QStringLiteral("/notes_library_order.json"), "[\"b\",7,\"b\",\"folder:A\"]");
    // A and B name each other as parent. A is handled first and moves to the top level, which
    // breaks the cycle, so B can keep A. C names a folder that is not listed and moves up too. The
    // bare string "D" counts as a folder and gets the default colour, while 12 and the object
    // without a name are dropped.
    writeBytes(f.support + QStringLiteral("/notes_folders.json"),
               "[{\"name\":\"A\",\"parent\":\"B\"},{\"name\":\"B\",\"parent\":\"A\"},"
               "{\"name\":\"C\",\"parent\":\"gone\",\"color\":5},\"D\",12,{\"title\":\"nameless\"}]");
    f.load();
    EXPECT_EQ(f.library->order(), (QStringList{QStringLiteral("b"), QStringLiteral("folder:A")}));
    EXPECT_EQ(f.library->folderKeys(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(f.library->parentOf(QStringLiteral("A")), QString());  // processed first: moved up
    EXPECT_EQ(f.library->parentOf(QStringLiteral("B")), QStringLiteral("A"));
    EXPECT_EQ(f.library->parentOf(QStringLiteral("C")), QString());
    EXPECT_EQ(f.library->folderColor(QStringLiteral("C")), 5u);
    EXPECT_EQ(f.library->folderColor(QStringLiteral("D")), 0xFF85A99Cu);
}

// Three stages on one folder: files written by a plain store, a first load that reads them in full
// and leaves summaries behind, and a second catalogue that lists from those summaries. Without the
// first load there would be nothing cached for the second to use.
TEST(LibraryLoad, ALargeLibraryIsDecodedInTheBackgroundAndSummariesLoadOnDemand) {
    LibraryFixture f;
    LocalStore writer(f.storeOptions());
    QList<NotebookPtr> written;
    for (int i = 0; i < 6; ++i) {
        // Photos of 120 kB each make the library's text pass the background threshold.
        NotebookPtr notebook = makeNotebook(QStringLiteral("n%1").arg(i), 2, {0});
        // Page 0 has a text object to carry the photo because makeNotebook was given {0}. Six
        // photos of 120000 bytes come to 720000 bytes.
        notebook->pages[0]->texts[0]->photo = QByteArray(120000, char('a' + i));
        store_testing::finish(writer.save(notebook->id(), notebook->toJsonText()));
        written.append(notebook);
    }
    f.load();  // the first scan reads every file in full and caches summaries
    ASSERT_EQ(f.library->notebooks().size(), 6);
    EXPECT_FALSE(f.library->error());

    auto warm = f.reopen();
    f.load(*warm);
    ASSERT_EQ(warm->notebooks().size(), 6);
    const NotebookPtr summary = warm->notebooks().first();
    ASSERT_TRUE(summary->summaryOnly());
    EXPECT_EQ(warm->pageBase(summary->id()), nullptr);
    // The content is asked for on the notebook, yet the catalogue's page base appears with it:
    // null while the notebook is a summary, set once the load has finished.
    store_testing::finish(summary->ensureContent());
    EXPECT_FALSE(summary->summaryOnly());
    EXPECT_NE(warm->pageBase(summary->id()), nullptr);
    // Which notebook comes first in the list is not assumed, so the original is looked up by id
    // before the two file forms are compared.
    for (const NotebookPtr& original : written) {
        if (original->id() == summary->id()) {
            EXPECT_EQ(fileForm(*summary), fileForm(*original));
        }
    }
}

// The second save is called before the first is awaited, with the title changed in between. Each
// call has to keep the state it saw: if the text were taken when the write starts, both could say
// "second".
TEST(LibrarySave, TwoQuickSavesAreWrittenInCallOrderWithTheStateOfEachCall) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("first"));
    QFuture<bool> first = f.library->save(notebook);
    notebook->title = QStringLiteral("second");
    QFuture<bool> second = f.library->save(notebook);
    EXPECT_TRUE(f.wait(first));
    EXPECT_TRUE(f.wait(second));
    // Filtering by id leaves out the welcome notebook's save, which f.load() put into the same
    // log.
    const QStringList saves = f.store->log.filter(notebook->id());
    ASSERT_EQ(saves.size(), 2);
    EXPECT_TRUE(f.store->savedTexts[f.store->savedTexts.size() - 2].contains("\"title\":\"first\""));
    EXPECT_TRUE(f.store->savedTexts.last().contains("\"title\":\"second\""));
    EXPECT_TRUE(readBytes(f.notebookFile(notebook->id())).contains("\"title\":\"second\""));
}

TEST(LibrarySave, AFullSaveWritesTheNotebookAsItWasAtTheCall) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("at the call"), 3, {1, 2});
    notebook->pdf = QByteArray("%PDF-1.7\n") + QByteArray(5000, 'p');
    QFuture<bool> saving = f.library->save(notebook);
    // Taken after the call, since save() stamps the update time before it returns; a form taken
    // earlier would carry the old time and never match the saved text.
    const QByteArray atTheCall = fileForm(*notebook);  // the call stamped the update time
    // Changes made while the text is made in the background are not part of this save.
    notebook->title = QStringLiteral("later");
    notebook->pdf = QByteArray("%PDF-1.7\nlater");
    notebook->pages[0]->image = QByteArray("later image");
    notebook->pages[1]->texts[0]->photo.reset();
    notebook->pages[2]->ink.append(stroke(99));
    ASSERT_TRUE(f.wait(saving));
    EXPECT_EQ(f.store->savedTexts.last(), atTheCall);
    // Shows that the edits above do reach the file form; otherwise the equality before it would
    // prove nothing.
    EXPECT_NE(fileForm(*notebook), atTheCall);
}

TEST(LibrarySave, ANewNotebookTakesTheDefaultAutoSaveAndIsListedOnce) {
    struct Case {
        std::optional<bool> preference;
        bool own;
        bool expected;
    };
    // In order: without a preference the notebook's false stays; a preference of true replaces its
    // own false; a preference of false replaces its own true.
    const Case cases[] = {{std::nullopt, false, false}, {true, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        LibraryFixture f;
        f.defaultAutoSave = c.preference;
        f.load();
        const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
        notebook->autoSave = c.own;
        EXPECT_TRUE(f.wait(f.library->save(notebook)));
        EXPECT_TRUE(f.wait(f.library->save(notebook)));
        EXPECT_EQ(notebook->autoSave, c.expected);
        EXPECT_EQ(f.library->notebooks().count(notebook), 1);
    }
}

// A failed save keeps the notebook in the list, so the changes in memory are not lost, but leaves
// it without a page base because nothing reached the disk. The next successful save clears the
// error and announces the notebook.
TEST(LibrarySave, AFailedSaveSetsTheSentenceUntilTheNextSuccess) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    f.store->failSaves.insert(notebook->id());
    QSignalSpy changes(f.library.get(), &Library::notebookChanged);
    EXPECT_FALSE(f.wait(f.library->save(notebook)));
    EXPECT_EQ(f.library->error(), QStringLiteral("保存できませんでした。空き容量を確認し、ノートを書き出してください。"));
    EXPECT_TRUE(f.library->notebooks().contains(notebook));  // listed, changed in memory
    EXPECT_EQ(f.library->pageBase(notebook->id()), nullptr);
    f.store->failSaves.clear();
    EXPECT_TRUE(f.wait(f.library->save(notebook)));
    EXPECT_FALSE(f.library->error());
    // The notice can arrive after the save's future is answered, so the count is waited for
    // instead of read at once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(changes.first().first().toString(), notebook->id());
}

// The store is not told to fail here: the refusal comes from the NaN coordinate in the second
// point of the stroke. The earlier file must stay byte for byte, and once the stroke is removed
// the same notebook saves again, so one refused save does not block those after it.
TEST(LibrarySave, ANumberTheReaderWouldRefuseFailsTheSaveWithoutWriting) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    ASSERT_TRUE(f.wait(f.library->save(notebook)));
    const QByteArray before = readBytes(f.notebookFile(notebook->id()));
    notebook->pages[1]->ink.append(std::make_shared<Ink>(
        QList<QPointF>{{1, 1}, {std::numeric_limits<double>::quiet_NaN(), 2}}, 0xFF000000, 2.0));
    EXPECT_FALSE(f.wait(f.library->save(notebook)));
    EXPECT_EQ(f.library->error(), Library::kSaveFailed);
    EXPECT_EQ(readBytes(f.notebookFile(notebook->id())), before);
    // The chain goes on.
    notebook->pages[1]->ink.removeLast();
    EXPECT_TRUE(f.wait(f.library->save(notebook)));
}

// Both calls refuse an id that is already listed, but they differ in the error: createNotebook()
// answers false and sets none, while importCopy() sets its own sentence. Neither changes the list.
TEST(LibrarySave, CreateAndImportRefuseListedIds) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    EXPECT_TRUE(f.wait(f.library->createNotebook(notebook)));
    EXPECT_FALSE(f.wait(f.library->createNotebook(notebook)));
    EXPECT_FALSE(f.library->error());
    const qsizetype listed = f.library->notebooks().size();
    EXPECT_FALSE(f.wait(f.library->importCopy(notebook)));
    EXPECT_EQ(f.library->error(), QStringLiteral("取り込みを保存できませんでした。空き容量を確認してください。"));
    EXPECT_EQ(f.library->notebooks().size(), listed);

    // A notebook whose first save fails leaves the list again.
    const NotebookPtr failing = makeNotebook(QStringLiteral("f"));
    // Unlike a failed save(), which keeps the notebook listed, a failed createNotebook() takes it
    // out again.
    f.store->failSaves.insert(failing->id());
    EXPECT_FALSE(f.wait(f.library->createNotebook(failing)));
    EXPECT_FALSE(f.library->notebooks().contains(failing));

    const NotebookPtr imported = makeNotebook(QStringLiteral("i"));
    imported->autoSave = false;
    const LocalDateTime stamp = imported->updated;
    // The preference is the opposite of the notebook's own value, to show that an import keeps its
    // own auto-save setting and update time, where the first save of a new notebook takes the
    // default.
    f.defaultAutoSave = true;
    EXPECT_TRUE(f.wait(f.library->importCopy(imported)));
    EXPECT_FALSE(f.library->error());
    EXPECT_FALSE(imported->autoSave);
    EXPECT_EQ(imported->updated, stamp);
}

// Local update times are ordered through the time zone of the moment: after the zone
// changes, a local reading and a UTC one change places.
TEST(LibraryOrder, LocalUpdateTimesFollowTheTimeZone) {
    // Kept so that the end of the test can restore it; a null value means that TZ was unset, which
    // differs from set but empty.
    const QByteArray zone = qgetenv("TZ");
    LibraryFixture f;
    f.load();
    const NotebookPtr local = makeNotebook(QStringLiteral("local"));
    const NotebookPtr utc = makeNotebook(QStringLiteral("utc"));
    ASSERT_TRUE(f.wait(f.library->createNotebook(local)));
    ASSERT_TRUE(f.wait(f.library->createNotebook(utc)));
    local->updated = *LocalDateTime::fromFields(2031, 1, 1, 10, 0, 0);
    utc->updated = *LocalDateTime::fromFields(2031, 1, 1, 3, 0, 0, 0, true);
    // Gives whichever of the two comes first in the catalogue's order, passing over the welcome
    // notebook.
    auto firstOf = [&f](const NotebookPtr& a, const NotebookPtr& b) {
        for (const NotebookPtr& notebook : f.library->orderedNotes())
            if (notebook == a || notebook == b)
                return notebook;
        return NotebookPtr();
    };
    qputenv("TZ", "Asia/Tokyo");  // 10:00 there is 01:00 UTC: the UTC one is newer
    // From the zone change until the zone is restored the checks are EXPECT, not ASSERT: an early
    // return here would leave the changed zone to the tests that follow.
    EXPECT_EQ(firstOf(local, utc), utc);
    qputenv("TZ", "UTC");
    EXPECT_EQ(firstOf(local, utc), local);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

TEST(LibraryTrash, PurgeWritesATombstoneAndRemovesThePreview) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    ASSERT_TRUE(f.wait(f.library->save(notebook)));
    EXPECT_FALSE(f.wait(f.library->purge(notebook)));  // not in the trash
    store_testing::finish(f.store->writeLibraryPreview(notebook->id(), QStringLiteral("v1"), "png"));
    const QString preview = f.notesFolder() + QStringLiteral("/.library/") + notebook->id() + QStringLiteral(".preview");
    ASSERT_TRUE(QFile::exists(preview));

    notebook->deleted = true;
    ASSERT_TRUE(f.wait(f.library->save(notebook)));
    EXPECT_TRUE(f.wait(f.library->purge(notebook)));
    EXPECT_FALSE(f.library->orderedNotes().contains(notebook));
    // The notebook's file stays after a purge, reduced to a marker: an empty title, "purged" set,
    // and one page where there were three.
    const boost::json::object stored = store_testing::parse(readBytes(f.notebookFile(notebook->id())));
    EXPECT_EQ(stored.at("title"), "");
    EXPECT_EQ(stored.at("purged"), true);
    EXPECT_EQ(stored.at("pages").as_array().size(), 1u);
    EXPECT_EQ(f.library->pageBase(notebook->id()), nullptr);
    // The preview may still be there when purge() answers, so its removal is waited for.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !QFile::exists(preview); }));
    EXPECT_FALSE(QFile::exists(preview + QStringLiteral("-version")));
}

TEST(LibraryTrash, ThePassStampsWithoutTouchingUpdatedAndPurgesAtExactlyThirtyDays) {
    LibraryFixture f;
    f.load();
    const NotebookPtr unstamped = makeNotebook(QStringLiteral("unstamped"));
    const NotebookPtr due = makeNotebook(QStringLiteral("due"));
    const NotebookPtr notYet = makeNotebook(QStringLiteral("not yet"));
    for (const NotebookPtr& notebook : {unstamped, due, notYet}) {
        notebook->deleted = true;
        ASSERT_TRUE(f.wait(f.library->save(notebook)));
    }
    // 30 × 24 × 3600 × 1000000 = 2592000000000 microseconds, too large for 32 bits, hence the LL
    // on the first factor.
    const qint64 thirtyDays = 30LL * 24 * 3600 * 1000000;
    // The limit is inclusive: a notebook trashed exactly thirty days ago is purged, while one
    // trashed a microsecond later stays. Both dates are set in memory after the saves, and the
    // pass goes by them.
    due->trashedAt = f.clock.addMicroseconds(-thirtyDays);
    notYet->trashedAt = f.clock.addMicroseconds(-thirtyDays + 1);
    const LocalDateTime updated = unstamped->updated;
    f.clock = f.clock.addMicroseconds(0);
    QFuture<void> pass = f.library->expireTrash();
    // Made between the two calls, so that it sees just what the second one sends out; a count of 0
    // means that call joined the running pass. Its future still has to finish.
    QSignalSpy changed(f.library.get(), &Library::changed);
    QFuture<void> same = f.library->expireTrash();  // one pass at a time: nothing new starts
    EXPECT_EQ(changed.count(), 0);
    store_testing::finish(same);
    store_testing::finish(pass);
    EXPECT_EQ(unstamped->trashedAt, f.clock);
    EXPECT_EQ(unstamped->updated, updated);
    EXPECT_TRUE(readBytes(f.notebookFile(unstamped->id())).contains(f.clock.toIso8601().toUtf8()));
    EXPECT_FALSE(f.library->notebooks().contains(due));
    EXPECT_TRUE(f.library->notebooks().contains(notYet));
    EXPECT_FALSE(notYet->purged);
}

// The save that fails is the one storing the new trash date. The date is taken back so that memory
// does not claim what the file lacks, and the second notebook stays unstamped although its own
// save would have succeeded.
TEST(LibraryTrash, AFailedStampClearsTheDateAgainAndEndsThePass) {
    LibraryFixture f;
    f.load();
    const NotebookPtr first = makeNotebook(QStringLiteral("a"));
    const NotebookPtr second = makeNotebook(QStringLiteral("b"));
    for (const NotebookPtr& notebook : {first, second}) {
        notebook->deleted = true;
        ASSERT_TRUE(f.wait(f.library->save(notebook)));
    }
    f.store->failSaves.insert(first->id());
    store_testing::finish(f.library->expireTrash());
    EXPECT_FALSE(first->trashedAt);
    EXPECT_FALSE(second->trashedAt);  // the pass ended
    EXPECT_EQ(f.library->error(), Library::kSaveFailed);
}

TEST(LibraryCatalogue, OrderedNotesAndCloudHolds) {
    LibraryFixture f;
    f.load();
    const NotebookPtr welcome = f.library->notebooks().first();
    // The clock moves on before each save, so the update times rise in the order of the calls:
    // 12:01, 12:02, 12:03 and 12:04.
    auto add = [&](const QString& title, std::optional<qint64> sortOrder, int minutes) {
        NotebookPtr notebook = makeNotebook(title);
        f.clock = f.clock.addMicroseconds(qint64(minutes) * 60000000);
        notebook->sortOrder = sortOrder;
        EXPECT_TRUE(f.wait(f.library->save(notebook)));
        return notebook;
    };
    const NotebookPtr zero = add(QStringLiteral("zero"), 0, 1);
    const NotebookPtr older = add(QStringLiteral("older"), std::nullopt, 1);
    const NotebookPtr minusTwo = add(QStringLiteral("-2"), -2, 1);
    const NotebookPtr newer = add(QStringLiteral("newer"), std::nullopt, 1);
    // Notebooks without a sort order stand between the negative ones and 0, newest first: -2, then
    // newer (12:04), older (12:02) and the welcome notebook, then 0.
    EXPECT_EQ(f.library->orderedNotes(), (QList<NotebookPtr>{minusTwo, newer, older, welcome, zero}));

    QSignalSpy changes(f.library.get(), &Library::notebookChanged);
    int view = 0;
    int other = 0;
    // The addresses of the two ints serve as the holders' identities. A release by a holder that
    // holds nothing announces nothing; the single notice comes from the release by the view that
    // held the note.
    f.library->releaseCloudNote(&other);
    EXPECT_EQ(f.library->holdCloudNote(newer->id(), &view), newer->id());
    f.library->releaseCloudNote(&view);
    EXPECT_TRUE(testing_support::waitUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(changes.first().first().toString(), newer->id());
}

TEST(LibraryTrash, AFailedPurgeKeepsTheNotebookInTheTrash) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    notebook->deleted = true;
    ASSERT_TRUE(f.wait(f.library->save(notebook)));
    // Set after the save that put the notebook in the trash, so that the purge is the write that
    // fails. The notebook then has to stay listed and unpurged, under the sentence for deletions
    // instead of the one for saves.
    f.store->failSaves.insert(notebook->id());
    EXPECT_FALSE(f.wait(f.library->purge(notebook)));
    EXPECT_EQ(f.library->error(), QStringLiteral("削除を保存できませんでした。"));
    EXPECT_TRUE(f.library->notebooks().contains(notebook));
    EXPECT_FALSE(notebook->purged);
}

TEST(LibrarySave, ASummaryWhoseContentCannotBeLoadedIsNotSaved) {
    LibraryFixture f;
    f.load();
    const NotebookPtr notebook = makeNotebook(QStringLiteral("n"));
    ASSERT_TRUE(f.wait(f.library->save(notebook)));
    auto other = f.reopen();
    f.load(*other);
    NotebookPtr summary;
    for (const NotebookPtr& listed : other->notebooks()) {
        if (listed->id() == notebook->id())
            summary = listed;
    }
    ASSERT_TRUE(summary && summary->summaryOnly());
    // The file is replaced after the summary was listed, and the new text has no pages. Saving a
    // summary needs its content first; that load fails, so the save answers false and leaves the
    // file as it is, instead of writing a notebook without its content over it.
    writeBytes(f.notebookFile(notebook->id()), "{\"schema\":1,\"id\":\"1\"}");
    EXPECT_FALSE(f.wait(other->save(summary)));
    EXPECT_EQ(other->error(), QStringLiteral("ノートを読み込めませんでした。元データは保持しています。"));
    EXPECT_EQ(readBytes(f.notebookFile(notebook->id())), QByteArray("{\"schema\":1,\"id\":\"1\"}"));
}

TEST(LibraryLoad, RecentNotebooksArePreloadedAndTheActivityFollowsTheLibrary) {
    LibraryFixture f;
    f.load();
    const NotebookPtr recent = makeNotebook(QStringLiteral("recent"));
    const NotebookPtr trashed = makeNotebook(QStringLiteral("trashed"));
    const NotebookPtr other = makeNotebook(QStringLiteral("other"));
    trashed->deleted = true;
    trashed->trashedAt = f.clock;
    for (const NotebookPtr& notebook : {recent, trashed, other})
        ASSERT_TRUE(f.wait(f.library->save(notebook)));
    // `page` is an index from 0 while the stored number counts from 1: index 1 for the recent
    // notebook gives the 2 checked at the end.
    auto entry = [](const NotebookPtr& notebook, const QString& title, int page) {
        return QStringLiteral("{\"note\":\"%1\",\"page\":\"%2\",\"title\":\"%3\",\"number\":%4,\"at\":\"2025-03-01T11:00:00.000\"}")
            .arg(notebook->id(), notebook->pages[page]->id, title)
            .arg(page + 1);
    };
    // Three entries with different fates: the recent notebook stays, the trashed one is dropped
    // from "opened", and id 999, which no notebook has, is dropped from "edited".
    const QString activity = QStringLiteral("{\"lastPages\":{},\"opened\":[%1,%2],\"edited\":[%3]}")
                                 .arg(entry(recent, QStringLiteral("old title"), 1), entry(trashed, QStringLiteral("t"), 0),
                                      QStringLiteral("{\"note\":\"999\",\"page\":\"x\",\"title\":\"gone\",\"number\":1,\"at\":\"2025-03-01T11:00:00.000\"}"));
    writeBytes(f.support + QStringLiteral("/notes_activity.json"), activity.toUtf8());

    auto next = f.reopen();
    f.load(*next);
    for (const NotebookPtr& listed : next->notebooks()) {
        // Only the recently opened notebook that is not in the trash is read in full.
        EXPECT_EQ(listed->summaryOnly(), listed->id() != recent->id()) << listed->title.toStdString();
    }
    EXPECT_EQ(next->activity().openedNotes(), QStringList{recent->id()});
    EXPECT_TRUE(next->activity().editedNotes().isEmpty());
    // The repaired activity is also written back: the one entry left carries the notebook's
    // present title in place of "old title", and keeps its page number.
    const boost::json::object stored = store_testing::parse(readBytes(f.support + QStringLiteral("/notes_activity.json")));
    ASSERT_EQ(stored.at("opened").as_array().size(), 1u);
    EXPECT_EQ(stored.at("opened").as_array()[0].at("title"), "recent");
    EXPECT_EQ(stored.at("opened").as_array()[0].at("number"), 2);
}
