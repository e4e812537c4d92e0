/*
 * Drives the record of recently opened and edited pages through its whole cycle: a call to
 * record() or synchronize() changes the lists, tells listeners, publishes them and then writes a
 * JSON file that load() reads back. ActivityFixture supplies the temporary folder, the clock and a
 * publication that logs what it receives, so the tests can compare the lists in memory, the
 * published lists and the file text. The small builders give notebooks and pages predictable ids,
 * which the expectations spell out. The last test runs the same record inside a Library.
 */
#include "documents/NoteActivity.h"

#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"
#include "model/Notebook.h"

#include "engine/Futures.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace notes;
using testing_support::drainPostedEvents;
using testing_support::waitFor;

namespace {

// One call of the publication: the lists handed over and the notebooks known then.
struct Publication {
    // Held by value, so a logged call keeps the lists as they were when it was made, whatever the
    // record does later.
    QList<RecentLocation> opened;
    QList<RecentLocation> edited;
    qsizetype notebooks = 0;
};

// A record on a temporary support folder, with a clock that moves a second per reading
// and a publication that logs its calls and answers as the test says.
struct ActivityFixture {
    // Members are initialised in this order and later ones use earlier ones: the support path
    // needs the folder, the store needs the path, and the record needs the store. The record comes
    // last and is therefore destroyed first, while the publication log and the clock it calls into
    // still exist.
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    std::shared_ptr<LocalStore> store = makeStore();
    QList<Publication> publications;
    bool failPublication = false;
    std::shared_ptr<QPromise<void>> heldPublication;  // when set, the next publication waits for it
    qint64 seconds = 0;
    std::unique_ptr<NoteActivity> activity = make();

    // Each call gives a separate store on the same folder. The path is captured by value, so the
    // store's callback does not depend on the fixture.
    std::shared_ptr<LocalStore> makeStore() {
        LocalStoreOptions options;
        options.supportFolder = [path = support] { return path; };
        return std::make_shared<LocalStore>(options);
    }

    // Both callbacks capture the fixture, so a record or catalogue made from these options must
    // not outlive it.
    NoteActivityOptions options() {
        NoteActivityOptions options;
        options.publish = [this](const QList<RecentLocation>& opened, const QList<RecentLocation>& edited,
                                 const QHash<QString, NotebookPtr>& notebooks) -> QFuture<void> {
            // Logged before the outcome is chosen, so held and failing publications count as well.
            publications.append(Publication{opened, edited, notebooks.size()});
            // The exchange clears the pointer, so one call is held and the next one goes through.
            // A hold takes precedence over failPublication.
            if (heldPublication)
                return std::exchange(heldPublication, nullptr)->future();
            if (failPublication)
                return engine::failedFuture<void>(std::runtime_error("publication failed"));
            return engine::readyFuture();
        };
        // The first reading is 09:00:00.250 and the second 09:00:01.250, which makes the times in
        // the saved file predictable.
        options.clock = [this] { return *LocalDateTime::fromFields(2025, 4, 1, 9, 0, seconds++, 250000); };
        return options;
    }

    // Makes another record with empty lists on the same store, used to load what the first one
    // saved or what a test wrote by hand.
    std::unique_ptr<NoteActivity> make() { return std::make_unique<NoteActivity>(store, options()); }

    QString file() const { return support + QStringLiteral("/notes_activity.json"); }
    bool fileExists() const { return QFile::exists(file()); }
    QByteArray fileText() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& text) {
        // The support folder may not exist yet when a test writes its file before anything was
        // saved.
        QDir().mkpath(support);
        QFile f(file());
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    void removeFile() { QFile::remove(file()); }

    // Waits for the queued save, so the file and the publication log can be checked as soon as
    // this returns. The page is an index into the notebook's pages and is not checked.
    void record(const NotebookPtr& notebook, int page, bool edit = false) {
        waitFor(activity->record(notebook, notebook->pages[page], edit));
    }
};

// The title "a" gives the notebook id "id-a" and the page ids "a-p0", "a-p1" and "a-p2". Titles
// must differ within a test, or the ids collide.
NotebookPtr notebook(const QString& title, int pages = 3) {
    QList<NotePagePtr> list;
    for (int i = 0; i < pages; ++i)
        list.append(std::make_shared<NotePage>(NotePageOptions{.id = title + QStringLiteral("-p%1").arg(i)}));
    return std::make_shared<Notebook>(title, NotebookOptions{.id = QStringLiteral("id-") + title, .pages = list});
}

QStringList pagesOf(const QList<RecentLocation>& entries) {
    QStringList pages;
    for (const RecentLocation& entry : entries)
        pages.append(entry.page);
    return pages;
}

// One arg() call fills every %1, so 3 gives note "n3", page "p3" and title "t3". The number is 1
// throughout, and without the time the entry is incomplete.
QByteArray entryJson(int i, bool withAt = true) {
    QByteArray entry = QStringLiteral(R"({"note":"n%1","page":"p%1","title":"t%1","number":1)").arg(i).toUtf8();
    if (withAt)
        entry += R"(,"at":"2025-01-02T03:04:05.000")";
    return entry + "}";
}

// The edited list holds one good entry, so a test can tell whether reading got past the opened
// list. The last page of n2 is a number on purpose, to see how a value that is not text is read.
QByteArray fileWithEntries(const QList<QByteArray>& opened) {
    return R"({"lastPages":{"n1":"p1","n2":7},"opened":[)" + opened.join(',') + R"(],"edited":[)" + entryJson(1) +
           "]}";
}

}  // namespace

