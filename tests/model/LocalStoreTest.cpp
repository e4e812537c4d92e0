/*
 * Checks the files a LocalStore keeps for notebooks and how it answers when they are odd, damaged
 * or unreadable. Tests save through one store or write bytes straight to disk, and many then read
 * with a new store, so that only the files carry the result across. The revision token ties the
 * parts together: save puts it first in the notebook file, readers learn it from there, and a
 * manifest of page updates counts only if it names the same token. Damaged notebooks come back as
 * placeholder texts with schema -1, while a file that cannot be opened fails the whole scan. The
 * last test covers CreationPreviewStore, which works on the same folder without writing notebooks.
 */
#include "model/CreationPreviewStore.h"
#include "model/LocalStore.h"
#include "model/LocalStoreError.h"

#include "LocalStoreTestData.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace store_testing;
using notes::LocalStore;
using notes::LocalStoreOptions;

namespace {

// The path helpers mirror the store's layout: the folder and order files lie in support, the
// notebooks one level down in notes_v1. They must change together with the store, because the
// tests read and write there directly.
class LocalStoreFiles : public ::testing::Test {
protected:
    // Without an argument the clock stays an empty function. A test that must foretell tokens
    // passes a fixed one.
    LocalStoreOptions options(std::function<qint64()> clock = {}) const {
        LocalStoreOptions result;
        result.supportFolder = [path = support()] { return path; };
        result.clock = std::move(clock);
        return result;
    }
    QString support() const { return dir.filePath(QStringLiteral("support")); }
    QString folder() const { return support() + QStringLiteral("/notes_v1"); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }

    // For saves that are meant to succeed; tests of refused saves call store.save themselves and
    // look at the failure.
    void save(LocalStore& store, const QString& id, const json::object& note) {
        finish(store.save(id, compact(note)));
    }

    QTemporaryDir dir;
};

// A manifest of page updates for `revision` whose page entries are given as JSON.
void writeManifest(const QString& pagesFolder, const std::string& revision, const json::object& pages,
                   const std::string& updated = "2024-06-01T09:00:00.000") {
    // The entries in pages are keyed by page id. An entry is null for an unchanged page, or names
    // files by token: {"file":"10-1"} means 10-1.page in the same folder, and a token under
    // "assets" means an .asset file. The revision must equal the notebook file's token for the
    // manifest to count, with "legacy" for a file that has none.
    json::object manifest;
    manifest["revision"] = revision;
    manifest["updated"] = updated;
    manifest["pages"] = pages;
    writeBytes(pagesFolder + QStringLiteral("/manifest.json"), compact(manifest));
}

}  // namespace

TEST_F(LocalStoreFiles, SavePutsTheRevisionTokenFirstAndReadingRemovesIt) {
    LocalStore store(options());
    const json::object note = notebookMap(QStringLiteral("5"));
    save(store, QStringLiteral("5"), note);

    const QByteArray text = readBytes(file(QStringLiteral("5.json")));
    // Matches from the very first byte and allows no spaces, because a token is recognised only in
    // exactly this position and form.
    const QRegularExpression head(QStringLiteral("^\\{\"_localRevision\":\"([0-9]+)-([0-9]+)\",\"schema\":1"));
    const auto match = head.match(QString::fromUtf8(text));
    ASSERT_TRUE(match.hasMatch()) << text.left(80).constData();
    EXPECT_EQ(store.revision(QStringLiteral("5")), match.captured(1) + QLatin1Char('-') + match.captured(2));
    // The list is complete, so it also shows that the temporary file of the write is gone and that
    // no page folder was made.
    EXPECT_EQ(entries(folder()), QStringList({QStringLiteral(".library"), QStringLiteral("5.json")}));

    // The scan's full text still carries the member; the caller's map is the rest.
    LocalStore reader(options());
    const QByteArray read = valueOf(reader.readNotebook(QStringLiteral("5")));
    // With no page updates to lay over it, the file is returned byte for byte, token included.
    EXPECT_EQ(read, text);
    json::object withoutRevision = parse(read);
    withoutRevision.erase("_localRevision");
    EXPECT_EQ(withoutRevision, note);
    // The second store never saved anything; it learned the token by reading the file.
    EXPECT_EQ(reader.revision(QStringLiteral("5")), store.revision(QStringLiteral("5")));
}

