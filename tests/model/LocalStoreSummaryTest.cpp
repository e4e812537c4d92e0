/*
 * Checks the cached library summaries that a LocalStore keeps in the .library folder beside the
 * notebook files. Most tests save notebooks through one store, alter files on disk behind its
 * back, then scan with a new store and judge by its count of full reads whether the cached record
 * was used. The fixture's temporary folder is all that those stores share, so what a new store
 * knows must come from disk. Other tests call the summary functions directly on JSON maps, or
 * follow cover files, page updates and previews through the same folder.
 */
#include "model/LibrarySummary.h"
#include "model/LocalStore.h"

#include "LocalStoreTestData.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace store_testing;
using notes::LocalStore;
using notes::LocalStoreOptions;

namespace {

class LocalStoreSummaries : public ::testing::Test {
protected:
    LocalStoreOptions options() const {
        LocalStoreOptions result;
        // The lambda holds its own copy of the path, so the store can call it later without
        // reaching back into the fixture.
        result.supportFolder = [path = dir.filePath(QStringLiteral("support"))] { return path; };
        return result;
    }
    QString folder() const { return dir.filePath(QStringLiteral("support/notes_v1")); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    // For id "1" this is notes_v1/.library/1.json, not to be confused with the notebook itself at
    // notes_v1/1.json.
    QString record(const QString& id) const { return file(QStringLiteral(".library/") + id + QStringLiteral(".json")); }

    // A scan by a new store (as at the next start): its texts by id, and its full reads.
    QHash<QString, json::object> scan(int* fullReads = nullptr) {
        // A new store on each call starts its count of full reads afresh, so the number handed out
        // covers this scan alone.
        LocalStore store(options());
        const QList<QByteArray> texts = valueOf(store.readLibrary());
        if (fullReads)
            *fullReads = store.fullReadCount();
        QHash<QString, json::object> byId;
        for (const QByteArray& text : texts) {
            json::object map = parse(text);
            // Inserting a second text with the same id would replace the first, so the size of the
            // result counts distinct ids.
            byId.insert(QString::fromStdString(std::string(map.at("id").as_string())), map);
        }
        return byId;
    }

    // Saves ids "1" to count one after another, with titles "Notebook 1" and so on and two pages
    // each.
    void saveNotebooks(LocalStore& store, int count) {
        for (int i = 1; i <= count; ++i) {
            const QString id = QString::number(i);
            finish(store.save(id, compact(notebookMap(id, "Notebook " + std::to_string(i), 2))));
        }
    }

    QTemporaryDir dir;
};

// Changes only the file's times, in whole seconds since 1970; the content stays as it is. The
// encoded path is a temporary that lives until the utime call has returned, so passing its pointer
// is valid.
void setModified(const QString& path, qint64 seconds) {
    struct utimbuf times {};
    times.actime = seconds;
    times.modtime = seconds;
    ::utime(QFile::encodeName(path).constData(), &times);
}

}  // namespace

TEST_F(LocalStoreSummaries, AWarmScanReadsNoNotebookInFullAndAChangedFileOnly) {
    LocalStore store(options());
    saveNotebooks(store, 4);

    // Starting at -1, which is no possible count, makes the check fail if the scan never sets the
    // value.
    int fullReads = -1;
    QHash<QString, json::object> texts = scan(&fullReads);
    // Saving has already written a record for each notebook, so even the first scan by a new store
    // opens no notebook in full.
    EXPECT_EQ(fullReads, 0);
    ASSERT_EQ(texts.size(), 4);
    const json::object& one = texts.value(QStringLiteral("1"));
    EXPECT_EQ(one.at("_summary"), json::value(true));
    EXPECT_EQ(one.at("title").as_string(), "Notebook 1");
    EXPECT_EQ(one.at("pages").as_array().size(), 2u);
    EXPECT_TRUE(one.at("pages").as_array()[0].at("ink").as_array().empty());
    // The version text handed out is the record's stamp serialised as JSON, so it changes whenever
    // the stamp does.
    const json::object stored = parse(readBytes(record(QStringLiteral("1"))));
    EXPECT_EQ(one.at("_libraryVersion").as_string(), json::serialize(stored.at("stamp")));
    EXPECT_FALSE(one.contains("pdf"));
    EXPECT_FALSE(one.contains("_localRevision"));

    // The store learns each notebook's revision from its summary.
    LocalStore reader(options());
    valueOf(reader.readLibrary());
    EXPECT_EQ(reader.revision(QStringLiteral("3")), store.revision(QStringLiteral("3")));

    // Another program rewrites notebook 2: exactly that one is read again, then cached.
    writeBytes(file(QStringLiteral("2.json")), compact(notebookMap(QStringLiteral("2"), "Renamed elsewhere", 3)));
    // The rewrite went past the store, so the record from the save is still there but its stamp no
    // longer fits the file. The scan must notice this, read the notebook and replace the record,
    // which the second scan then uses.
    texts = scan(&fullReads);
    EXPECT_EQ(fullReads, 1);
    EXPECT_EQ(texts.value(QStringLiteral("2")).at("title").as_string(), "Renamed elsewhere");
    EXPECT_EQ(texts.value(QStringLiteral("2")).at("_summary"), json::value(true));
    scan(&fullReads);
    EXPECT_EQ(fullReads, 0);

    // Without the cache every notebook is read once, then none.
    QDir(file(QStringLiteral(".library"))).removeRecursively();
    // Records can be rebuilt from the notebooks alone, so deleting the folder costs one full read
    // for each of the four and loses nothing.
    scan(&fullReads);
    EXPECT_EQ(fullReads, 4);
    scan(&fullReads);
    EXPECT_EQ(fullReads, 0);
}

TEST_F(LocalStoreSummaries, ACopiedInFileIsReadInFullOnce) {
    LocalStore store(options());
    saveNotebooks(store, 1);
    setModified(file(QStringLiteral("1.json")), 1600000000);  // same content, new time
    int fullReads = -1;
    // A different modification time is enough to make the record stale, although the text is the
    // same. The full read renews the record, so the cost is paid once.
    scan(&fullReads);
    EXPECT_EQ(fullReads, 1);
    scan(&fullReads);
    EXPECT_EQ(fullReads, 0);
}

// Each case spoils one thing in a good record and leaves the notebook file untouched. The scan
// must then drop the record, read the notebook once and still return a summary.
TEST_F(LocalStoreSummaries, RecordsThatDoNotFitAreNotUsed) {
    LocalStore store(options());
    saveNotebooks(store, 1);
    // Kept in memory because a scan replaces a record that does not fit; each case can so start
    // from the same good one.
    const QByteArray good = readBytes(record(QStringLiteral("1")));

    struct Case {
        const char* name;
        std::function<void(json::object&)> change;
    };
    // The checks cover the record's own fields (version, stamp, revision) and the note inside it.
    // For example, record 1 holding a note with id "2" is refused although everything else fits,
    // and "../x" is refused because it has no token form such as "123-4".
    const Case cases[] = {
        {"version 2", [](json::object& r) { r["version"] = 2; }},
        {"other stamp", [](json::object& r) { r["stamp"].as_array()[0] = 1; }},
        {"empty pages", [](json::object& r) { r["note"].as_object()["pages"] = json::array(); }},
        {"schema 2", [](json::object& r) { r["note"].as_object()["schema"] = 2; }},
        {"other id", [](json::object& r) { r["note"].as_object()["id"] = "2"; }},
        {"unsafe revision", [](json::object& r) { r["revision"] = "../x"; }},
        {"no note", [](json::object& r) { r.erase("note"); }},
    };
    for (const Case& c : cases) {
        json::object changed = parse(good);
        c.change(changed);
        writeBytes(record(QStringLiteral("1")), compact(changed));
        int fullReads = -1;
        const QHash<QString, json::object> texts = scan(&fullReads);
        EXPECT_EQ(fullReads, 1) << c.name;
        EXPECT_EQ(texts.value(QStringLiteral("1")).at("_summary"), json::value(true)) << c.name;
    }
    // A record that does not parse counts as one that does not fit; it must not make the scan
    // fail.
    writeBytes(record(QStringLiteral("1")), "not json");
    int fullReads = -1;
    scan(&fullReads);
    EXPECT_EQ(fullReads, 1);
}

TEST_F(LocalStoreSummaries, WhenTheSummaryCannotBeWrittenTheFullTextComesBack) {
    LocalStore store(options());
    saveNotebooks(store, 1);
    QDir(file(QStringLiteral(".library"))).removeRecursively();
    writeBytes(file(QStringLiteral(".library")), "a file in the way");
    // With a plain file named .library no record can be written, yet the scan succeeds and returns
    // the notebook file's bytes, revision token included. The temporary store lives until valueOf
    // has returned.
    const QList<QByteArray> texts = valueOf(LocalStore(options()).readLibrary());
    EXPECT_EQ(texts, QList<QByteArray>({readBytes(file(QStringLiteral("1.json")))}));
}

TEST_F(LocalStoreSummaries, ThePageSummaryKeepsOnlyTheSearchText) {
    json::object page = pageMap("p", {"a", "b"}, {"c"});
    // This text has no "text" member, which is allowed; only a member of the wrong type makes the
    // summary throw, as the end of this test shows.
    page["texts"].as_array().push_back(json::object{{"id", "n"}, {"x", 1}});
    // A null search text has to be worked out from the page's texts instead of being copied.
    page["searchText"] = nullptr;
    page["draftingAids"] = json::array{json::object{{"id", 1}}};
    page["image"] = "QUJD";
    const json::object summary = notes::libraryPageSummary(page);
    EXPECT_EQ(summary.at("searchText").as_string(), " a b  c");
    std::vector<std::string> keys;
    for (const auto& member : summary)
        keys.emplace_back(member.key());
    // Boost.JSON objects keep insertion order, so this fixes the order of the members as well as
    // the set. The drafting aids and the image added above must be gone.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "paper", "ruleSpacing", "ruleWidth", "ruleColor", "whiteboard",
                                              "width", "height", "pdfPage", "bookmark", "bookmarkColor", "memo",
                                              "searchText", "searchFingerprint", "activeLayerId", "ink", "texts"}));

    json::object note = notebookMap(QStringLiteral("4"), "Summary", 1);
    note["pages"].as_array()[0] = page;
    note["pdf"] = "UERG";
    note["coverImage"] = "cover";
    note["recordings"] = json::array{json::object{{"id", "r"}}};
    const json::object first = notes::librarySummary(note);
    keys.clear();
    for (const auto& member : first)
        keys.emplace_back(member.key());
    // The pdf, the cover image and the recordings are left out, while "_summary" is added so that
    // a reader can tell this from a full notebook.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "id", "title", "folder", "color", "coverStyle", "coverColor",
                                              "favorite", "hidden", "privacyVersion", "deleted", "purged", "trashedAt",
                                              "favoriteColors", "quickColors", "tags", "autoSave", "sortOrder",
                                              "updated", "_summary", "pages"}));
    // Summarising a summary must change nothing, so the search text has to survive a second pass.
    const json::object second = notes::librarySummary(first);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.at("pages").as_array()[0].at("searchText").as_string(), " a b  c");

    // Texts of the wrong type make no summary (the scan then hands on the full text).
    page["texts"].as_array()[0].as_object()["text"] = 5;
    EXPECT_THROW(notes::libraryPageSummary(page), std::exception);
}

