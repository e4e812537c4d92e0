// The transfer pass against the fake Drive: what goes up, what comes in, what is merged,
// and that a pass that fails leaves every local notebook as it was.

#include "DriveSyncFixture.h"

#include "library/DriveTransferPass.h"
#include "library/GoogleDriveTransport.h"

using namespace notes;
using namespace library_testing;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// The helper is public because the cases of the last test call it through a DriveTransferTest
// reference from inside a derived test class, where protected access would not compile.
class DriveTransferTest : public DriveSyncFixture {
public:
    // A notebook's file as another device would have written it.
    QByteArray changedElsewhere(const NotebookPtr& notebook, const QString& title) {
        // The copy is made by way of the JSON text, so changing its title and time leaves the
        // local notebook alone. The update time moves on by 5,000,000 microseconds, which is five
        // seconds, so the other device's version is the newer one.
        const NotebookPtr copy = Notebook::fromJsonText(notebook->toJsonText());
        copy->title = title;
        copy->updated = copy->updated.addMicroseconds(5'000'000);
        return copy->toJsonText();
    }
};

TEST_F(DriveTransferTest, NotebooksGoUpInChunksResumeALostChunkAndASecondPassMovesNothing) {
    const NotebookPtr plain = add(QStringLiteral("plain"));
    const NotebookPtr hidden = add(QStringLiteral("hidden"), {.hidden = true});
    // The 9 MiB attachment makes this file long enough for several chunks, which the dropped and
    // the refused chunk below depend on; the assertion on pdfChunks guards that.
    const NotebookPtr withPdf = add(QStringLiteral("pdf"), {.pdf = QByteArray(9 * 1024 * 1024, 'p')});
    const qint64 chunk = GoogleDriveTransport::kChunkSize;
    // With a chunk size of C, the chunk starting at C is cut off after half of it is kept, so the
    // upload goes on at 1.5 C. The next full chunk ends at 2.5 C, and the one starting there is
    // refused with 503.
    drive.dropChunkAt = {chunk};
    // After the dropped chunk the next ones start half a chunk further on.
    drive.failChunkAt = {chunk + chunk / 2 + chunk};
    makeSync();
    connectAccount();
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);

    ASSERT_EQ(drive.files.size(), 3u);
    for (const NotebookPtr& notebook : {plain, hidden, withPdf}) {
        const FakeGoogleDrive::File* file = drive.fileNamed(notebook->id() + QStringLiteral(".json"));
        // Reading the stored bytes back and writing them out again compares the content of the
        // notebooks, not the exact form of the uploaded text.
        ASSERT_NE(file, nullptr) << notebook->title.toStdString();
        // Each file is the notebook's own file form, read back by the notebook reader.
        EXPECT_EQ(Notebook::fromJsonText(file->bytes)->toJsonText(), notebook->toJsonText());
    }
    const qint64 pdfFile = drive.fileNamed(withPdf->id() + QStringLiteral(".json"))->bytes.size();
    // Rounds up, so a last chunk that is only partly filled counts as one.
    const int pdfChunks = int((pdfFile + GoogleDriveTransport::kChunkSize - 1) / GoogleDriveTransport::kChunkSize);
    ASSERT_GE(pdfChunks, 3);
    // The service kept half of the dropped chunk and half of the refused one: the upload
    // goes on from the range it reports (the dropped one asked again by the client, the
    // refused one through a status query).
    EXPECT_TRUE(drive.dropChunkAt.isEmpty());
    EXPECT_TRUE(drive.failChunkAt.isEmpty());
    EXPECT_TRUE(drive.chunkStarts.contains(chunk + chunk / 2));
    // The refused start is used once: after the status query the client continues behind the half
    // that was kept and does not send the chunk again from its beginning.
    EXPECT_EQ(drive.chunkStarts.count(chunk + chunk / 2 + chunk), 1);
    EXPECT_GT(drive.chunkStarts.last(), chunk + chunk / 2 + chunk);
    EXPECT_EQ(drive.statusQueries, 1);

    // The next pass reads only the change log since the first.
    const int moved = drive.requestsMoving();
    const int listings = drive.listings;
    waitFor(sync->sync());
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_EQ(drive.requestsMoving(), moved);
    EXPECT_EQ(drive.listings, listings);
    // The first pass worked from a full listing, so this is the only reading of the change log so
    // far.
    EXPECT_EQ(drive.changeReads, 1);

    // A change token the service no longer knows: every file is listed again.
    drive.expireChangeTokens = true;
    // The log answers 404 and the pass falls back to the listing. Since the contents on both sides
    // agree, it still moves no file.
    waitFor(sync->sync());
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_GT(drive.listings, listings);
    EXPECT_EQ(drive.requestsMoving(), moved);
}