TEST_F(LocalStoreFiles, TokensOfOneMicrosecondDifferInTheirCounter) {
    // The clock always gives the same microsecond, so the first half of the token cannot tell two
    // saves apart.
    LocalStore store(options([] { return qint64(1700000000123456); }));
    save(store, QStringLiteral("5"), notebookMap(QStringLiteral("5")));
    const QString first = store.revision(QStringLiteral("5"));
    save(store, QStringLiteral("5"), notebookMap(QStringLiteral("5")));
    EXPECT_EQ(first, QStringLiteral("1700000000123456-0"));
    // The counter goes from 0 to 1 within one microsecond. Were the tokens equal, a manifest
    // written for the first save would also match the file of the second.
    EXPECT_EQ(store.revision(QStringLiteral("5")), QStringLiteral("1700000000123456-1"));
    EXPECT_TRUE(readBytes(file(QStringLiteral("5.json"))).startsWith("{\"_localRevision\":\"1700000000123456-1\","));
}

TEST_F(LocalStoreFiles, SaveRefusesBadIdsAndTextsWithoutWriting) {
    LocalStore store(options());
    EXPECT_EQ(failureOf(store.save(QStringLiteral("12a"), compact(notebookMap(QStringLiteral("12a"))))),
              QStringLiteral("Invalid ID"));
    // The id is checked before the disk is touched, so not even the support folder has been made.
    EXPECT_FALSE(QFileInfo::exists(support()));
    EXPECT_EQ(failureOf(store.readNotebook(QStringLiteral("../5"))), QStringLiteral("Invalid ID"));
    // Both the id and the text are bad here, and the id is what gets reported.
    EXPECT_EQ(failureOf(store.save(QString(), "{}")), QStringLiteral("Invalid ID"));

    struct Case {
        const char* name;
        QByteArray text;
    };
    // The text must be a JSON object whose id equals the id it is saved under. A missing id is
    // refused just like that of another notebook.
    const Case cases[] = {
        {"a JSON array", "[{\"schema\":1,\"id\":\"5\"}]"},
        {"not JSON", "{\"schema\":1,"},
        {"an empty object", "{}"},
        {"another notebook's id", compact(notebookMap(QStringLiteral("6")))},
        {"no id", "{\"schema\":1,\"title\":\"x\"}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(store.save(QStringLiteral("5"), c.text)), QStringLiteral("Invalid notebook")) << c.name;
        // The texts are refused before the write starts, so neither a temporary file nor a
        // .library folder is left behind.
        EXPECT_EQ(entries(folder()), QStringList()) << c.name;
    }
    // A refused save must not leave a revision in memory, since no file exists that it could
    // describe.
    EXPECT_TRUE(store.revisions().isEmpty());
}

TEST_F(LocalStoreFiles, AFailedWriteKeepsThePreviousFile) {
    LocalStore store(options());
    save(store, QStringLiteral("5"), notebookMap(QStringLiteral("5"), "first"));
    const QByteArray before = readBytes(file(QStringLiteral("5.json")));
    const QString revision = store.revision(QStringLiteral("5"));
    // A folder where the temporary file goes makes the write fail.
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("5.json.tmp/blocked"))));
    // The folder in the way is not empty, so it can be neither opened as a file nor cleared by a
    // simple remove. The message comes from the system, so only the fact of a failure is checked.
    EXPECT_NE(failureOf(store.save(QStringLiteral("5"), compact(notebookMap(QStringLiteral("5"), "second")))),
              QStringLiteral("<no error>"));
    // The new text goes to the temporary file first, so a failure there leaves the old notebook
    // whole. The remembered token must stay the old one too, as it describes the file on disk.
    EXPECT_EQ(readBytes(file(QStringLiteral("5.json"))), before);
    EXPECT_EQ(store.revision(QStringLiteral("5")), revision);
}