TEST_F(LocalStoreSummaries, TheCoverFileFollowsTheNotebooksCoverImage) {
    LocalStore store(options());
    json::object note = notebookMap(QStringLiteral("3"));
    note["coverStyle"] = "image";
    note["coverImage"] = "cover-bytes";
    finish(store.save(QStringLiteral("3"), compact(note)));
    // The cover bytes get a file of their own and stay out of the record, which keeps only the
    // rest of the note.
    EXPECT_EQ(readBytes(file(QStringLiteral(".library/3.cover"))), QByteArray("cover-bytes"));
    EXPECT_FALSE(parse(readBytes(record(QStringLiteral("3")))).at("note").as_object().contains("coverImage"));

    note["coverImage"] = nullptr;
    finish(store.save(QStringLiteral("3"), compact(note)));
    // A save with a null cover must delete the old file, or the library would go on finding a
    // cover that the notebook no longer has.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral(".library/3.cover"))));
    finish(store.save(QStringLiteral("4"), compact(notebookMap(QStringLiteral("4")))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral(".library/4.cover"))));
}

TEST_F(LocalStoreSummaries, APageSaveRefreshesTheSummaryWhenItListsThePage) {
    LocalStore store(options());
    finish(store.save(QStringLiteral("5"), compact(notebookMap(QStringLiteral("5"), "Pages", 3))));
    const std::string revision = store.revision(QStringLiteral("5")).toStdString();

    // What a page save leaves behind: a stored page and a new manifest.
    const json::object changed = pageMap("5-p1", {"new words"});
    writeBytes(file(QStringLiteral("5.pages/20-1.page")), compact(changed));
    // The manifest carries the token of the saved file; with any other token the stored page would
    // be ignored.
    json::object manifest{{"revision", revision},
                          {"updated", "2024-07-01T08:00:00.000"},
                          {"pages", json::object{{"5-p1", json::object{{"file", "20-1"}, {"assets", json::object()}}}}}};
    writeBytes(file(QStringLiteral("5.pages/manifest.json")), compact(manifest));

    notes::EncodedPageUpdate update;
    update.pageId = QStringLiteral("5-p1");
    update.pageJson = compact(changed);
    // Called once the page and manifest are on disk, so that the refreshed record fits the new
    // manifest and the next scan needs no full read.
    finish(store.indexPages(QStringLiteral("5"), {update}, QStringLiteral("2024-07-01T08:00:00.000")));

    int fullReads = -1;
    QHash<QString, json::object> texts = scan(&fullReads);
    EXPECT_EQ(fullReads, 0);
    const json::object& note = texts.value(QStringLiteral("5"));
    EXPECT_EQ(note.at("updated").as_string(), "2024-07-01T08:00:00.000");
    // Page ids count from 0, so "5-p1" is at index 1.
    EXPECT_EQ(note.at("pages").as_array()[1].at("searchText").as_string(), " new words");

    // A page the summary does not list leaves the record alone; the next scan reads
    // the notebook in full (its manifest changed) and finds the stored page.
    const QByteArray before = readBytes(record(QStringLiteral("5")));
    // The added space leaves the JSON the same but changes the file, which is enough to make the
    // record stale.
    writeBytes(file(QStringLiteral("5.pages/manifest.json")), compact(manifest) + " ");
    update.pageId = QStringLiteral("5-p9");
    finish(store.indexPages(QStringLiteral("5"), {update}, QStringLiteral("2024-07-02T08:00:00.000")));
    // Not even the new "updated" time may enter the record, since it would then claim to cover a
    // page it lacks.
    EXPECT_EQ(readBytes(record(QStringLiteral("5"))), before);
    texts = scan(&fullReads);
    EXPECT_EQ(fullReads, 1);
    EXPECT_EQ(texts.value(QStringLiteral("5")).at("pages").as_array()[1].at("searchText").as_string(), " new words");
}