TEST(NoteActivityRecord, OpeningsKeepOneEntryPerNotebookAndEditsOnePerPage) {
    ActivityFixture f;
    const NotebookPtr book = notebook(QStringLiteral("a"));
    QSignalSpy changes(f.activity.get(), &LibraryActivity::changed);
    for (int page : {0, 1, 2})
        f.record(book, page);
    // Three openings of one notebook leave a single entry for the newest page. Its number counts
    // from one, so index 2 is stored as 3.
    ASSERT_EQ(f.activity->opened().size(), 1);
    const RecentLocation& opened = f.activity->opened()[0];
    EXPECT_EQ(opened.note, book->id());
    EXPECT_EQ(opened.page, QStringLiteral("a-p2"));
    EXPECT_EQ(opened.title, QStringLiteral("a"));
    EXPECT_EQ(opened.number, 3);
    EXPECT_EQ(f.activity->lastPage(book->id()), QStringLiteral("a-p2"));
    EXPECT_TRUE(f.activity->edited().isEmpty());
    EXPECT_EQ(changes.size(), 3);

    for (int page : {0, 1, 2, 1})
        f.record(book, page, true);
    // After pages 0, 1 and 2 the order is p2, p1, p0. The second edit of page 1 moves its entry to
    // the front instead of adding another.
    EXPECT_EQ(pagesOf(f.activity->edited()), (QStringList{"a-p1", "a-p2", "a-p0"}));
    // An edit does not move the last page.
    EXPECT_EQ(f.activity->lastPage(book->id()), QStringLiteral("a-p2"));
    // Three openings and four edits make seven: each call published once, even the repeated edit.
    EXPECT_EQ(f.publications.size(), 7);
    EXPECT_EQ(f.publications.last().notebooks, 1);
}

TEST(NoteActivityRecord, ListsKeepTheNewest36Entries) {
    ActivityFixture f;
    QList<NotebookPtr> books;
    // One notebook more than the list holds, so the oldest, n0, falls out and n1 becomes the last
    // entry.
    for (int i = 0; i < 37; ++i) {
        books.append(notebook(QStringLiteral("n%1").arg(i), 1));
        f.record(books.last(), 0);
    }
    ASSERT_EQ(f.activity->opened().size(), 36);
    EXPECT_EQ(f.activity->opened().first().note, books[36]->id());
    EXPECT_EQ(f.activity->opened().last().note, books[1]->id());

    // All 37 edits are in one notebook, which shows that the limit on edits counts pages and not
    // notebooks. Page 0 is the one dropped.
    const NotebookPtr big = notebook(QStringLiteral("big"), 37);
    for (int page = 0; page < 37; ++page)
        f.record(big, page, true);
    ASSERT_EQ(f.activity->edited().size(), 36);
    EXPECT_EQ(f.activity->edited().first().page, QStringLiteral("big-p36"));
    EXPECT_EQ(f.activity->edited().last().page, QStringLiteral("big-p1"));
}