TEST_F(LocalStoreFiles, SaveEndsThePageUpdateFolderAndStripsAStaleRevisionMember) {
    LocalStore store(options());
    writeManifest(file(QStringLiteral("5.pages")), "1-0", json::object());
    writeBytes(file(QStringLiteral("5.pages/1-1.page")), "{}");
    json::object note = notebookMap(QStringLiteral("5"));
    // The stale member is put in first and the rest copied after it, since Boost.JSON keeps
    // insertion order. The text so has the same shape as one read from disk and saved again.
    json::object withOld;
    withOld["_localRevision"] = "1-0";
    for (const auto& member : note)
        withOld[member.key()] = member.value();
    save(store, QStringLiteral("5"), withOld);
    // A full save contains every page, so older page updates are obsolete and their folder goes.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("5.pages"))));
    const json::object stored = parse(readBytes(file(QStringLiteral("5.json"))));
    // Exactly one member more than the note: the stale token was replaced, not kept beside the new
    // one.
    EXPECT_EQ(stored.size(), note.size() + 1);
    EXPECT_EQ(stored.at("_localRevision").as_string(), store.revision(QStringLiteral("5")).toStdString());
}

TEST_F(LocalStoreFiles, FilesWithoutALeadingTokenAreLegacy) {
    const json::object note = notebookMap(QStringLiteral("7"));
    struct Case {
        const char* name;
        QByteArray text;
        QString revision;
    };
    // In each case mid(1) drops the opening brace of the note, so that the pieces join into one
    // object. A token counts only if the text starts with {"_localRevision":"digits-digits"; a
    // space, a letter in the token or another member before it makes the file "legacy".
    const Case cases[] = {
        {"no member", compact(note), QStringLiteral("legacy")},
        {"space before it", " " + compact(note), QStringLiteral("legacy")},
        {"space inside", "{ \"_localRevision\":\"1-2\"," + compact(note).mid(1), QStringLiteral("legacy")},
        {"not a token", "{\"_localRevision\":\"1-x\"," + compact(note).mid(1), QStringLiteral("legacy")},
        {"second member", "{\"schema\":1,\"_localRevision\":\"1-2\"," + compact(note).mid(1), QStringLiteral("legacy")},
        {"a token", "{\"_localRevision\":\"123-4\"," + compact(note).mid(1), QStringLiteral("123-4")},
    };
    for (const Case& c : cases) {
        writeBytes(file(QStringLiteral("7.json")), c.text);
        // A new store for each case, so that no revision remembered from the previous one can hide
        // a failure.
        LocalStore store(options());
        // The text itself does not matter here; reading is what makes the store learn the
        // revision.
        valueOf(store.readNotebook(QStringLiteral("7")));
        EXPECT_EQ(store.revision(QStringLiteral("7")), c.revision) << c.name;
    }
}