TEST_F(LocalStoreSummaries, APreviewIsGivenOnlyForItsVersion) {
    LocalStore store(options());
    // A preview that was never written is an empty result, not an error.
    EXPECT_EQ(valueOf(store.readLibraryPreview(QStringLiteral("8"), QStringLiteral("v1"))), std::nullopt);
    finish(store.writeLibraryPreview(QStringLiteral("8"), QStringLiteral("2024-05-01T10:00:00.000"), "PNG1"));
    EXPECT_EQ(valueOf(store.readLibraryPreview(QStringLiteral("8"), QStringLiteral("2024-05-01T10:00:00.000"))),
              QByteArray("PNG1"));
    EXPECT_EQ(valueOf(store.readLibraryPreview(QStringLiteral("8"), QStringLiteral("2024-05-02T10:00:00.000"))),
              std::nullopt);
    // An interrupted write: new bytes under the old version text are refused for the new version.
    writeBytes(file(QStringLiteral(".library/8.preview")), "PNG2");
    // Only the bytes were replaced, so the version file still names 2024-05-01 and a request for
    // 2024-05-02 finds no match.
    EXPECT_EQ(valueOf(store.readLibraryPreview(QStringLiteral("8"), QStringLiteral("2024-05-02T10:00:00.000"))),
              std::nullopt);
    // Invalid ids keep nothing.
    finish(store.writeLibraryPreview(QStringLiteral("../8"), QStringLiteral("v"), "PNG"));
    // Here a bad id is passed over quietly on both write and read, unlike save and readNotebook,
    // which fail with "Invalid ID". Used as a path, "../8" would land outside .library.
    EXPECT_EQ(valueOf(store.readLibraryPreview(QStringLiteral("../8"), QStringLiteral("v"))), std::nullopt);
    EXPECT_EQ(entries(file(QStringLiteral(".library"))),
              QStringList({QStringLiteral("8.preview"), QStringLiteral("8.preview-version")}));
}