TEST(NoteActivityRecord, AHiddenNotebookLosesItsEntriesButKeepsItsLastPage) {
    ActivityFixture f;
    const NotebookPtr secret = notebook(QStringLiteral("secret"));
    const NotebookPtr other = notebook(QStringLiteral("other"));
    f.record(secret, 0);
    f.record(secret, 1, true);
    f.record(other, 0);
    // Setting the flag alone does not touch the record; the entries go when the notebook is next
    // recorded.
    secret->hidden = true;
    f.record(secret, 2);
    // Opening the hidden notebook removed its edited entry too, not only the one in the opened
    // list.
    EXPECT_EQ(f.activity->openedNotes(), QStringList{other->id()});
    EXPECT_TRUE(f.activity->edited().isEmpty());
    EXPECT_EQ(f.activity->lastPage(secret->id()), QStringLiteral("secret-p2"));
    EXPECT_TRUE(f.fileText().contains("secret-p2"));

    // An edit in a hidden notebook without entries saves nothing and tells nobody.
    f.removeFile();
    QSignalSpy changes(f.activity.get(), &LibraryActivity::changed);
    const qsizetype published = f.publications.size();
    QFuture<void> done = f.activity->record(secret, secret->pages[0], true);
    // Checked without waiting: the future is already finished on return because no save was
    // queued.
    EXPECT_TRUE(done.isFinished());
    drainPostedEvents();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(f.publications.size(), published);
    EXPECT_FALSE(f.fileExists());
    // Opening the page it already shows changes nothing either.
    EXPECT_TRUE(f.activity->record(secret, secret->pages[2]).isFinished());
    for (const bool flag : {true, false}) {
        // Trash and purge count as hidden.
        const NotebookPtr gone = notebook(flag ? QStringLiteral("trashed") : QStringLiteral("purged"));
        // Recorded once while still visible, so that there is an entry to lose when the flag is
        // set.
        f.record(gone, 0);
        (flag ? gone->deleted : gone->purged) = true;
        f.record(gone, 0);
        EXPECT_FALSE(f.activity->openedNotes().contains(gone->id()));
    }
}

TEST(NoteActivityRecord, PageForFollowsTheLastPageThenTheOpenedList) {
    ActivityFixture f;
    const NotebookPtr book = notebook(QStringLiteral("b"));
    EXPECT_EQ(f.activity->pageFor(*book), 0);  // never opened
    f.record(book, 2);
    EXPECT_EQ(f.activity->pageFor(*book), 2);
    book->pages.removeAt(2);  // the last page was deleted
    // Both the last page and the opened entry name b-p2, which is gone, so the result falls back
    // to the first page.
    EXPECT_EQ(f.activity->pageFor(*book), 0);

    // Without a last page the newest opened entry of the notebook counts.
    f.writeFile(R"({"lastPages":{},"opened":[{"note":"id-b","page":"b-p1","title":"b","number":2,)"
                R"("at":"2025-01-01T00:00:00.000"}],"edited":[]})");
    // A new record takes its state from the file alone. The notebook still has b-p0 and b-p1, so
    // the entry's page is found at index 1.
    auto next = f.make();
    waitFor(next->load());
    EXPECT_EQ(next->pageFor(*book), 1);
}

TEST(NoteActivitySave, WritesTheCompactFileInItsKeyOrder) {
    ActivityFixture f;
    const NotebookPtr book = notebook(QStringLiteral("ノート"));
    f.record(book, 1);
    f.record(book, 0, true);
    // Compared byte for byte, so key order, spacing and time format are all fixed here. Non-ASCII
    // text is written as UTF-8 without escapes, and times carry three decimals.
    EXPECT_EQ(f.fileText(),
              QByteArray(R"({"lastPages":{"id-ノート":"ノート-p1"},)"
                         R"("opened":[{"note":"id-ノート","page":"ノート-p1","title":"ノート","number":2,"at":"2025-04-01T09:00:00.250"}],)"
                         R"("edited":[{"note":"id-ノート","page":"ノート-p0","title":"ノート","number":1,"at":"2025-04-01T09:00:01.250"}]})"));
    // The file reads back into the same record.
    auto next = f.make();
    waitFor(next->load());
    EXPECT_EQ(next->opened(), f.activity->opened());
    EXPECT_EQ(next->edited(), f.activity->edited());
    EXPECT_EQ(next->lastPages(), f.activity->lastPages());
}

TEST(NoteActivitySave, AFailedPublicationStillWritesTheFile) {
    ActivityFixture f;
    // Stays set for the whole test, so the second save also follows a publication that failed.
    f.failPublication = true;
    const NotebookPtr book = notebook(QStringLiteral("a"));
    f.record(book, 1);
    EXPECT_EQ(f.publications.size(), 1);
    EXPECT_TRUE(f.fileText().contains("\"a-p1\""));
    // And the chain goes on.
    f.record(book, 2);
    EXPECT_TRUE(f.fileText().contains("\"a-p2\""));
}