TEST_F(DriveTransferTest, AChangeOnDriveReplacesTheLocalContentKeepingItsId) {
    const NotebookPtr notebook = add(QStringLiteral("before"));
    makeSync();
    connectAccount();
    const QString id = notebook->id();
    // Writing the bytes straight into the fake changes the checksum and size it reports, as an
    // upload from another device would.
    drive.files[drive.idNamed(id + QStringLiteral(".json"))].bytes = changedElsewhere(notebook, QStringLiteral("after"));
    const int uploads = drive.uploadsStarted;
    waitFor(sync->sync());
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_EQ(library->orderedNotes().size(), 1);
    // The same object is still in the library: the new content was put into it, so code that holds
    // the pointer sees the change.
    EXPECT_EQ(find(id), notebook);
    EXPECT_EQ(notebook->title, QStringLiteral("after"));
    EXPECT_EQ(drive.uploadsStarted, uploads);
    // The save of the pass is not taken for a change of the user's.
    testing_support::drainPostedEvents();
    EXPECT_TRUE(sync->pending().isEmpty());
    EXPECT_FALSE(sync->scheduled());
    // And it stays on disk.
    makeLibrary();
    ASSERT_NE(find(id), nullptr);
    EXPECT_EQ(find(id)->title, QStringLiteral("after"));
}

TEST_F(DriveTransferTest, ChangesOnBothSidesSendOursAndBringTheirsAsACopy) {
    const NotebookPtr notebook = add(QStringLiteral("base"));
    makeSync();
    connectAccount();
    const QString fileId = drive.idNamed(notebook->id() + QStringLiteral(".json"));
    drive.files[fileId].bytes = changedElsewhere(notebook, QStringLiteral("theirs"));
    notebook->title = QStringLiteral("ours");
    // The save sends the notice that makes a pass due, so moving the clock by 2000 ms is enough
    // and sync() need not be called.
    ASSERT_TRUE(waitFor(library->save(notebook)));
    settle(2000);
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_EQ(Notebook::fromJsonText(drive.files[fileId].bytes)->title, QStringLiteral("ours"));
    const QList<NotebookPtr> notes = library->orderedNotes();
    ASSERT_EQ(notes.size(), 2);
    NotebookPtr copy;
    for (const NotebookPtr& each : notes)
        if (each != notebook)
            copy = each;
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title, QStringLiteral("theirs"));
    // The copy needs new ids for the notebook and its pages, or both versions would claim the same
    // identity in the library and the same file name on Drive.
    EXPECT_NE(copy->id(), notebook->id());
    EXPECT_NE(copy->pages.first()->id, notebook->pages.first()->id);
    EXPECT_EQ(notebook->title, QStringLiteral("ours"));
    // The copy goes up with the next pass.
    settle(2000);
    EXPECT_NE(drive.fileNamed(copy->id() + QStringLiteral(".json")), nullptr);
}

TEST_F(DriveTransferTest, AnOpenNotebookIsNotReplaced) {
    const NotebookPtr notebook = add(QStringLiteral("open"));
    makeSync();
    connectAccount();
    const int view = 0;
    // The address of view is the key of the hold, and releasing it takes the same address.
    library->holdCloudNote(notebook->id(), &view);
    drive.files[drive.idNamed(notebook->id() + QStringLiteral(".json"))].bytes =
        changedElsewhere(notebook, QStringLiteral("remote"));
    // The pass runs while the notebook is held and leaves the remote change for later; the title
    // stays as it was.
    waitFor(sync->sync());
    EXPECT_EQ(notebook->title, QStringLiteral("open"));
    // Once the hold is gone a pass becomes due by itself, and it brings in the change that was
    // left out before.
    library->releaseCloudNote(&view);
    testing_support::drainPostedEvents();
    settle(2000);
    EXPECT_EQ(notebook->title, QStringLiteral("remote"));
}

TEST_F(DriveTransferTest, APurgeDeletesTheFileAndAFileOnlyOnDriveComesIn) {
    const NotebookPtr notebook = add(QStringLiteral("doomed"));
    makeSync();
    connectAccount();
    ASSERT_EQ(drive.files.size(), 1u);
    // The notebook is marked as deleted and saved before it is purged. Only the purge removes the
    // file on Drive, which the single deletion below confirms.
    notebook->deleted = true;
    ASSERT_TRUE(waitFor(library->save(notebook)));
    ASSERT_TRUE(waitFor(library->purge(find(notebook->id()))));
    // Added before the clock moves, so one pass has to handle both the deletion and the unknown
    // file.
    const auto elsewhere = std::make_shared<Notebook>(QStringLiteral("from another device"));
    drive.addFile(elsewhere->id() + QStringLiteral(".json"), elsewhere->toJsonText());
    settle(2000);
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_EQ(drive.deletes, 1);
    EXPECT_EQ(drive.fileNamed(notebook->id() + QStringLiteral(".json")), nullptr);
    ASSERT_NE(find(elsewhere->id()), nullptr);
    EXPECT_EQ(find(elsewhere->id())->toJsonText(), elsewhere->toJsonText());
    // A file gone from Drive goes up again.
    drive.files.clear();
    // The change log now reports the file as removed. The pass takes that as a missing upload and
    // not as a wish to delete the local notebook.
    waitFor(sync->sync());
    EXPECT_NE(drive.fileNamed(elsewhere->id() + QStringLiteral(".json")), nullptr);
}