TEST_F(LocalStoreFiles, TheScansTakeOnlyDigitNamedNotebookFiles) {
    LocalStore store(options());
    // An empty or missing folder yields nothing, and the folder is made.
    EXPECT_TRUE(valueOf(store.readLibrary()).isEmpty());
    EXPECT_TRUE(QFileInfo(folder()).isDir());

    save(store, QStringLiteral("1"), notebookMap(QStringLiteral("1")));
    writeBytes(file(QStringLiteral("notes.json")), "{\"other\":true}");
    writeBytes(file(QStringLiteral("123.tmp")), "partial");
    writeBytes(file(QStringLiteral("124.json.tmp")), "partial");
    writeBytes(file(QStringLiteral("abc.tmp")), "kept");
    QDir().mkpath(file(QStringLiteral("9.json")));  // a folder named like a notebook
    QDir().mkpath(file(QStringLiteral("1.pages")));

    // This scan has to come before readAll, because it must be seen to leave the temporary files
    // alone, and readAll deletes them.
    const QList<QByteArray> library = valueOf(LocalStore(options()).readLibrary());
    ASSERT_EQ(library.size(), 1);
    EXPECT_EQ(parse(library[0]).at("id").as_string(), "1");
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("123.tmp"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("124.json.tmp"))));

    // readAll takes more than readLibrary does: notes.json is returned as well, although its name
    // is not a number. It also clears temporary files, but only those named by digits, so 123.tmp
    // and 124.json.tmp go while abc.tmp stays.
    QList<QByteArray> all = valueOf(LocalStore(options()).readAll());
    // Sorted so that the test does not depend on the order of the scan. The notebook comes first
    // because "_" in its leading member sorts before the "o" of "other".
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0], readBytes(file(QStringLiteral("1.json"))));
    EXPECT_EQ(all[1], QByteArray("{\"other\":true}"));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("123.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("124.json.tmp"))));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("abc.tmp"))));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("9.json"))).isDir());
}

TEST_F(LocalStoreFiles, UnreadableNotebooksAreListedAsDamagedAndLeftOnDisk) {
    LocalStore writer(options());
    save(writer, QStringLiteral("1"), notebookMap(QStringLiteral("1")));
    save(writer, QStringLiteral("2"), notebookMap(QStringLiteral("2")));
    save(writer, QStringLiteral("3"), notebookMap(QStringLiteral("3")));
    save(writer, QStringLiteral("4"), notebookMap(QStringLiteral("4")));
    const QByteArray good = readBytes(file(QStringLiteral("1.json")));

    // 2: bytes that are not UTF-8 inside a text; 3: another notebook's id inside;
    // 4: a manifest naming a page file that does not exist; 6: not JSON at all.
    QByteArray broken = readBytes(file(QStringLiteral("2.json")));
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so the JSON structure stays whole and
    // only the text inside is broken.
    broken.replace("Notebook", "Note\xff\xfe");
    writeBytes(file(QStringLiteral("2.json")), broken);
    writeBytes(file(QStringLiteral("3.json")), compact(notebookMap(QStringLiteral("33"))));
    // The manifest names the real token, so it is taken as valid and the missing 9-9.page counts
    // as damage. With another token it would be ignored and the notebook read normally.
    writeManifest(file(QStringLiteral("4.pages")), writer.revision(QStringLiteral("4")).toStdString(),
                  json::object{{"4-p0", json::object{{"file", "9-9"}, {"assets", json::object()}}}});
    writeBytes(file(QStringLiteral("6.json")), "not json \xff");
    // This is valid JSON but not an object. The scan hands it on as it stands instead of replacing
    // it with a placeholder.
    writeBytes(file(QStringLiteral("8.json")), "[1,2]");
    // Compared byte for byte, so the order of the members is part of what is checked. The id comes
    // from the file name, because the content may be unreadable.
    const QByteArray placeholder4 = "{\"schema\":-1,\"id\":\"4\",\"_storageError\":true}";

    QHash<QString, QByteArray> before;
    for (const QString& name : entries(folder()))
        before.insert(name, readBytes(file(name)));

    QList<QByteArray> texts = valueOf(LocalStore(options()).readLibrary());
    std::sort(texts.begin(), texts.end());
    QList<QByteArray> expected = {
        "{\"schema\":-1,\"id\":\"2\",\"_storageError\":true}",
        "{\"schema\":-1,\"id\":\"3\",\"_storageError\":true}",
        placeholder4,
        "{\"schema\":-1,\"id\":\"6\",\"_storageError\":true}",
        "[1,2]",
    };
    QList<QByteArray> damaged = texts;
    // Only notebook 1 still yields a summary; removing it leaves the texts of the five bad files.
    damaged.removeIf([](const QByteArray& text) { return text.contains("\"_summary\":true"); });
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(damaged, expected);
    // One summary and five others: a damaged notebook is still listed, never silently dropped.
    EXPECT_EQ(texts.size(), 6);

    // The other readers agree; readNotebookModel-like callers get the placeholder text.
    EXPECT_EQ(valueOf(LocalStore(options()).readNotebook(QStringLiteral("4"))), placeholder4);
    EXPECT_EQ(valueOf(LocalStore(options()).readNotebook(QStringLiteral("1"))), good);
    QList<QByteArray> all = valueOf(LocalStore(options()).readAll());
    EXPECT_EQ(all.size(), 6);
    EXPECT_TRUE(all.contains(placeholder4));

    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The .library folder is left out because scans may rewrite the records in it. Notebook
        // files must keep their exact bytes, so that damaged ones can still be recovered.
        if (it.key() != QStringLiteral(".library")) {
            EXPECT_EQ(readBytes(file(it.key())), it.value()) << it.key().toStdString();
        }
    }
}