TEST(NoteActivitySave, SavesRunOneAfterAnotherWithTheStateOfTheirQueueing) {
    ActivityFixture f;
    const NotebookPtr book = notebook(QStringLiteral("a"));
    f.heldPublication = engine::startedPromise<void>();
    // A second owner is needed because the publication gives up the fixture's pointer. A QPromise
    // destroyed before finish() would cancel its future instead of holding it open.
    const std::shared_ptr<QPromise<void>> held = f.heldPublication;
    QSignalSpy changes(f.activity.get(), &LibraryActivity::changed);
    // Neither call is waited for, so the second save is queued while the first is still held.
    QFuture<void> first = f.activity->record(book, book->pages[0]);
    QFuture<void> second = f.activity->record(book, book->pages[1]);
    // Listeners hear of each save at once, before it runs.
    EXPECT_EQ(changes.size(), 2);
    drainPostedEvents();
    // The second step waits for the first, whose publication is still running.
    EXPECT_EQ(f.publications.size(), 1);
    // The second call has already moved the entry to a-p1, yet the first step publishes a-p0, the
    // state from when it was queued.
    EXPECT_EQ(pagesOf(f.publications[0].opened), QStringList{"a-p0"});
    // The file is written only after the publication has ended, so nothing is on disk while it is
    // held.
    EXPECT_FALSE(f.fileExists());
    held->finish();
    waitFor(second);
    EXPECT_TRUE(first.isFinished());
    ASSERT_EQ(f.publications.size(), 2);
    EXPECT_EQ(pagesOf(f.publications[1].opened), QStringList{"a-p1"});
    EXPECT_TRUE(f.fileText().contains("\"a-p1\""));
    // The later save replaces the whole file. Both the last page and the opened entry now name
    // a-p1, so no trace of a-p0 remains.
    EXPECT_FALSE(f.fileText().contains("\"a-p0\""));
}

TEST(NoteActivitySynchronize, FollowsRenamesAndDeletedPagesAndOtherwiseOnlyPublishes) {
    ActivityFixture f;
    const NotebookPtr a = notebook(QStringLiteral("a"));
    const NotebookPtr b = notebook(QStringLiteral("b"));
    // The opened entry is on a-p2 and the edits are on b-p1 and a-p1, newest first. Deleting a-p1
    // later therefore removes one edit but only renumbers the opened entry.
    f.record(a, 2);
    f.record(b, 1, true);
    f.record(a, 1, true);
    QSignalSpy changes(f.activity.get(), &LibraryActivity::changed);

    // Nothing differs: published again, no save, nobody told.
    const QByteArray saved = f.fileText();
    // With the file gone, any save made by synchronize() would show up as a new file.
    f.removeFile();
    waitFor(f.activity->synchronize({a, b}));
    drainPostedEvents();
    // Three recorded calls and this one synchronization.
    EXPECT_EQ(f.publications.size(), 4);
    EXPECT_EQ(f.publications.last().notebooks, 2);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(f.fileExists());

    a->title = QStringLiteral("renamed");
    waitFor(f.activity->synchronize({a, b}));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(f.activity->opened()[0].title, QStringLiteral("renamed"));
    EXPECT_EQ(f.activity->edited()[0].title, QStringLiteral("renamed"));
    EXPECT_TRUE(f.fileText().contains("renamed"));

    // A deleted page drops its entries; the pages after it move up.
    a->pages.removeAt(1);
    waitFor(f.activity->synchronize({a, b}));
    EXPECT_EQ(pagesOf(f.activity->opened()), QStringList{"a-p2"});
    // Page a-p2 moved from index 2 to index 1, so its number drops from 3 to 2.
    EXPECT_EQ(f.activity->opened()[0].number, 2);
    EXPECT_EQ(pagesOf(f.activity->edited()), QStringList{"b-p1"});

    // A notebook that is missing or hidden loses its entries; its last page stays.
    b->hidden = true;
    waitFor(f.activity->synchronize({a, b}));
    EXPECT_TRUE(f.activity->edited().isEmpty());
    // Notebook a is left out of the list this time, which counts as missing.
    waitFor(f.activity->synchronize({b}));
    EXPECT_TRUE(f.activity->opened().isEmpty());
    EXPECT_EQ(f.activity->lastPage(a->id()), QStringLiteral("a-p2"));
    // The notebooks known are those of the last call, so a is no longer among them although its
    // last page is kept.
    EXPECT_EQ(f.activity->notebooks().size(), 1);
}