TEST_F(DriveTransferTest, ARefusedTokenIsRenewedOnce) {
    add(QStringLiteral("one"));
    makeSync();
    connectAccount();
    add(QStringLiteral("two"));
    // The access token fails with 401 while the refresh token still works. The pass gets a new
    // access token with one extra token request and then goes on to upload the second notebook.
    drive.expireAccessTokens();
    const int tokens = drive.tokenRequests;
    settle(2000);
    EXPECT_EQ(sync->status(), NotesDriveSync::kSynced);
    EXPECT_EQ(drive.tokenRequests, tokens + 1);
    EXPECT_EQ(drive.files.size(), 2u);
}

TEST_F(DriveTransferTest, BadAnswersFailThePassAndLeaveTheLibraryAsItWas) {
    struct Case {
        const char* name;
        std::function<void(DriveTransferTest&, const NotebookPtr&)> spoil;
    };
    // Each case spoils the fake after a good pass. A replaced listing body also stands in for the
    // change log, so it reaches the next pass whichever of the two it reads.
    const Case cases[] = {
        {"listing not JSON", [](DriveTransferTest& test, const NotebookPtr&) { test.drive.listingBody = "<html>"; }},
        {"listing without an object",
         [](DriveTransferTest& test, const NotebookPtr&) { test.drive.listingBody = "{\"files\":[{\"name\":7}]}"; }},
        {"download longer than listed",
         [](DriveTransferTest& test, const NotebookPtr& notebook) {
             // The title is changed so that the checksum differs and the pass has a reason to
             // download. The body then carries three bytes more than the listed size; the function
             // keeps its own copy of the text because it outlives this call.
             const QByteArray changed = test.changedElsewhere(notebook, QStringLiteral("long"));
             test.drive.files[test.drive.idNamed(notebook->id() + QStringLiteral(".json"))].bytes = changed;
             test.drive.downloadBody = [changed](const QString&) { return std::optional(changed + "   "); };
         }},
        {"file the reader refuses",
         [](DriveTransferTest& test, const NotebookPtr& notebook) {
             test.drive.files[test.drive.idNamed(notebook->id() + QStringLiteral(".json"))].bytes =
                 "{\"schema\":99,\"id\":\"x\"}";
         }},
        {"file of another notebook",
         [](DriveTransferTest& test, const NotebookPtr&) {
             // The file name and the id inside the file disagree, although the notebook itself can
             // be read.
             const auto other = std::make_shared<Notebook>(QStringLiteral("other"));
             test.drive.addFile(QStringLiteral("not-its-id.json"), other->toJsonText());
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The fake is shared by the rounds, so the files and replaced answers of the last case are
        // cleared before the good first pass.
        drive.files.clear();
        drive.listingBody.reset();
        drive.downloadBody = {};
        const NotebookPtr notebook = add(QStringLiteral("safe"));
        makeSync();
        connectAccount();
        ASSERT_EQ(sync->status(), NotesDriveSync::kSynced);
        each.spoil(*this, notebook);
        // Taken after the spoiling and just before the pass, so a difference afterwards can only
        // come from the failed pass.
        const QHash<QString, QByteArray> before = localFiles();
        const int count = int(library->notebooks().size());
        const QByteArray text = notebook->toJsonText();
        waitFor(sync->sync());
        EXPECT_EQ(sync->status(), QStringLiteral("同期できませんでした。端末内のノートは保持しています"));
        EXPECT_EQ(localFiles(), before);
        EXPECT_EQ(int(library->notebooks().size()), count);
        EXPECT_EQ(notebook->toJsonText(), text);
        sync.reset();
        GoogleDriveAuth::instance().resetForTesting();
        // The reset sign-in needs its browser launcher again, or the next round could not connect.
        GoogleDriveAuth::instance().setBrowserLauncher([this](const QUrl& url, std::function<void(bool)> done) {
            drive.followInBrowser(url, std::move(done));
        });
        // An empty state makes the next controller start without an account or records, so
        // connecting is a first connection again.
        waitFor(store->writeDriveState(QStringLiteral("{}")));
    }
}

}  // namespace