// The read fails the way an unreadable file does (open gives EACCES), also for the superuser.
TEST_F(LocalStoreFiles, AFileThatCannotBeReadFailsTheScan) {
    LocalStore store(options());
    save(store, QStringLiteral("1"), notebookMap(QStringLiteral("1")));
    save(store, QStringLiteral("2"), notebookMap(QStringLiteral("2")));
    // Without its record, notebook 1 can only be listed by opening the file. With the record in
    // place the scan could finish without reaching the hook for it.
    QFile::remove(folder() + QStringLiteral("/.library/1.json"));
    LocalStoreOptions unreadable = options();
    QStringList attempted;
    // The hook runs before a notebook file is read, and an exception from it counts as a failed
    // open. The list is captured by reference, so it must outlive the scan.
    unreadable.beforeNotebookFileRead = [&attempted, denied = file(QStringLiteral("1.json"))](const QString& path) {
        attempted.append(path);  // the scan reads on one worker, one file after another
        if (path == denied)
            throw notes::LocalStoreError(QStringLiteral("open ") + path + QStringLiteral(": Permission denied"));
    };
    // The whole scan fails with the unchanged message. A placeholder would be wrong here, because
    // the file may be intact and merely closed to this reader.
    EXPECT_EQ(failureOf(LocalStore(unreadable).readLibrary()),
              QStringLiteral("open ") + file(QStringLiteral("1.json")) + QStringLiteral(": Permission denied"));
    // Only the denied file is looked for, since notebook 2 still has its record and need not be
    // opened at all.
    EXPECT_TRUE(attempted.contains(file(QStringLiteral("1.json"))));
    // Readable again, the same folder scans.
    EXPECT_EQ(valueOf(LocalStore(options()).readLibrary()).size(), 2);
}