TEST(NoteActivityLoad, ReadsWhatItCanAndAlwaysNotifies) {
    struct Case {
        const char* name;
        QByteArray file;
        // Expected list sizes. A value of -1 marks a file that cannot be used at all, where the
        // last pages must be empty too; 0 means the lists are empty but the last pages were still
        // read.
        int opened;
        int edited;
    };
    QList<QByteArray> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(entryJson(i));
    QByteArray numberAsText = fileWithEntries({entryJson(1)});
    // Replaces every occurrence, so the entries of both lists become invalid.
    numberAsText.replace(R"("number":1)", R"("number":"1")");
    // The first bad entry ends the reading: entries before it stay, while those after it and the
    // whole edited list are dropped. With a bad second entry of three, one opened entry and no
    // edited ones remain.
    const Case cases[] = {
        {"fifty entries", fileWithEntries(fifty), 36, 1},
        {"second entry without at", fileWithEntries({entryJson(1), entryJson(2, false), entryJson(3)}), 1, 0},
        {"number as text", numberAsText, 0, 0},
        {"not an object entry", fileWithEntries({entryJson(1), "5"}), 1, 0},
        {"missing lists", R"({"lastPages":{"n1":"p1"}})", 0, 0},
        {"not JSON", "{not json", -1, -1},
        {"not an object", "[1,2]", -1, -1},
    };
    for (const Case& c : cases) {
        ActivityFixture f;
        f.writeFile(c.file);
        auto next = f.make();
        QSignalSpy changes(next.get(), &LibraryActivity::changed);
        waitFor(next->load());
        EXPECT_EQ(changes.size(), 1) << c.name;
        // Turns the -1 marker into the empty list it stands for.
        EXPECT_EQ(next->opened().size(), std::max(c.opened, 0)) << c.name;
        EXPECT_EQ(next->edited().size(), std::max(c.edited, 0)) << c.name;
        if (c.opened > 0) {
            EXPECT_EQ(next->opened()[0].at, *LocalDateTime::fromFields(2025, 1, 2, 3, 4, 5)) << c.name;
        }
        if (c.opened >= 0) {
            EXPECT_EQ(next->lastPage(QStringLiteral("n1")), QStringLiteral("p1")) << c.name;
        } else {
            EXPECT_TRUE(next->lastPages().isEmpty()) << c.name;
        }
    }
}

TEST(NoteActivityLoad, KeepsLastPagesAsTextAndLeavesTheRecordWithoutAFile) {
    ActivityFixture f;
    f.writeFile(fileWithEntries({entryJson(1)}));
    waitFor(f.activity->load());
    // The number 7 in the file comes back as text.
    EXPECT_EQ(f.activity->lastPage(QStringLiteral("n2")), QStringLiteral("7"));
    EXPECT_EQ(f.activity->lastPages().size(), 2);
    // Without a file the record stays as it is, and listeners still hear of the load.
    f.removeFile();
    QSignalSpy changes(f.activity.get(), &LibraryActivity::changed);
    waitFor(f.activity->load());
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(f.activity->opened().size(), 1);
}

TEST(NoteActivityLibrary, TheCatalogueLoadsAndSynchronizesTheRecordItIsGiven) {
    ActivityFixture f;
    LibraryOptions libraryOptions;
    libraryOptions.store = f.store;
    libraryOptions.activity = NoteActivity::factory(f.options());
    Library library(libraryOptions);
    waitFor(library.load());
    // Library hands out its activity through the LibraryActivity interface, and record() is called
    // on the concrete type here.
    auto* activity = dynamic_cast<NoteActivity*>(&library.activity());
    ASSERT_NE(activity, nullptr);
    const NotebookPtr book = library.notebooks().first();
    waitFor(activity->record(book, book->pages.first()));
    EXPECT_EQ(activity->openedNotes(), QStringList{book->id()});

    // A second catalogue on the same folder finds the entry, reads its notebook in full
    // and publishes it.
    LibraryOptions secondOptions;
    // A store of its own shares nothing in memory with the first, so the entry can only arrive
    // through the files.
    secondOptions.store = f.makeStore();
    secondOptions.activity = NoteActivity::factory(f.options());
    Library second(secondOptions);
    // Both catalogues publish into the same fixture log, so only calls after this count belong to
    // the second.
    const qsizetype before = f.publications.size();
    waitFor(second.load());
    EXPECT_EQ(second.activity().openedNotes(), QStringList{book->id()});
    ASSERT_GT(f.publications.size(), before);
    EXPECT_EQ(f.publications.last().opened.size(), 1);
    EXPECT_FALSE(second.notebooks().first()->summaryOnly());
}