TEST_F(LocalStoreFiles, StoredPageUpdatesAreLaidOverTheNotebookFile) {
    LocalStore store(options());
    json::object note = notebookMap(QStringLiteral("5"), "Notebook", 3);
    json::array& pages = note["pages"].as_array();
    pages[0].as_object()["image"] = "QUJD";  // the notebook file's own background image
    pages[1].as_object()["texts"].as_array()[0].as_object()["photo"] = "UEhPVE8=";
    // The save comes before the page files are written, because a save removes the 5.pages folder.
    // It also gives the token that the manifest has to name.
    save(store, QStringLiteral("5"), note);
    const std::string revision = store.revision(QStringLiteral("5")).toStdString();
    const QString updates = file(QStringLiteral("5.pages"));

    // Page 0: a stored page with a new image; page 1: a stored page keeping its photo;
    // page 2: a null entry (unchanged).
    json::object stored0 = pageMap("5-p0", {"changed"});
    // The stored page carries no image of its own; the data lies in 10-3.asset and is put back on
    // reading.
    stored0["image"] = nullptr;
    json::object stored1 = pageMap("5-p1", {"text 1"});
    writeBytes(updates + QStringLiteral("/10-1.page"), compact(stored0));
    writeBytes(updates + QStringLiteral("/10-2.page"), compact(stored1));
    writeBytes(updates + QStringLiteral("/10-3.asset"), "TkVX");
    // Page 1 lists no assets, so the photo found in it below can only have come from the notebook
    // file.
    writeManifest(updates, revision,
                  json::object{{"5-p0", json::object{{"file", "10-1"}, {"assets", json::object{{"image", "10-3"}}}}},
                               {"5-p1", json::object{{"file", "10-2"}, {"assets", json::object()}}},
                               {"5-p2", nullptr}});

    const json::object read = parse(valueOf(LocalStore(options()).readNotebook(QStringLiteral("5"))));
    // The merged text is newly built and no longer the file's own bytes, so it comes without the
    // token.
    EXPECT_FALSE(read.contains("_localRevision"));
    EXPECT_EQ(read.at("updated").as_string(), "2024-06-01T09:00:00.000");
    const json::array& merged = read.at("pages").as_array();
    // The asset wins over the image in the notebook file, which was "QUJD".
    EXPECT_EQ(merged[0].at("image").as_string(), "TkVX");
    EXPECT_EQ(merged[0].at("texts").as_array()[0].at("text").as_string(), "changed");
    EXPECT_EQ(merged[1].at("texts").as_array()[0].at("photo").as_string(), "UEhPVE8=");
    EXPECT_EQ(merged[2], pages[2]);

    // A manifest of another revision is ignored: the file's own pages and "updated".
    writeManifest(updates, "1-0", json::object{{"5-p0", json::object{{"file", "10-1"}}}});
    // The page files are still there, but "1-0" is not the file's token. Updates made for an
    // earlier save must not be laid over a later one.
    json::object plain = parse(valueOf(LocalStore(options()).readNotebook(QStringLiteral("5"))));
    EXPECT_EQ(plain.at("pages"), note.at("pages"));
    EXPECT_EQ(plain.at("updated"), note.at("updated"));

    // Tokens that could leave the folder are refused: the notebook is damaged.
    for (const char* bad : {"../5", "10-1/../x", ""}) {
        // The revision matches, so the manifest is really used and the token alone is at fault.
        // "../5" climbs out of the folder, "10-1/../x" does so behind a good start, and the last
        // one is empty. One bad token spoils the notebook as a whole; the page is not just
        // skipped.
        writeManifest(updates, revision, json::object{{"5-p0", json::object{{"file", bad}}}});
        EXPECT_EQ(valueOf(LocalStore(options()).readNotebook(QStringLiteral("5"))),
                  QByteArray("{\"schema\":-1,\"id\":\"5\",\"_storageError\":true}"))
            << bad;
    }
    // The page token is good this time, which shows that asset tokens are checked in the same way.
    writeManifest(updates, revision,
                  json::object{{"5-p0", json::object{{"file", "10-1"}, {"assets", json::object{{"image", "../x"}}}}}});
    EXPECT_TRUE(valueOf(LocalStore(options()).readNotebook(QStringLiteral("5"))).startsWith("{\"schema\":-1"));
}

TEST_F(LocalStoreFiles, ALegacyFileMatchesALegacyManifest) {
    json::object note = notebookMap(QStringLiteral("7"), "Legacy", 1);
    writeBytes(file(QStringLiteral("7.json")), compact(note));
    writeBytes(file(QStringLiteral("7.pages/1-1.page")), compact(pageMap("7-p0", {"stored"})));
    // A notebook file without a token has the revision "legacy", so a manifest that says "legacy"
    // belongs to it and its pages are used.
    writeManifest(file(QStringLiteral("7.pages")), "legacy",
                  json::object{{"7-p0", json::object{{"file", "1-1"}, {"assets", json::object()}}}});
    const json::object read = parse(valueOf(LocalStore(options()).readNotebook(QStringLiteral("7"))));
    EXPECT_EQ(read.at("pages").as_array()[0].at("texts").as_array()[0].at("text").as_string(), "stored");
}

TEST_F(LocalStoreFiles, FolderAndOrderFilesLiveInTheSupportFolder) {
    LocalStoreOptions fixed = options();
    fixed.fixedDirectory = dir.filePath(QStringLiteral("elsewhere"));
    LocalStore store(fixed);
    EXPECT_EQ(valueOf(store.readLibraryFolders()), std::nullopt);
    EXPECT_EQ(valueOf(store.readLibraryOrder()), std::nullopt);
    // Asking for files that do not exist gives an empty result and makes no folder.
    EXPECT_FALSE(QFileInfo::exists(support()));
    finish(store.writeLibraryFolders(QStringLiteral("[{\"name\":\"数学\"}]")));
    finish(store.writeLibraryOrder(QStringLiteral("[\"1\"]")));
    // The name is outside ASCII, so writing and reading have to use the same encoding for the text
    // to come back equal.
    EXPECT_EQ(valueOf(store.readLibraryFolders()), QStringLiteral("[{\"name\":\"数学\"}]"));
    EXPECT_EQ(valueOf(store.readLibraryOrder()), QStringLiteral("[\"1\"]"));
    // These two files ignore the fixed directory, and no temporary files stay beside them.
    EXPECT_EQ(entries(support()), QStringList({QStringLiteral("notes_folders.json"),
                                               QStringLiteral("notes_library_order.json")}));

    // With a fixed folder the notebooks go there.
    finish(store.save(QStringLiteral("3"), compact(notebookMap(QStringLiteral("3")))));
    // The fixed directory holds the notebooks itself, with no notes_v1 level below it.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/3.json"))));
}

TEST_F(LocalStoreFiles, TheCreationPreviewStoreWritesNoNotebooksAndScansInFull) {
    LocalStore real(options());
    save(real, QStringLiteral("1"), notebookMap(QStringLiteral("1")));
    // The save through the real store made a record. Removing it here lets the later check show
    // that the preview store creates none.
    QDir(folder() + QStringLiteral("/.library")).removeRecursively();
    writeBytes(file(QStringLiteral("77.tmp")), "partial");

    notes::CreationPreviewStore preview(options());
    EXPECT_FALSE(preview.supportsPageUpdates());
    EXPECT_TRUE(real.supportsPageUpdates());
    // The save reports success although nothing is written, so callers need no special case for
    // this store.
    finish(preview.save(QStringLiteral("2"), compact(notebookMap(QStringLiteral("2")))));
    finish(preview.writeLibraryOrder(QStringLiteral("[\"2\"]")));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("2.json"))));
    EXPECT_FALSE(QFileInfo::exists(support() + QStringLiteral("/notes_library_order.json")));

    // Its scan is readAll: full texts, temporary files cleared, no summaries made.
    const QList<QByteArray> texts = valueOf(preview.readLibrary());
    // The texts are the full file, and notebook 2 is not among them, since its save left nothing
    // on disk.
    EXPECT_EQ(texts, QList<QByteArray>({readBytes(file(QStringLiteral("1.json")))}));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("77.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/.library")));

    // Other files are the real ones.
    finish(preview.writeLibraryFolders(QStringLiteral("[]")));
    // The folders file is the exception: it is written for real, and the other store reads the
    // same text back.
    EXPECT_EQ(valueOf(real.readLibraryFolders()), QStringLiteral("[]"));
    // Library previews are dropped as well, so the write finishes but a read with the very same
    // version finds nothing.
    finish(preview.writeLibraryPreview(QStringLiteral("1"), QStringLiteral("v"), "png"));
    EXPECT_EQ(valueOf(preview.readLibraryPreview(QStringLiteral("1"), QStringLiteral("v"))), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/.library/1.preview")));
}
